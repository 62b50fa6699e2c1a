// The stand-in's services as the program reaches them: through the core's
// own service calls and the in-process link.
#include <gtest/gtest.h>

#include <string.h>

#include "host/host_regs.h"
#include "host/services.h"
#include "standin/harness.h"

namespace {

using standin::Service;

// The name that the last YMSVC_FInfo answer points at.
std::string NameOf(const FileInfo& info) {
  // The name is copied out of far memory into a bounded local buffer, and the returned string owns
  // its bytes, so a later answer cannot change it.
  char name[256];
  CopyFarText(name, sizeof name, info.name);
  return name;
}

class StandinServices : public testing::Test {
 protected:
  // HostRegs is shared by the whole program, so it is zeroed before each test; otherwise the
  // registers left by one test would be the starting registers of the next.
  void SetUp() override { HostRegs = RegisterBlock{}; }
  standin::Harness editor;
};

TEST_F(StandinServices, presence_query_answers_the_signature_and_version_1_30) {
  // The version comes back as one number, major times 100 plus minor: 1 * 100 + 30 = 130.
  EXPECT_EQ(YMSVC_Check(), 130);
  EXPECT_EQ(editor.model.log().at(0).service, Service::kPresence);
}

TEST_F(StandinServices, forced_presence_answer_without_the_signature_reads_as_absent) {
  // The forced version is the usual 1 and 30, so the 0 below can only come from the first value,
  // the signature.
  editor.model.ForcePresence(0x594E, 1, 30);
  EXPECT_EQ(YMSVC_Check(), 0);
  // A presence query is only told apart while BX is still 0, as at start.
  HostRegs = RegisterBlock{};
  EXPECT_EQ(YMSVC_Check(), 130) << "a forced answer is used up";
}

TEST_F(StandinServices, file_info_gives_count_and_names_as_opened_and_empty_past_the_last) {
  editor.model.OpenMemoryFile("C:\\Work\\foo.c", {"x"});
  editor.model.OpenMemoryFile("sub.c", {"y"});
  editor.model.SetCurrent(0);
  FileInfo info{};
  // 'Z' asks for the current file, slot 0 here, while the digits count from one: '2' is slot 1 and
  // '3' lies past the two open files.
  YMSVC_FInfo(&info, 'Z');
  EXPECT_EQ(info.openCount, 2);
  EXPECT_EQ(NameOf(info), "C:\\Work\\foo.c");
  YMSVC_FInfo(&info, '2');
  EXPECT_EQ(NameOf(info), "sub.c");
  YMSVC_FInfo(&info, '3');
  EXPECT_EQ(NameOf(info), "");
  EXPECT_EQ(info.openCount, 2);
}

TEST_F(StandinServices, forced_open_count_keeps_the_name) {
  editor.model.OpenMemoryFile("A.C", {});
  // The forced count serves one answer only. The first query gives 33 with the real name, and the
  // second gives the true count of 1.
  editor.model.ForceOpenCount(33);
  FileInfo info{};
  YMSVC_FInfo(&info, 'Z');
  EXPECT_EQ(info.openCount, 33);
  EXPECT_EQ(NameOf(info), "A.C");
  YMSVC_FInfo(&info, 'Z');
  EXPECT_EQ(info.openCount, 1);
}

TEST_F(StandinServices, forced_file_open_answers_come_in_order_and_then_the_editor_answers) {
  editor.model.AddMemoryDiskFile("SUB.C", {"a"});
  // Two forced answers take the first two calls, and the third reaches the model and opens the
  // file with 0. The lower-case name then finds the same file and gives 1, and a name that is not
  // on the disk gives -1.
  editor.model.ForceAnswers(Service::kFOpen, {2, 2});
  EXPECT_EQ(YMSVC_FOpen("SUB.C", 0), 2);
  EXPECT_EQ(YMSVC_FOpen("SUB.C", 0), 2);
  EXPECT_TRUE(editor.model.state().files.empty()) << "a forced answer opens nothing";
  EXPECT_EQ(YMSVC_FOpen("SUB.C", 0), 0);
  EXPECT_EQ(YMSVC_FOpen("sub.c", 0), 1) << "already open";
  EXPECT_EQ(YMSVC_FOpen("NONE.C", 0), -1);
}

TEST_F(StandinServices, string_input_writes_the_typed_text_and_cancel_answers_minus_one) {
  editor.face.QueueText("hello");
  editor.face.QueueCancel();
  char destination[64] = "old";
  char prompt[] = " Korvo 0.6c Search Word? -> ";
  FarAddress prompt_at = FarForEditorRead(prompt, sizeof prompt);
  FarAddress destination_at = FarForEditorWrite(destination, sizeof destination);
  // Each address goes in as offset, then segment, the prompt before the destination. The 64 that
  // follows is the size of destination, and the closing 4 is the seventh value, which the log
  // check reads at index 6.
  InputRequest request{prompt_at.offset, prompt_at.segment, destination_at.offset, destination_at.segment, 64, 72, 4};
  EXPECT_EQ(YMSVC_SGetS(&request), 0);
  EXPECT_STREQ(destination, "hello");
  const standin::LoggedRequest& logged = editor.model.log().back();
  EXPECT_EQ(logged.texts.at(0).bytes, prompt);
  EXPECT_EQ(logged.input_request.at(6), 4);
  // The queued text was used up by the first call, so this one meets the cancel.
  EXPECT_EQ(YMSVC_SGetS(&request), -1);
}

}  // namespace
