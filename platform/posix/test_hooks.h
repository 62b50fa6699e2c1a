// Seams for tests of the core on POSIX: they replace what the program would
// otherwise take from the process.
#pragma once

// Entries that ProgramEnvironment() gives instead of the process's own;
// null puts the process's environment back.
void SetProgramEnvironment(const char* const* entries);

// Called by ExitProgram instead of ending the process; it must not return
// (a test throws from it). Null restores the real exit.
using ExitHook = void (*)(int status);
void SetExitHook(ExitHook hook);

// Called by RunResultCommand with the whole command text instead of the
// shell; null restores the shell.
using CommandHook = void (*)(const char* command);
void SetCommandHook(CommandHook hook);
