#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_log.h"
#include "marks/tag_jump.h"
#include "standin/harness.h"
#include "tests/case_name.h"

namespace {

using Forms = std::vector<std::string>;

// The mode finds the result file among the open files by this path, so the tests must open it
// under the same name.
const char kResultPath[] = "C:\\TMP\\_KORVO_.TMP";
// These are whole short forms as the log helpers give them: the service, the number passed with
// the message, then its text. The two failure messages further down carry 0 where these carry 1.
const std::string kBanner = "Msg 1 Korvo Tagjump - ^N:Next / ^B:Back / ESC:End";
const std::string kExit = "Msg 1 Exit tagjump mode";
const std::string kNoMore = "Msg 1 これ以上タグ情報はありません";
const std::string kNoEarlier = "Msg 1 これ以前にはタグ情報はありません";

class TagJumpTest : public testing::Test {
 protected:
  // Slot 0 SUB.C, slot 1 MAIN.C, slot 2 the result file with lines.
  void OpenResults(std::vector<std::string> lines) {
    // The order of opening fixes the slot numbers that the tests compare with Current(), so a file
    // added before these would shift them all.
    editor_.model.OpenMemoryFile("SUB.C", {"s1", "s2", "s3"});
    editor_.model.OpenMemoryFile("MAIN.C", {"m1", "m2"});
    editor_.model.OpenMemoryFile("C:\\TMP\\_KORVO_.TMP", std::move(lines));
  }
  void Press(std::initializer_list<const char*> keys) {
    for (const char* key : keys) editor_.face.QueueKey(key);
  }
  Forms Jumps() const { return OnlyOf(editor_.model.log(), "Jump"); }
  // The messages, without the banner shown before every wait.
  Forms Messages() const {
    // The banner is left out so that a test can list just the notices it caused, however many
    // waits there were.
    Forms messages;
    for (const std::string& form : OnlyOf(editor_.model.log(), "Msg"))
      if (form != kBanner) messages.push_back(form);
    return messages;
  }
  int Current() const { return editor_.model.state().current; }

  standin::Harness editor_;
};

TEST_F(TagJumpTest, jumps_to_line_1_at_once_and_ends_on_esc) {
  OpenResults({"SUB.C 2: a", "MAIN.C 1: b"});
  Press({"ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1"}));
  Forms sent = ShortForms(editor_.model.log());
  auto first_jump = std::find(sent.begin(), sent.end(), "Jump 1");
  EXPECT_EQ(std::count(sent.begin(), first_jump, kBanner), 1);
  EXPECT_EQ(*std::find(first_jump, sent.end(), "Macro $M15J"), "Macro $M15J");
  EXPECT_EQ(Messages(), (Forms{kExit}));
  EXPECT_EQ(Current(), 0);  // the first line's target, SUB.C
  EXPECT_EQ(editor_.model.file(0).cursor, 2);
}

