#include "standin/disk_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/cp932.h"

namespace standin {

namespace fs = std::filesystem;

std::string FoldName(const std::string& name) {
  std::string folded = name;
  for (std::size_t at = 0; at < folded.size(); ++at) {
    if (StartsCp932Character(folded, at)) {
      ++at;
      continue;
    }
    folded[at] = FoldNameByte(folded[at]);
  }
  return folded;
}

static bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The second byte of a double-byte character is never a separator: 表 and
// ソ end in 5Ch, which a DOS of code page 932 reads as part of the name.
static std::size_t SeparatorAt(const std::string& name, std::size_t at) {
  for (; at < name.size(); ++at) {
    if (name[at] == '/' || name[at] == '\\') return at;
    if (StartsCp932Character(name, at)) ++at;
  }
  return std::string::npos;
}

static std::vector<std::string> SplitParts(const std::string& name) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = SeparatorAt(name, at);
    if (end == std::string::npos) end = name.size();
    if (end > at) parts.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The entry of dir that part names without regard to case, or empty.
static std::string FindEntry(const std::string& dir, const std::string& part) {
  std::string exact = dir + "/" + part;
  // The directory walk below does not list "." and "..", so they are passed through here.
  if (part == "." || part == ".." || Exists(exact)) return exact;
  std::error_code error;
  std::vector<std::string> matches;
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "/" : dir, error)) {
    std::string entry_name = entry.path().filename().string();
    if (FoldName(entry_name) == FoldName(part)) matches.push_back(entry_name);
  }
  if (matches.empty()) return {};
  // A directory is walked in no fixed order; taking the smallest name makes the choice repeatable,
  // README before Readme.
  return dir + "/" + *std::min_element(matches.begin(), matches.end());
}

std::string ResolveWithoutCase(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  bool absolute = name[0] == '/' || name[0] == '\\';
  // An empty base stands for the root, as FindEntry puts a "/" in front of each part.
  std::string base = absolute ? "" : (dir.empty() ? "." : dir);
  if (!absolute && Exists(base + "/" + name)) return base + "/" + name;
  if (absolute && Exists(name)) return name;
  std::string path = base;
  for (const std::string& part : SplitParts(name)) {
    path = FindEntry(path, part);
    if (path.empty()) return {};
  }
  return path.empty() ? "/" : path;
}

std::string DiskSpelling(const std::string& dir, const std::string& name) {
  std::string resolved = ResolveWithoutCase(dir, name);
  if (resolved.empty()) return name;
  std::vector<std::string> on_disk = SplitParts(resolved);
  std::size_t parts = SplitParts(name).size();
  if (on_disk.size() < parts) return name;
  // The resolved path ends in one entry per part of name, in order.
  auto next = on_disk.end() - static_cast<std::ptrdiff_t>(parts);
  std::string spelled;
  for (std::size_t at = 0; at < name.size();) {
    if (name[at] == '/' || name[at] == '\\') {
      spelled += name[at++];
      continue;
    }
    std::size_t end = SeparatorAt(name, at);
    if (end == std::string::npos) end = name.size();
    spelled += *next++;
    at = end;
  }
  return spelled;
}

// The whole of a regular file, in a few reads: a marking pass opens files
// of hundreds of thousands of lines, and a stream read byte by byte was most
// of the editor's time for them.
static bool ReadWhole(const std::string& path, std::string& bytes, bool own_file) {
  // Not blocking: a FIFO at path must be refused, not waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (own_file ? O_NOFOLLOW : 0));
  if (fd < 0) return false;
  struct stat info;
  // Checked on the open descriptor, not the path, so that the file examined is the one read.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            (!own_file || (info.st_uid == ::geteuid() && info.st_nlink == 1));
  bytes.clear();
  if (ok) bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t used = 0;
  // Only a read of 0 marks the end: a 100-byte file takes one read of 100, then the buffer grows
  // for a second read that returns 0.
  while (ok) {
    // A file that grew since fstat is read to its end all the same.
    if (used == bytes.size()) bytes.resize(bytes.size() + 65536);
    ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(used);
  return ok;
}

bool IsResultFileName(const std::string& name) {
  std::size_t slash = name.find_last_of("/\\");
  return FoldName(name.substr(slash == std::string::npos ? 0 : slash + 1)) == "_KORVO_.TMP";
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool& crlf, bool own_file) {
  std::string bytes;
  if (!ReadWhole(path, bytes, own_file)) return false;
  lines.clear();
  // Counted newline by newline with memchr, which reads many bytes at a
  // time: a byte loop over the ten files of a large pass cost milliseconds.
  std::size_t newlines = 0;
  for (const char* at = bytes.data(); (at = static_cast<const char*>(std::memchr(at, '\n', bytes.data() + bytes.size() - at)));
       ++at)
    ++newlines;
  lines.reserve(newlines + 1);
  crlf = false;
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  while (at < end) {
    const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* stop = newline ? newline : end;
    if (newline && stop > at && stop[-1] == '\r') {
      --stop;
      crlf = true;
    }
    lines.emplace_back(at, stop);
    if (!newline) break;
    at = newline + 1;
  }
  return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, bool crlf) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << (crlf ? "\r\n" : "\n");
  out.flush();
  // Stream errors stick, so this one test after the flush covers the open and each write.
  return static_cast<bool>(out);
}

}  // namespace standin
