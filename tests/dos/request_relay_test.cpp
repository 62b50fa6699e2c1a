// The relay between the harness's COM1 and the editor link, with a fake
// harness (program memory as a plain array, served over a socket pair as
// the harness serves it) and the stand-in's model on the link: texts reach
// the editor staged in 8000h, answers land where the program has its
// buffers, handed-out names move into the harness's editor memory, and the
// registers that staging changed come back as the program had them.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bridge/request_relay.h"
#include "harness/relay_wire.h"
#include "platform/posix/link_frame.h"
#include "standin/model.h"
#include "standin/scripted_face.h"

namespace dosbridge {
namespace {

constexpr uint16_t kProgram = 0x1000;      // KORVO.COM's segment
constexpr uint16_t kHarness = 0x0900;      // the harness's editor memory
constexpr uint16_t kEditorMemoryOffset = 0x0100;

class RelayTest : public testing::Test {
 protected:
  RelayTest() : memory_(1 << 20), model_(face_), drives_("/work/case", "/run/harness") {
    int serial[2], link[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, serial), 0);
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
    harness_fd_ = serial[1];
    editor_fd_ = link[1];
    link_fd_ = link[0];
    serial_ = std::make_unique<SerialLink>(serial[0], 5);
    drives_.Mount("/tmp/result");
  }
  ~RelayTest() override {
    close(harness_fd_);
    close(editor_fd_);
    close(link_fd_);
  }

  void Put(uint16_t segment, uint16_t offset, const std::string& bytes) {
    std::memcpy(&memory_[segment * 16u + offset], bytes.data(), bytes.size());
  }
  std::string TextAt(uint16_t segment, uint16_t offset) const {
    return reinterpret_cast<const char*>(&memory_[segment * 16u + offset]);
  }

  // One request through the relay, answered by the model; the registers
  // that the harness got back.
  RegisterBlock Relay(RegisterBlock regs) {
    std::thread editor([this] {
      hostlink::Request request;
      hostlink::FdSource source(editor_fd_);
      if (!hostlink::DecodeRequest(source, request).empty()) return;
      hostlink::Answer answer;
      model_.Serve(request, answer);
      hostlink::WriteFrame(editor_fd_, hostlink::EncodeAnswer(answer));
    });
    RegisterBlock answered{};
    std::thread harness([this, &answered] { ServeAsHarness(answered); });
    std::string why;
    EXPECT_TRUE(RequestRelay(*serial_, link_fd_, drives_, {kHarness, kEditorMemoryOffset, 4096}).Relay(regs, why))
        << why;
    editor.join();
    harness.join();
    return answered;
  }

  standin::ScriptedFace face_;

