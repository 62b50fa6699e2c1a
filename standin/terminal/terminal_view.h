// The stand-in editor for people: a full-screen terminal view over the
// same model that the scripted driver uses, from which Korvo is run as the
// editor's child (docs/standin-keys.md lists the keys).
//
//   yumo-standin [--korvo PATH] [FILE...]
#pragma once

#include <string>
#include <vector>

namespace standin::terminal {

// Opens files (the first one current) and runs the view until the user
// quits. korvo: the program to run, empty for the default (see
// korvo_launch.h). Returns the exit status: 0 after a quit, 1 when the
// terminal went away, 2 when there is no terminal to use.
int RunTerminalView(const std::vector<std::string>& files, const std::string& korvo);

}  // namespace standin::terminal
