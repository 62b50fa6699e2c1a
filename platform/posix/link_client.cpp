// The program's side of the editor link: far addresses by staging into the
// transfer segment, one frame out and one frame back per interrupt, over
// the shared region when the editor offers one and over the socket else.
// Where the region's editor takes batches, requests whose answers are never
// read wait in its request area and go with the next awaited one.
// Texts are staged straight into the request frame and answers are read in
// place in a private copy, so a request costs no allocation.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/far_memory.h"
#include "platform/host_interrupt.h"
#include "platform/posix/in_process_editor.h"
#include "platform/posix/link_frame.h"
#include "platform/posix/posted_requests.h"
#include "platform/posix/result_file_posix.h"
#include "platform/posix/shared_link.h"
#include "platform/system.h"

namespace {

// How long the program sleeps on the shared region before it looks at the
// socket again: a dead editor is noticed within this time.
constexpr int kHangUpCheckMs = 50;

// Texts and windows staged for one request. Every request stages a few;
// this many means a caller staged without bound.
constexpr int kMaxStaged = 64;
constexpr std::size_t kRequestHeaderBytes = 2 + 2 + 22 + 2 + 2;
constexpr std::size_t kRequestFrameRoom = kRequestHeaderBytes + kMaxStaged * 6 * 2 + 0x10000;

// The two frames live apart from the state below, in memory that starts
// zeroed, so that the program file does not carry a megabyte of them.
//
// The request: input blocks go straight into it behind its header, as staged.
uint8_t request_frame[kRequestFrameRoom];
// The private copy of the last answer: the only bytes ever decoded, and
// where editor memory is read from until the next request.
uint8_t answer_copy[hostlink::kMaxFrameBytes];
// Posted frames wait here until the next awaited request, and go into the
// request area with it in one copy. Written into the area one by one, each
// would first have to take back lines that the editor's wait keeps reading,
// a trip between the CPUs a frame where the one copy costs one in all.
uint8_t posted_frames[hostlink::kMaxFrameBytes];

struct LinkState {
  hostlink::Editor* in_process = nullptr;
  int fd = -1;
  bool fd_resolved = false;
  hostlink::SharedRegion shared;
  uint32_t seq = 0;          // number of the last request over the region
  // Bytes of posted frames in posted_frames, not yet sent.
  std::size_t posted = 0;
  bool exiting = false;  // the process is ending: a broken link ends it at once
  uint32_t next_offset = 0;  // free space in the transfer segment
  int input_count = 0;
  int output_count = 0;
  // The request's output windows, and the buffers they were staged from.
  hostlink::Window windows[kMaxStaged];
  void* window_buffers[kMaxStaged] = {};
  uint8_t* const request = request_frame;
  std::size_t request_size = kRequestHeaderBytes;
  uint8_t* const answer = answer_copy;
  hostlink::AnswerView last;
  bool have_last = false;
};

// At namespace scope rather than in State(): every staging call and every
// request asks for it, and a local static costs a guard test each time
// (constinit: it is ready before any constructor of another file runs).
constinit LinkState link_state;

LinkState& State() { return link_state; }

[[noreturn]] void BrokenLink(const char* why) {
  LinkState& state = State();
  // Nothing more goes to an editor that broke the link.
  state.posted = 0;
  std::fprintf(stderr, "korvo: editor link broken: %s\n", why);
  if (state.exiting) {
    // Already inside exit(): the status can only change by ending here.
    DeleteCreatedResultFile();
    std::fflush(nullptr);
    _exit(1);
  }
  ExitProgram(1);
}

// A descriptor number as the link's variables give it, or -1.
int DescriptorIn(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || std::strlen(value) > 9) return -1;
  for (const char* c = value; *c; ++c)
    if (*c < '0' || *c > '9') return -1;
  return std::atoi(value);
}

