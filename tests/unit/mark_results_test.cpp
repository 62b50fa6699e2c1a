#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/option_flags.h"
#include "editor_log.h"
#include "marks/mark_results.h"
#include "standin/harness.h"
#include "tests/case_name.h"

namespace {

using Forms = std::vector<std::string>;
namespace fs = std::filesystem;

// Gives each test its own editor, directory and result file. Requests, Only, MarksOf and
// LastMessage read editor_; a test that makes a second Harness must read that one's model instead.
class MarkResultsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time apart. The name of a
    // parameterized test contains a slash, so this path can be several levels deep, which is why
    // create_directories is used.
    dir_ = fs::temp_directory_path() / ("korvo-marks-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "_KORVO_.TMP").string();
    // The options are globals that outlive a test, so they are set back before each one; a value
    // left on would change the request sequence that the next test pins.
    Mode = ColonForm = KeepCurrent = PrepareFiles = 0;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    KeepCurrent = PrepareFiles = 0;
  }

  // Binary mode lets CR, LF and NUL reach the file as written. The temporary stream closes at the
  // end of the statement, so the bytes are on file before Mark reads them.
  void WriteResults(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  uint16_t Mark() { return MarkResults(path_.c_str()); }

  Forms Requests() const { return ShortForms(editor_.model.log()); }
  Forms Only(const std::string& kind) const { return OnlyOf(editor_.model.log(), kind); }
  const std::set<int>& MarksOf(int slot) { return editor_.model.file(slot).marks; }
  // Needs at least one message in the model, since back() on an empty list is undefined.
  std::string LastMessage() const { return editor_.model.state().messages.back().text; }

  standin::Harness editor_;
  fs::path dir_;
  std::string path_;
};

// The pass counts as done even with no hit, so the return code alone does not tell success; the
// message does. Its empty brackets and 00000 show that no line supplied a name or number.
TEST_F(MarkResultsTest, an_empty_result_file_marks_nothing_and_says_so) {
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  WriteResults("");
  EXPECT_EQ(Mark(), kMarkDone);
  // The current file's name came with the 'Z' answer.
  EXPECT_EQ(Requests(), (Forms{"FInfo Z", "Msg 0 マークできませんでした[]:(00000)"}));
}

TEST_F(MarkResultsTest, a_pass_of_more_hits_than_a_16_bit_count_holds_still_completes) {
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  // Without this the log would keep an entry for each request of both passes.
  editor_.model.RecordRequests(false);  // some 200,000 requests
  KeepCurrent = 1;
  // 32768 is the first value that a signed 16-bit count turns negative, and 65536 the first that
  // an unsigned one wraps to 0. Either could pass for a run without hits and bring the failure
  // message in place of "Complete mark.".
  for (int hits : {32768, 65536}) {
    std::string results;
    for (int i = 0; i < hits; ++i) results += "MAIN.C 1: x\n";
    WriteResults(results);
    EXPECT_EQ(Mark(), kMarkDone);
    EXPECT_EQ(LastMessage(), "Complete mark.") << hits << " hits";
  }
}

// WriteResults is not called, so the file does not exist. The request for the current file still
// goes out first, and the message with the path in it is cut at 79 bytes.
TEST_F(MarkResultsTest, an_unreadable_result_file_gives_18_after_the_current_lookup) {
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  EXPECT_EQ(Mark(), kResultFileUnreadable);
  EXPECT_EQ(Requests().front(), "FInfo Z");
  EXPECT_EQ(LastMessage(), ("タグファイルがオープンできません[" + path_ + "]").substr(0, 79));
}

// The line between the two hits has no name and number and is skipped without ending the pass. The
// name goes to the editor in capitals, and the second hit asks for the open again although the
// first has already opened the file.
TEST_F(MarkResultsTest, hits_in_a_file_not_yet_open_ask_the_editor_to_open_it_each_time) {
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  editor_.model.AddMemoryDiskFile("sub.c", {"1", "2", "3", "4", "5"});
  WriteResults("sub.c 2: two\nnot a hit\nsub.c 4: four\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(Only("FOpen"), (Forms{"FOpen 0 SUB.C", "FOpen 0 SUB.C"}));
  // SUB.C is in slot 1, behind MAIN.C, so the macro that selects it carries 2.
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M16F!2.", "Macro $M16F!2."}));
  EXPECT_EQ(MarksOf(1), (std::set<int>{2, 4}));
  EXPECT_EQ(Only("Msg"), (Forms{"Msg 1  Korvo 0.6c Now marking... [SUB.C       ]:(00002)",
                                "Msg 1  Korvo 0.6c Now marking... [SUB.C       ]:(00004)",
                                "Msg 1 Complete mark."}));
  EXPECT_EQ(Only("Pause"), (Forms{"Pause 1", "Pause 1", "Pause 30"}));
}

// Two files of one base name: each hit marks its own file, whichever was
// opened first.
TEST_F(MarkResultsTest, hits_in_two_files_of_one_base_name_mark_each_its_own_file) {
  // Both orders are run because a lookup by the end of the name would find LIB/UTIL.C for "util.c"
  // if that file came first, and get the other order right by luck.
  const std::vector<std::string> orders[] = {{"lib/util.c 2: a\n", "util.c 5: b\n"},
                                             {"util.c 5: b\n", "lib/util.c 2: a\n"}};
  for (const std::vector<std::string>& lines : orders) {
    // A new editor for each order, so that neither files nor marks are left from the first.
    standin::Harness editor;
    editor.model.OpenMemoryFile("MAIN.C", {"x"});
    editor.model.AddMemoryDiskFile("lib/util.c", {"1", "2", "3", "4", "5"});
    editor.model.AddMemoryDiskFile("util.c", {"1", "2", "3", "4", "5"});
    WriteResults(lines[0] + lines[1]);
    EXPECT_EQ(Mark(), kMarkDone);
    std::map<std::string, std::set<int>> marks;
    for (const standin::OpenFile& file : editor.model.state().files) marks[file.name] = file.marks;
    EXPECT_EQ(marks, (std::map<std::string, std::set<int>>{{"MAIN.C", {}}, {"LIB/UTIL.C", {2}}, {"UTIL.C", {5}}}))
        << lines[0];
  }
}

// The macro goes out once per successful open and not once per file: two hits in SUB.C give it
// twice, each time before the macro that selects the slot.
TEST_F(MarkResultsTest, prepare_files_sends_m11j_after_every_open_that_gives_0) {
  PrepareFiles = 1;
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  editor_.model.AddMemoryDiskFile("SUB.C", {"1", "2", "3"});
  WriteResults("SUB.C 1: a\nSUB.C 3: b\n");
  EXPECT_EQ(Mark(), kMarkDone);
  // The second open finds the file open already; answer 1 counts as opened.
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M11J", "Macro $M16F!2.", "Macro $M11J", "Macro $M16F!2."}));
  EXPECT_EQ(MarksOf(1), (std::set<int>{1, 3}));
}

// The hit names MAIN.C without its directory and still matches the current C:\SRC\MAIN.C. Three
// hits give a single $M11J, no open and no selecting macro, as the file never stops being current.
TEST_F(MarkResultsTest, keep_current_marks_the_current_file_without_opening_it) {
  KeepCurrent = PrepareFiles = 1;
  editor_.model.OpenMemoryFile("OTHER.C", {"x"});
  editor_.model.OpenMemoryFile("C:\\SRC\\MAIN.C", {"1", "2", "3", "4"});
  WriteResults("MAIN.C 1: a\nMAIN.C 2: b\nMAIN.C 4: c\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M11J"}));
  EXPECT_TRUE(Only("FOpen").empty());
  EXPECT_EQ(MarksOf(1), (std::set<int>{1, 2, 4}));
}

