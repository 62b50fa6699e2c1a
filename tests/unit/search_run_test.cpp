#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "editor_log.h"
#include "held_child.h"
#include "platform/posix/test_hooks.h"
#include "platform/system.h"
#include "program_exit.h"
#include "run/options.h"
#include "run/search_run.h"
#include "standin/harness.h"

namespace {

using Forms = std::vector<std::string>;
namespace fs = std::filesystem;

// Commands are not run: each is recorded, and the tool's output that the
// test queued is appended to the result file, as the shell's ">>" would.
std::vector<std::string> commands;
std::string tool_output;
std::string result_path;

// The hook is a plain function pointer and can carry no state, which is why the three variables
// above are at namespace level and not in the fixture.
void RecordCommand(const char* command) {
  commands.push_back(command);
  // Append mode creates the file when it is missing, so a command leaves a result file even with
  // tool_output empty. When one run issues several commands, the same output is added once for
  // each.
  std::ofstream(result_path, std::ios::app) << tool_output;
}

class SearchRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, so each depends on TearDown having removed the directory.
    dir_ = fs::temp_directory_path() / ("korvo-run-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // This must be the very path SearchRun builds from TMP, since the hook writes here and
    // SearchRun reads there.
    result_path = (dir_ / "_KORVO_.TMP").string();
    tmp_entry_ = "TMP=" + dir_.string();
    Environment({tmp_entry_});
    commands.clear();
    tool_output.clear();
    SetCommandHook(RecordCommand);
    MarkLines = DropOld = 1;
    KeepCurrent = EachFile = PrepareFiles = TagJump = ColonForm = Mode = 0;
  }
  void TearDown() override {
    SetCommandHook(nullptr);
    // The global points into pointers_, which dies with the fixture, so it has to let go first.
    SetProgramEnvironment(nullptr);
    fs::remove_all(dir_);
    MarkLines = DropOld = 1;
    KeepCurrent = EachFile = PrepareFiles = TagJump = ColonForm = Mode = 0;
  }

  // Replaces the whole environment, so a test that adds a variable must pass tmp_entry_ again to
  // keep its result path. The strings are stored before their addresses are taken, because a
  // c_str() pointer lasts only as long as its string stays put. The closing null ends the array as
  // in environ.
  void Environment(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    pointers_.clear();
    for (const std::string& entry : entries_) pointers_.push_back(entry.c_str());
    pointers_.push_back(nullptr);
    SetProgramEnvironment(pointers_.data());
  }

  // The kind is the start of a log entry, such as "Msg 0" or "Macro $M04F", and the matching
  // entries come back whole.
  Forms Only(const std::string& kind) const { return OnlyOf(editor_.model.log(), kind); }

  // A refused result file ends the run before any prompt or command.
  void ExpectRefusedBeforeAnyPrompt() {
    EXPECT_EQ(SearchRun(), 18);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(Only("SGetS").empty());
  }

  // Gives an empty string when the file is missing or empty, so a comparison with expected text
  // also fails if the file was deleted.
  static std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  }

  standin::Harness editor_;
  ExitCatcher exit_catcher_;
  fs::path dir_;
  std::string tmp_entry_;
  std::vector<std::string> entries_;
  std::vector<const char*> pointers_;
};

TEST_F(SearchRunTest, search_mode_runs_one_command_with_the_typed_word_and_files) {
  editor_.model.OpenMemoryFile("MAIN.C", {"int foo;"});
  editor_.face.QueueText("foo");
  editor_.face.QueueText("*.c");
  tool_output = "MAIN.C 1: int foo;\n";
  EXPECT_EQ(SearchRun(), 0);
  EXPECT_EQ(commands, (Forms{"izgrep -t  foo *.c >> '" + result_path + "'"}));
  EXPECT_EQ(editor_.model.file(0).marks, (std::set<int>{1}));
  // The hook did create this file, so its absence shows that the run cleaned up after reading it.
  EXPECT_FALSE(fs::exists(result_path));
  Forms sent = ShortForms(editor_.model.log());
  // An assertion that stops the test, because begin() + 4 below is valid only with at least four
  // entries.
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ((Forms{sent.begin(), sent.begin() + 4}),
            (Forms{"FInfo Z", "Msg 1 Changed file saving...", "Macro $M06F", "Screen 1"}));
}

