#include "tools/izgrep/file_walk.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/izgrep/messages.h"

namespace izgrep {

namespace {

enum class Origin { kArgument, kPattern };

struct DirectoryIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const DirectoryIdentity&) const = default;
};

DirectoryIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

class Walker {
 public:
  Walker(bool recurse, FileVisitor& visitor) : recurse_(recurse), visitor_(visitor) {}

  void WalkArgument(const std::string& argument) {
    struct stat info;
    if (stat(argument.c_str(), &info) == 0) return WalkExisting(argument, info, Origin::kArgument);
    int error = errno;
    bool missing = error == ENOENT || error == ENOTDIR;
    if (missing && HoldsWildcard(argument)) return ExpandPattern(argument);
    NoteError(argument, error);
  }

 private:
  void WalkExisting(const std::string& path, const struct stat& info, Origin origin) {
    if (!S_ISDIR(info.st_mode)) return visitor_.VisitFile(path);
    // A pattern such as * matches directories as a matter of course; they
    // are walked only when asked for. A directory named outright always is.
    if (origin == Origin::kArgument || recurse_) WalkDirectory(path, IdentityOf(info));
  }

  void ExpandPattern(const std::string& pattern) {
    glob_t matches{};
    int status = glob(pattern.c_str(), 0, nullptr, &matches);
    if (status == GLOB_NOMATCH) {
      Note(pattern, "no file matches");
    } else if (status != 0) {
      Note(pattern, "cannot expand the pattern");
    } else {
      for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
        std::string path = matches.gl_pathv[i];
        struct stat info;
        if (stat(path.c_str(), &info) == 0) {
          WalkExisting(path, info, Origin::kPattern);
        } else {
          NoteError(path, errno);
        }
      }
    }
    globfree(&matches);
  }

  void WalkDirectory(const std::string& directory, DirectoryIdentity identity) {
    // Links to directories are not followed, but a directory mounted
    // inside itself still leads back up the path: walking it again would
    // never end.
    if (std::find(path_.begin(), path_.end(), identity) != path_.end()) {
      return Note(directory, "is a directory that holds itself (a loop); skipped");
    }
    std::vector<std::string> names;
    if (!ReadNames(directory, identity, names)) return;
    std::sort(names.begin(), names.end());
    std::string prefix = directory;
    if (prefix.back() != '/') prefix += '/';
    path_.push_back(identity);
    for (const std::string& name : names) WalkEntry(prefix + name);
    path_.pop_back();
  }

  void WalkEntry(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return NoteError(path, errno);
    if (S_ISLNK(info.st_mode)) {
      // Following a link to a directory could walk in a circle; a link to
      // a file is searched. A dangling link is nothing to search, but one
      // that cannot be followed for another reason (links that point at
      // each other, a directory on the way that cannot be entered) is told.
      if (stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) visitor_.VisitFile(path);
      } else if (errno != ENOENT && errno != ENOTDIR) {
        NoteError(path, errno);
      }
      return;
    }
    if (S_ISDIR(info.st_mode)) return WalkDirectory(path, IdentityOf(info));
    // Pipes, sockets and devices met on the way were not asked for.
    if (S_ISREG(info.st_mode)) visitor_.VisitFile(path);
  }

  // The names in directory besides ".", ".." and those of version-control
  // folders. The directory is closed before its subdirectories are opened,
  // so deep trees do not pile up open descriptors.
  bool ReadNames(const std::string& directory, DirectoryIdentity identity, std::vector<std::string>& names) {
    DIR* stream = OpenWalkedDirectory(directory, identity);
    if (!stream) return false;
    while (const dirent* entry = readdir(stream)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != ".." && !IsVersionControlName(name)) names.emplace_back(name);
    }
    closedir(stream);
    return true;
  }

  // A directory met in the tree is opened only as the very directory that
  // was looked at, inside the directory walked before it: whoever can write
  // in the tree could otherwise swap it, or a directory on the way to it,
  // for a link to somewhere else in the meantime, and the walk would go on
  // there. Links named as arguments are followed, as asked.
  DIR* OpenWalkedDirectory(const std::string& directory, DirectoryIdentity identity) {
    bool entry = !path_.empty();
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (entry ? O_NOFOLLOW : 0));
    if (fd < 0) {
      NoteError(directory, errno);
      return nullptr;
    }
    struct stat info, parent;
    bool moved = fstat(fd, &info) != 0 || !(IdentityOf(info) == identity);
    // The parent is not always there to look at (a directory that may be
    // read but not searched); its entries then cannot be reached anyway.
    if (entry && !moved && fstatat(fd, "..", &parent, 0) == 0) moved = !(IdentityOf(parent) == path_.back());
    DIR* stream = moved ? nullptr : fdopendir(fd);
    if (!stream) {
      close(fd);
      if (moved) Note(directory, "was replaced while the tree was searched; skipped");
      else NoteError(directory, errno);
    }
    return stream;
  }

  bool recurse_;
  FileVisitor& visitor_;
  std::vector<DirectoryIdentity> path_;  // the directories being walked, outermost first
};

}  // namespace

bool HoldsWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

bool IsVersionControlName(std::string_view name) {
  // Whatever the entry is: a linked working tree has a file named .git.
  static constexpr std::string_view kNames[] = {".git", ".hg",  ".svn", ".bzr", "_darcs",
                                                ".pijul", ".jj", "CVS", "RCS", "SCCS"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

void WalkArguments(const std::vector<std::string>& arguments, bool recurse, FileVisitor& visitor) {
  Walker walker(recurse, visitor);
  for (const std::string& argument : arguments) walker.WalkArgument(argument);
}

}  // namespace izgrep
