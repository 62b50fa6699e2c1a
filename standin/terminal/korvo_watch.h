// While Korvo runs from the view. Korvo leads a session of its own with no
// controlling terminal (korvo_launch.h): its commands can neither read the
// person's keys nor change the terminal's modes, and all they write goes
// through the view (command_output.h). What the terminal's keys do to
// them is the view's to pass on:
//
// ^C and ^\ reach the view as signals once it has left the terminal alone
// for kIdleBeforeHandingMs (Korvo has made no request: it waits for a
// command, or works on its own): the terminal's signal keys are switched
// on then, ^Z left off, and what was typed ahead stays for the editor
// (NOFLSH). korvo_signals.h passes them on to Korvo's process group. The
// view's own modes come back at its next look at the terminal, before it
// draws or reads a key.
//
// Meanwhile the watch also looks, while Korvo works on its own:
// - at the terminal's modes, which a command could still change by the
//   terminal's name: the view's come back at once, and what was typed
//   meanwhile it reads itself, ^C and ^\ acting as ever and the other keys
//   kept for the editor;
// - for stopped processes of the run, every kStopLookMs. Nobody here could
//   continue a stopped job, so a command found stopped at two looks in a
//   row is ended (SIGTERM, with SIGCONT so that it acts on it; SIGKILL
//   when it is found stopped again), and a stopped Korvo goes on (SIGCONT).
// What it did is news for the line that says how Korvo ended.
//
// A view that is not in front on its terminal (started in the background)
// switches no keys on; ^C then does nothing, as before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace standin::terminal {

constexpr int kIdleBeforeHandingMs = 50;
constexpr int kStopLookMs = 200;

class KorvoWatch {
 public:
  explicit KorvoWatch(int fd) : fd_(fd) {}
  ~KorvoWatch() { Stop(); }
  KorvoWatch(const KorvoWatch&) = delete;
  KorvoWatch& operator=(const KorvoWatch&) = delete;

  // Korvo has started as the leader of group (in the parent, at once).
  void Start(pid_t group);
  // Korvo has ended: the terminal is the view's again. What is left of
  // its process group gets SIGTERM, and SIGKILL when it outlives that.
  void Stop();
  // What the watch did during the run, a phrase each; taken once.
  std::vector<std::string> TakeNews();
  // Where keys read by the watch go, in the terminal's bytes (called
  // where Enter or Stop is, never from the watch's own thread).
  void SetKeysBack(std::function<void(const std::string&)> keys_back) { keys_back_ = std::move(keys_back); }

  // Around everything the view does on Korvo's behalf: Enter takes the
  // terminal back if Korvo's run had its keys; after the last Leave the
  // idle time runs.
  void Enter();
  void Leave();

 private:
  void Watch();
  void Give();       // with mutex_ held, as the three below
  void Reclaim();
  void KeepModes();
  void LookForStops();
  void ReadTyped();
  void EndWhatIsLeft(bool term_sent);
  void Note(const std::string& news);

  int fd_;
  pid_t group_ = -1;
  bool in_front_ = false;
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<int> depth_{0};
  std::atomic<unsigned> calls_{0};
  std::atomic<bool> given_{false};
  termios saved_{};        // the view's own modes
  termios given_modes_{};  // with the signal keys on
  sigset_t mask_before_{};
  std::string typed_;      // keys read while a command had changed the modes
  std::function<void(const std::string&)> keys_back_;
  std::vector<pid_t> stopped_before_;  // found stopped at the last look
  std::vector<pid_t> ended_;           // given SIGTERM for a stop
  std::vector<std::string> news_;
};

// Enter and Leave as a scope.
class KorvoTurnPaused {
 public:
  explicit KorvoTurnPaused(KorvoWatch* watch) : watch_(watch) {
    if (watch_) watch_->Enter();
  }
  ~KorvoTurnPaused() {
    if (watch_) watch_->Leave();
  }
  KorvoTurnPaused(const KorvoTurnPaused&) = delete;
  KorvoTurnPaused& operator=(const KorvoTurnPaused&) = delete;

 private:
  KorvoWatch* watch_;
};

}  // namespace standin::terminal
