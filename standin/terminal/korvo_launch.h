// Starting Korvo from the view, as an editor starts its child: over the
// link (standin/link_server.h), with one option string, the editor's own
// environment and a terminal as its standard output and error, so that
// the commands it runs write where the user looks (see command_output.h).
// Its standard input is /dev/null: no command takes keys meant for the
// editor. It leads a session of its own, which has no controlling
// terminal: /dev/tty cannot be opened, so a command that would read the
// keyboard or set the terminal's modes fails at once instead (see
// korvo_watch.h for what the keys do meanwhile). The call returns when
// Korvo has ended; the model serves it meanwhile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/model.h"

namespace standin::terminal {

// Korvo has this long, between two requests, before the link gives up on
// it: a compiler run on a large file may take minutes, never a day.
constexpr int kKorvoTimeoutSeconds = 24 * 60 * 60;

// The program to start: given (the --korvo option) if not empty, else the
// environment variable YUMO_KORVO, else korvo beside this program, else
// korvo on PATH.
std::string ChooseKorvo(const std::string& given);

// program as an absolute path, looked up on PATH when it holds no '/';
// empty, with the reason in error, when it is not an executable file.
std::string ResolveProgram(const std::string& program, std::string& error);

// The child's environment: ours without YMSVC_FD (the link sets its own),
// with Korvo's own directory at the end of PATH, so that the tools built
// beside it (izgrep) are found when nothing earlier on PATH is.
std::vector<std::string> ChildEnvironment(const std::string& korvo_path);

struct KorvoOutcome {
  bool started = false;
  std::string summary;  // "exit 0", "killed by signal 11", or why it never ran
  std::optional<int> exit_status;  // when it exited
};

class KorvoWatch;

// output_fd: Korvo's standard output and error. watch (may be null):
// passes the terminal's signal keys to Korvo's run, ends stopped commands;
// what it did is told in the summary.
KorvoOutcome RunKorvo(Model& model, const std::string& program, const std::string& options, int output_fd,
                      KorvoWatch* watch);

}  // namespace standin::terminal