struct ModeCase {
  const char* options;
  std::vector<std::string> open;  // slot names, the first current
  // Replies in prompt order. Search mode with "o" asks for the word alone, and the compiler modes
  // ask for nothing.
  std::vector<std::string> typed;
  std::vector<std::string> expected;  // commands, with RESULT for the quoted result path
};

// googletest finds this function through the namespace of ModeCase, so the two must stay in the
// same one.
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << "options " << (*c.options ? c.options : "none");
  for (const std::string& name : c.open) *out << ' ' << name;
}

class CommandsByMode : public SearchRunTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(CommandsByMode, run_as_the_mode_and_each_file_say) {
  for (const std::string& name : GetParam().open) editor_.model.OpenMemoryFile(name, {"x"});
  // Opening a file makes it the current one, so without this the last name would be current and
  // not the first.
  if (!GetParam().open.empty()) editor_.model.SetCurrent(0);
  for (const std::string& text : GetParam().typed) editor_.face.QueueText(text);
  // Changes the globals that SetUp has just reset, so a case states only how it differs from the
  // defaults.
  ParseOptions(GetParam().options);
  SearchRun();
  Forms expected;
  // Taken by value, because replace() edits the string and the parameter is shared and const. Each
  // expected command must contain RESULT: if find() fails, replace() throws.
  for (std::string command : GetParam().expected)
    expected.push_back(command.replace(command.find("RESULT"), 6, "'" + result_path + "'"));
  EXPECT_EQ(commands, expected);
}

// A digit picks a compiler and takes one file, so "1" with MAIN.C and SUB.C gives a single cl
// command, while "2o" gives one qcl command for each. Commands are compared exactly, runs of
// blanks included.
INSTANTIATE_TEST_SUITE_P(Cases, CommandsByMode, testing::Values(
    ModeCase{"", {"A.C"}, {"w", "*.h"}, {"izgrep -t  w *.h >> RESULT"}},
    ModeCase{"o", {"A.C", "B.C", "C.C"}, {"w"},
             {"izgrep -t  w 'A.C' >> RESULT", "izgrep -t  w 'B.C' >> RESULT", "izgrep -t  w 'C.C' >> RESULT"}},
    ModeCase{"1", {"MAIN.C", "SUB.C"}, {}, {"cl -Zs   'MAIN.C' >> RESULT"}},
    ModeCase{"2o", {"MAIN.C", "SUB.C"}, {},
             {"qcl -Zs   'MAIN.C' >> RESULT", "qcl -Zs   'SUB.C' >> RESULT"}},
    ModeCase{"3", {"A.C"}, {}, {"tcc -c   'A.C' >> RESULT"}},
    ModeCase{"4", {"A.C"}, {}, {"bcc -c   'A.C' >> RESULT"}},
    ModeCase{"5", {"A.C"}, {}, {"lcc -c   'A.C' >> RESULT"}},
    // The result file is never a file to search, and with DropOld it is
    // closed before the loop.
    ModeCase{"od", {"A.C", "x/_KORVO_.TMP", "B.C"}, {"w"},
             {"izgrep -t  w 'A.C' >> RESULT", "izgrep -t  w 'B.C' >> RESULT"}},
    ModeCase{"o", {"A.C", "x/_KORVO_.TMP", "B.C"}, {"w"},
             {"izgrep -t  w 'A.C' >> RESULT", "izgrep -t  w 'B.C' >> RESULT"}},
    // Another run's result file (x/ is not this run's TMP) is not dropped:
    // it stays in the first slot, which the compiler mode then passes over.
    ModeCase{"1d", {"x/_KORVO_.TMP", "B.C"}, {}, {}},
    ModeCase{"1", {"x/_KORVO_.TMP", "B.C"}, {}, {}}), ReadableCaseName());

