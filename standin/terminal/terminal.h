// The terminal under curses: opened by name (/dev/tty), so the view works
// when its standard input and output are pipes or files; read as keys; and
// handed to Korvo's commands and taken back. Only one exists at a time.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "standin/terminal/keys.h"
#include "standin/terminal/korvo_watch.h"

struct screen;

namespace standin::terminal {

class CommandOutput;

// The keys that only leave a held screen of command output: Enter, Space
// and ESC, as the hold note offers, and whatever would type or delete
// text, which the file in front was not meant to get. Function keys,
// control keys and the moving keys do their work as well.
bool KeyOnlyLeavesHold(const Key& key);

// How long an ESC waits for the rest of an escape sequence. A terminal
// sends a key's sequence in one write, so its bytes arrive together, while
// nobody types ESC and a second key within 100 ms; over a slow remote link
// a sequence can come apart, which the ESCDELAY variable (read by curses)
// makes room for.
constexpr int kEscapeDelayMs = 100;

// The colour pair of marked lines, where the terminal has colours.
constexpr short kMarkColorPair = 1;

class Terminal {
 public:
  // Nothing, with the reason in error, when there is no terminal to use.
  static std::unique_ptr<Terminal> Open(std::string& error);
  ~Terminal();  // ends curses and puts the terminal's modes back
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int rows() const;
  int columns() const;
  int fd() const { return fd_; }
  bool has_colors() const { return colors_; }

  // The next key: one put back first, else one from the terminal, waiting
  // at most timeout_ms (-1: as long as it takes). Nothing when no key came
  // in time or the terminal is gone (closed()).
  std::optional<Key> ReadKey(int timeout_ms);
  void PutBack(const Key& key) { put_back_.push_back(key); }
  bool closed() const { return closed_; }
  void Beep();

  // The terminal's modes as the shell had them, before curses.
  const termios& shell_modes() const { return shell_modes_; }
  // Where Korvo's output goes while it runs (nullptr: nowhere of ours);
  // hand-overs pass it through to the terminal.
  void AttachOutput(CommandOutput* output) { output_ = output; }
  CommandOutput* output() const { return output_; }
  // What the terminal's keys do while Korvo runs, and what else is
  // watched meanwhile.
  KorvoWatch* watch() { return watch_.get(); }

  // The commands get the terminal as the shell left it: curses ends for a
  // while, the plain screen is cleared (what earlier runs printed there is
  // not this run's) and note is written on it.
  void HandOver(const std::string& note);
  // Curses again; the next screen is drawn whole. When the commands wrote
  // to the terminal meanwhile, their lines stay on the plain screen, with
  // a line saying so, until a key is pressed, as after a shell escape.
  // That key leaves the screen; one with work of its own (see
  // KeyOnlyLeavesHold) then does it too.
  void TakeBack();
  // text (bytes for the terminal) on a cleared plain screen until a key is
  // pressed, then curses again; the key as after TakeBack.
  void ShowUntilKey(const std::string& text);
  bool handed_over() const { return handed_over_; }
  // The next screen is drawn whole, whatever the terminal shows now.
  void Invalidate();
  // The modes a command may have left on the terminal, the view's again:
  // its alternate screen, keypad transmit and the cursor shown, mouse
  // reporting and bracketed paste off; the next screen is drawn whole.
  // Done whenever the view takes the terminal back; at the end, the
  // terminal is left as the shell uses it, whatever a command left on.
  void ModesBack();

 private:
  Terminal() = default;
  Key ReadAfterEscape();
  // Waits until a key comes on the plain screen, curses ended; the key is
  // left to be read.
  void WaitForPlainKey();
  // Back to curses after a held screen; the key that ended the hold is
  // put back when it has work of its own.
  void LeaveHold();
  std::optional<Key> Decode(int got, unsigned code);

  std::FILE* tty_ = nullptr;
  int fd_ = -1;
  struct screen* screen_ = nullptr;
  int shift_offset_ = 12;
  bool colors_ = false;
  bool closed_ = false;
  bool handed_over_ = false;
  std::deque<Key> put_back_;
  termios shell_modes_{};
  std::string clear_bytes_;  // terminfo's clear: the plain screen emptied
  std::string exit_bytes_;   // the terminal as the shell had it
  std::string back_bytes_;   // the view's own screen and modes again
  std::string plain_bytes_;  // the plain screen, as the shell had it
  CommandOutput* output_ = nullptr;
  std::unique_ptr<KorvoWatch> watch_;
};

}  // namespace standin::terminal