// The descriptor named by YMSVC_FD when it is a connected stream socket,
// else -1: no editor.
int FindLinkDescriptor() {
  int fd = DescriptorIn("YMSVC_FD");
  if (fd < 0) return -1;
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

// An editor waiting on the region would see the program gone only at its
// next look at the socket; closing it and waking the editor says so at once.
void HangUpOnExit() {
  LinkState& state = State();
  if (state.fd < 0 || !state.shared.ok()) return;
  shutdown(state.fd, SHUT_RDWR);
  state.shared.Nudge();
}

// A run that returns from main still owes the editor what it posted last.
void SendPostedOnExit() {
  State().exiting = true;
  SendPostedRequests();
}

// The shared region named by YMSVC_SHM, taken when it is sound. It is
// mapped and its descriptor closed, so that no command inherits it; a
// descriptor that is no sound region is left as it is (it may be one the
// program has for another reason) and the socket serves.
void TakeSharedRegion(LinkState& state) {
  int fd = DescriptorIn("YMSVC_SHM");
  if (fd < 0 || fd == state.fd) return;
  std::string why;
  if (state.shared.Attach(fd, why)) {
    close(fd);
    // The editor made the link, so the socket's credentials name it.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(state.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) state.shared.set_peer(peer.pid);
    std::atexit(HangUpOnExit);
    // Registered after the hang-up, so that it runs before it.
    if (state.shared.takes_batches()) std::atexit(SendPostedOnExit);
    return;
  }
  // Refused, but still the editor's memory: no command may inherit it.
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

int LinkDescriptor() {
  LinkState& state = State();
  if (!state.fd_resolved) {
    state.fd = FindLinkDescriptor();
    state.fd_resolved = true;
    if (state.fd >= 0) TakeSharedRegion(state);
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

void ClearStaging() {
  LinkState& state = State();
  state.input_count = 0;
  state.output_count = 0;
  state.next_offset = 0;
  state.request_size = kRequestHeaderBytes;
}

// Puts the registers, the counts and the windows around the staged input
// blocks.
void FinishRequest(LinkState& state, const RegisterBlock& regs) {
  hostlink::FrameWriter header(state.request, kRequestHeaderBytes);
  header.Bytes("KQ", 2);
  header.Word(hostlink::kFrameVersion);
  header.Registers(regs);
  header.Word(static_cast<uint16_t>(state.input_count));
  header.Word(static_cast<uint16_t>(state.output_count));
  hostlink::FrameWriter tail(state.request + state.request_size, kRequestFrameRoom - state.request_size);
  for (int i = 0; i < state.output_count; ++i) {
    tail.Word(state.windows[i].segment);
    tail.Word(state.windows[i].offset);
    tail.Word(state.windows[i].length);
  }
  state.request_size += tail.size();
}

// Whether the editor has closed its end of the socket (or reset it).
bool SocketHungUp(int fd) {
  pollfd watch{fd, POLLIN | POLLRDHUP, 0};
  return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

// Over the region, the socket carries nothing; when it turns readable the
// editor has gone (or broken the rules).
[[noreturn]] void SocketSpoke(int fd) {
  hostlink::FdSource source(fd);
  uint8_t byte;
  std::string error;
  if (!source.Read(&byte, 1, error)) BrokenLink(error.c_str());
  BrokenLink("bytes on the socket beside the shared region");
}

// Copies the posted frames, then the size bytes of request (if any), into
// the request area, publishes them as the next request and waits for its
// answer; returns the answer's size, copied out. A frame that cannot fit
// even alone is the program's own fault.
std::size_t ExchangeShared(LinkState& state, const uint8_t* request, std::size_t size) {
  hostlink::SharedRegion& shared = state.shared;
  const hostlink::Channel& out = shared.outgoing();
  std::size_t total = state.posted + size;
  if (total > out.capacity) BrokenLink("request larger than the shared area");
  std::memcpy(out.area, posted_frames, state.posted);
  if (size > 0) std::memcpy(out.area + state.posted, request, size);
  uint32_t seq = ++state.seq;
  hostlink::MarkRunning(shared);
  state.posted = 0;
  shared.PublishLength(static_cast<uint32_t>(total), seq);
  // The socket is looked at only after a wait, not before it sleeps as the
  // editor does: an editor that breaks off mid-frame hangs up before it
  // publishes the short frame, and the program is to report the frame.
  for (bool spin = true;; spin = false) {
    hostlink::WaitResult result = hostlink::WaitForPeer(shared, seq - 1, seq, kHangUpCheckMs, spin);
    if (result == hostlink::WaitResult::kArrived) break;
    if (result == hostlink::WaitResult::kOutOfStep) BrokenLink("answer out of sequence in the shared region");
    pollfd watch{state.fd, POLLIN | POLLRDHUP, 0};
    if (poll(&watch, 1, 0) > 0 && watch.revents) SocketSpoke(state.fd);
  }
  std::size_t answer_size = 0;
  if (!hostlink::CopyIncoming(shared, state.answer, sizeof answer_copy, answer_size))
    BrokenLink(answer_size > hostlink::kMaxFrameBytes ? "frame larger than 1 MiB" : "answer larger than the shared area");
  return answer_size;
}

// Checks an answer frame of size bytes in the private copy, as answering
// a request with the staged output windows; a fault breaks the link.
void DecodeOrBreak(LinkState& state, std::size_t size, hostlink::AnswerView& answer) {
  if (const char* fault = hostlink::DecodeAnswer(state.answer, size, state.windows, state.output_count, answer)) {
    // A short frame over the region is what an editor that closed the link
    // in the middle of one leaves behind.
    bool cut = std::strcmp(fault, "frame ends early") == 0 && state.shared.ok() && !state.in_process &&
               SocketHungUp(state.fd);
    BrokenLink(cut ? "link closed in the middle of a frame" : fault);
  }
}

// The bytes a batch may hold: the request area's, within the store above.
std::size_t BatchRoom(const LinkState& state) {
  return std::min<std::size_t>(state.shared.outgoing().capacity, sizeof posted_frames);
}

// Sends what was posted when the request now staged would not fit behind
// it; the answer, to the last posted frame, is checked and dropped.
void MakeRoom(LinkState& state) {
  if (state.posted == 0 || state.posted + state.request_size <= BatchRoom(state)) return;
  hostlink::AnswerView answer;
  // The staged request's windows do not belong to that answer.
  int windows = state.output_count;
  state.output_count = 0;
  DecodeOrBreak(state, ExchangeShared(state, nullptr, 0), answer);
  state.output_count = windows;
}

// Puts the staged request behind what was posted, to go with the next
// awaited request.
void Post(LinkState& state) {
  MakeRoom(state);
  if (state.posted + state.request_size > BatchRoom(state)) BrokenLink("request larger than the shared area");
  std::memcpy(posted_frames + state.posted, state.request, state.request_size);
  state.posted += state.request_size;
}

// Sends the staged request behind what was posted and waits for the answer.
std::size_t ExchangeStaged(LinkState& state) {
  MakeRoom(state);
  return ExchangeShared(state, state.request, state.request_size);
}

std::size_t ExchangeSocket(LinkState& state) {
  std::string error = hostlink::WriteFrame(state.fd, state.request, state.request_size);
  if (!error.empty()) BrokenLink(error.c_str());
  hostlink::FdSource source(state.fd);
  std::size_t size = 0;
  error = hostlink::ReadAnswerFrame(source, state.answer, size);
  if (!error.empty()) BrokenLink(error.c_str());
  return size;
}

// Tests only: the editor in this process sees the request as decoded, and
// its answer takes the same way back as one from another process.
std::size_t ExchangeInProcess(LinkState& state) {
  hostlink::Request request;
  hostlink::BufferSource source(state.request, state.request_size);
  if (std::string error = hostlink::DecodeRequest(source, request); !error.empty()) BrokenLink(error.c_str());
  hostlink::Answer answer;
  if (!state.in_process->Serve(request, answer)) BrokenLink("link closed by the other side");
  // A block too long for its length word is caught before it is encoded.
  if (std::string fault = hostlink::CheckAnswer(request, answer); !fault.empty()) BrokenLink(fault.c_str());
  std::size_t size = 0;
  if (!hostlink::EncodeAnswerInto(answer, state.answer, sizeof answer_copy, size)) BrokenLink("frame larger than 1 MiB");
  return size;
}

// Each block that writes program memory, into the buffer its window was
// staged from; the decoder has made sure that every such block has one.
void CopyIntoWindows(const LinkState& state, const hostlink::AnswerView& answer) {
  answer.ForEachBlock([&](const hostlink::BlockView& block) {
    if (!hostlink::TouchesTransferArea(block.start(), block.end())) return true;
    const hostlink::Window* window =
        hostlink::WindowHolding(state.windows, state.output_count, block.start(), block.end());
    // By linear address: 7C00:4087 is the same byte as 8000:0087.
    std::memcpy(static_cast<uint8_t*>(state.window_buffers[window - state.windows]) + (block.start() - window->start()),
                block.bytes, block.length);
    return true;
  });
}

}  // namespace

void InstallInProcessEditor(hostlink::Editor* editor) {
  State().in_process = editor;
  State().have_last = false;
  ClearStaging();
}

void RaiseHostInterrupt(RegisterBlock& regs) {
  LinkState& state = State();
  state.have_last = false;
  if (!state.in_process && LinkDescriptor() < 0) {
    // Without an editor the interrupt reaches nothing that answers.
    ClearStaging();
    return;
  }
  FinishRequest(state, regs);
  bool region = !state.in_process && state.shared.ok();
  if (region && state.shared.takes_batches() && state.output_count == 0 && AnswerNeverRead(regs)) {
    // Posted: the registers stay as sent, which is how these services are
    // answered, and which the next request carries on.
    Post(state);
    ClearStaging();
    return;
  }
  std::size_t size = state.in_process ? ExchangeInProcess(state)
                     : region         ? ExchangeStaged(state)
                                      : ExchangeSocket(state);
  hostlink::AnswerView answer;
  DecodeOrBreak(state, size, answer);
  regs = answer.regs;
  // Without a window no block can write program memory (it would have
  // broken the frame), so most answers skip the walk.
  if (state.output_count > 0) CopyIntoWindows(state, answer);
  state.last = answer;
  state.have_last = true;
  ClearStaging();
}

void SendPostedRequests() {
  LinkState& state = State();
  if (state.posted == 0) return;
  // Nothing is staged between requests, so no window can take a block.
  ClearStaging();
  hostlink::AnswerView answer;
  DecodeOrBreak(state, ExchangeShared(state, nullptr, 0), answer);
}

FarAddress FarForEditorRead(const void* data, uint16_t length) {
  LinkState& state = State();
  uint16_t offset = Reserve(length);
  if (state.input_count >= kMaxStaged) BrokenLink("transfer area exhausted");
  hostlink::FrameWriter block(state.request + state.request_size, kRequestFrameRoom - state.request_size);
  block.Word(hostlink::kTransferSegment);
  block.Word(offset);
  block.Word(length);
  block.Bytes(data, length);
  state.request_size += block.size();
  ++state.input_count;
  return FarAddress{hostlink::kTransferSegment, offset};
}

FarAddress FarForEditorWrite(void* buffer, uint16_t capacity) {
  LinkState& state = State();
  uint16_t offset = Reserve(capacity);
  if (state.output_count >= kMaxStaged) BrokenLink("transfer area exhausted");
  state.windows[state.output_count] = hostlink::Window{hostlink::kTransferSegment, offset, capacity};
  state.window_buffers[state.output_count++] = buffer;
  return FarAddress{hostlink::kTransferSegment, offset};
}

uint16_t CopyFarText(char* destination, uint16_t capacity, FarAddress source) {
  if (capacity == 0) return 0;
  destination[0] = '\0';
  const LinkState& state = State();
  if (!state.have_last) return 0;
  uint32_t start = hostlink::Linear(source.segment, source.offset);
  uint16_t result = 0;
  state.last.ForEachBlock([&](const hostlink::BlockView& block) {
    if (hostlink::TouchesTransferArea(block.start(), block.end())) return true;
    if (start < block.start() || start >= block.end()) return true;
    const uint8_t* text = block.bytes + (start - block.start());
    std::size_t room = block.end() - start;
    const void* nul = std::memchr(text, 0, room);
    std::size_t length = nul ? static_cast<const uint8_t*>(nul) - text : room;
    std::size_t copied = length < capacity ? length : capacity - 1u;
    std::memcpy(destination, text, copied);
    destination[copied] = '\0';
    result = static_cast<uint16_t>(length);
    return false;
  });
  return result;
}