// Two open files share the result file's name but lie in different directories, so only a
// comparison of the full path can tell them apart.
TEST_F(SearchRunTest, the_drop_step_closes_the_result_file_at_this_runs_path_only) {
  editor_.model.OpenMemoryFile("a/_KORVO_.TMP", {});
  editor_.model.OpenMemoryFile(result_path, {"old"});
  editor_.model.OpenMemoryFile("B.C", {"x"});
  editor_.model.SetCurrent(2);
  Mode = 1;
  EachFile = 1;
  SearchRun();
  Forms sent = ShortForms(editor_.model.log());
  // Slots count from 0 in the model and from 1 in the macro: result_path was opened second, hence
  // "!2.". The search below wants the two entries next to each other, since the close acts on the
  // file just selected.
  const Forms drop{"Macro $M16F!2.", "Macro $M04F"};
  EXPECT_NE(std::search(sent.begin(), sent.end(), drop.begin(), drop.end()), sent.end());
  EXPECT_EQ(Only("Macro $M04F").size(), 1u);
  EXPECT_EQ(editor_.model.file(0).name, "a/_KORVO_.TMP");
  EXPECT_EQ(commands, (Forms{"cl -Zs   'B.C' >> '" + result_path + "'"}));
}

TEST_F(SearchRunTest, names_from_the_editor_reach_the_shell_as_one_word) {
  editor_.model.OpenMemoryFile("a;touch PWNED;.c", {"x"});
  editor_.model.OpenMemoryFile("it's.c", {"x"});
  editor_.face.QueueText("w");
  EachFile = 1;
  SearchRun();
  // Inside single quotes the shell takes ";" literally. A quote in the name must end the quoting,
  // add an escaped quote and start again, so it's.c becomes 'it'\''s.c', which the shell joins
  // into one word.
  EXPECT_EQ(commands, (Forms{"izgrep -t  w 'a;touch PWNED;.c' >> '" + result_path + "'",
                             "izgrep -t  w 'it'\\''s.c' >> '" + result_path + "'"}));
}

TEST_F(SearchRunTest, names_from_the_editor_that_look_like_options_reach_the_tool_as_names) {
  struct Case {
    const char* options;
    std::vector<std::string> typed;
    std::string expected;  // the command, RESULT for the quoted result path
  };
  // Quoting does not stop a tool from reading -e.c as an option, since the shell removes the
  // quotes. The leading "./" keeps the same file and no longer starts with a dash. In the fourth
  // case the empty reply selects the current file, so that name comes from the editor too.
  const Case cases[] = {
      {"o", {"w"}, "izgrep -t  w './-e.c' >> RESULT"},
      {"1", {}, "cl -Zs   './-e.c' >> RESULT"},
      {"3o", {}, "tcc -c   './-e.c' >> RESULT"},
      {"", {"w", ""}, "izgrep -t  w './-e.c' >> RESULT"},
      // What the user typed is the user's own command line.
      {"", {"w", "-i *.c"}, "izgrep -t  w -i *.c >> RESULT"},
  };
  for (const Case& c : cases) {
    // A harness of its own for each case, so that no open file or unread reply carries over to the
    // next.
    standin::Harness editor;
    editor.model.OpenMemoryFile("-e.c", {"x"});
    for (const std::string& text : c.typed) editor.face.QueueText(text);
    commands.clear();
    // ParseOptions leaves its settings behind: after "3o" both Mode and EachFile would still be
    // set for the next case.
    MarkLines = DropOld = 1;
    KeepCurrent = EachFile = Mode = 0;
    ParseOptions(c.options);
    SearchRun();
    std::string expected = c.expected;
    expected.replace(expected.find("RESULT"), 6, "'" + result_path + "'");
    EXPECT_EQ(commands, (Forms{expected})) << c.options;
  }
}

TEST_F(SearchRunTest, a_word_offered_by_the_editor_is_quoted_and_a_typed_one_is_not) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  // An empty reply to the word prompt accepts the word queued on the next line. In single quotes
  // $(reboot) stays text, while the typed *.c is left bare for the shell to expand.
  editor_.face.QueueText("");
  editor_.face.QueueWord("$(reboot)");
  editor_.face.QueueText("*.c");
  SearchRun();
  EXPECT_EQ(commands, (Forms{"izgrep -t  '$(reboot)' *.c >> '" + result_path + "'"}));
}

