#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/fixed_texts.h"
#include "run/help.h"
#include "run/options.h"

namespace {

TEST(HelpText, fits_a_terminal_of_80_columns) {
  std::istringstream lines(HelpText);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

// The synopsis lists the letters and commands by hand; it must not drift
// from the tables that the run reads.
TEST(HelpText, names_every_option_letter_and_every_mode_command) {
  std::string text = HelpText;
  for (const OptionRow* row = OptionTable; row->key != 0; ++row)
    EXPECT_NE(text.find(std::string("\n  ") + static_cast<char>(row->key) + "       "), std::string::npos)
        << "option " << static_cast<char>(row->key);
  for (int mode = 0; mode <= 5; ++mode) {
    std::string command = ToolTable[mode];
    command.pop_back();  // the blank that ends every row
    EXPECT_NE(text.find(command), std::string::npos) << "mode " << mode << ": " << command;
  }
}

TEST(HelpRequest, is_only_the_whole_argument) {
  for (const char* argument : {"", "t", "-help", "--HELP", "--help=1", "--helpme", "--versions", "-V"})
    EXPECT_FALSE(AnswerHelpRequest(argument)) << argument;
}

}  // namespace
