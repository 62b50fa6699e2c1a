// yumo-standin: the stand-in editor, on the terminal or scripted (see
// command_line.h). The scripted run writes the transcript (docs/scenario.md)
// to standard output or FILE. Exit status: 0 when the scenario ran (whatever
// the program's own status, which the transcript holds), 2 when the command
// line was wrong or the scenario could not be read or set up. With
// --count-requests the transcript's requests section holds only their
// number, for runs that time the link.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "standin/command_line.h"
#include "standin/scenario.h"
#include "standin/scripted_run.h"
#include "standin/terminal/terminal_view.h"

namespace fs = std::filesystem;

namespace {

// The program beside our own executable.
std::string DefaultKorvo() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? "korvo" : (self.parent_path() / "korvo").string();
}

}  // namespace

int main(int argc, char** argv) {
  standin::CommandLine options;
  std::string error;
  if (!standin::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "yumo-standin: %s\n%s", error.c_str(), standin::kCommandLineUsage);
    return 2;
  }
  switch (options.face) {
    case standin::Face::kHelp:
      std::fputs(standin::kCommandLineUsage, stdout);
      return 0;
    case standin::Face::kVersion:
      std::printf("yumo-standin (Korvo %s)\n", KORVO_VERSION_TEXT);
      return 0;
    case standin::Face::kTerminal:
      return standin::terminal::RunTerminalView(options.files, options.korvo);
    case standin::Face::kScript:
      break;
  }
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "yumo-standin: cannot read %s\n", options.script.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  in.close();  // before korvo starts, so that the commands it runs never inherit it
  std::optional<standin::Scenario> scenario = standin::ParseScenario(text.str(), error);
  if (!scenario) {
    std::fprintf(stderr, "yumo-standin: %s: %s\n", options.script.c_str(), error.c_str());
    return 2;
  }
  standin::RunSettings settings;
  settings.korvo = fs::absolute(options.korvo.empty() ? DefaultKorvo() : options.korvo).string();
  settings.scenario_dir = fs::canonical(fs::absolute(options.script)).parent_path().string();
  settings.keep_temp = options.keep_temp;
  settings.count_requests_only = options.count_requests;
  settings.transport = options.transport == "socket"             ? standin::Transport::kSocket
                       : options.transport == "shared-unbatched" ? standin::Transport::kSharedWithoutBatches
                                                                 : standin::Transport::kShared;
  // The output file is made with the first line, so that a scenario that
  // cannot be set up leaves an earlier transcript there as it was.
  std::FILE* out = options.output.empty() ? stdout : nullptr;
  // A long run's transcript is megabytes: written a page at a time it
  // would be thousands of system calls. (The C library takes a size only
  // with a buffer of the caller's.)
  // Not zeroed: a short transcript then touches only the pages it fills.
  std::unique_ptr<char[]> out_buffer;
  constexpr std::size_t kOutBufferBytes = 1 << 18;
  bool written = true;
  auto line = [&](const std::string& shown) {
    if (!out && (out = std::fopen(options.output.c_str(), "wb"))) {
      out_buffer.reset(new char[kOutBufferBytes]);
      std::setvbuf(out, out_buffer.get(), _IOFBF, kOutBufferBytes);
    }
    if (!out) {
      written = false;
      return;
    }
    if (std::fwrite(shown.data(), 1, shown.size(), out) != shown.size() || std::fputc('\n', out) == EOF) written = false;
  };
  bool ran = standin::RunScenario(*scenario, settings, line, error);
  if (out && (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0))) written = false;
  if (!ran) {
    std::fprintf(stderr, "yumo-standin: %s: %s\n", options.script.c_str(), error.c_str());
    return 2;
  }
  if (!written) {
    std::fprintf(stderr, "yumo-standin: cannot write the transcript%s%s\n", options.output.empty() ? "" : " to ",
                 options.output.c_str());
    return 2;
  }
  return 0;
}
