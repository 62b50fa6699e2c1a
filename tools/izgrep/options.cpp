#include "tools/izgrep/options.h"

#include <string_view>

namespace izgrep {

namespace {

bool IsFlagCluster(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  return argument.find_first_not_of("tir", 1) == std::string_view::npos;
}

void ApplyFlags(std::string_view cluster, Options& options) {
  for (char flag : cluster.substr(1)) {
    // -t asks for the tagged form "NAME LINE: TEXT", which is the only form.
    if (flag == 'i') options.ignore_case = true;
    if (flag == 'r') options.recurse = true;
  }
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  std::size_t at = 0;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--help") {
      options.show_help = true;
    } else if (argument == "--version") {
      options.show_version = true;
    } else if (argument == "--") {
      ++at;
      break;
    } else if (IsFlagCluster(argument)) {
      ApplyFlags(argument, options);
    } else {
      break;
    }
  }
  if (options.show_help || options.show_version) return parsed;
  if (at == arguments.size()) {
    parsed.error = "no WORD given";
    return parsed;
  }
  options.word = arguments[at++];
  options.files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
  // Standard input is never read: a run without files must not wait on a
  // terminal that the editor holds.
  if (options.files.empty()) parsed.error = "no FILE given";
  return parsed;
}

}  // namespace izgrep
