// A whole run of the program, from the presence query to the exit status,
// in which every editor answer comes from the fuzz input (through
// InputDrivenEditor), and so do the option string, the environment, the
// files open in the editor and what each command appends to the result
// file. No shell runs: the command hook stands in for the tool.
//
// Checks, besides ASan and UBSan on every library: the run ends with one of
// the program's statuses, every request is well formed (see the editor),
// and every command text has the shape "PREFIX WORD FILES >> 'PATH'" with
// the result path quoted at its end.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fcntl.h>

#include <set>
#include <string>
#include <vector>

#include "common/option_flags.h"
#include "fuzz_input.h"
#include "host/host_regs.h"
#include "input_driven_editor.h"
#include "platform/posix/in_process_editor.h"
#include "platform/posix/test_hooks.h"
#include "run/entry.h"

// A run that ends through ExitProgram ends here by an exception, where the
// real program's exit would close its files: the streams it had open are
// closed after it, or every such input would cost a descriptor. The link
// wraps the platform's calls (see CMakeLists.txt). What else such a run
// leaves (the few bytes around a stream) is why this target runs without
// leak detection; the marking target checks the pass's own paths for leaks.
namespace {
std::set<FILE*> OpenStreams;
bool InRun = false;  // libFuzzer opens streams of its own, never to be closed here
}

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" FILE* __real_fdopen(int fd, const char* mode);
extern "C" int __real_fclose(FILE* stream);

extern "C" FILE* __wrap_fdopen(int fd, const char* mode) {
  FILE* stream = __real_fdopen(fd, mode);
  if (stream && InRun) OpenStreams.insert(stream);
  return stream;
}

extern "C" int __wrap_fclose(FILE* stream) {
  OpenStreams.erase(stream);
  return __real_fclose(stream);
}

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CloseWhatTheExitWouldHave() {
  for (FILE* stream : OpenStreams) __real_fclose(stream);
  OpenStreams.clear();
}

struct ProgramEnd {
  int status;
};

// Each input runs in a folder of its own process: the result file lands
// there whether TMP names it or the run falls back to the current folder.
// The run alone works in that folder; libFuzzer keeps its own, where it
// reads the corpus by relative names.
std::string Folder;
int FolderFd = -1, OwnFolderFd = -1;
std::string ResultPath;  // where the commands' output goes in this run
FuzzInput* Input;

void Setup() {
  char pattern[] = "/tmp/korvo-whole-run-XXXXXX";
  Require(mkdtemp(pattern) != nullptr);
  Folder = pattern;
  FolderFd = open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  OwnFolderFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(FolderFd >= 0 && OwnFolderFd >= 0);
  // libFuzzer ends a run with exit: the folder goes with it.
  atexit([] {
    unlink((Folder + "/_KORVO_.TMP").c_str());
    rmdir(Folder.c_str());
  });
}

// The tool's output: lines shaped like each tool's hits (names the editor
// may have open among them), raw bytes, or nothing.
std::string ToolOutput(FuzzInput& input) {
  static const char* const kNames[] = {"main.c", "SRC/UTIL.C", "util.c", "lib/util.c",
                                       "C:\\SRC\\FOO.C", "-e.c", "a'b.c", "noext"};
  std::string output;
  for (unsigned lines = input.Pick(6); lines > 0 && !input.Exhausted(); --lines) {
    std::string name = kNames[input.Pick(sizeof kNames / sizeof kNames[0])];
    std::string number = std::to_string(input.Byte());
    switch (input.Pick(5)) {
      case 0: output += name + " " + number + ": hit\n"; break;
      case 1: output += name + ":" + number + ":hit\n"; break;
      case 2: output += name + "(" + number + ") : error\n"; break;
      case 3: output += "Error " + name + " " + number + ": bad\n"; break;
      case 4: output += input.Text(255) + (input.Pick(2) ? "\n" : ""); break;
    }
  }
  return output;
}

