/*
 * Holds the current process group and one ladder of key presses, state that a signal handler and
 * ordinary code share. A press reads the group, takes the next signal from the ladder and sends it
 * to the group. Until a positive group is set, presses are refused.
 */
#include "standin/terminal/korvo_signals.h"

#include <ctime>

namespace standin::terminal {

namespace {

volatile sig_atomic_t korvo_group = 0;
SignalLadder ladder;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a handler
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int SignalLadder::Press(int key_signal, long long now_ms) {
  bool again = step_ > 0 && now_ms - last_ms_ <= kPressAgainSeconds * 1000LL;
  // Presses of ^C at 0, 2 and 4 seconds send SIGINT, SIGTERM and SIGKILL.
  step_ = again && step_ < 3 ? step_ + 1 : again ? 3 : 1;
  last_ms_ = now_ms;
  int sent = step_ == 1 ? key_signal : step_ == 2 ? SIGTERM : SIGKILL;
  if (step_ > 1 || strongest_ == 0) strongest_ = sent;
  return sent;
}

void SetKorvoGroup(pid_t group) {
  // Group 0 leaves the ladder as it is, so StrongestSent still answers after the run.
  if (group > 0) ladder.Reset();
  korvo_group = group;
}

pid_t KorvoGroup() { return korvo_group; }

bool PassKeySignal(int key_signal) {
  pid_t group = korvo_group;
  if (group <= 0) return false;
  int sent = ladder.Press(key_signal, NowMs());
  if (sent == SIGTERM) TerminateGroup(group);
  else killpg(group, sent);
  return true;
}

void EndKorvoGroup() {
  pid_t group = korvo_group;
  if (group > 0) TerminateGroup(group);
}

void TerminateGroup(pid_t group) {
  killpg(group, SIGTERM);
  killpg(group, SIGCONT);
}

int StrongestSent() { return ladder.strongest(); }

}  // namespace standin::terminal
