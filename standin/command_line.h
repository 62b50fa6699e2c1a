// yumo-standin's command line, for both faces:
//   yumo-standin [--korvo PATH] [--] [FILE...]          the terminal view
//   yumo-standin --script SCENARIO [--korvo PATH] [--output FILE] [--keep-temp]
//                [--transport shared|shared-unbatched|socket] [--count-requests]
//   yumo-standin --help | --version
#pragma once

#include <string>
#include <vector>

namespace standin {

enum class Face { kTerminal, kScript, kHelp, kVersion };

struct CommandLine {
  Face face = Face::kTerminal;
  std::vector<std::string> files;  // the terminal view's files to open
  std::string script, korvo, output;
  bool keep_temp = false;
  std::string transport = "shared";  // how the scripted run offers the link
  bool count_requests = false;       // the transcript counts requests only, for timed runs
};

extern const char kCommandLineUsage[];

// Reads the arguments after the program's name. On a fault returns false
// with error naming the argument at fault, as one line without the
// program's name.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error);

}  // namespace standin