void RunCommand(const char* command) {
  const std::string text = command;
  Require(text.size() < 256);
  const std::string tail = " >> '" + ResultPath + "'";
  Require(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
  std::string output = ToolOutput(*Input);
  int fd = open(ResultPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  Require(write(fd, output.data(), output.size()) == static_cast<ssize_t>(output.size()));
  close(fd);
}

void ResetProgram() {
  MarkLines = DropOld = 1;
  KeepCurrent = EachFile = PrepareFiles = TagJump = ColonForm = Mode = 0;
  HostRegs = RegisterBlock{};
}

// The option string: letters and a mode digit the input picks, or raw bytes.
std::string OptionString(FuzzInput& input) {
  if (input.Pick(8) == 0) return input.Text(8);
  static const char kLetters[] = "mdcorte";
  std::string options;
  uint8_t flags = input.Byte();
  for (int i = 0; i < 7; ++i)
    if (flags & (1 << i)) options += kLetters[i];
  unsigned mode = input.Pick(7);
  if (mode < 6) options += static_cast<char>('0' + mode);
  return options;
}

std::vector<std::string> Environment(FuzzInput& input) {
  std::vector<std::string> entries = {"PATH=/nonexistent"};
  switch (input.Pick(4)) {
    case 0: ResultPath = "_KORVO_.TMP"; break;  // no TMP: the current folder
    case 1: entries.push_back("TMP=" + Folder); ResultPath = Folder + "/_KORVO_.TMP"; break;
    case 2: entries.push_back("TMP=" + Folder + "/"); ResultPath = Folder + "/_KORVO_.TMP"; break;
    case 3:  // longer than the result path's buffer: refused
      entries.push_back("TMP=" + Folder + "/" + std::string(60, 'd'));
      ResultPath = Folder + "/" + std::string(60, 'd') + "/_KORVO_.TMP";
      break;
  }
  switch (input.Pick(3)) {
    case 1: entries.push_back("KORVO=grep -n "); break;
    case 2: entries.push_back("KORVO=" + std::string(40, 'k')); break;  // too long
  }
  return entries;
}

void OpenFiles(FuzzInput& input, InputDrivenEditor& editor) {
  static const char* const kOpen[] = {"MAIN.C", "C:\\SRC\\UTIL.C", "UTIL.C", "LIB/UTIL.C",
                                      "_KORVO_.TMP", "-e.c", "a'b.c"};
  for (unsigned files = input.Pick(5); files > 0; --files) {
    unsigned pick = input.Pick(sizeof kOpen / sizeof kOpen[0] + 1);
    editor.Open(pick < sizeof kOpen / sizeof kOpen[0] ? std::string(kOpen[pick]) : input.Text(80));
  }
}

bool IsProgramStatus(int status) {
  for (int known : {0, 1, 18, 19, 20, 21, 22, 33})
    if (status == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  FuzzInput input(data, size);
  Input = &input;
  ResetProgram();

  std::string options = OptionString(input);
  std::vector<std::string> entries = Environment(input);
  std::vector<const char*> environment;
  for (const std::string& entry : entries) environment.push_back(entry.c_str());
  environment.push_back(nullptr);
  InputDrivenEditor editor(input);
  OpenFiles(input, editor);

  SetProgramEnvironment(environment.data());
  SetCommandHook(RunCommand);
  SetExitHook([](int status) { throw ProgramEnd{status}; });
  InstallInProcessEditor(&editor);
  char name[] = "korvo";
  char* argv[] = {name, options.data(), nullptr};
  int status;
  Require(fchdir(FolderFd) == 0);
  InRun = true;
  try {
    status = KorvoMain(2, argv);
  } catch (const ProgramEnd& end) {
    status = end.status;
    CloseWhatTheExitWouldHave();
  }
  InRun = false;
  Require(fchdir(OwnFolderFd) == 0);
  Require(OpenStreams.empty());
  InstallInProcessEditor(nullptr);
  SetExitHook(nullptr);
  SetCommandHook(nullptr);
  SetProgramEnvironment(nullptr);
  Require(IsProgramStatus(status));
  unlink((Folder + "/_KORVO_.TMP").c_str());
  return 0;
}
