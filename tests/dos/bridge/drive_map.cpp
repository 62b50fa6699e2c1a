#include "drive_map.h"

#include <cctype>
#include <filesystem>

namespace dosbridge {

namespace {

// A path that cannot be resolved is kept as given. Closing slashes go because Below expects none,
// but "/" itself stays.
std::string Canonical(const std::string& dir) {
  std::error_code error;
  std::string path = std::filesystem::weakly_canonical(dir, error).string();
  if (error) path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The rest of path below dir ("" for dir itself), or false.
bool Below(const std::string& path, const std::string& dir, std::string& rest) {
  if (path.compare(0, dir.size(), dir) != 0) return false;
  if (path.size() == dir.size()) return rest.clear(), true;
  // The prefix must end where a name ends: /tmp/ab is not below /tmp/a. The root already ends in
  // its slash, so it needs no further one.
  if (dir != "/" && path[dir.size()] != '/') return false;
  rest = path.substr(dir == "/" ? 1 : dir.size() + 1);
  return true;
}

}  // namespace

DriveMap::DriveMap(std::string working_dir, std::string harness_dir) {
  drives_.push_back({'C', Canonical(working_dir)});
  drives_.push_back({'D', Canonical(harness_dir)});
}

bool DriveMap::Mount(const std::string& dir) {
  std::string canonical = Canonical(dir);
  std::string rest;
  for (const Drive& drive : drives_)
    if (Below(canonical, drive.dir, rest)) return true;
  // Two drives give 'E'. The last letter is Y, as DOSBox keeps Z: for itself.
  char letter = static_cast<char>('C' + drives_.size());
  if (letter > 'Y') return false;
  drives_.push_back({letter, canonical});
  return true;
}

std::string DriveMap::ToDos(const std::string& path) const {
  if (path.empty() || path[0] != '/') return path;
  // The longest match: a drive mounted inside another's tree wins.
  const Drive* best = nullptr;
  std::string best_rest;
  for (const Drive& drive : drives_) {
    std::string rest;
    if (Below(path, drive.dir, rest) && (!best || drive.dir.size() > best->dir.size())) {
      best = &drive;
      best_rest = rest;
    }
  }
  if (!best) return path;
  std::string dos{best->letter, ':', '\\'};
  for (char c : best_rest) dos += c == '/' ? '\\' : c;
  return dos;
}

std::string DriveMap::ToLinux(const std::string& path) const {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return path;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  for (const Drive& drive : drives_) {
    if (drive.letter != letter) continue;
    std::string linux_path = drive.dir;
    // "C:SUB" and "C:\SUB" come out the same, and "C:" alone gives the drive's directory.
    std::string rest = path.substr(2);
    while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    if (!rest.empty()) {
      if (linux_path != "/") linux_path += '/';
      for (char c : rest) linux_path += c == '\\' ? '/' : c;
    }
    return linux_path;
  }
  return path;
}

}  // namespace dosbridge