// Typed text reaches the command as typed (the platform protects second
// bytes only on the way into the shell), unless the editor named an
// encoding whose characters cannot be kept whole.
TEST_F(SearchRunTest, typed_double_byte_text_runs_unless_the_editors_encoding_is_unknown) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  // In Shift_JIS the second byte of this character is 0x7C, the code of "|", so a shell working
  // byte by byte could take it for a pipe.
  editor_.face.QueueText("ポ");
  editor_.face.QueueText("*.c");
  tool_output = "A.C 1: x\n";
  EXPECT_EQ(SearchRun(), 0);
  EXPECT_EQ(commands, (Forms{"izgrep -t  ポ *.c >> '" + result_path + "'"}));

  commands.clear();
  Environment({tmp_entry_, "YMSVC_ENCODING=GB18030"});
  // The word is plain ASCII, so the refusal can only come from the file reply, which is the text
  // the message quotes.
  editor_.face.QueueText("x");
  editor_.face.QueueText("ポ.c");
  EXPECT_EQ(SearchRun(), 21);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Only("Msg 0"), (Forms{"Msg 0 Cannot hand to the command interpreter, not run [ポ.c]"}));
}

TEST_F(SearchRunTest, an_empty_file_prompt_searches_the_current_file_quoted) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.model.OpenMemoryFile("my file.c", {"x"});
  editor_.face.QueueText("w");
  // With no file typed the current file is used, here the one opened last. The quotes keep the
  // blank in its name from splitting it in two.
  editor_.face.QueueText("");
  SearchRun();
  EXPECT_EQ(commands, (Forms{"izgrep -t  w 'my file.c' >> '" + result_path + "'"}));
}

TEST_F(SearchRunTest, korvo_sets_the_search_prefix_and_is_ignored_by_compilers) {
  // The value takes the place of the whole "izgrep -t " prefix, so only one blank is left before
  // the word.
  Environment({tmp_entry_, "KORVO=grep -n"});
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.face.QueueText("w");
  editor_.face.QueueText("*.c");
  SearchRun();
  // The second run asks no prompts and needs no replies. The list of commands is not cleared, so
  // both runs are compared together, in order.
  Mode = 1;
  SearchRun();
  EXPECT_EQ(commands, (Forms{"grep -n w *.c >> '" + result_path + "'",
                             "cl -Zs   'A.C' >> '" + result_path + "'"}));
}

TEST_F(SearchRunTest, an_over_long_korvo_runs_no_command_and_says_why) {
  // 32 characters, one more than the longest value accepted.
  Environment({tmp_entry_, "KORVO=" + std::string(32, 'k')});
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.face.QueueText("w");
  editor_.face.QueueText("*.c");
  EXPECT_EQ(SearchRun(), 21);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Only("Msg 0"), (Forms{"Msg 0 KORVO is longer than 31 characters"}));
  EXPECT_TRUE(Only("FOpen").empty()) << "no result file that no command made is opened";
}

TEST_F(SearchRunTest, a_command_too_long_for_its_buffer_is_refused_whole) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.face.QueueText(std::string(127, 'w'));
  editor_.face.QueueText(std::string(63, 'f'));
  // The extra directory tips the balance. With /tmp/korvo-run-N as dir_, the command is 11
  // characters of prefix, 127 of word, a blank, 63 of files, 6 for the redirection and its quotes,
  // and 48 of path plus the digits of N: 256 plus those digits, over the limit of 255. Without the
  // added 21 characters it would fit. The path itself stays within its own limit of 63, which
  // would end the run earlier with 18.
  Environment({"TMP=" + dir_.string() + "/" + std::string(20, 'd')});
  fs::create_directories(dir_ / std::string(20, 'd'));
  EXPECT_EQ(SearchRun(), 21);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Only("Msg 0"), (Forms{"Msg 0 Command longer than 255 characters, not run"}));
  EXPECT_TRUE(Only("FOpen").empty());
}

TEST_F(SearchRunTest, a_refused_command_beside_one_that_ran_lets_the_run_go_on) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  // The name has 66 characters and is refused for itself, as its whole command would stay far
  // below 255. One command did run, so the status is 0 and not the 21 given when none did.
  editor_.model.OpenMemoryFile(std::string(64, 'n') + ".c", {"x"});
  editor_.face.QueueText("x");
  EachFile = 1;
  tool_output = "A.C 1: x\n";
  EXPECT_EQ(SearchRun(), 0);
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(editor_.model.file(0).marks, (std::set<int>{1}));
}

