// What a command that Korvo runs starts with besides its command text:
// what a job started from a shell would get, and nothing of the link.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

// The program's environment without the variables the editor set for
// Korvo alone (the link's descriptors, the editor's encoding): the link's
// descriptors are close-on-exec, and the names would only tell a command
// of a link it does not have. The texts stay owned by the environment.
std::vector<char*> CommandEnvironment(char** environment);

// Signal handling as a shell gives its jobs: the default disposition of
// the keyboard and job-control signals and of SIGPIPE, which Korvo or
// whoever started it may ignore, and no signal blocked. A hang-up that
// Korvo was started with ignored stays ignored, as under nohup.
void SetCommandSignals(posix_spawnattr_t& attributes);
