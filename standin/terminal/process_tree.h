// Korvo's processes as Linux's /proc shows them: who descends from whom,
// and which of them are stopped. A process gone meanwhile reads as
// neither a descendant nor stopped.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace standin::terminal {

// root's children, their children and so on (root itself not among them).
std::vector<pid_t> Descendants(pid_t root);
// Stopped by a signal (SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU), not traced.
bool IsStopped(pid_t process);
// Whether a process of group is alive (not a zombie), whoever its parent.
bool GroupLives(pid_t group);
// Its command name (at most 15 bytes, as the kernel keeps it).
std::string ProcessName(pid_t process);

}  // namespace standin::terminal
