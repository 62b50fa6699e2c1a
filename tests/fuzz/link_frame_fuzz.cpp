// Feeds arbitrary bytes to the link's frame decoders, from a buffer and from
// a descriptor that hands them over in short reads, and then hands every
// answer that decodes to the program's side of the link as the answer to a
// request with two output windows and an input block.
//
// Checks: both ways of reading agree (the same answer, or the same fault,
// where running out of bytes is "frame ends early" from a buffer and "link
// closed" from a descriptor); a decoded frame encodes back to the bytes it
// came from; the program's in-place decoder of an answer names the same
// fault as the reader, refuses bytes past the frame and, given no window,
// every write into program memory; the link client refuses exactly the
// answers that write program
// memory outside every output window (a reference rule written here), and
// for the others copies each write into its buffer and serves editor memory
// as the reference says, never touching a byte outside a window.
//
// Input: the first byte picks the decoder (bit 0: request frames) and seeds
// where the descriptor's reads are cut; the rest is the frame.
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/far_memory.h"
#include "platform/host_interrupt.h"
#include "platform/posix/in_process_editor.h"
#include "platform/posix/link_frame.h"
#include "platform/posix/test_hooks.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The two ways of reading a frame, kept to one place each so that another
// shape of the decoder's API needs changes here only.
template <typename Frame>
std::string DecodeFromBuffer(const uint8_t* data, size_t size, Frame& frame) {
  hostlink::BufferSource source(data, size);
  if constexpr (std::is_same_v<Frame, hostlink::Answer>)
    return hostlink::DecodeAnswer(source, frame);
  else
    return hostlink::DecodeRequest(source, frame);
}

template <typename Frame>
std::string DecodeFromDescriptor(int fd, Frame& frame) {
  hostlink::FdSource source(fd);
  if constexpr (std::is_same_v<Frame, hostlink::Answer>)
    return hostlink::DecodeAnswer(source, frame);
  else
    return hostlink::DecodeRequest(source, frame);
}

std::vector<uint8_t> Encode(const hostlink::Answer& answer) { return hostlink::EncodeAnswer(answer); }
std::vector<uint8_t> Encode(const hostlink::Request& request) { return hostlink::EncodeRequest(request); }

// A packet socket hands each packet to one read, so the cuts below are
// exactly where the reader's reads end: short reads without a second thread.
// A packet must fit the reader's buffer (16 KiB) or its tail is lost.
constexpr size_t kLargestPacket = 16384;

int DescriptorHolding(const uint8_t* data, size_t size, uint8_t seed) {
  int fds[2];
  Require(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) == 0);
  int bufferSize = 4 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  // A few short pieces where the seed says (every frame field is 2 bytes or
  // a block, so pieces of 1 to 7 bytes cut inside fields), then the rest.
  uint32_t state = seed * 2654435761u + 1;
  size_t sent = 0;
  for (int pieces = 0; sent < size; ++pieces) {
    state = state * 1103515245u + 12345u;
    size_t piece = pieces < 6 ? 1 + (state >> 16) % 7 : kLargestPacket;
    if (piece > size - sent) piece = size - sent;
    Require(send(fds[1], data + sent, piece, MSG_NOSIGNAL) == static_cast<ssize_t>(piece));
    sent += piece;
  }
  close(fds[1]);
  return fds[0];
}

bool RanOutOfBytes(const std::string& fault) {
  return fault == "frame ends early" || fault == "link closed in the middle of a frame" ||
         fault == "link closed by the other side";
}

bool SameBlocks(const std::vector<hostlink::Block>& a, const std::vector<hostlink::Block>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].segment != b[i].segment || a[i].offset != b[i].offset || a[i].bytes != b[i].bytes)
      return false;
  return true;
}

bool Same(const hostlink::Answer& a, const hostlink::Answer& b) {
  return memcmp(&a.regs, &b.regs, sizeof a.regs) == 0 && SameBlocks(a.blocks, b.blocks);
}

bool Same(const hostlink::Request& a, const hostlink::Request& b) {
  if (memcmp(&a.regs, &b.regs, sizeof a.regs) != 0 || !SameBlocks(a.inputs, b.inputs)) return false;
  if (a.outputs.size() != b.outputs.size()) return false;
  for (size_t i = 0; i < a.outputs.size(); ++i)
    if (a.outputs[i].segment != b.outputs[i].segment || a.outputs[i].offset != b.outputs[i].offset ||
        a.outputs[i].length != b.outputs[i].length)
      return false;
  return true;
}

template <typename Frame>
bool DecodeBothWays(const uint8_t* frame, size_t size, uint8_t seed, Frame& decoded) {
  std::string fault = DecodeFromBuffer(frame, size, decoded);
  int fd = DescriptorHolding(frame, size, seed);
  Frame again;
  std::string faultAgain = DecodeFromDescriptor(fd, again);
  close(fd);
  if (fault.empty()) {
    Require(faultAgain.empty() && Same(decoded, again));
    std::vector<uint8_t> encoded = Encode(decoded);
    Require(encoded.size() <= size && memcmp(encoded.data(), frame, encoded.size()) == 0);
    Require(encoded.size() <= hostlink::kMaxFrameBytes);
    return true;
  }
  Require(!faultAgain.empty());
  Require(fault == faultAgain || (RanOutOfBytes(fault) && RanOutOfBytes(faultAgain)));
  return false;
}

// ---- The answer handed to the program's side of the link ----

struct BrokenLink {};

class Replay : public hostlink::Editor {
 public:
  explicit Replay(const hostlink::Answer& answer) : answer_(answer) {}
  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override {
    request_ = request;
    answer = answer_;
    return true;
  }
  hostlink::Request request_;