// The word at the cursor is data, never an option of the tool: after "--".
TEST_F(SearchRunTest, a_word_from_the_editor_that_looks_like_an_option_goes_after_the_end_of_options) {
  // The shell strips the quotes, so '-r' alone would still reach the tool as an option. "r-" does
  // not begin with a dash and gets no "--".
  const std::pair<const char*, const char*> cases[] = {
      {"-r", "izgrep -t  -- '-r' *.c"}, {"--help", "izgrep -t  -- '--help' *.c"}, {"r-", "izgrep -t  'r-' *.c"}};
  editor_.model.OpenMemoryFile("A.C", {"x"});
  for (const auto& [word, command] : cases) {
    commands.clear();
    editor_.face.QueueText("");
    editor_.face.QueueWord(word);
    editor_.face.QueueText("*.c");
    SearchRun();
    EXPECT_EQ(commands, (Forms{std::string(command) + " >> '" + result_path + "'"})) << word;
  }
  commands.clear();
  editor_.face.QueueText("-i");  // typed: the user's own option
  editor_.face.QueueText("*.c");
  SearchRun();
  EXPECT_EQ(commands, (Forms{"izgrep -t  -i *.c >> '" + result_path + "'"}));
}

// Someone who can write TMP's directory puts another file at the path once
// the command has written: the path is not handed to the editor.
void ReplaceResultFile(const char* command) {
  RecordCommand(command);
  // Written beside the result file so that the rename stays within one file system. The rename
  // puts a different file at the path, where writing to the path would only change the contents of
  // the run's own file.
  std::string theirs = result_path + ".theirs";
  std::ofstream(theirs) << "/etc/CHOSEN.c 1: theirs\n";
  fs::rename(theirs, result_path);
}

TEST_F(SearchRunTest, a_result_file_replaced_after_the_command_is_not_handed_to_the_editor) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.face.QueueText("x");
  editor_.face.QueueText("A.C");
  tool_output = "A.C 1: x\n";
  SetCommandHook(ReplaceResultFile);
  // With TagJump on the run has a further use for the results, so both the open and the $M15J
  // macro have to be missing.
  TagJump = 1;
  EXPECT_EQ(SearchRun(), 22);
  EXPECT_TRUE(Only("FOpen").empty());
  EXPECT_TRUE(Only("Macro $M15J").empty());
  // Only the first 85 characters are compared, "Msg 0 " included, because a long temporary
  // directory can push the message past that. A path of 33 characters gives 45 + 33 + 1 = 79,
  // which is compared whole.
  EXPECT_EQ(Only("Msg 0"), (Forms{("Msg 0 Result file replaced, not handed over [" + result_path + "]").substr(0, 85)}));
  EXPECT_EQ(FirstLine(result_path), "/etc/CHOSEN.c 1: theirs") << "what was put there is not the run's to delete";
}

struct TmpCase {
  std::vector<std::string> environment;
  std::string result_path;  // relative to the test's directory when not absolute
};

