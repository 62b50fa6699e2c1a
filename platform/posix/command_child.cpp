/*
 * Filters the environment by name prefix and fills in spawn attributes, both for the caller to
 * hand to posix_spawn.
 */
#include "platform/posix/command_child.h"

#include <csignal>
#include <cstring>

namespace {

// The equals sign ends each name: YMSVC_FD=3 is dropped, YMSVC_FDX=3 stays.
constexpr const char* kEditorsOwn[] = {"YMSVC_FD=", "YMSVC_SHM=", "YMSVC_ENCODING="};

bool IsEditorsOwn(const char* entry) {
  for (const char* name : kEditorsOwn)
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

}  // namespace

std::vector<char*> CommandEnvironment(char** environment) {
  std::vector<char*> kept;
  for (char** entry = environment; entry && *entry; ++entry)
    if (!IsEditorsOwn(*entry)) kept.push_back(*entry);
  // The terminator posix_spawn needs; a null environment yields just this entry.
  kept.push_back(nullptr);
  return kept;
}

void SetCommandSignals(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn ignores both sets stored above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}