 private:
  const hostlink::Answer& answer_;
};

constexpr uint32_t kTransferStart = 0x80000, kTransferEnd = 0x90000;

struct Span {
  uint32_t start, end;
};

Span SpanOf(const hostlink::Block& block) {
  uint32_t start = uint32_t{block.segment} * 16 + block.offset;
  return {start, start + static_cast<uint32_t>(block.bytes.size())};
}

// The rule of the link's Errors: a block that touches the transfer area
// must lie inside one output window.
bool Refused(const hostlink::Answer& answer, const std::vector<Span>& windows) {
  for (const hostlink::Block& block : answer.blocks) {
    Span span = SpanOf(block);
    if (span.start == span.end || span.start >= kTransferEnd || span.end <= kTransferStart) continue;
    bool inside = false;
    for (const Span& window : windows) inside |= span.start >= window.start && span.end <= window.end;
    if (!inside) return true;
  }
  return false;
}

void DecodeInPlace(const uint8_t* frame, size_t size) {
  hostlink::Answer reference;
  std::string fault = DecodeFromBuffer(frame, size, reference);
  hostlink::AnswerView view;
  const char* inPlace = hostlink::DecodeAnswer(frame, size, nullptr, 0, view);
  if (!fault.empty()) {
    Require(inPlace && fault == inPlace);
    return;
  }
  if (Encode(reference).size() < size) {
    Require(inPlace && strcmp(inPlace, "answer longer than its frame") == 0);
    return;
  }
  if (Refused(reference, {})) {
    Require(inPlace && strcmp(inPlace, "answer writes program memory outside every output window") == 0);
    return;
  }
  Require(!inPlace && memcmp(&view.regs, &reference.regs, sizeof view.regs) == 0);
  size_t seen = 0;
  view.ForEachBlock([&](const hostlink::BlockView& block) {
    Require(seen < reference.blocks.size());
    const hostlink::Block& expected = reference.blocks[seen++];
    Require(block.segment == expected.segment && block.offset == expected.offset &&
            block.length == expected.bytes.size() &&
            (block.length == 0 || memcmp(block.bytes, expected.bytes.data(), block.length) == 0));
    return true;
  });
  Require(seen == reference.blocks.size());
}

void HandToProgram(const hostlink::Answer& answer) {
  // Guards around both buffers: a write outside a window shows there.
  static uint8_t memory[16 + 128 + 16 + 64 + 16];
  memset(memory, 0xA5, sizeof memory);
  uint8_t* first = memory + 16;
  uint8_t* second = memory + 16 + 128 + 16;
  static const char kText[] = "input";
  Replay editor(answer);
  InstallInProcessEditor(&editor);
  SetExitHook([](int) { throw BrokenLink{}; });
  FarForEditorRead(kText, sizeof kText);
  FarAddress firstAt = FarForEditorWrite(first, 128);
  FarAddress secondAt = FarForEditorWrite(second, 64);
  RegisterBlock regs{};
  bool broken = false;
  try {
    RaiseHostInterrupt(regs);
  } catch (const BrokenLink&) {
    broken = true;
  }
  std::vector<Span> windows;
  for (FarAddress at : {firstAt, secondAt}) windows.push_back({uint32_t{at.segment} * 16 + at.offset, 0});
  windows[0].end = windows[0].start + 128;
  windows[1].end = windows[1].start + 64;
  Require(broken == Refused(answer, windows));

  // The reference copy: every accepted write, in order, into its window.
  uint8_t expected[sizeof memory];
  memset(expected, 0xA5, sizeof expected);
  if (!broken) {
    Require(memcmp(&regs, &answer.regs, sizeof regs) == 0);
    for (const hostlink::Block& block : answer.blocks) {
      Span span = SpanOf(block);
      for (size_t w = 0; w < 2; ++w)
        if (span.start != span.end && span.start >= windows[w].start && span.end <= windows[w].end) {
          uint8_t* base = expected + (w == 0 ? 16 : 16 + 128 + 16);
          memcpy(base + (span.start - windows[w].start), block.bytes.data(), block.bytes.size());
          break;
        }
    }
    // Editor memory at ES:BX reads as the first block outside the transfer
    // area that holds its first byte, up to a NUL or that block's end.
    uint32_t at = uint32_t{regs.es} * 16 + regs.bx;
    std::string text;
    for (const hostlink::Block& block : answer.blocks) {
      Span span = SpanOf(block);
      if (span.start == span.end || (span.start < kTransferEnd && span.end > kTransferStart)) continue;
      if (at < span.start || at >= span.end) continue;
      const uint8_t* begin = block.bytes.data() + (at - span.start);
      const uint8_t* end = block.bytes.data() + block.bytes.size();
      const void* nul = memchr(begin, 0, static_cast<size_t>(end - begin));
      text.assign(begin, nul ? static_cast<const uint8_t*>(nul) : end);
      break;
    }
    char copy[32];
    uint16_t length = CopyFarText(copy, sizeof copy, FarAddress{regs.es, regs.bx});
    Require(length == (text.size() > 0xFFFF ? 0xFFFF : text.size()));
    Require(text.compare(0, sizeof copy - 1, copy) == 0);
  }
  Require(memcmp(memory, expected, sizeof memory) == 0);
  SetExitHook(nullptr);
  InstallInProcessEditor(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const uint8_t* frame = data + 1;
  const size_t frameSize = size - 1;
  if (selector & 1) {
    hostlink::Request request;
    DecodeBothWays(frame, frameSize, selector, request);
    return 0;
  }
  hostlink::Answer answer;
  DecodeInPlace(frame, frameSize);
  if (DecodeBothWays(frame, frameSize, selector, answer)) HandToProgram(answer);
  return 0;
}
