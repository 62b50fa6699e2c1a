// The program's side of the editor link: far addresses by staging into the
// transfer segment, one frame out and one frame back per interrupt.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "platform/far_memory.h"
#include "platform/host_interrupt.h"
#include "platform/posix/in_process_editor.h"
#include "platform/posix/link_frame.h"
#include "platform/system.h"

namespace {

struct StagedWindow {
  hostlink::Window window;
  void* buffer;
};

struct LinkState {
  hostlink::Editor* in_process = nullptr;
  int fd = -1;
  bool fd_resolved = false;
  uint32_t next_offset = 0;  // free space in the transfer segment
  std::vector<hostlink::Block> inputs;
  std::vector<StagedWindow> outputs;
  std::vector<hostlink::Block> editor_memory;  // from the last answer only
};

LinkState& State() {
  static LinkState state;
  return state;
}

[[noreturn]] void BrokenLink(const std::string& why) {
  std::fprintf(stderr, "korvo: editor link broken: %s\n", why.c_str());
  ExitProgram(1);
}

// The descriptor named by YMSVC_FD when it is a connected stream socket,
// else -1: no editor.
int FindLinkDescriptor() {
  const char* value = std::getenv("YMSVC_FD");
  if (!value || !*value || std::strlen(value) > 9) return -1;
  for (const char* c = value; *c; ++c)
    if (*c < '0' || *c > '9') return -1;
  int fd = std::atoi(value);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return -1;
  struct sockaddr_storage peer;
  socklen_t peer_size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) return -1;
  // The commands that the program runs must never inherit the link.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

int LinkDescriptor() {
  LinkState& state = State();
  if (!state.fd_resolved) {
    state.fd = FindLinkDescriptor();
    state.fd_resolved = true;
  }
  return state.fd;
}

uint16_t Reserve(uint16_t length) {
  LinkState& state = State();
  // Every request stages a few small texts; running out means a caller
  // staged without bound, which is a fault of the program itself.
  if (state.next_offset + length > 0x10000) BrokenLink("transfer area exhausted");
  auto offset = static_cast<uint16_t>(state.next_offset);
  state.next_offset += length;
  return offset;
}

hostlink::Answer Exchange(const hostlink::Request& request) {
  LinkState& state = State();
  hostlink::Answer answer;
  if (state.in_process) {
    if (!state.in_process->Serve(request, answer)) BrokenLink("link closed by the other side");
    return answer;
  }
  std::string error = hostlink::WriteFrame(state.fd, hostlink::EncodeRequest(request));
  if (!error.empty()) BrokenLink(error);
  hostlink::FdSource source(state.fd);
  error = hostlink::DecodeAnswer(source, answer);
  if (!error.empty()) BrokenLink(error);
  return answer;
}

void ClearStaging() {
  LinkState& state = State();
  state.inputs.clear();
  state.outputs.clear();
  state.next_offset = 0;
}

}  // namespace

void InstallInProcessEditor(hostlink::Editor* editor) {
  State().in_process = editor;
  State().editor_memory.clear();
  ClearStaging();
}

void RaiseHostInterrupt(RegisterBlock& regs) {
  LinkState& state = State();
  state.editor_memory.clear();
  if (!state.in_process && LinkDescriptor() < 0) {
    // Without an editor the interrupt reaches nothing that answers.
    ClearStaging();
    return;
  }
  hostlink::Request request;
  request.regs = regs;
  request.inputs = std::move(state.inputs);
  for (const StagedWindow& staged : state.outputs) request.outputs.push_back(staged.window);

  hostlink::Answer answer = Exchange(request);
  std::string fault = hostlink::CheckAnswer(request, answer);
  if (!fault.empty()) BrokenLink(fault);

  regs = answer.regs;
  for (hostlink::Block& block : answer.blocks) {
    if (!hostlink::TouchesTransferArea(block.start(), block.end())) {
      state.editor_memory.push_back(std::move(block));
      continue;
    }
    for (const StagedWindow& staged : state.outputs) {
      if (block.start() >= staged.window.start() && block.end() <= staged.window.end()) {
        std::memcpy(static_cast<uint8_t*>(staged.buffer) + (block.start() - staged.window.start()),
                    block.bytes.data(), block.bytes.size());
        break;
      }
    }
  }
  ClearStaging();
}

FarAddress FarForEditorRead(const void* data, uint16_t length) {
  uint16_t offset = Reserve(length);
  const auto* first = static_cast<const uint8_t*>(data);
  State().inputs.push_back(hostlink::Block{hostlink::kTransferSegment, offset, {first, first + length}});
  return FarAddress{hostlink::kTransferSegment, offset};
}

FarAddress FarForEditorWrite(void* buffer, uint16_t capacity) {
  uint16_t offset = Reserve(capacity);
  State().outputs.push_back(StagedWindow{{hostlink::kTransferSegment, offset, capacity}, buffer});
  return FarAddress{hostlink::kTransferSegment, offset};
}

uint16_t CopyFarText(char* destination, uint16_t capacity, FarAddress source) {
  if (capacity == 0) return 0;
  destination[0] = '\0';
  uint32_t start = hostlink::Linear(source.segment, source.offset);
  for (const hostlink::Block& block : State().editor_memory) {
    if (start < block.start() || start >= block.end()) continue;
    const uint8_t* text = block.bytes.data() + (start - block.start());
    std::size_t room = block.end() - start;
    const void* nul = std::memchr(text, 0, room);
    std::size_t length = nul ? static_cast<const uint8_t*>(nul) - text : room;
    std::size_t copied = length < capacity ? length : capacity - 1u;
    std::memcpy(destination, text, copied);
    destination[copied] = '\0';
    return static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
  }
  return 0;
}