TEST_F(TagJumpTest, next_past_the_last_line_returns_to_it_each_time) {
  OpenResults({"SUB.C 2: a", "MAIN.C 1: b"});
  Press({"^N", "^N", "^N", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 2", "Jump 3", "Jump 3"}));
  EXPECT_EQ(Messages(), (Forms{kNoMore, kNoMore, kExit}));
  EXPECT_EQ(OnlyOf(editor_.model.log(), "Fn16h").size(), 2u);
  EXPECT_EQ(Current(), 1);  // the end of the list shows the last target, MAIN.C
}

TEST_F(TagJumpTest, back_at_line_1_notices_and_jumps_to_line_1_again) {
  OpenResults({"SUB.C 2: a"});
  Press({"^B", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 1"}));
  EXPECT_EQ(Messages(), (Forms{kNoEarlier, kExit}));
  EXPECT_EQ(OnlyOf(editor_.model.log(), "Macro $M15J").size(), 2u);
}

// The walk is 1, 2, 3 and back to 2, so MAIN.C in slot 1 is the file left current.
TEST_F(TagJumpTest, f5_keys_act_as_next_and_back) {
  OpenResults({"SUB.C 2: a", "MAIN.C 1: b", "SUB.C 3: c"});
  Press({"F5", "F5", "Shift-F5", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 2", "Jump 3", "Jump 2"}));
  EXPECT_EQ(Current(), 1);
}

TEST_F(TagJumpTest, an_empty_line_ends_the_list) {
  OpenResults({"SUB.C 2: a", "", "MAIN.C 1: b"});
  Press({"^N", "^N", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 2", "Jump 2"}));
  EXPECT_EQ(Messages(), (Forms{kNoMore, kNoMore, kExit}));
}

TEST_F(TagJumpTest, an_answer_outside_the_key_list_is_reported_and_the_jump_repeated) {
  OpenResults({"SUB.C 2: a"});
  editor_.model.ForceAnswers(standin::Service::kYumo, {7});
  Press({"ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 1"}));
  EXPECT_EQ(Messages(), (Forms{"Msg 0 YMSVC_Yumo()不正戻り値(7)", kExit}));
}

TEST_F(TagJumpTest, a_line_that_names_no_open_file_remembers_slot_0) {
  OpenResults({"gcc: summary line", "MAIN.C 1: b"});
  editor_.model.SetCurrent(1);
  Press({"^N", "^N", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Messages(), (Forms{kNoMore, kExit}));
  EXPECT_EQ(Current(), 1);
}

// The end of the list shows the file that the last line named, so it tells
// which slot the line's name was found in.
struct SameBaseCase {
  std::vector<std::string> open;  // slots 0 and 1; the result file follows
  std::string line;
  // The slot that must be current once ^N has run past the single line.
  int target;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter when a case
// fails.
void PrintTo(const SameBaseCase& row, std::ostream* out) {
  for (const std::string& name : row.open) *out << name << ' ';
  *out << row.line;
}

class TagJumpSameBaseName : public TagJumpTest, public testing::WithParamInterface<SameBaseCase> {};

TEST_P(TagJumpSameBaseName, finds_the_file_that_the_line_names) {
  // Five lines in each file make both line numbers used in the cases, 2 and 5, exist.
  for (const std::string& name : GetParam().open) editor_.model.OpenMemoryFile(name, {"1", "2", "3", "4", "5"});
  editor_.model.OpenMemoryFile("C:\\TMP\\_KORVO_.TMP", {GetParam().line});
  Press({"^N", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Messages(), (Forms{kNoMore, kExit}));
  EXPECT_EQ(Current(), GetParam().target);
}

// The same two names are opened in both orders, so a match on the last part of the path alone, or
// on the first slot that fits, would fail some case. For "util.c 5: b" with LIB/UTIL.C in slot 0,
// the search must pass over that slot and settle on UTIL.C in slot 1. Case is ignored, and a short
// name may stand for a full path.
INSTANTIATE_TEST_SUITE_P(Cases, TagJumpSameBaseName, testing::Values(
    SameBaseCase{{"LIB/UTIL.C", "UTIL.C"}, "util.c 5: b", 1},
    SameBaseCase{{"LIB/UTIL.C", "UTIL.C"}, "lib/util.c 2: a", 0},
    SameBaseCase{{"UTIL.C", "LIB/UTIL.C"}, "util.c 5: b", 0},
    SameBaseCase{{"UTIL.C", "LIB/UTIL.C"}, "lib/util.c 2: a", 1},
    SameBaseCase{{"C:\\SRC\\LIB\\UTIL.C", "C:\\SRC\\UTIL.C"}, "UTIL.C 5: b", 1},
    SameBaseCase{{"C:\\SRC\\LIB\\UTIL.C", "C:\\SRC\\UTIL.C"}, "LIB\\UTIL.C 2: a", 0}), ReadableCaseName());

// No key is queued, because the mode must end before it first waits for one.
TEST_F(TagJumpTest, a_result_file_that_is_not_open_ends_the_mode_at_once) {
  editor_.model.OpenMemoryFile("SUB.C", {"x"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Messages(), (Forms{"Msg 0 カレントファイルの管理番号が見つかりません"}));
  EXPECT_TRUE(Jumps().empty());
  EXPECT_TRUE(OnlyOf(editor_.model.log(), "Msg " + kBanner.substr(4)).empty());
}

// A face that closes the result file while the user is asked for a key.
class ClosingFace : public standin::ScriptedFace {
 public:
  // Set after construction, since the model itself is built with a reference to this face.
  standin::Model* model = nullptr;
  std::optional<int> WaitKey(const standin::EditorState& state, const std::vector<std::string>& keys) override {
    // Renaming slot 2 is enough: the lookup by path no longer finds the result file, while the
    // other slots keep their numbers.
    model->file(2).name = "C:\\TMP\\OTHER.TMP";
    return ScriptedFace::WaitKey(state, keys);
  }
};

// The fixture's harness brings its own face, so this test builds the model and installs it by
// hand, and removes it again before both go out of scope. The ^N leads to no second jump, because
// the result file is looked up again after the key and is missing.
TEST(TagJump, a_result_file_closed_under_the_mode_ends_it) {
  ClosingFace face;
  standin::Model model(face);
  face.model = &model;
  InstallInProcessEditor(&model);
  model.OpenMemoryFile("SUB.C", {"s1", "s2"});
  model.OpenMemoryFile("MAIN.C", {"m1"});
  model.OpenMemoryFile("C:\\TMP\\_KORVO_.TMP", {"SUB.C 2: a", "MAIN.C 1: b"});
  face.QueueKey("^N");
  TagJumpMode(kResultPath);
  InstallInProcessEditor(nullptr);
  Forms messages;
  for (const std::string& form : OnlyOf(model.log(), "Msg"))
    if (form != kBanner) messages.push_back(form);
  EXPECT_EQ(messages, (Forms{"Msg 0 タグファイルの管理番号が見つかりません", kExit}));
  EXPECT_EQ(OnlyOf(model.log(), "Jump"), (Forms{"Jump 1"}));
}

TEST_F(TagJumpTest, an_empty_result_file_walks_below_line_1) {
  OpenResults({});
  Press({"^N", "^B", "^B", "ESC"});
  TagJumpMode(kResultPath);
  EXPECT_EQ(Jumps(), (Forms{"Jump 1", "Jump 1", "Jump 0", "Jump -1"}));
  EXPECT_EQ(Messages(), (Forms{kNoMore, kNoMore, kNoEarlier, kNoMore, kNoEarlier, kNoMore, kExit}));
  EXPECT_EQ(Current(), 2);  // the result file's own slot stays remembered
}

}  // namespace
