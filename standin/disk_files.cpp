#include "standin/disk_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>

namespace standin {

namespace fs = std::filesystem;

std::string FoldName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\') c = '/';
  }
  return folded;
}

static bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

static std::vector<std::string> SplitParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The entry of dir that part names without regard to case, or empty.
static std::string FindEntry(const std::string& dir, const std::string& part) {
  std::string exact = dir + "/" + part;
  if (part == "." || part == ".." || Exists(exact)) return exact;
  std::error_code error;
  std::vector<std::string> matches;
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "/" : dir, error)) {
    std::string entry_name = entry.path().filename().string();
    if (FoldName(entry_name) == FoldName(part)) matches.push_back(entry_name);
  }
  if (matches.empty()) return {};
  return dir + "/" + *std::min_element(matches.begin(), matches.end());
}

std::string ResolveWithoutCase(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  bool absolute = name[0] == '/' || name[0] == '\\';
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
    std::size_t end = name.find_first_of("/\\", at);
    if (end == std::string::npos) end = name.size();
    spelled += *next++;
    at = end;
  }
  return spelled;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool& crlf) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lines.clear();
  crlf = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
      crlf = true;
    }
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, bool crlf) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << (crlf ? "\r\n" : "\n");
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace standin
