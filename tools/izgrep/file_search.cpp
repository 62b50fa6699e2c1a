#include "tools/izgrep/file_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/izgrep/line_scan.h"
#include "tools/izgrep/messages.h"
#include "tools/izgrep/result_line.h"

namespace izgrep {

namespace {

class ResultLineSink : public HitSink {
 public:
  ResultLineSink(std::optional<std::string> name, OutputBuffer& out) : name_(std::move(name)), out_(out) {}

  void OnHit(uint64_t line_number, std::string_view text) override {
    if (name_) {
      AppendResultLine(out_, *name_, line_number, text);
      printed_hit_ = true;
    } else {
      unnameable_hit_ = true;
    }
  }
  bool unnameable_hit() const { return unnameable_hit_; }
  // Lines were printed under a name longer than Korvo reads.
  bool printed_under_a_long_name() const { return printed_hit_ && !ReaderHoldsName(*name_); }

 private:
  std::optional<std::string> name_;
  OutputBuffer& out_;
  bool unnameable_hit_ = false;
  bool printed_hit_ = false;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

FileSearcher::FileSearcher(const WordFinder& finder, OutputBuffer& out,
                           std::optional<FileIdentity> output_file)
    : finder_(finder), out_(out), output_file_(output_file), buffer_(2 * kReadSize) {}

void FileSearcher::VisitFile(const std::string& path) {
  // O_NONBLOCK: opening a pipe must not wait for a writer.
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return NoteError(path, errno);
  struct stat info;
  if (fstat(file.get(), &info) != 0) return NoteError(path, errno);
  if (!S_ISREG(info.st_mode)) return Note(path, "not a regular file; skipped");
  // Reading the file that our own output goes to would find our own
  // result lines and print them again, for as long as the file grows.
  if (output_file_ == FileIdentity{info.st_dev, info.st_ino}) return;
  SearchOpenFile(file.get(), path);
}

void FileSearcher::SearchOpenFile(int fd, const std::string& path) {
  held_ = 0;
  at_end_ = false;
  if (!ReadAtLeast(fd, path, kBinaryProbeSize)) return;
  if (std::memchr(buffer_.data(), '\0', std::min(held_, kBinaryProbeSize))) return;

  ResultLineSink sink(ResultName(path), out_);
  uint64_t next_line = 1;
  while (!sink.unnameable_hit()) {
    // A whole block, or the rest of the file: most files end within their
    // first block, and their last lines need no counting.
    if (!ReadAtLeast(fd, path, held_ + kReadSize)) return;
    char* data = buffer_.data();
    if (at_end_) {
      ScanFinalLines(finder_, data, data + held_, next_line, sink);
      break;
    }
    // Only whole lines are searched; the partial last one waits for the
    // rest of it, however long it turns out to be.
    if (const void* last_lf = memrchr(data, '\n', held_)) {
      std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(last_lf) - data) + 1;
      next_line += ScanLines(finder_, data, data + whole, next_line, sink);
      std::memmove(data, data + whole, held_ - whole);
      held_ -= whole;
    }
  }
  if (sink.unnameable_hit()) {
    Note(path, "has hits, but a result line cannot carry a name with '\"', ';', CR or LF; skipped");
  } else if (sink.printed_under_a_long_name()) {
    // Easily met deep in a tree. Korvo passes such lines over without a
    // word; they stay in the result file to be read and walked, and this
    // tells why they were not marked.
    Note(path, "has hits, but Korvo reads names of at most " + std::to_string(kLongestReadName) +
                   " bytes: they cannot be marked");
  }
}

bool FileSearcher::ReadAtLeast(int fd, const std::string& path, std::size_t wanted) {
  while (held_ < wanted && !at_end_) {
    if (buffer_.size() - held_ < kReadSize) buffer_.resize(held_ + kReadSize);
    ssize_t got = read(fd, buffer_.data() + held_, buffer_.size() - held_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      NoteError(path, errno);
      return false;
    }
    if (got == 0) at_end_ = true;
    held_ += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace izgrep