 private:
  bool ReadAll(void* data, std::size_t count) {
    auto* out = static_cast<uint8_t*>(data);
    while (count) {
      ssize_t got = read(harness_fd_, out, count);
      if (got <= 0) return false;
      out += got;
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }
  void ServeAsHarness(RegisterBlock& answered) {
    for (;;) {
      char command;
      if (!ReadAll(&command, 1)) return;
      if (command == relay_wire::kAnswer) {
        ReadAll(&answered, sizeof answered);
        return;
      }
      uint16_t where[3];
      ReadAll(where, sizeof where);
      uint32_t at = where[0] * 16u + where[1];
      if (command == relay_wire::kRead) {
        ASSERT_EQ(write(harness_fd_, &memory_[at], where[2]), where[2]);
      }
      if (command == relay_wire::kWrite) ReadAll(&memory_[at], where[2]);
    }
  }

  std::vector<uint8_t> memory_;
  int harness_fd_ = -1, editor_fd_ = -1, link_fd_ = -1;
  std::unique_ptr<SerialLink> serial_;

 protected:
  standin::Model model_;
  DriveMap drives_;
};

RegisterBlock Service(uint8_t group, uint8_t function) {
  RegisterBlock regs{};
  regs.ax = 0x20CA;
  regs.bx = static_cast<uint16_t>(function << 8 | group);
  regs.ds = kProgram;
  return regs;
}

TEST_F(RelayTest, hands_out_a_file_name_in_the_harness_memory_as_a_dos_path) {
  model_.OpenMemoryFile("/tmp/result/_KORVO_.TMP", {"x"});
  model_.OpenMemoryFile("src/a.c", {"y"});
  RegisterBlock regs = Service(1, 3);
  for (char letter : {'1', '2'}) {
    regs.dx = static_cast<uint16_t>('I' << 8 | letter);
    RegisterBlock answer = Relay(regs);
    EXPECT_EQ(answer.dx, 2) << "open files";
    EXPECT_EQ(answer.es, kHarness);
    EXPECT_EQ(answer.bx, kEditorMemoryOffset);
    EXPECT_EQ(TextAt(answer.es, answer.bx), letter == '1' ? "E:\\_KORVO_.TMP" : "src/a.c");
  }
}

TEST_F(RelayTest, stages_the_string_input_block_and_writes_the_typed_text_into_the_programs_buffer) {
  // The block at 1000:0200 names the prompt at 1000:0300 and a 16-byte
  // destination at 1000:0400.
  const uint16_t block[7] = {0x0300, kProgram, 0x0400, kProgram, 16, 72, 4};
  Put(kProgram, 0x0200, std::string(reinterpret_cast<const char*>(block), sizeof block));
  Put(kProgram, 0x0300, std::string("Word? ", 7));
  Put(kProgram, 0x0400, std::string(16, '#'));
  face_.QueueText("alpha");
  RegisterBlock regs = Service(4, 7);
  regs.es = kProgram;
  regs.dx = 0x0200;
  RegisterBlock answer = Relay(regs);
  EXPECT_EQ(answer.dx, 0) << "taken as typed";
  EXPECT_EQ(answer.es, kProgram);
  EXPECT_EQ(TextAt(kProgram, 0x0400), "alpha");
  const standin::LoggedRequest& logged = model_.log().back();
  ASSERT_EQ(logged.input_request.size(), 7u);
  EXPECT_EQ(logged.input_request[1], hostlink::kTransferSegment) << "the editor sees the staged copy";
  EXPECT_EQ(logged.window_length, 16);
  EXPECT_EQ(logged.texts.at(0).bytes, "Word? ");
}

TEST_F(RelayTest, opens_a_dos_path_as_the_linux_file_and_gives_es_dx_back) {
  model_.AddMemoryDiskFile("/tmp/result/_KORVO_.TMP", {"src/a.c 1: int a;"});
  Put(kProgram, 0x0500, std::string("E:\\_KORVO_.TMP", 15));
  RegisterBlock regs = Service(4, 0x20);
  regs.cx = 2;
  regs.es = kProgram;
  regs.dx = 0x0500;
  RegisterBlock answer = Relay(regs);
  EXPECT_EQ(answer.bx, 0) << "opened";
  EXPECT_EQ(answer.es, kProgram);
  EXPECT_EQ(answer.dx, 0x0500);
  EXPECT_EQ(model_.state().files.back().name, "/tmp/result/_KORVO_.TMP");
}

TEST_F(RelayTest, cuts_the_line_window_at_the_end_of_the_programs_segment) {
  // 2048 bytes from FF00h would pass the segment's end: the editor gets a
  // window of the 256 bytes that are there, and the line is cut to it.
  model_.OpenMemoryFile("a.c", {std::string(300, 'x')});
  RegisterBlock regs = Service(4, 0x1D);
  regs.es = kProgram;
  regs.dx = 0xFF00;
  Relay(regs);
  EXPECT_EQ(model_.log().back().window_length, 256);
  EXPECT_EQ(TextAt(kProgram, 0xFF00), std::string(255, 'x'));
}

}  // namespace
}  // namespace dosbridge
