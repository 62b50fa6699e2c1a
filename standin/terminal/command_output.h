// Korvo's standard output and error while it runs from the view: a
// pseudo-terminal of the view's own instead of the view's terminal. Korvo
// and the commands it runs still write to a terminal (one of the same
// modes and size), but every byte passes through the view, which can tell
// whether anything was written and keep what would land on its own screen.
//
// A relay thread reads the pseudo-terminal as bytes come, so a command
// never blocks on a full buffer. While the terminal is handed over
// (YMSVC_Screen 4 to 1) the bytes go straight to it; at other times they
// would scribble over the editor's screen, so they are kept and shown
// when the command has ended (at Korvo's next request) or after Korvo has
// ended. Either way the bytes pass through an OutputFilter first, so that
// nothing a command prints can take over the terminal.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <termios.h>

#include "standin/terminal/output_filter.h"

namespace standin::terminal {

// Bytes kept from outside a hand-over, at most; later ones are counted
// only. Enough for any compiler's complaint, small beside the view.
constexpr std::size_t kMaxKeptOutput = 64 * 1024;

class CommandOutput {
 public:
  // A pseudo-terminal with the modes given (the terminal's as the shell
  // had them) and the size of terminal_fd, whose bytes are relayed to
  // terminal_fd, filtered as text of encoding. Nothing, with the reason
  // in error, when none can be had.
  static std::unique_ptr<CommandOutput> Open(int terminal_fd, const termios& modes, TextEncoding encoding,
                                             std::string& error);
  ~CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // The end the child writes to (its standard output and error).
  int child_fd() const { return child_fd_; }

  // Bytes from now on go to the terminal (true) or are kept (false). Both
  // take what the commands wrote so far first, so that a command's last
  // words, written before Korvo asked for the screen back, count as
  // written while the terminal was theirs.
  void PassThrough(bool on);
  // Whether anything went to the terminal since PassThrough(true).
  bool wrote_while_passing();

  // Whether bytes were kept since the last TakeUnshown, as far as the
  // relay has seen them: cheap enough to ask at every request.
  bool has_unshown() const { return unshown_.load(std::memory_order_relaxed); }
  // What was kept and not yet taken, with what has come meanwhile.
  std::string TakeUnshown();

  // After Korvo has ended: closes the child's end, takes what is left and
  // stops the relay. Then the bytes kept from outside hand-overs (in the
  // terminal's form) and the last line that Korvo or a command wrote.
  void Finish();
  const std::string& kept() const { return kept_; }
  std::size_t dropped() const { return dropped_; }
  std::string last_line();

 private:
  CommandOutput() = default;
  void Relay();
  // Reads what can be read now; false when the pseudo-terminal has no
  // writer left. Called with mutex_ held.
  bool TakeAvailable();
  void Take(const char* bytes, std::size_t length);
  void Keep(const std::string& text);  // within kMaxKeptOutput

  int terminal_fd_ = -1;
  int master_fd_ = -1;
  int child_fd_ = -1;
  int stop_read_ = -1, stop_write_ = -1;  // wakes the relay to end it
  std::thread relay_;
  std::mutex mutex_;      // guards everything below and the reads
  bool passing_ = false;
  bool wrote_ = false;
  OutputFilter filter_;
  std::string shown_;  // the filter's output of one read
  std::string kept_;
  std::size_t kept_taken_ = 0;  // kept_ up to here is taken
  std::size_t dropped_ = 0;
  std::atomic<bool> unshown_{false};
};

}  // namespace standin::terminal
