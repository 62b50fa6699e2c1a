// The command line: izgrep [-t] [-i] [-r] WORD FILE...
//
// An argument is an option only when it is "--help", "--version", "--", or '-' followed
// by one or more of the letters t, i and r ("-ti" is "-t -i"). The first
// argument that is none of these is WORD, so words such as "->next" or
// "-DDEBUG" need no escape; "--" makes the next argument WORD whatever it
// is. Every argument after WORD is a FILE, even when it starts with '-'.
#pragma once

#include <string>
#include <vector>

namespace izgrep {

struct Options {
  bool ignore_case = false;  // -i: A to Z match a to z
  bool recurse = false;      // -r: search directories given as FILE
  bool show_help = false;    // --help
  bool show_version = false; // --version
  std::string word;
  std::vector<std::string> files;
};

struct ParsedArguments {
  Options options;
  std::string error;  // empty when the arguments are usable
};

// arguments excludes the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

}  // namespace izgrep
