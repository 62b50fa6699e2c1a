// The frames of the editor link (docs/hosting.md): encoding, and decoding
// with every check that makes a frame broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/link_types.h"

namespace hostlink {

std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeAnswer(const Answer& answer);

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

 private:
  bool Fill(std::string& error);

  int fd_;
  bool at_frame_start_ = true;  // one source reads one frame
  uint8_t buffer_[16384];
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

class BufferSource : public ByteSource {
 public:
  BufferSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Read(void* data, std::size_t count, std::string& error) override;

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Each returns an empty text on success, else what broke the frame.
std::string DecodeRequest(ByteSource& source, Request& request);
std::string DecodeAnswer(ByteSource& source, Answer& answer);

// Writes all of bytes; never raises SIGPIPE.
std::string WriteFrame(int fd, const std::vector<uint8_t>& bytes);

}  // namespace hostlink
