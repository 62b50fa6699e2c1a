#include "standin/terminal/process_tree.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace standin::terminal {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

bool IsStopped(pid_t process) {
  // "pid (name) S ...": the name may hold anything, the state follows
  // its last ')'.
  std::string stat = ReadFile("/proc/" + std::to_string(process) + "/stat");
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

std::string ProcessName(pid_t process) {
  std::string name = ReadFile("/proc/" + std::to_string(process) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace standin::terminal
