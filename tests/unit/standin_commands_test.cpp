// The command strings the stand-in carries out for YMSVC_Macro.
#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "host/host_regs.h"
#include "host/services.h"
#include "standin/harness.h"
#include "standin/tag_place.h"
#include "standin_test_support.h"

namespace {

// The YMSVC_ calls are free functions, yet their effects show up in editor.model, so the tests
// send a command string and then read the state. The register block is global and is cleared
// before each test, so nothing carries over from the test before.
class StandinCommands : public testing::Test {
 protected:
  void SetUp() override {
    HostRegs = RegisterBlock{};
    // The three files take indexes 0 to 2, which are slots 1 to 3 in a select command. Later opens
    // in a test therefore start at index 3.
    for (const char* name : {"A.C", "B.C", "C.C"}) editor.model.OpenMemoryFile(name, {"1", "2", "3"});
  }
  const standin::EditorState& state() { return editor.model.state(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const standin::OpenFile& file : state().files) names.push_back(file.name);
    return names;
  }
  standin::Harness editor;
};

TEST_F(StandinCommands, close_current_moves_later_files_down_and_the_next_becomes_current) {
  // Index 1 is B.C. Closing it moves C.C from 2 to 1, so the current index stays 1 but now means
  // C.C. Closing that leaves A.C alone at 0, and closing A.C gives -1, the value for no current
  // file. The fourth close finds nothing open and must do no harm.
  editor.model.SetCurrent(1);
  YMSVC_Macro("$M04F");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.C", "C.C"}));
  EXPECT_EQ(state().current, 1);
  YMSVC_Macro("$M04F");
  EXPECT_EQ(state().current, 0) << "closing the last file makes the one before it current";
  YMSVC_Macro("$M04F");
  EXPECT_EQ(state().current, -1);
  YMSVC_Macro("$M04F");
  EXPECT_TRUE(state().files.empty());
}

TEST_F(StandinCommands, select_slot_makes_that_letter_current_and_ignores_an_empty_slot) {
  YMSVC_Macro("$M16F!1.");
  EXPECT_EQ(state().current, 0);
  YMSVC_Macro("$M16F!3.");
  EXPECT_EQ(state().current, 2);
  // Slot 4 is one past the three open files, and Z is far past them; C.C stays current after both.
  YMSVC_Macro("$M16F!4.");
  YMSVC_Macro("$M16F!Z.");
  EXPECT_EQ(state().current, 2);
}

TEST_F(StandinCommands, select_slot_reaches_letter_W_as_slot_31) {
  // Brings the count to 40, so that slots beyond the digits are filled. Digits 1 to 9 cover
  // indexes 0 to 8 and letters go on from there: A is 9, and W, 22 letters later, is 31.
  for (int i = 3; i < 40; ++i) editor.model.OpenMemoryFile("F" + std::to_string(i), {});
  YMSVC_Macro("$M16F!A.");
  EXPECT_EQ(state().current, 9);
  YMSVC_Macro("$M16F!W.");
  EXPECT_EQ(state().current, 31);
}

TEST_F(StandinCommands, prepare_sets_up_the_current_file_for_marking_and_keeps_its_marks) {
  // The marks are set before the command, so a version that cleared them while preparing would
  // fail here.
  editor.model.file(0).marks = {1, 2};
  editor.model.SetCurrent(0);
  YMSVC_Macro("$M11J");
  YMSVC_Macro("$M11J");
  EXPECT_TRUE(state().files[0].prepared);
  EXPECT_EQ(state().files[0].marks, (std::set<int>{1, 2})) << "sent again within one pass, it loses nothing";
  EXPECT_FALSE(state().files[1].prepared);
}

TEST_F(StandinCommands, save_writes_changed_disk_files_back_and_clears_their_flag) {
  standin_test::ScratchDir dir;
  dir.Write("keep.c", "a\r\nb\r\n");
  dir.Write("other.c", "x\n");
  editor.model.SetDirectory(dir.path());
  // The name differs in case from the file on disk, and the save must still reach keep.c rather
  // than create a KEEP.C.
  int changed = editor.model.OpenDiskFile("KEEP.C");
  int untouched = editor.model.OpenDiskFile("other.c");
  // The file was read with CRLF line ends, so the added line must be written with CRLF as well.
  editor.model.file(changed).lines.push_back("c");
  editor.model.file(changed).changed = true;
  // The text differs from the disk but the changed flag stays false. The flag alone decides what
  // is saved, so other.c keeps its old content.
  editor.model.file(untouched).lines.push_back("never written");
  editor.model.file(1).changed = true;  // a buffer: nothing on disk to write
  YMSVC_Macro("$M06F");
  EXPECT_EQ(dir.Read("keep.c"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(dir.Read("other.c"), "x\n");
  for (const standin::OpenFile& file : state().files) EXPECT_FALSE(file.changed) << file.name;
}

TEST_F(StandinCommands, an_unknown_command_changes_nothing) {
  editor.model.SetCurrent(0);
  YMSVC_Macro("$M99X");
  // This would select B.C if the closing dot were there. Without it the string is no command, and
  // A.C stays current.
  YMSVC_Macro("$M16F!2");
  EXPECT_EQ(state().current, 0);
  EXPECT_EQ(state().files.size(), 3u);
  EXPECT_EQ(editor.model.log().back().notes, (std::vector<std::string>{"unknown command: nothing done"}));
}

TEST_F(StandinCommands, tag_jump_goes_to_the_place_on_the_cursor_line_opening_the_file) {
  // Puts the file where an open can find it without opening it; the file count rises only with the
  // second jump below.
  editor.model.AddMemoryDiskFile("src/sub.c", {"s1", "s2", "s3", "s4"});
  editor.model.OpenMemoryFile("_KORVO_.TMP", {"B.C 2: text", "SRC\\SUB.C(4) : error", "nothing here"});
  YMSVC_Jump(1, 1);
  YMSVC_Macro("$M15J");
  EXPECT_EQ(state().current, 1);
  EXPECT_EQ(state().files[1].cursor, 2);

  // The first jump made B.C current, so the list in slot 4 has to be selected again before its
  // next line is used.
  YMSVC_Macro("$M16F!4.");
  YMSVC_Jump(2, 1);
  YMSVC_Macro("$M15J");
  ASSERT_EQ(state().files.size(), 5u);
  EXPECT_EQ(state().current, 4);
  EXPECT_EQ(state().files[4].name, "SRC\\SUB.C") << "opened under the name the line gives";
  EXPECT_EQ(state().files[4].cursor, 4);

  YMSVC_Macro("$M16F!4.");
  YMSVC_Jump(3, 1);
  YMSVC_Macro("$M15J");
  EXPECT_EQ(state().current, 3) << "a line that names no place leaves the editor as it was";
}

struct TagCase {
  const char* line;
  const char* name;  // null: no place
  int number;
};

// GoogleTest calls this to print a parameter. An empty line would print as nothing, so it gets a
// word of its own.
void PrintTo(const TagCase& c, std::ostream* out) { *out << (*c.line ? c.line : "empty"); }

class TagPlaceShapes : public testing::TestWithParam<TagCase> {};

TEST_P(TagPlaceShapes, yield_the_file_and_line_they_name) {
  standin::TagPlace place;
  bool found = standin::ParseTagPlace(GetParam().line, place);
  if (!GetParam().name) {
    EXPECT_FALSE(found) << place.name;
    // Leaves before the comparisons below, which must not be given a null name.
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(place.name, GetParam().name);
  EXPECT_EQ(place.line, GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagPlaceShapes, testing::Values(
    TagCase{"SUB.C 12: text", "SUB.C", 12},
    TagCase{"  /tmp/x/sub.c 7: int x;", "/tmp/x/sub.c", 7},
    TagCase{"C:\\SRC\\SUB.C 12: text", "C:\\SRC\\SUB.C", 12},
    TagCase{"SUB.C:12: text", "SUB.C", 12},
    TagCase{"C:\\SRC\\SUB.C:12:text", "C:\\SRC\\SUB.C", 12},
    TagCase{"SUB.C(12) : error C2065", "SUB.C", 12},
    TagCase{"SUB.C(12,5): warning", "SUB.C", 12},
    TagCase{"SUB.C (12) : error", "SUB.C", 12},
    TagCase{"Error SUB.C 12: syntax", "SUB.C", 12},
    TagCase{"Warning SUB.C 7: unused", "SUB.C", 7},
    TagCase{"\"MY FILE.C\" 3: x", "MY FILE.C", 3},
    TagCase{"SUB.C 12\r\n", "SUB.C", 12},
    TagCase{"SUB.C 0: zero", nullptr, 0},
    TagCase{"SUB.C text", nullptr, 0},
    TagCase{"", nullptr, 0},
    TagCase{"   ", nullptr, 0},
    TagCase{"12 errors", nullptr, 0}), ReadableCaseName());

}  // namespace
