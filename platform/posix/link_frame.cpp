#include "platform/posix/link_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace hostlink {

namespace {

constexpr char kRequestMagic[2] = {'K', 'Q'};
constexpr char kAnswerMagic[2] = {'K', 'A'};
constexpr std::size_t kAnswerHeaderBytes = 2 + 2 + 22 + 2;

class Writer {
 public:
  void Word(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void Bytes(const void* data, std::size_t count) {
    auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + count);
  }
  void Registers(const RegisterBlock& regs) {
    uint8_t raw[sizeof regs];
    PutRegisters(raw, regs);
    Bytes(raw, sizeof raw);
  }
  void Block(const hostlink::Block& block) {
    Word(block.segment);
    Word(block.offset);
    Word(static_cast<uint16_t>(block.bytes.size()));
    Bytes(block.bytes.data(), block.bytes.size());
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads one frame, keeping count of its size so that no frame can grow past
// the limit however its blocks are split. Over a source of a known final
// type every read is a direct call, inlined: the editor decodes every
// request from its copy of the shared region.
template <typename Source>
class SourceReader {
 public:
  explicit SourceReader(Source& source) : source_(source) {}

  bool Bytes(void* data, std::size_t count) {
    if (count == 0) return true;
    total_ += count;
    if (total_ > kMaxFrameBytes) return Fail("frame larger than 1 MiB");
    return source_.Read(data, count, error_);
  }
  bool Word(uint16_t& value) {
    uint8_t raw[2];
    if (!Bytes(raw, 2)) return false;
    value = static_cast<uint16_t>(raw[0] | raw[1] << 8);
    return true;
  }
  bool Header(const char (&magic)[2]) {
    char got[2];
    uint16_t version = 0;
    if (!Bytes(got, 2)) return false;
    if (std::memcmp(got, magic, 2) != 0) return Fail("wrong frame magic");
    if (!Word(version)) return false;
    if (version != kFrameVersion) return Fail("wrong frame version");
    return true;
  }
  // Fields are read in one piece each, not word by word: every read is a
  // call through the source, and a frame has a dozen words per block.
  bool Registers(RegisterBlock& regs) {
    uint8_t raw[sizeof regs];
    if (!Bytes(raw, sizeof raw)) return false;
    regs = RegistersAt(raw);
    return true;
  }
  bool Place(uint16_t& segment, uint16_t& offset, uint16_t& length) {
    uint8_t raw[6];
    if (!Bytes(raw, sizeof raw)) return false;
    segment = static_cast<uint16_t>(raw[0] | raw[1] << 8);
    offset = static_cast<uint16_t>(raw[2] | raw[3] << 8);
    length = static_cast<uint16_t>(raw[4] | raw[5] << 8);
    if (uint32_t{offset} + length > 0x10000) return Fail("block crosses the end of its segment");
    return true;
  }
  bool Block(hostlink::Block& block) {
    uint16_t length = 0;
    if (!Place(block.segment, block.offset, length)) return false;
    block.bytes.resize(length);
    return Bytes(block.bytes.data(), length);
  }
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }
  std::string Error() const { return error_.empty() ? "broken frame" : error_; }

 private:
  Source& source_;
  std::size_t total_ = 0;
  std::string error_;
};

using Reader = SourceReader<ByteSource>;

// A block for the next input: one kept from an earlier request, with its
// memory, when there is one.
Block TakeSpareBlock(Request& request) {
  if (request.spare_inputs.empty()) return Block{};
  Block block = std::move(request.spare_inputs.back());
  request.spare_inputs.pop_back();
  return block;
}

// Moves the inputs past count into the spares: requests of one, two and no
// texts follow each other, and freeing a text's memory only to allocate it
// again at the next request cost more than decoding the rest of the frame.
void KeepSpareBlocks(Request& request, std::size_t count) {
  while (request.inputs.size() > count) {
    request.spare_inputs.push_back(std::move(request.inputs.back()));
    request.inputs.pop_back();
  }
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const Request& request) {
  Writer out;
  out.Bytes(kRequestMagic, 2);
  out.Word(kFrameVersion);
  out.Registers(request.regs);
  out.Word(static_cast<uint16_t>(request.inputs.size()));
  out.Word(static_cast<uint16_t>(request.outputs.size()));
  for (const hostlink::Block& block : request.inputs) out.Block(block);
  for (const Window& window : request.outputs) {
    out.Word(window.segment);
    out.Word(window.offset);
    out.Word(window.length);
  }
  return out.Take();
}

std::size_t AnswerFrameSize(const Answer& answer) {
  std::size_t size = kAnswerHeaderBytes;
  for (const hostlink::Block& block : answer.blocks) size += 6 + block.bytes.size();
  return size;
}

// Written straight through once the size is known to fit: the editor
// encodes every answer so.
bool EncodeAnswerInto(const Answer& answer, uint8_t* out, std::size_t capacity, std::size_t& size) {
  size = AnswerFrameSize(answer);
  if (size > capacity) return false;
  uint8_t* at = out;
  auto word = [&at](uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
    at += 2;
  };
  std::memcpy(at, kAnswerMagic, 2);
  at += 2;
  word(kFrameVersion);
  PutRegisters(at, answer.regs);
  at += sizeof answer.regs;
  word(static_cast<uint16_t>(answer.blocks.size()));
  for (const hostlink::Block& block : answer.blocks) {
    word(block.segment);
    word(block.offset);
    word(static_cast<uint16_t>(block.bytes.size()));
    if (!block.bytes.empty()) std::memcpy(at, block.bytes.data(), block.bytes.size());
    at += block.bytes.size();
  }
  return true;
}

std::vector<uint8_t> EncodeAnswer(const Answer& answer) {
  std::vector<uint8_t> bytes(AnswerFrameSize(answer));
  std::size_t size = 0;
  EncodeAnswerInto(answer, bytes.data(), bytes.size(), size);
  return bytes;
}

namespace {

// Walks a frame in place. It meets the faults in the order SourceReader
// does: a field that would pass the size limit, then one that passes the
// bytes there are; so a field is taken with one test, against the nearer
// of the two ends, and only a failed one asks which end it passed.
class FrameCursor {
 public:
  FrameCursor(const uint8_t* data, std::size_t size)
      : data_(data), size_(size), end_(size < kMaxFrameBytes ? size : kMaxFrameBytes) {}