TEST_F(MarkResultsTest, keep_current_selects_the_current_file_again_after_a_hit_elsewhere) {
  KeepCurrent = 1;
  editor_.model.OpenMemoryFile("OTHER.C", {"1", "2"});
  editor_.model.OpenMemoryFile("MAIN.C", {"1", "2", "3"});
  WriteResults("MAIN.C 1: a\nOTHER.C 2: b\nMAIN.C 3: c\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(1), (std::set<int>{1, 3}));
  EXPECT_EQ(MarksOf(0), (std::set<int>{2}));
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M16F!1.", "Macro $M16F!2."}));
}

// The order of the macros is the point. For OTHER.C the open has made the file current, so $M11J
// can come before the selection; MAIN.C is not opened, so it must be selected first, or $M11J
// would act on OTHER.C.
TEST_F(MarkResultsTest, keep_current_prepares_the_current_file_and_not_the_one_selected_before) {
  KeepCurrent = PrepareFiles = 1;
  editor_.model.OpenMemoryFile("OTHER.C", {"1", "2"});
  editor_.model.OpenMemoryFile("MAIN.C", {"1", "2", "3"});
  WriteResults("OTHER.C 2: b\nMAIN.C 3: c\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M11J", "Macro $M16F!1.", "Macro $M16F!2.", "Macro $M11J"}));
  EXPECT_TRUE(editor_.model.file(1).prepared);
  EXPECT_EQ(MarksOf(1), (std::set<int>{3}));
}

