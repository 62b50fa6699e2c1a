// ^C while Korvo's command runs stops the command, as a shell's ^C stops
// its foreground job. Korvo runs in a process group of its own; once the
// view has left the terminal alone for a moment (Korvo has made no request
// for kIdleBeforeHandingMs: it waits for a command, or works on its own),
// the terminal's foreground group becomes Korvo's and the terminal's
// signal keys are switched on: ^C sends SIGINT and ^\ SIGQUIT to Korvo and
// its commands. Korvo, inside the C library's command call, ignores both
// while the command runs, so the command ends and Korvo goes on with what
// the result file holds; outside a command Korvo itself is stopped. ^Z is
// left off: nobody here could continue a stopped job. The view takes the
// terminal back (its own group in front, its modes as they were) at its
// next look at the terminal, before it draws or reads a key.
//
// A view that is not in front on its terminal (started in the background)
// hands nothing over; ^C then does nothing, as before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/types.h>
#include <termios.h>

namespace standin::terminal {

constexpr int kIdleBeforeHandingMs = 50;

class KorvoForeground {
 public:
  explicit KorvoForeground(int fd) : fd_(fd) {}
  ~KorvoForeground() { Stop(); }
  KorvoForeground(const KorvoForeground&) = delete;
  KorvoForeground& operator=(const KorvoForeground&) = delete;

  // Korvo has started as the leader of group (in the parent, at once).
  void Start(pid_t group);
  // Korvo has ended: the terminal is the view's again.
  void Stop();

  // Around everything the view does on Korvo's behalf: Enter takes the
  // terminal back if Korvo has it; after the last Leave the idle time runs.
  void Enter();
  void Leave();

 private:
  void Watch();
  void Give();     // with mutex_ held
  void Reclaim();  // with mutex_ held

  int fd_;
  pid_t group_ = -1;
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<int> depth_{0};
  std::atomic<unsigned> calls_{0};
  std::atomic<bool> given_{false};
  termios saved_{};
};

// Enter and Leave as a scope.
class KorvoTurnPaused {
 public:
  explicit KorvoTurnPaused(KorvoForeground* foreground) : foreground_(foreground) {
    if (foreground_) foreground_->Enter();
  }
  ~KorvoTurnPaused() {
    if (foreground_) foreground_->Leave();
  }
  KorvoTurnPaused(const KorvoTurnPaused&) = delete;
  KorvoTurnPaused& operator=(const KorvoTurnPaused&) = delete;

 private:
  KorvoForeground* foreground_;
};

}  // namespace standin::terminal