TEST_F(SearchRunTest, tmp_names_the_result_directory_with_or_without_its_separator) {
  // A separator is added only where TMP lacks one. TMPDIR and lower-case tmp do not count, which
  // leaves a bare name in the working directory. Of two TMP entries the first wins, and an empty
  // TMP still counts as set, giving a path in the root directory.
  const TmpCase cases[] = {
      {{"TMP=" + dir_.string()}, dir_.string() + "/_KORVO_.TMP"},
      {{"TMP=" + dir_.string() + "/"}, dir_.string() + "/_KORVO_.TMP"},
      {{"TMPDIR=/nowhere"}, "_KORVO_.TMP"},
      {{"tmp=/nowhere"}, "_KORVO_.TMP"},
      {{"TMP=" + dir_.string(), "TMP=/nowhere"}, dir_.string() + "/_KORVO_.TMP"},
      {{"TMP="}, "/_KORVO_.TMP"},
  };
  fs::path cwd = fs::current_path();
  // The cases without TMP write to the working directory, so it is moved into the scratch
  // directory, and moved back before TearDown deletes that.
  fs::current_path(dir_);
  for (const TmpCase& c : cases) {
    commands.clear();
    Environment(c.environment);
    editor_.face.QueueText("w");
    editor_.face.QueueText("f");
    SearchRun();
    std::string expected_tail = ">> '" + c.result_path + "'";
    if (c.result_path == "/_KORVO_.TMP" && access("/", W_OK) != 0) {
      EXPECT_TRUE(commands.empty());  // nothing may be created there
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << c.environment.front();
    EXPECT_EQ(commands[0].substr(commands[0].size() - expected_tail.size()), expected_tail);
  }
  fs::remove("/_KORVO_.TMP");
  fs::current_path(cwd);
}

TEST_F(SearchRunTest, a_result_path_longer_than_63_ends_the_run_before_any_prompt) {
  // The path would be 61 characters of directory and 12 of "/_KORVO_.TMP", 73 in all against the
  // limit of 63.
  Environment({"TMP=/" + std::string(60, 'd')});
  editor_.model.OpenMemoryFile("A.C", {"x"});
  EXPECT_EQ(SearchRun(), 18);
  EXPECT_TRUE(Only("SGetS").empty());
  EXPECT_EQ(Only("Msg 0").size(), 1u);
}

TEST_F(SearchRunTest, a_private_directory_made_by_another_user_is_named_in_the_refusal) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  // The same mode as /tmp: everyone may create entries, but the sticky bit lets only an owner
  // remove them. In such a directory the run turns to a subdirectory named after the user id,
  // which this test has created first.
  fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
  fs::path theirs = dir_ / ("korvo-" + std::to_string(geteuid()));
  fs::create_directory(theirs);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  editor_.model.OpenMemoryFile("A.C", {"x"});
  ExpectRefusedBeforeAnyPrompt();
  EXPECT_EQ(Only("Msg 0"), (Forms{"Msg 0 Directory made by another user [" + theirs.string() + "]"}));
}

TEST_F(SearchRunTest, a_result_file_planted_as_a_symbolic_link_is_never_followed) {
  fs::path target = dir_ / "victim";
  std::ofstream(target) << "keep\n";
  fs::create_symlink(target, result_path);
  // With DropOld off the run is meant to keep an existing result file, so what stands at the path
  // matters most here.
  DropOld = 0;
  editor_.model.OpenMemoryFile("A.C", {"x"});
  ExpectRefusedBeforeAnyPrompt();
  EXPECT_EQ(FirstLine(target), "keep");
}

TEST_F(SearchRunTest, a_result_file_of_another_user_is_never_appended_to) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  std::ofstream(result_path) << "theirs\n";
  ASSERT_EQ(chown(result_path.c_str(), 65534, 65534), 0);
  DropOld = 0;
  editor_.model.OpenMemoryFile("A.C", {"x"});
  ExpectRefusedBeforeAnyPrompt();
  EXPECT_EQ(FirstLine(result_path), "theirs");
}

TEST_F(SearchRunTest, a_result_file_with_a_second_link_is_refused_and_left_as_it_was) {
  fs::path other = dir_ / "elsewhere";
  std::ofstream(other) << "keep\n";
  // Both names lead to the same file, so output written to the result path would end up in
  // "elsewhere" as well.
  fs::create_hard_link(other, result_path);
  DropOld = 0;
  editor_.model.OpenMemoryFile("A.C", {"x"});
  ExpectRefusedBeforeAnyPrompt();
  EXPECT_EQ(FirstLine(other), "keep");
  // Still two links: the refusal did not remove the result path's name either.
  EXPECT_EQ(fs::hard_link_count(other), 2u);
}

TEST_F(SearchRunTest, a_directory_at_the_result_path_is_never_deleted) {
  // DropOld stays on, so even the setting that discards old results must leave a directory alone.
  fs::create_directory(result_path);
  editor_.model.OpenMemoryFile("A.C", {"x"});
  ExpectRefusedBeforeAnyPrompt();
  EXPECT_TRUE(fs::is_directory(result_path));
  EXPECT_EQ(Only("Msg 0").back(), ("Msg 0 Result file cannot be used safely [" + result_path + "]").substr(0, 85));
}

