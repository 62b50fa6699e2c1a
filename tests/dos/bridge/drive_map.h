// Linux directories as DOS drives: the program's working directory is C:,
// the harness's own directory D:, and every other directory that a path in
// the environment names gets the next letter from E:. Paths cross between
// the two sides through here, in both directions.
#pragma once

#include <string>
#include <vector>

namespace dosbridge {

class DriveMap {
 public:
  DriveMap(std::string working_dir, std::string harness_dir);

  // A drive for dir (the existing one when dir lies on a mounted tree);
  // false when the letters are used up.
  bool Mount(const std::string& dir);
  // "C:\SUB\NAME" for a Linux path on a mounted tree; other texts unchanged.
  std::string ToDos(const std::string& path) const;
  // The Linux path of a DOS path with a drive letter ("C:\X" or "C:/X");
  // other texts unchanged, relative names keep their separators (the
  // editor resolves '\' and '/' alike).
  std::string ToLinux(const std::string& path) const;

  struct Drive {
    char letter;
    std::string dir;  // canonical, no closing '/'
  };
  const std::vector<Drive>& drives() const { return drives_; }

 private:
  std::vector<Drive> drives_;
};

}  // namespace dosbridge