  // The next count bytes, or null with the fault set.
  const uint8_t* Take(std::size_t count) {
    if (count > end_ - used_) {
      fault_ = count > kMaxFrameBytes - used_ ? "frame larger than 1 MiB" : "frame ends early";
      return nullptr;
    }
    const uint8_t* at = data_ + used_;
    used_ += count;
    return at;
  }
  std::size_t used() const { return used_; }
  std::size_t left() const { return size_ - used_; }
  const char* fault() const { return fault_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t end_;  // where the next field must end by
  std::size_t used_ = 0;
  const char* fault_ = nullptr;
};

}  // namespace

// The editor decodes every request of the shared region from its copy:
// walked in place, the fields cost no call each, and the faults are met in
// the order the stream decoder meets them (its fuzzer holds the two to it).
std::string DecodeRequest(BufferSource& source, Request& request) {
  FrameCursor in(source.next(), source.left());
  uint16_t input_count = 0, output_count = 0;
  auto finish = [&](const char* fault) {
    source.Skip(in.used());
    return std::string(fault ? fault : "");
  };
  request.regs = RegisterBlock{};
  // The magic alone first: a short frame with a wrong one is named by it.
  const uint8_t* field = in.Take(2);
  if (!field) return finish(in.fault());
  if (std::memcmp(field, kRequestMagic, 2) != 0) return finish("wrong frame magic");
  if (!(field = in.Take(2))) return finish(in.fault());
  if (WordAt(field) != kFrameVersion) return finish("wrong frame version");
  if (!(field = in.Take(sizeof request.regs + 4))) return finish(in.fault());
  request.regs = RegistersAt(field);
  input_count = WordAt(field + sizeof request.regs);
  output_count = WordAt(field + sizeof request.regs + 2);
  // As in the stream decoder, the lists grow only as entries arrive; blocks
  // left over from a longer request wait in the spares with their memory.
  for (uint16_t i = 0; i < input_count; ++i) {
    if (!(field = in.Take(6))) return finish(in.fault());
    uint16_t offset = WordAt(field + 2), length = WordAt(field + 4);
    if (uint32_t{offset} + length > 0x10000) return finish("block crosses the end of its segment");
    const uint8_t* bytes = in.Take(length);
    if (!bytes) return finish(in.fault());
    if (i == request.inputs.size()) request.inputs.push_back(TakeSpareBlock(request));
    Block& block = request.inputs[i];
    block.segment = WordAt(field);
    block.offset = offset;
    block.bytes.assign(bytes, bytes + length);
  }
  KeepSpareBlocks(request, input_count);
  for (uint16_t i = 0; i < output_count; ++i) {
    if (!(field = in.Take(6))) return finish(in.fault());
    Window window{WordAt(field), WordAt(field + 2), WordAt(field + 4)};
    if (uint32_t{window.offset} + window.length > 0x10000) return finish("block crosses the end of its segment");
    if (i == request.outputs.size()) request.outputs.emplace_back();
    request.outputs[i] = window;
  }
  request.outputs.resize(output_count);
  return finish(nullptr);
}

const char* DecodeAnswer(const uint8_t* data, std::size_t size, const Window* windows, std::size_t window_count,
                         AnswerView& answer) {
  FrameCursor in(data, size);
  answer = AnswerView{};
  const uint8_t* field = in.Take(2);
  if (!field) return in.fault();
  if (std::memcmp(field, kAnswerMagic, 2) != 0) return "wrong frame magic";
  if (!(field = in.Take(2))) return in.fault();
  if (WordAt(field) != kFrameVersion) return "wrong frame version";
  if (!(field = in.Take(sizeof answer.regs))) return in.fault();
  answer.regs = RegistersAt(field);
  if (!(field = in.Take(2))) return in.fault();
  answer.block_count = WordAt(field);
  answer.blocks = data + in.used();
  const char* outside_windows = nullptr;
  for (uint16_t i = 0; i < answer.block_count; ++i) {
    if (!(field = in.Take(6))) return in.fault();
    BlockView block{WordAt(field), WordAt(field + 2), WordAt(field + 4), nullptr};
    if (uint32_t{block.offset} + block.length > 0x10000) return "block crosses the end of its segment";
    if (!in.Take(block.length)) return in.fault();
    if (!outside_windows && TouchesTransferArea(block.start(), block.end()) &&
        !WindowHolding(windows, window_count, block.start(), block.end()))
      outside_windows = "answer writes program memory outside every output window";
  }
  if (in.left() != 0) return "answer longer than its frame";
  return outside_windows;
}

namespace {

// Passes what it reads on into a frame buffer as well.
class CopyingSource : public ByteSource {
 public:
  CopyingSource(ByteSource& source, uint8_t* frame) : source_(source), frame_(frame) {}
  bool Read(void* data, std::size_t count, std::string& error) override {
    // The reader's size limit keeps used_ + count within kMaxFrameBytes.
    if (!source_.Read(frame_ + used_, count, error)) return false;
    if (data) std::memcpy(data, frame_ + used_, count);
    used_ += count;
    return true;
  }
  std::size_t used() const { return used_; }

