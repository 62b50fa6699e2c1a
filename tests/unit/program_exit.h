// Lets a test watch the program end: ExitProgram throws ProgramExit instead
// of ending the test process.
#pragma once

#include "platform/posix/test_hooks.h"

struct ProgramExit {
  int status;
};

class ExitCatcher {
 public:
  ExitCatcher() { SetExitHook([](int status) { throw ProgramExit{status}; }); }
  ~ExitCatcher() { SetExitHook(nullptr); }
};

// The status with which statement ended the program, or -1 when it returned.
template <typename Statement>
int ExitStatusOf(Statement statement) {
  try {
    statement();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}
