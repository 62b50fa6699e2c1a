#include "tools/izgrep/output_buffer.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace izgrep {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : fd_(fd), data_(new char[capacity]), capacity_(capacity) {}

OutputBuffer::~OutputBuffer() { Flush(); }

void OutputBuffer::Append(std::string_view bytes) {
  if (bytes.size() > capacity_ - used_) {
    Flush();
    // A piece larger than the whole buffer goes out as it is, uncopied.
    if (bytes.size() >= capacity_) return WriteAll(bytes.data(), bytes.size());
  }
  std::memcpy(data_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputBuffer::Append(char byte) { Append(std::string_view(&byte, 1)); }

void OutputBuffer::AppendDecimal(unsigned long long value) {
  // Twenty digits hold the largest 64-bit value; they are filled from the end, so 407 stores 7, 0,
  // 4 and count ends at 3.
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Append(std::string_view(digits + sizeof digits - count, count));
}

bool OutputBuffer::Flush() {
  WriteAll(data_.get(), used_);
  // Reset even after a failure, so that Append's copy still has room.
  used_ = 0;
  return !failed();
}

void OutputBuffer::WriteAll(const char* data, std::size_t count) {
  while (count > 0 && !failed()) {
    ssize_t written = write(fd_, data, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      failed_errno_ = errno;
      return DropUnfinishedLine();
    }
    const auto* line_end = static_cast<const char*>(memrchr(data, '\n', static_cast<std::size_t>(written)));
    unfinished_ = line_end ? static_cast<std::size_t>(data + written - (line_end + 1))
                           : unfinished_ + static_cast<std::size_t>(written);
    data += written;
    count -= static_cast<std::size_t>(written);
  }
}

// The start of a result line would read as another one ("NAME 32" of
// "NAME 323: TEXT" marks line 32). Only what this program wrote last is
// taken off, and only from a regular file that those writes ended, which
// nobody else writes while the command runs (a file written in its middle
// keeps what follows).
void OutputBuffer::DropUnfinishedLine() {
  struct stat info;
  if (unfinished_ == 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (static_cast<std::size_t>(info.st_size) < unfinished_ || lseek(fd_, 0, SEEK_CUR) != info.st_size) return;
  if (ftruncate(fd_, info.st_size - static_cast<off_t>(unfinished_)) == 0) unfinished_ = 0;
}

}  // namespace izgrep
