/*
 * Reads the arguments in one pass, then judges the combination. The loop stores option values and
 * file names and remembers the first option that needs a scripted run. Whether these go together
 * is settled after the loop, so --output may stand before --script. The face becomes kScript only
 * when every check has passed; a plain call keeps the default face.
 */
#include "standin/command_line.h"

namespace standin {

const char kCommandLineUsage[] =
    "usage: yumo-standin [--korvo PATH] [FILE...]     the editor on the terminal\n"
    "       yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]\n"
    "                    [--transport shared|shared-unbatched|socket] [--count-requests]\n"
    "       yumo-standin --help | --version\n";

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error) {
  line = CommandLine{};
  bool options_done = false;
  // Options that only the scripted run takes, remembered to name the first.
  std::string script_only;
  bool scripted = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Takes the next argument whatever it looks like and moves i past it: in --output --keep-temp
    // the second word becomes the output name, not an option.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      line.files.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "--version") {
      // Asked for by a person: it wins over whatever else was typed.
      line.face = arg == "--help" ? Face::kHelp : Face::kVersion;
      // Arguments further left were already judged, so an unknown option before --help still ends
      // in an error; those further right are not looked at.
      return true;
    } else if (arg == "--script") {
      if (!value(line.script)) return false;
      // Kept apart from line.script, so that --script with an empty name gets its own error below
      // instead of starting the terminal view.
      scripted = true;
    } else if (arg == "--korvo") {
      if (!value(line.korvo)) return false;
    } else if (arg == "--output") {
      if (!value(line.output)) return false;
      if (script_only.empty()) script_only = arg;
    } else if (arg == "--keep-temp") {
      line.keep_temp = true;
      if (script_only.empty()) script_only = arg;
    } else if (arg == "--transport") {
      if (!value(line.transport)) return false;
      if (line.transport != "shared" && line.transport != "shared-unbatched" && line.transport != "socket") {
        error = "option --transport takes shared, shared-unbatched or socket, not " + line.transport;
        return false;
      }
      if (script_only.empty()) script_only = arg;
    } else if (arg == "--count-requests") {
      line.count_requests = true;
      if (script_only.empty()) script_only = arg;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (!scripted) {
    if (!script_only.empty()) {
      error = "option " + script_only + " needs --script";
      return false;
    }
    return true;
  }
  if (line.script.empty()) {
    error = "option --script needs a scenario file, not an empty name";
    return false;
  }
  if (!line.files.empty()) {
    error = "a scripted run opens no files: " + line.files.front();
    return false;
  }
  line.face = Face::kScript;
  return true;
}

}  // namespace standin
