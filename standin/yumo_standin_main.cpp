// yumo-standin: runs the program against the scripted stand-in editor.
//   yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]
//                [--transport shared|socket] [--count-requests]
// --count-requests puts only the number of requests in the transcript's
// requests section, for runs that time the link.
// Writes the transcript (docs/scenario.md) to standard output or FILE.
// Exit status: 0 when the scenario ran (whatever the program's own status,
// which the transcript holds), 2 when it could not be read or set up.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "standin/scenario.h"
#include "standin/scripted_run.h"
#include "standin/terminal/terminal_view.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string script, korvo, output, transport = "shared";
  bool keep_temp = false;
  bool count_requests = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]\n"
               "                    [--transport shared|socket] [--count-requests]\n");
  return 2;
}

bool ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--script" ? !value(options.script)
        : arg == "--korvo" ? !value(options.korvo)
        : arg == "--output" ? !value(options.output)
        : arg == "--keep-temp" ? (options.keep_temp = true, false)
        : arg == "--transport" ? !value(options.transport)
        : arg == "--count-requests" ? (options.count_requests = true, false)
        : true)
      return false;
  }
  return !options.script.empty() && (options.transport == "shared" || options.transport == "socket");
}

// The program beside our own executable.
std::string DefaultKorvo() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? "korvo" : (self.parent_path() / "korvo").string();
}

}  // namespace

int main(int argc, char** argv) {
  if (standin::terminal::IsTerminalViewCall(argc, argv)) return standin::terminal::RunTerminalViewMain(argc, argv);
  Options options;
  if (!ParseArguments(argc, argv, options)) return Usage();
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "yumo-standin: cannot read %s\n", options.script.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  in.close();  // before korvo starts, so that the commands it runs never inherit it
  std::string error;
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
  settings.transport = options.transport == "socket" ? standin::Transport::kSocket : standin::Transport::kShared;
  // The output file is made with the first line, so that a scenario that
  // cannot be set up leaves an earlier transcript there as it was.
  std::FILE* out = options.output.empty() ? stdout : nullptr;
  bool written = true;
  auto line = [&](const std::string& shown) {
    if (!out && !(out = std::fopen(options.output.c_str(), "wb"))) written = false;
    if (!out) return;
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