// Another run, in a child process, holds the result path until told to let go.
class OtherRun {
 public:
  // The lambda's string is what report() returns to the parent. The claim comes before the hold,
  // and "n" means the path could not be claimed.
  explicit OtherRun(const std::string& path)
      : child_([&path] {
          if (ClaimResultFile(path.c_str()) != ResultClaim::kClaimed) return std::string("n");
          HoldResultFile(path.c_str(), true);
          return std::string("y");
        }) {}
  bool claimed() const { return child_.report() == "y"; }

 private:
  HeldChild child_;
};

TEST_F(SearchRunTest, a_second_run_on_a_result_path_in_use_is_refused_before_it_touches_anything) {
  OtherRun first(result_path);
  // Without this check a failed claim in the child would leave nothing to collide with, and the
  // refusal below would prove nothing.
  ASSERT_TRUE(first.claimed());
  // Stands for output of the first run's command. The last check reads it back to show the refused
  // run left the file alone.
  std::ofstream(result_path, std::ios::app) << "MAIN.C 1: the first run's hit\n";
  editor_.model.OpenMemoryFile("x/_KORVO_.TMP", {});
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  EXPECT_EQ(SearchRun(), 18);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(Only("SGetS").empty());
  EXPECT_TRUE(Only("Macro $M04F").empty()) << "the drop step belongs to the run that holds the path";
  EXPECT_EQ(Only("Msg 0"), (Forms{("Msg 0 Result file in use by another run [" + result_path + "]").substr(0, 85)}));
  EXPECT_EQ(FirstLine(result_path), "MAIN.C 1: the first run's hit");
}

TEST_F(SearchRunTest, no_command_leaves_no_result_file_and_the_pass_reports_18) {
  editor_.model.OpenMemoryFile("x/_KORVO_.TMP", {});
  // The one open file bears the result file's name, so compiler mode passes over it and has no
  // command to build. That gives 18, where a command built and then refused gives 21.
  Mode = 1;
  DropOld = 0;
  EXPECT_EQ(SearchRun(), 18);
  EXPECT_TRUE(commands.empty());
}

TEST_F(SearchRunTest, mark_lines_off_still_opens_the_results_and_gives_0) {
  editor_.model.OpenMemoryFile("A.C", {"x"});
  editor_.face.QueueText("w");
  editor_.face.QueueText("A.C");
  tool_output = "A.C 1: x\n";
  MarkLines = 0;
  EXPECT_EQ(SearchRun(), 0);
  EXPECT_EQ(Only("FOpen"), (Forms{"FOpen 2 " + result_path}));
  EXPECT_TRUE(editor_.model.file(0).marks.empty());
}

TEST_F(SearchRunTest, keep_current_opens_no_result_file_and_walks_nothing) {
  editor_.model.OpenMemoryFile("A.C", {"x", "y"});
  editor_.face.QueueText("w");
  editor_.face.QueueText("A.C");
  tool_output = "A.C 2: y\n";
  KeepCurrent = TagJump = 1;
  EXPECT_EQ(SearchRun(), 0);
  EXPECT_TRUE(Only("FOpen").empty());
  EXPECT_TRUE(Only("Yumo").empty());
  EXPECT_EQ(editor_.model.file(0).marks, (std::set<int>{2}));
}

TEST_F(SearchRunTest, a_cancel_at_either_prompt_ends_with_0_before_any_command) {
  for (int cancelled_prompt : {0, 1}) {
    commands.clear();
    editor_.model.OpenMemoryFile("A.C", {"x"});
    // Pass 0 cancels at the word prompt. Pass 1 answers that one and cancels at the file prompt.
    if (cancelled_prompt == 1) editor_.face.QueueText("w");
    editor_.face.QueueCancel();
    // A cancel leaves through the program's exit and not by a return from SearchRun, so the status
    // has to be caught here.
    EXPECT_EQ(ExitStatusOf([] { SearchRun(); }), 0);
    EXPECT_TRUE(commands.empty());
  }
}

}  // namespace
