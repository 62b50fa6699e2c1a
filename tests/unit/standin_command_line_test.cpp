/*
 * Feeds argument lists to ParseCommandLine and holds the outcome to a table row: the face picked
 * for a good line, or the exact text that names the fault. The rows run as separate tests, each
 * called after its row. A last test checks what the table has no column for, an option's value and
 * the list of files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/command_line.h"

namespace {

using standin::CommandLine;
using standin::Face;

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  // Compared only when the line is good, so in a row with an error it has no say in the result.
  Face face;
  std::string error;  // empty: the line is good
};

class StandinCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(StandinCommandLine, picks_the_face_or_names_the_argument_at_fault) {
  CommandLine line;
  std::string error;
  bool good = standin::ParseCommandLine(GetParam().arguments, line, error);
  EXPECT_EQ(error, GetParam().error);
  // The return value and the text must agree: true leaves the error empty, false fills it.
  EXPECT_EQ(good, GetParam().error.empty());
  if (good) {
    EXPECT_EQ(line.face, GetParam().face);
  }
}

// A lone "-" counts as a file, not as an unknown option. Parsing stops at --help, so the --bogus
// behind it is not reported.
INSTANTIATE_TEST_SUITE_P(Cases, StandinCommandLine, testing::Values(
    LineCase{"nothing_is_the_terminal_view", {}, Face::kTerminal, ""},
    LineCase{"files_are_the_terminal_view", {"a.c", "-", "b.c"}, Face::kTerminal, ""},
    LineCase{"script", {"--script", "s", "--korvo", "k", "--output", "o", "--keep-temp"}, Face::kScript, ""},
    LineCase{"help_wins_over_a_fault_after_it", {"--help", "--bogus"}, Face::kHelp, ""},
    LineCase{"version", {"a.c", "--version"}, Face::kVersion, ""},
    LineCase{"unknown_option", {"a.c", "--bogus", "b.c"}, Face::kTerminal, "unknown option --bogus"},
    LineCase{"unknown_short_option", {"-x"}, Face::kTerminal, "unknown option -x"},
    LineCase{"unknown_option_in_a_script_run", {"--script", "s", "--outptu", "o"}, Face::kScript,
             "unknown option --outptu"},
    LineCase{"option_without_its_value", {"--korvo"}, Face::kTerminal, "option --korvo needs a value"},
    LineCase{"script_without_its_value", {"--keep-temp", "--script"}, Face::kScript,
             "option --script needs a value"},
    LineCase{"empty_script_name", {"--script", ""}, Face::kScript,
             "option --script needs a scenario file, not an empty name"},
    LineCase{"script_option_without_script", {"a.c", "--keep-temp"}, Face::kTerminal,
             "option --keep-temp needs --script"},
    LineCase{"files_with_a_script", {"--script", "s", "a.c"}, Face::kScript, "a scripted run opens no files: a.c"},
    LineCase{"script_over_the_socket", {"--script", "s", "--transport", "socket", "--count-requests"}, Face::kScript,
             ""},
    LineCase{"unknown_transport", {"--script", "s", "--transport", "pipe"}, Face::kScript,
             "option --transport takes shared, shared-unbatched or socket, not pipe"},
    LineCase{"transport_without_script", {"--transport", "socket"}, Face::kTerminal,
             "option --transport needs --script"}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// Before the double dash these two would be a request for help and an unknown option; behind it
// they are plain names, and the face stays the terminal view.
TEST(StandinCommandLine, takes_everything_after_the_double_dash_as_files) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(standin::ParseCommandLine({"--korvo", "k", "--", "--help", "-x"}, line, error)) << error;
  EXPECT_EQ(line.face, Face::kTerminal);
  EXPECT_EQ(line.korvo, "k");
  EXPECT_EQ(line.files, (std::vector<std::string>{"--help", "-x"}));
}

}  // namespace
