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
    for (uint16_t value : {regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.carry,
                           regs.es, regs.cs, regs.ss, regs.ds})
      Word(value);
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
// the limit however its blocks are split.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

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
  bool Registers(RegisterBlock& regs) {
    for (uint16_t* field : {&regs.ax, &regs.bx, &regs.cx, &regs.dx, &regs.si, &regs.di,
                            &regs.carry, &regs.es, &regs.cs, &regs.ss, &regs.ds})
      if (!Word(*field)) return false;
    return true;
  }
  bool Place(uint16_t& segment, uint16_t& offset, uint16_t& length) {
    if (!Word(segment) || !Word(offset) || !Word(length)) return false;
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
  ByteSource& source_;
  std::size_t total_ = 0;
  std::string error_;
};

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

std::vector<uint8_t> EncodeAnswer(const Answer& answer) {
  Writer out;
  out.Bytes(kAnswerMagic, 2);
  out.Word(kFrameVersion);
  out.Registers(answer.regs);
  out.Word(static_cast<uint16_t>(answer.blocks.size()));
  for (const hostlink::Block& block : answer.blocks) out.Block(block);
  return out.Take();
}

std::string DecodeRequest(ByteSource& source, Request& request) {
  Reader in(source);
  uint16_t input_count = 0, output_count = 0;
  request = Request{};
  if (!in.Header(kRequestMagic) || !in.Registers(request.regs) || !in.Word(input_count) ||
      !in.Word(output_count))
    return in.Error();
  // The lists grow as their entries arrive: a count that the frame's bytes
  // do not back must not cost memory up front.
  for (uint16_t i = 0; i < input_count; ++i)
    if (!in.Block(request.inputs.emplace_back())) return in.Error();
  for (uint16_t i = 0; i < output_count; ++i) {
    Window& window = request.outputs.emplace_back();
    if (!in.Place(window.segment, window.offset, window.length)) return in.Error();
  }
  return {};
}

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
      error = std::string("link read failed: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {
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
  std::memcpy(data, data_ + used_, count);
  used_ += count;
  return true;
}

std::string WriteFrame(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::string("link write failed: ") + std::strerror(errno);
    sent += static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace hostlink
