// The frames of the editor link (docs/hosting.md): encoding, and decoding
// with every check that makes a frame broken.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/link_types.h"

namespace hostlink {

std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeAnswer(const Answer& answer);
// The answer frame's size, and the frame written into out; false when it
// needs more than capacity bytes (nothing is written then).
std::size_t AnswerFrameSize(const Answer& answer);
bool EncodeAnswerInto(const Answer& answer, uint8_t* out, std::size_t capacity, std::size_t& size);

// A frame's little-endian word at at.
inline uint16_t WordAt(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A frame's register block: the eleven words in RegisterBlock's own order,
// so on a little-endian machine the block's bytes as they are.
inline void PutRegisters(uint8_t* at, const RegisterBlock& regs) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &regs, sizeof regs);
  } else {
    for (uint16_t value : {regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.carry, regs.es, regs.cs,
                           regs.ss, regs.ds}) {
      at[0] = static_cast<uint8_t>(value & 0xFF);
      at[1] = static_cast<uint8_t>(value >> 8);
      at += 2;
    }
  }
}

inline RegisterBlock RegistersAt(const uint8_t* at) {
  RegisterBlock regs;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&regs, at, sizeof regs);
  } else {
    for (uint16_t* value : {&regs.ax, &regs.bx, &regs.cx, &regs.dx, &regs.si, &regs.di, &regs.carry, &regs.es,
                            &regs.cs, &regs.ss, &regs.ds}) {
      *value = WordAt(at);
      at += 2;
    }
  }
  return regs;
}

// Builds a frame in a buffer of the caller's, with no allocation: the
// program stages straight into it, a few fields for every request, so the
// writer is inline.
class FrameWriter {
 public:
  FrameWriter(uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  void Word(uint16_t value) {
    if (uint8_t* at = Room(2)) PutWord(at, value);
  }
  void Bytes(const void* data, std::size_t count) {
    // An empty block's bytes may have no address at all: there is nothing to copy.
    if (count == 0) return;
    if (uint8_t* room = Room(count)) std::memcpy(room, data, count);
  }
  void Registers(const RegisterBlock& regs) {
    if (uint8_t* at = Room(sizeof regs)) PutRegisters(at, regs);
  }
  // Room for count bytes that the caller fills; null when there is none.
  uint8_t* Room(std::size_t count) {
    if (overflowed_ || capacity_ - used_ < count) {
      overflowed_ = true;
      return nullptr;
    }
    uint8_t* room = out_ + used_;
    used_ += count;
    return room;
  }
  std::size_t size() const { return used_; }
  bool overflowed() const { return overflowed_; }

 private:
  static void PutWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
  }

  uint8_t* out_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool overflowed_ = false;
};

// The first of count windows that holds [start, end) wholly, or null.
inline const Window* WindowHolding(const Window* windows, std::size_t count, uint32_t start, uint32_t end) {
  for (std::size_t i = 0; i < count; ++i)
    if (start >= windows[i].start() && end <= windows[i].end()) return &windows[i];
  return nullptr;
}

// Where frame bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly count bytes. Returns false at the end of the stream or on
  // an error, with the reason in error.
  virtual bool Read(void* data, std::size_t count, std::string& error) = 0;
};

// Reads a frame in as few system calls as the socket allows. The link is
// lockstep (nothing follows a frame until it is answered), so reading ahead
// takes only bytes of the frame being read.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  bool Read(void* data, std::size_t count, std::string& error) override;

  // Whether the last failed read found the stream ended or reset before a
  // single byte of the frame, and whether it timed out so.
  bool ended_before_frame() const { return ended_before_frame_; }
  bool timed_out_before_frame() const { return timed_out_before_frame_; }

 private:
  bool Fill(std::string& error);

  int fd_;
  bool at_frame_start_ = true;  // one source reads one frame
  bool ended_before_frame_ = false;
  bool timed_out_before_frame_ = false;
  uint8_t buffer_[16384];
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

class BufferSource final : public ByteSource {
 public:
  BufferSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A null data skips count bytes.
  bool Read(void* data, std::size_t count, std::string& error) override;
  std::size_t used() const { return used_; }
  std::size_t left() const { return size_ - used_; }
  // The bytes not yet read, and passing over count of them (at most left()).
  const uint8_t* next() const { return data_ + used_; }
  void Skip(std::size_t count) { used_ += count; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Each returns an empty text on success, else what broke the frame.
std::string DecodeRequest(ByteSource& source, Request& request);
// The same from a buffer, with no call through the source per field.
std::string DecodeRequest(BufferSource& source, Request& request);
std::string DecodeAnswer(ByteSource& source, Answer& answer);

// An answer frame checked in place: its blocks point into the bytes it
// was decoded from, which must stay as they are while it is used (the
// program decodes only its private copy).
struct BlockView {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint16_t length = 0;
  const uint8_t* bytes = nullptr;

  uint32_t start() const { return Linear(segment, offset); }
  uint32_t end() const { return start() + length; }
};

struct AnswerView {
  RegisterBlock regs{};
  uint16_t block_count = 0;
  const uint8_t* blocks = nullptr;  // the first block's segment word

  // Calls visit(const BlockView&) for each block, in order; visit returns
  // false to stop.
  template <typename Visit>
  void ForEachBlock(Visit visit) const {
    const uint8_t* at = blocks;
    for (uint16_t i = 0; i < block_count; ++i) {
      BlockView block{WordAt(at), WordAt(at + 2), WordAt(at + 4), at + 6};
      if (!visit(block)) return;
      at += 6 + block.length;
    }
  }
};

// The decoders of an answer frame. From a byte buffer that holds exactly
// one frame (as the shared region hands it over, and as a fuzzer feeds it),
// answering a request whose output windows are the count given: every rule
// of the frame is checked, in one pass, and bytes past its end break it too.
// Returns null when the frame is sound, else what broke it; of several
// faults, one in the frame's own layout is named before a block outside
// every window, as a reader that stops at the first broken field would.
const char* DecodeAnswer(const uint8_t* data, std::size_t size, const Window* windows, std::size_t window_count,
                         AnswerView& answer);
// From a descriptor (or any source): reads one frame's bytes into frame,
// which holds at least kMaxFrameBytes, checking the rules that say where
// the frame ends as it reads; size is then the frame's size, ready for the
// buffer decoder.
std::string ReadAnswerFrame(ByteSource& source, uint8_t* frame, std::size_t& size);

// Writes all of bytes; never raises SIGPIPE.
std::string WriteFrame(int fd, const std::vector<uint8_t>& bytes);
std::string WriteFrame(int fd, const uint8_t* bytes, std::size_t size);

}  // namespace hostlink
