// The command-length limit of the search run, at the platform's capacity:
// the longest command that the platform takes runs, one character more is
// refused with a message instead of being cut or silently dropped. This
// file runs in the unit tests at the POSIX capacity, and in
// korvo_dos_capacity_tests at the DOS one (run/search_run.cpp compiled as
// for DOS), since DOSBox alone cannot reach the core's refusal cheaply.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_log.h"
#include "platform/posix/test_hooks.h"
#include "platform/system.h"
#include "program_exit.h"
#include "run/options.h"
#include "run/search_run.h"
#include "standin/harness.h"

#ifndef KORVO_EXPECTED_COMMAND_CAPACITY
#define KORVO_EXPECTED_COMMAND_CAPACITY 255
#endif

namespace {

namespace fs = std::filesystem;

std::vector<std::string> run_commands;
void Record(const char* command) { run_commands.push_back(command); }

struct LengthCase {
  unsigned length;
  bool runs;
};

TEST(CommandCapacity, is_the_platforms) { EXPECT_EQ(CommandCapacity, KORVO_EXPECTED_COMMAND_CAPACITY); }

TEST(CommandCapacity, the_longest_command_runs_and_one_character_more_is_refused) {
  fs::path dir = fs::temp_directory_path() / ("korvo-capacity-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string result_path = (dir / "_KORVO_.TMP").string();
  char quoted[256];
  ASSERT_TRUE(QuoteForCommand(quoted, sizeof quoted, result_path.c_str()));
  const std::string prefix(31, 'k');  // KORVO at its longest, to reach 255
  const unsigned fixed = static_cast<unsigned>(prefix.size() + 1 + 1 + 4 + std::string(quoted).size());

  const LengthCase cases[] = {{CommandCapacity, true}, {CommandCapacity + 1u, false}};
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    unsigned files_length = std::min(63u, c.length - fixed - 1);
    unsigned word_length = c.length - fixed - files_length;
    ASSERT_LE(word_length, 127u);
    std::string tmp = "TMP=" + dir.string(), korvo = "KORVO=" + prefix;
    const char* environment[] = {tmp.c_str(), korvo.c_str(), nullptr};
    SetProgramEnvironment(environment);
    SetCommandHook(Record);
    run_commands.clear();
    MarkLines = DropOld = 1;
    KeepCurrent = EachFile = PrepareFiles = TagJump = ColonForm = Mode = 0;
    {
      standin::Harness editor;
      ExitCatcher exit_catcher;
      editor.model.OpenMemoryFile("A.C", {"x"});
      editor.face.QueueText(std::string(word_length, 'w'));
      editor.face.QueueText(std::string(files_length, 'f'));
      SearchRun();
      std::vector<std::string> failures = OnlyOf(editor.model.log(), "Msg 0");
      if (c.runs) {
        ASSERT_EQ(run_commands.size(), 1u);
        EXPECT_EQ(run_commands[0].size(), c.length);
        EXPECT_EQ(run_commands[0].rfind(prefix + " " + std::string(word_length, 'w'), 0), 0u);
      } else {
        EXPECT_TRUE(run_commands.empty());
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(failures.front(),
                  "Msg 0 Command longer than " + std::to_string(CommandCapacity) + " characters, not run");
      }
    }
    SetCommandHook(nullptr);
    SetProgramEnvironment(nullptr);
  }
  fs::remove_all(dir);
}

}  // namespace