 private:
  ByteSource& source_;
  uint8_t* frame_;
  std::size_t used_ = 0;
};

}  // namespace

std::string ReadAnswerFrame(ByteSource& source, uint8_t* frame, std::size_t& size) {
  CopyingSource copy(source, frame);
  Reader in(copy);
  RegisterBlock regs{};
  uint16_t block_count = 0;
  size = 0;
  if (!in.Header(kAnswerMagic) || !in.Registers(regs) || !in.Word(block_count)) return in.Error();
  for (uint16_t i = 0; i < block_count; ++i) {
    uint16_t segment = 0, offset = 0, length = 0;
    if (!in.Place(segment, offset, length) || !in.Bytes(nullptr, length)) return in.Error();
  }
  size = copy.used();
  return {};
}

namespace {

template <typename Source>
std::string DecodeRequestFrom(Source& source, Request& request) {
  SourceReader<Source> in(source);
  uint16_t input_count = 0, output_count = 0;
  // Kept rather than made anew, so that an editor decoding into the same
  // request each time reuses the blocks' memory.
  request.regs = RegisterBlock{};
  if (!in.Header(kRequestMagic) || !in.Registers(request.regs) || !in.Word(input_count) ||
      !in.Word(output_count))
    return in.Error();
  // The lists grow only as their entries arrive, so a count that the
  // frame's bytes do not back costs no memory up front; the entries of an
  // earlier request are read over, keeping their memory.
  for (uint16_t i = 0; i < input_count; ++i) {
    if (i == request.inputs.size()) request.inputs.push_back(TakeSpareBlock(request));
    if (!in.Block(request.inputs[i])) return in.Error();
  }
  KeepSpareBlocks(request, input_count);
  for (uint16_t i = 0; i < output_count; ++i) {
    if (i == request.outputs.size()) request.outputs.emplace_back();
    Window& window = request.outputs[i];
    if (!in.Place(window.segment, window.offset, window.length)) return in.Error();
  }
  request.outputs.resize(output_count);
  return {};
}

}  // namespace

std::string DecodeRequest(ByteSource& source, Request& request) { return DecodeRequestFrom(source, request); }


std::string DecodeAnswer(ByteSource& source, Answer& answer) {
  Reader in(source);
  uint16_t block_count = 0;
  answer = Answer{};
  if (!in.Header(kAnswerMagic) || !in.Registers(answer.regs) || !in.Word(block_count))
    return in.Error();
  for (uint16_t i = 0; i < block_count; ++i)
    if (!in.Block(answer.blocks.emplace_back())) return in.Error();
  return {};
}

bool FdSource::Fill(std::string& error) {
  while (true) {
    ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ended_before_frame_ = at_frame_start_ && errno == ECONNRESET;
      timed_out_before_frame_ = at_frame_start_ && (errno == EAGAIN || errno == EWOULDBLOCK);
      error = std::string("link read failed: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {
      ended_before_frame_ = at_frame_start_;
      error = at_frame_start_ ? "link closed by the other side" : "link closed in the middle of a frame";
      return false;
    }
    at_frame_start_ = false;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

bool FdSource::Read(void* data, std::size_t count, std::string& error) {
  auto* next = static_cast<uint8_t*>(data);
  while (count > 0) {
    if (begin_ == end_ && !Fill(error)) return false;
    std::size_t taken = std::min(count, end_ - begin_);
    std::memcpy(next, buffer_ + begin_, taken);
    begin_ += taken;
    next += taken;
    count -= taken;
  }
  return true;
}

bool BufferSource::Read(void* data, std::size_t count, std::string& error) {
  if (size_ - used_ < count) {
    error = "frame ends early";
    return false;
  }
  if (data) std::memcpy(data, data_ + used_, count);
  used_ += count;
  return true;
}

std::string WriteFrame(int fd, const std::vector<uint8_t>& bytes) { return WriteFrame(fd, bytes.data(), bytes.size()); }

std::string WriteFrame(int fd, const uint8_t* bytes, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    ssize_t put = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::string("link write failed: ") + std::strerror(errno);
    sent += static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace hostlink
