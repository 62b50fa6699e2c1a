// A scenario: one run of the program against the scripted stand-in, as
// docs/scenario.md describes the format. Parsing turns the UTF-8 text into
// code page 932 where the editor or the program will see it; {tmp} and
// {here} stay unexpanded until the run knows its directories.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/link_server.h"
#include "standin/override.h"

namespace standin {

struct EnvChange {
  enum class Kind { kSet, kUnset, kInherit } kind = Kind::kSet;
  std::string name;
  std::string value;  // kSet only
};

struct DiskFileSetup {
  std::string path;
  std::vector<std::string> lines;
  bool crlf = false;
};

// A symbolic link planted before the run, after the disk files.
struct SymlinkSetup {
  std::string path;
  std::string target;
};

struct OpenFileSetup {
  std::string name;
  bool memory = false;  // a buffer: its lines, no disk
  std::vector<std::string> lines;
  bool current = false;
  bool changed = false;
  int cursor = 1;
  std::set<int> marks;
};

// One entry of the prompt queue: a text, or a cancel.
struct PromptStep {
  bool cancel = false;
  std::string text;
};

struct Scenario {
  std::vector<std::string> args;
  std::vector<EnvChange> env;
  std::string directory = "{tmp}";
  LinkKind link = LinkKind::kSocket;
  int timeout_seconds = 20;
  std::vector<DiskFileSetup> disk_files;
  std::vector<SymlinkSetup> symlinks;
  std::vector<OpenFileSetup> opens;
  std::vector<PromptStep> prompts;
  std::vector<std::string> keys;
  std::vector<std::string> words;
  std::vector<Override> overrides;
  std::vector<std::pair<Service, int>> unterminated;  // service, times (0: always)
  std::vector<FaultPlan> faults;
  std::vector<std::string> shown;  // paths whose state the transcript shows after the run
  bool unprivileged = false;       // the program must not run as root
};

// Parses text; on a fault, error names the line and what is wrong, and the
// result is nothing.
std::optional<Scenario> ParseScenario(const std::string& text, std::string& error);

// What the placeholders of a scenario stand for in one run.
struct Placeholders {
  std::string tmp;   // {tmp}: the run's own temporary directory
  std::string here;  // {here}: the scenario file's directory
  std::string bin;   // {bin}: the directory the program is in
};

// Every "{tmp}", "{here}" and "{bin}" in text replaced.
std::string ExpandPlaceholders(const std::string& text, const Placeholders& places);

}  // namespace standin
