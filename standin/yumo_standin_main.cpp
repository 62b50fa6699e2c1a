// yumo-standin: runs the program against the scripted stand-in editor.
//   yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]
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
  std::string script, korvo, output;
  bool keep_temp = false;
};

int Usage() {
  std::fprintf(stderr, "usage: yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]\n");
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
        : true)
      return false;
  }
  return !options.script.empty();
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
  std::vector<std::string> transcript;
  if (!standin::RunScenario(*scenario, settings, transcript, error)) {
    std::fprintf(stderr, "yumo-standin: %s: %s\n", options.script.c_str(), error.c_str());
    return 2;
  }
  std::ofstream file;
  if (!options.output.empty()) file.open(options.output, std::ios::binary | std::ios::trunc);
  std::ostream& out = options.output.empty() ? std::cout : file;
  for (const std::string& line : transcript) out << line << '\n';
  out.flush();
  return out ? 0 : 2;
}
