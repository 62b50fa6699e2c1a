// The link server against a child that speaks the link by hand, so that
// frames the program never sends can be tried.
#include <gtest/gtest.h>

#include "standin/link_server.h"
#include "standin/model.h"
#include "standin/scripted_face.h"
#include "standin_test_support.h"

namespace {

// The presence query's frame as printf octal escapes: "KQ", version 1,
// AX = 20CAh, BX = 0, CX = 594Dh, eight more zero words, no blocks.
const std::string kPresenceFrame =
    "\\113\\121\\001\\000\\312\\040\\000\\000\\115\\131" + [] {
      // Twenty zero bytes: sixteen for the eight words and four for the two block counts. With the
      // ten bytes written out above, the frame is 30 bytes long.
      std::string zeros;
      for (int i = 0; i < 20; ++i) zeros += "\\000";
      return zeros;
    }();

// Members are built in the order they are declared, and the model needs the face and the server
// needs the model, so this order must stay.
class LinkServerTest : public testing::Test {
 protected:
  // Runs a shell script as the child, in the scratch directory, so that files it writes can be
  // read back through dir. Run returns once the child's outcome is known.
  standin::ServeResult RunShell(const std::string& script, int timeout = 10) {
    standin::ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", script};
    launch.directory = dir.path();
    launch.timeout_seconds = timeout;
    return server.Run(launch);
  }
  standin_test::ScratchDir dir;
  standin::ScriptedFace face;
  standin::Model model{face};
  standin::LinkServer server{model};
};

TEST_F(LinkServerTest, answers_a_request_on_the_descriptor_named_in_YMSVC_FD_and_returns_the_exit_status) {
  standin::ServeResult result =
      RunShell("printf '" + kPresenceFrame + "' >&$YMSVC_FD; head -c 28 <&$YMSVC_FD > answer; exit 7");
  EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "exit 7");
  EXPECT_EQ(result.events, (std::vector<std::string>{"the program closed the link"}));
  // The child copied the reply into a file, since the test process has no other view of the bytes
  // sent. head waits for all 28 bytes, so a shorter answer would show up in the size check.
  std::string answer = dir.Read("answer");
  ASSERT_EQ(answer.size(), 28u);
  // The length is given because the text holds a zero byte, where a plain literal would end. Low
  // bytes come first: after "KA" and version 1, AX is 594Dh and BX is 1E01h.
  EXPECT_EQ(answer.substr(0, 8), std::string("KA\x01\x00\x4D\x59\x01\x1E", 8));
  ASSERT_EQ(model.log().size(), 1u);
  EXPECT_EQ(model.log()[0].service, standin::Service::kPresence);
}

TEST_F(LinkServerTest, closes_the_link_on_a_request_frame_that_breaks_the_contract) {
  struct Case {
    std::string frame;
    // A wrong magic is reported after just two bytes and a wrong version after four. The third
    // frame starts correctly but stops after the low byte of AX, so it counts as cut off.
    std::string event;
  } cases[] = {
      {"KX", "broken request frame: wrong frame magic; link closed"},
      {"\\113\\121\\002\\000", "broken request frame: wrong frame version; link closed"},
      {"\\113\\121\\001\\000\\312", "broken request frame: link closed in the middle of a frame; link closed"},
  };
  for (const Case& c : cases) {
    // Each case gets a new server but shares the model, so the log check after the loop covers all
    // the cases at once.
    standin::LinkServer fresh(model);
    standin::ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", "printf '" + c.frame + "' >&$YMSVC_FD"};
    standin::ServeResult result = fresh.Run(launch);
    EXPECT_EQ(result.events, (std::vector<std::string>{c.event})) << c.frame;
  }
  EXPECT_TRUE(model.log().empty()) << "no broken request reaches the editor";
}

TEST_F(LinkServerTest, refuses_a_request_block_outside_the_transfer_segment) {
  // The presence frame with one input block at 1000:0000 of one byte.
  std::string frame = kPresenceFrame.substr(0, kPresenceFrame.size() - 16) +
                      "\\001\\000\\000\\000\\000\\020\\000\\000\\001\\000\\101";
  // The last four bytes of the presence frame, its two zero counts, were cut off and replaced by
  // one input block and no output block. Each byte takes four characters as an escape, hence the
  // 16. Segment 1000h is what gets the block refused.
  standin::ServeResult result = RunShell("printf '" + frame + "' >&$YMSVC_FD");
  EXPECT_EQ(result.events,
            (std::vector<std::string>{"broken request frame: input block outside the transfer segment; link closed"}));
}

TEST_F(LinkServerTest, kills_a_child_that_neither_asks_nor_ends_in_time) {
  // exec puts sleep in the shell's place, so the signal ends the sleeper itself and no process is
  // left behind it.
  standin::ServeResult result = RunShell("exec sleep 30", 1);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "killed by signal 9");
}

TEST_F(LinkServerTest, leaves_YMSVC_FD_out_or_sets_it_as_told) {
  standin::ChildLaunch launch;
  launch.program = "/bin/sh";
  // ${YMSVC_FD-unset} gives the word only when the variable does not exist at all. A variable set
  // to nothing would print an empty line, so the two cases can be told apart.
  launch.args = {"-c", "echo \"${YMSVC_FD-unset}\" > fd"};
  launch.directory = dir.path();
  launch.link = standin::LinkKind::kNone;
  server.Run(launch);
  EXPECT_EQ(dir.Read("fd"), "unset\n");
  // The link is still kNone, so the value comes from this field and not from a real descriptor.
  launch.fd_variable = "abc";
  server.Run(launch);
  EXPECT_EQ(dir.Read("fd"), "abc\n");
}

}  // namespace