// With 33 files open the pass gives up although F1.C is among them and could be found; no mark is
// made before the refusal.
TEST_F(MarkResultsTest, more_than_32_open_files_stop_the_pass_before_the_first_mark) {
  for (int i = 0; i < 33; ++i) editor_.model.OpenMemoryFile("F" + std::to_string(i) + ".C", {"x"});
  WriteResults("F1.C 1: a\n");
  EXPECT_EQ(Mark(), kTooManyFiles);
  EXPECT_EQ(LastMessage(), "これ以上のファイルオープンはできません");
  EXPECT_TRUE(Only("Mark").empty());
}

// The boundary itself: 32 files pass and 33, in the test before, do not.
TEST_F(MarkResultsTest, exactly_32_open_files_are_accepted) {
  for (int i = 0; i < 32; ++i) editor_.model.OpenMemoryFile("F" + std::to_string(i) + ".C", {"x"});
  WriteResults("F1.C 1: a\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(1), (std::set<int>{1}));
}

// SUB.C is open in slot 0, yet the forced -1 stops the pass at the first hit. The message keeps
// that hit's name and line, 2, and the second hit is not tried, so no line is marked.
TEST_F(MarkResultsTest, a_refused_open_ends_the_pass_with_0_when_the_file_is_open_anyway) {
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2"});
  editor_.model.ForceAnswers(standin::Service::kFOpen, {-1});
  WriteResults("SUB.C 2: a\nSUB.C 1: b\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(LastMessage(), "マークできませんでした[SUB.C]:(00002)");
  EXPECT_TRUE(MarksOf(0).empty());
}

// Here neither the open nor a search among the open files finds the name. That sets it apart from
// the refused open above: the result is an error code and not kMarkDone.
TEST_F(MarkResultsTest, a_refused_open_of_a_file_not_open_gives_19) {
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  WriteResults("NOWHERE.C 2: a\n");
  EXPECT_EQ(Mark(), kHitFileNotFound);
  EXPECT_EQ(LastMessage(), "タグ中のファイル管理番号が見つかりません[NOWHERE.C]");
}

// After this answer the only macro is the one that selects the file, and the mark still lands in
// slot 0.
TEST_F(MarkResultsTest, answer_2_looks_the_file_up_without_m04f) {
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2"});
  editor_.model.ForceAnswers(standin::Service::kFOpen, {2});
  WriteResults("SUB.C 2: a\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(Only("Macro"), (Forms{"Macro $M16F!1."}));
  EXPECT_EQ(MarksOf(0), (std::set<int>{2}));
}

// The file that the editor made current is the hit's file; an editor that
// answers the open but leaves no file current is looked up by the name.
TEST_F(MarkResultsTest, an_open_that_leaves_no_file_current_looks_the_file_up_by_name) {
  editor_.model.OpenMemoryFile("LIB/SUB.C", {"1", "2"});
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2"});
  // With no current file and a forced answer that changes nothing, only the names are left to go
  // by. Both end in SUB.C, and the one that is equal as a whole must win over the one in LIB/.
  editor_.model.SetCurrent(-1);
  editor_.model.ForceAnswers(standin::Service::kFOpen, {1});
  WriteResults("SUB.C 2: a\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(1), (std::set<int>{2}));
  EXPECT_TRUE(MarksOf(0).empty());
}

// A hit costs its open and the lookup of the file that the open made
// current; with KeepCurrent, one lookup by name before that. Each lookup is
// FInfo 'Z' alone once the slots have been read.
TEST_F(MarkResultsTest, a_hit_asks_for_no_slot_name_that_the_pass_holds_already) {
  const Forms progress = {"Pause 1", "Screen 1"};
  // Builds the requests expected for one hit: those given in before, then the mark, the progress
  // message, a pause and a screen update. The name is padded to 12 characters, so it must not be
  // longer than that, or the unsigned difference would wrap to a huge count.
  auto hit = [&](Forms before, const std::string& name, int line) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", line);
    before.insert(before.end(), {"Mark " + std::to_string(line),
                                 "Msg 1  Korvo 0.6c Now marking... [" + name + std::string(12 - name.size(), ' ') + "]:(" +
                                     text + ")"});
    before.insert(before.end(), progress.begin(), progress.end());
    return before;
  };
  auto join = [](std::vector<Forms> parts) {
    Forms all;
    for (const Forms& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Forms end = {"Msg 1 Complete mark.", "Pause 30", "Screen 1"};
  editor_.model.OpenMemoryFile("MAIN.C", {"1", "2", "3", "4"});
  editor_.model.AddMemoryDiskFile("SUB.C", {"1", "2", "3", "4"});
  WriteResults("SUB.C 2: a\nSUB.C 4: b\n");
  EXPECT_EQ(Mark(), kMarkDone);
  // The lone FInfo at the front belongs to the start of the pass. SUB.C is opened, looked up and
  // selected anew for the second hit, and no request for a slot letter comes between.
  EXPECT_EQ(Requests(), join({{"FInfo Z"},
                              hit({"FOpen 0 SUB.C", "FInfo Z", "Macro $M16F!2."}, "SUB.C", 2),
                              hit({"FOpen 0 SUB.C", "FInfo Z", "Macro $M16F!2."}, "SUB.C", 4), end}));

  standin::Harness keeping;
  // Each hit now starts with a lookup to compare its name with the current file. MAIN.C needs
  // nothing more at first, SUB.C goes through open, lookup and selection, and the return to MAIN.C
  // takes a selection but no open.
  KeepCurrent = 1;
  keeping.model.OpenMemoryFile("MAIN.C", {"1", "2", "3", "4"});
  keeping.model.AddMemoryDiskFile("SUB.C", {"1", "2", "3", "4"});
  WriteResults("MAIN.C 1: a\nSUB.C 2: b\nMAIN.C 3: c\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(ShortForms(keeping.model.log()),
            join({{"FInfo Z"}, hit({"FInfo Z"}, "MAIN.C", 1),
                  hit({"FInfo Z", "FOpen 0 SUB.C", "FInfo Z", "Macro $M16F!2."}, "SUB.C", 2),
                  hit({"FInfo Z", "Macro $M16F!1."}, "MAIN.C", 3), end}));
}

// A hit on "./" names the directory: no slot can hold it, so no lookup
// reads a slot for it, and the pass ends as for any file not found.
TEST_F(MarkResultsTest, a_hit_on_the_current_directory_reads_no_slot_and_gives_19) {
  for (const char* name : {"./", ".\\"}) {
    // With KeepCurrent on, the name is also compared before the open, so both paths must leave the
    // slots unread. A request for a slot would show up as an FInfo with another letter.
    for (uint16_t keep : {0, 1}) {
      standin::Harness editor;
      editor.model.OpenMemoryFile("MAIN.C", {"1"});
      editor.model.OpenMemoryFile("SUB.C", {"1"});
      editor.model.SetCurrent(0);  // so that the pass's first lookup reads no slot either
      KeepCurrent = keep;
      WriteResults(std::string(name) + " 1: a\n");
      EXPECT_EQ(Mark(), kHitFileNotFound) << name << " KeepCurrent " << keep;
      for (const std::string& asked : OnlyOf(editor.model.log(), "FInfo")) EXPECT_EQ(asked, "FInfo Z") << name;
      EXPECT_EQ(editor.model.state().messages.back().text,
                std::string("タグ中のファイル管理番号が見つかりません[") + name + "]");
    }
  }
}

// The open of the 33rd file makes current a file that no slot letter
// names. Its hit must not be marked in another open file whose name ends
// the same (SRC/X.C for ./x.c): the pass ends there with 19, whatever the
// options.
struct PassOptions {
  uint16_t keepCurrent, prepareFiles;
};

// GoogleTest finds this through argument-dependent lookup and shows a case in words instead of raw
// bytes.
void PrintTo(const PassOptions& o, std::ostream* out) {
  *out << "KeepCurrent " << (o.keepCurrent ? "on" : "off") << " PrepareFiles " << (o.prepareFiles ? "on" : "off");
}

class ThirtyThirdFile : public MarkResultsTest, public testing::WithParamInterface<PassOptions> {};

TEST_P(ThirtyThirdFile, ends_the_pass_with_19_rather_than_mark_a_file_of_a_similar_name) {
  KeepCurrent = GetParam().keepCurrent;
  PrepareFiles = GetParam().prepareFiles;
  editor_.model.OpenMemoryFile("MAIN.C", {"x"});
  editor_.model.OpenMemoryFile("_KORVO_.TMP", {"x"});
  // The result file was opened last and would be current, so the pass is made to start from
  // MAIN.C.
  editor_.model.SetCurrent(0);
  editor_.model.SetDirectory(dir_.string());
  auto disk_file = [&](const std::string& name) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << "1\n2\n3\n4\n5\n";
  };
  disk_file("src/x.c");
  std::string results = "src/x.c 1: a\n";
  // MAIN.C, the result file and src/x.c take slots 0 to 2, and these 29 files take 3 to 31. That
  // fills the 32 slots, so x.c becomes the 33rd file, at index 32.
  for (int i = 1; i <= 29; ++i) {
    std::string name = "f" + std::to_string(i) + ".c";
    disk_file(name);
    results += name + " 1: a\n";
  }
  disk_file("x.c");
  WriteResults(results + "./x.c 5: t\n");
  EXPECT_EQ(Mark(), kHitFileNotFound);
  EXPECT_EQ(LastMessage(), "タグ中のファイル管理番号が見つかりません[./X.C]");
  const auto& files = editor_.model.state().files;
  ASSERT_EQ(files.size(), 33u);
  EXPECT_EQ(files[2].name, "SRC/X.C");
  EXPECT_EQ(files[2].marks, (std::set<int>{1}));
  EXPECT_TRUE(files[32].marks.empty());
  EXPECT_EQ(Only("Mark").size(), 30u);
}

INSTANTIATE_TEST_SUITE_P(Options, ThirtyThirdFile,
                         testing::Values(PassOptions{0, 0}, PassOptions{0, 1}, PassOptions{1, 0}, PassOptions{1, 1}),
                         ReadableCaseName());

// One line ends in CR LF and the last has no line end at all; neither the CR nor the end of the
// file may cost a hit.
TEST_F(MarkResultsTest, a_hit_on_a_last_line_without_lf_is_marked) {
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2", "3"});
  WriteResults("SUB.C 1: a\r\nSUB.C 3: b");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(0), (std::set<int>{1, 3}));
  EXPECT_EQ(LastMessage(), "Complete mark.");
}

// The name is taken from the line before the missing number rules it out as a hit, so the message
// shows SUB.C with 00000, where an empty file leaves the brackets empty.
TEST_F(MarkResultsTest, a_last_line_that_is_no_hit_leaves_its_name_in_the_message) {
  editor_.model.OpenMemoryFile("SUB.C", {"1"});
  WriteResults("SUB.C: no number");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(LastMessage(), "マークできませんでした[SUB.C]:(00000)");
}

TEST_F(MarkResultsTest, a_long_name_is_shown_whole_in_the_progress_line_within_79_bytes) {
  std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ.C";  // 48 characters
  editor_.model.OpenMemoryFile(name, {"1"});
  WriteResults(name + " 1: a\n");
  EXPECT_EQ(Mark(), kMarkDone);
  std::string progress = Only("Msg").front();
  std::string whole = " Korvo 0.6c Now marking... [" + name + "]:(00001)";
  // The text before the name is 28 bytes, the name 48 and the rest 9, together 85. The cut at 79
  // takes six bytes off the line number and leaves the name whole.
  ASSERT_GT(whole.size(), 79u);
  EXPECT_EQ(progress, "Msg 1 " + whole.substr(0, 79));
}

TEST_F(MarkResultsTest, only_the_first_piece_of_an_over_long_line_is_read) {
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  // The second piece of the long line would read as a hit on line 9.
  std::string padding(1023 - 11, 'x');
  // "SUB.C 1: a " is 11 bytes and the padding fills it up to 1023, so the false hit starts exactly
  // where the second piece does. The line after it must be marked again, which shows that the rest
  // of the long line is skipped and not the whole file.
  WriteResults("SUB.C 1: a " + padding + "SUB.C 9: looks like a hit\nSUB.C 3: b\n");
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(0), (std::set<int>{1, 3}));
}

// The length, 34, is passed because a plain literal would end at its NUL: three lines of 11 bytes
// and the NUL itself. Only the line that the NUL starts is lost.
TEST_F(MarkResultsTest, a_line_that_starts_with_nul_is_no_hit_and_the_pass_goes_on) {
  editor_.model.OpenMemoryFile("SUB.C", {"1", "2", "3"});
  WriteResults(std::string("SUB.C 1: a\n\0SUB.C 2: b\nSUB.C 3: c\n", 34));
  EXPECT_EQ(Mark(), kMarkDone);
  EXPECT_EQ(MarksOf(0), (std::set<int>{1, 3}));
}

// Files of one base name, open under names of every form, each hit marked
// in its own file: names are compared in one form ("./" the current
// directory on both sides), and once the editor has opened or found the
// hit's file, the file it made current is the one marked. ABS/ stands for
// the files' directory, so that a slot holds an absolute name.
struct OwnFileCase {
  std::vector<std::string> slots;  // opened from disk in this order
  std::string hit;                 // the hit's name in the result line
  // May be one past the slots listed above, when the pass itself has to open the file.
  int marked;                      // the slot that must get the mark
};

void PrintTo(const OwnFileCase& c, std::ostream* out) {
  *out << c.hit << " among";
  for (const std::string& slot : c.slots) *out << ' ' << slot;
}

class HitsInTheirOwnFile : public MarkResultsTest, public testing::WithParamInterface<OwnFileCase> {};

TEST_P(HitsInTheirOwnFile, mark_the_file_the_editor_made_current) {
  // Short, so that an absolute name fits the 63 bytes of a hit's name.
  const fs::path disk = fs::temp_directory_path() / ("kv" + std::to_string(::getpid()));
  for (const char* name : {"util.c", "x/util.c", ":util.c", "a/util.c", "b/a/util.c", "lib/util.c"}) {
    fs::create_directories((disk / name).parent_path());
    std::ofstream(disk / name) << "1\n2\n3\n4\n5\n";
  }
  editor_.model.SetDirectory(disk.string());
  auto expand = [&](std::string name) {
    // Only the three letters are replaced and the slash stays, so "ABS/util.c" becomes the
    // directory followed by "/util.c".
    if (name.rfind("ABS/", 0) == 0) name = disk.string() + name.substr(3);
    return name;
  };
  for (const std::string& slot : GetParam().slots) ASSERT_GE(editor_.model.OpenDiskFile(expand(slot)), 0) << slot;
  WriteResults(expand(GetParam().hit) + " 3: 3\n");
  EXPECT_EQ(Mark(), kMarkDone);
  const auto& files = editor_.model.state().files;
  // Goes through the files open after the pass, including one that the pass opened, so a mark in a
  // second file fails the test as well as a missing one.
  for (std::size_t slot = 0; slot < files.size(); ++slot)
    EXPECT_EQ(files[slot].marks, (static_cast<int>(slot) == GetParam().marked ? std::set<int>{3} : std::set<int>{}))
        << "slot " << slot << " " << files[slot].name;
  EXPECT_EQ(editor_.model.state().current, GetParam().marked);
  fs::remove_all(disk);
}

// Most pairs appear with a file of a longer path that ends the same, in some cases before the
// right file and in others after it. "./", ".\" and the bare name must lead to one file, as must
// the absolute name of a file in the current directory. In the last case lib/util.c must not stand
// in for util.c, which the pass opens as slot 1.
INSTANTIATE_TEST_SUITE_P(Cases, HitsInTheirOwnFile, testing::Values(
    OwnFileCase{{"x/util.c", "./util.c"}, "./util.c", 1},
    OwnFileCase{{"./util.c", "x/util.c"}, "./util.c", 0},
    OwnFileCase{{"x/util.c", "./util.c"}, "util.c", 1},
    OwnFileCase{{"./util.c", "x/util.c"}, "x/util.c", 1},
    OwnFileCase{{"x/util.c", ".\\util.c"}, ".\\util.c", 1},
    OwnFileCase{{"x/util.c", ".\\util.c"}, "./util.c", 1},
    OwnFileCase{{":util.c", "./util.c"}, "./util.c", 1},
    OwnFileCase{{"b/a/util.c", "a/util.c"}, "a/util.c", 1},
    OwnFileCase{{"a/util.c", "b/a/util.c"}, "b/a/util.c", 1},
    OwnFileCase{{"lib/util.c", "ABS/util.c"}, "util.c", 1},
    OwnFileCase{{"ABS/util.c", "lib/util.c"}, "util.c", 0},
    OwnFileCase{{"lib/util.c", "util.c"}, "ABS/util.c", 1},
    OwnFileCase{{"ABS/lib/util.c", "util.c"}, "lib/util.c", 0},
    OwnFileCase{{"lib/util.c"}, "util.c", 1}), ReadableCaseName());

}  // namespace
