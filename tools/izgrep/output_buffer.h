// Standard output through one large buffer, written with as few system calls
// as the amount of output allows.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace izgrep {

class OutputBuffer {
 public:
  explicit OutputBuffer(int fd, std::size_t capacity = 256 * 1024);
  ~OutputBuffer();  // flushes
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view bytes);
  void Append(char byte);
  void AppendDecimal(unsigned long long value);

  // Writes out what is buffered. Returns false once any write has failed;
  // from then on the output is dropped, and failed_errno() tells why. A
  // write that fails in the middle of a line (a full disk, a file size
  // limit) leaves no part of that line in a regular file: it is cut back
  // to the end of the last whole line written.
  bool Flush();
  bool failed() const { return failed_errno_ != 0; }
  int failed_errno() const { return failed_errno_; }

 private:
  void WriteAll(const char* data, std::size_t count);
  void DropUnfinishedLine();

  int fd_;
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int failed_errno_ = 0;
  std::size_t unfinished_ = 0;  // bytes written since the last line end
};

}  // namespace izgrep
