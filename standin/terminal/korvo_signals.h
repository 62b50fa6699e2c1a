// What the terminal's ^C and ^\ do while Korvo runs from the view. Korvo
// runs in a session of its own (korvo_watch.h), so the terminal signals
// the view alone; the view passes the signal on to Korvo's process group,
// which holds Korvo and the commands it runs, as a shell's ^C reaches its
// foreground job. A tool that ignores SIGINT (or SIGINT and SIGQUIT) is
// not stuck for that: a second ^C or ^\ within kPressAgainSeconds of the
// one before sends SIGTERM (with SIGCONT, so that a stopped process acts
// on it), a third SIGKILL.
//
// Everything here is safe inside a signal handler.
#pragma once

#include <csignal>

#include <sys/types.h>

namespace standin::terminal {

constexpr int kPressAgainSeconds = 3;

// The signals of one run's presses: SIGINT for ^C and SIGQUIT for ^\ the
// first time, then SIGTERM, then SIGKILL, for presses each within
// kPressAgainSeconds of the one before; a later press starts over.
class SignalLadder {
 public:
  // The signal for a press of the key that sends key_signal at now_ms.
  int Press(int key_signal, long long now_ms);
  // The strongest signal sent so far this run: 0, SIGINT or SIGQUIT,
  // SIGTERM, SIGKILL.
  int strongest() const { return strongest_; }
  void Reset() {
    step_ = 0;
    last_ms_ = 0;
    strongest_ = 0;
  }

 private:
  volatile sig_atomic_t step_ = 0;
  volatile long long last_ms_ = 0;
  volatile sig_atomic_t strongest_ = 0;
};

// Korvo's process group while it runs (its pid); 0 when none runs. A new
// group starts a new ladder.
void SetKorvoGroup(pid_t group);
pid_t KorvoGroup();
// A press of ^C (SIGINT) or ^\ (SIGQUIT) while Korvo runs, passed on to
// its group; false when no Korvo runs.
bool PassKeySignal(int key_signal);
// The view ends: Korvo and its commands go too (TerminateGroup).
void EndKorvoGroup();
// SIGTERM to group, with SIGCONT so that a stopped process acts on it.
void TerminateGroup(pid_t group);
// What the presses of the last run sent at most (see SignalLadder).
int StrongestSent();

}  // namespace standin::terminal
