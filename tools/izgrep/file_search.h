// Searching one file and printing its result lines.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/izgrep/file_walk.h"
#include "tools/izgrep/output_buffer.h"
#include "tools/izgrep/word_finder.h"

namespace izgrep {

// What makes two open files the same file.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file open on fd, or nullopt when fd is not open.
std::optional<FileIdentity> IdentityOf(int fd);

// The first bytes that are looked at for a NUL to tell a binary file.
constexpr std::size_t kBinaryProbeSize = 32 * 1024;
// How much one read asks for.
constexpr std::size_t kReadSize = 1024 * 1024;

class FileSearcher : public FileVisitor {
 public:
  // Files that are output_file (the file that out is appended to) are
  // never read.
  FileSearcher(const WordFinder& finder, OutputBuffer& out, std::optional<FileIdentity> output_file);

  // Prints the result lines of the regular file at path. Binary files and
  // output_file are passed over silently; other failures get a note.
  void VisitFile(const std::string& path) override;

 private:
  void SearchOpenFile(int fd, const std::string& path);
  // Reads until at least wanted bytes are held or the file ends; false on a
  // read error (noted).
  bool ReadAtLeast(int fd, const std::string& path, std::size_t wanted);

  const WordFinder& finder_;
  OutputBuffer& out_;
  std::optional<FileIdentity> output_file_;
  std::vector<char> buffer_;  // kept from file to file
  std::size_t held_ = 0;      // bytes of buffer_ read but not yet searched
  bool at_end_ = false;       // the current file has been read to its end
};

}  // namespace izgrep
