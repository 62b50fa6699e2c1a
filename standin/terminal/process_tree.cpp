#include "standin/terminal/process_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace standin::terminal {

namespace {

// All of a small file of /proc, or what could be read of it: a process
// that ends meanwhile leaves its files unreadable (ESRCH), which reads as
// nothing.
std::string ReadFile(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char bytes[4096];
  while (true) {
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(bytes, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// The children of every thread of process.
std::vector<pid_t> Children(pid_t process) {
  std::vector<pid_t> children;
  // The main thread starts every child that Korvo, a shell or a tool
  // starts in the ordinary way; a child started by another thread is
  // missed, which at worst leaves it to the keys (^C twice).
  std::string list = ReadFile("/proc/" + std::to_string(process) + "/task/" + std::to_string(process) + "/children");
  const char* at = list.c_str();
  while (*at) {
    char* end = nullptr;
    long child = std::strtol(at, &end, 10);
    if (end == at) break;
    if (child > 0) children.push_back(static_cast<pid_t>(child));
    at = end;
  }
  return children;
}

}  // namespace

std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found = Children(root);
  for (std::size_t next = 0; next < found.size() && found.size() < 4096; ++next) {
    std::vector<pid_t> more = Children(found[next]);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

namespace {

// From "pid (name) S ppid pgrp ...": the name may hold anything, the
// state and the rest follow its last ')'.
struct Status {
  char state = '?';
  long group = 0;
};

Status StatusOf(pid_t process) {
  std::string stat = ReadFile("/proc/" + std::to_string(process) + "/stat");
  std::size_t close = stat.rfind(')');
  Status status;
  if (close == std::string::npos || close + 2 >= stat.size()) return status;
  status.state = stat[close + 2];
  long parent = 0;
  std::sscanf(stat.c_str() + close + 3, "%ld %ld", &parent, &status.group);
  return status;
}

}  // namespace

bool IsStopped(pid_t process) { return StatusOf(process).state == 'T'; }

bool GroupLives(pid_t group) {
  DIR* processes = opendir("/proc");
  if (!processes) return false;
  bool lives = false;
  while (dirent* entry = readdir(processes)) {
    char* end = nullptr;
    long process = std::strtol(entry->d_name, &end, 10);
    if (process <= 0 || *end != '\0') continue;
    Status status = StatusOf(static_cast<pid_t>(process));
    if (status.group == group && status.state != 'Z' && status.state != '?') {
      lives = true;
      break;
    }
  }
  closedir(processes);
  return lives;
}

std::string ProcessName(pid_t process) {
  std::string name = ReadFile("/proc/" + std::to_string(process) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace standin::terminal
