#include "standin/terminal/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <curses.h>

#include <poll.h>
#include <unistd.h>
#include <termios.h>

#include "standin/terminal/command_output.h"
#include "standin/terminal/terminal_restore.h"

namespace standin::terminal {

namespace {

const char kHoldNote[] = "\r\n[yumo-standin] Press a key to return to the editor.";

// A terminfo string, or nothing when the terminal has none.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Modes that a command may turn on by writing to the terminal and that the
// view does not use: mouse reporting in each of its forms and encodings,
// and bracketed paste. Terminals that lack them ignore these.
const char kForeignModesOff[] =
    "\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?2004l";

// What leaves the terminal as the shell had it, whatever a command left
// on: the normal screen, the cursor shown, plain attributes, the keypad
// as the shell uses it. Also what a signal handler writes.
std::string ExitBytes() {
  return Capability("rmcup") + Capability("cnorm") + Capability("sgr0") + Capability("rmkx") + kForeignModesOff;
}

bool HungUp(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SetModes(bool colors) {
  raw();  // ^C, ^Q, ^S and ^Z come as keys: no signals, no flow control
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  if (!std::getenv("ESCDELAY")) set_escdelay(kEscapeDelayMs);
  if (colors) {
    start_color();
    use_default_colors();
    init_pair(kMarkColorPair, COLOR_BLACK, COLOR_YELLOW);
  }
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(std::string& error) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set";
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal(new Terminal);
  terminal->tty_ = std::fopen("/dev/tty", "r+e");
  if (!terminal->tty_) {
    error = "no terminal (/dev/tty cannot be opened)";
    return nullptr;
  }
  terminal->fd_ = fileno(terminal->tty_);
  termios modes{};
  tcgetattr(terminal->fd_, &modes);
  terminal->screen_ = newterm(nullptr, terminal->tty_, terminal->tty_);
  if (!terminal->screen_) {
    error = std::string("cannot use the terminal type ") + term;
    return nullptr;
  }
  set_term(terminal->screen_);
  terminal->colors_ = ::has_colors();
  terminal->shift_offset_ = ShiftOffsetForTerminal(term);
  SetModes(terminal->colors_);
  terminal->exit_bytes_ = ExitBytes();
  InstallRestoreHandlers(terminal->fd_, modes, terminal->exit_bytes_);
  terminal->shell_modes_ = modes;
  terminal->clear_bytes_ = Capability("clear");
  // The normal screen again (1047: with no cursor restore, where it is the
  // normal screen already), as the shell had its modes.
  terminal->plain_bytes_ = "\x1b[?1047l" + std::string(kForeignModesOff) + Capability("cnorm");
  terminal->back_bytes_ = std::string(kForeignModesOff) + Capability("cnorm") + Capability("smkx") + Capability("smcup");
  terminal->watch_ = std::make_unique<KorvoWatch>(terminal->fd_);
  // Keys the watch read, as though curses had not yet taken them.
  terminal->watch_->SetKeysBack([](const std::string& bytes) {
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) ungetch(static_cast<unsigned char>(*byte));
  });
  return terminal;
}

Terminal::~Terminal() {
  watch_.reset();  // the terminal is the view's before it is put back
  if (screen_) {
    if (!isendwin()) endwin();
    delscreen(screen_);
    // After curses' own way out: what a command left on goes too.
    std::fputs(exit_bytes_.c_str(), tty_);
    std::fflush(tty_);
  }
  RemoveRestoreHandlers();
  if (tty_) std::fclose(tty_);
}

int Terminal::rows() const { return getmaxy(stdscr); }
int Terminal::columns() const { return getmaxx(stdscr); }

std::optional<Key> Terminal::Decode(int got, unsigned code) {
  if (got == KEY_CODE_YES) return KeyFromCursesCode(static_cast<int>(code), shift_offset_);
  if (code == 27) return ReadAfterEscape();
  return KeyFromCharacter(static_cast<wchar_t>(code));
}

std::optional<Key> Terminal::ReadKey(int timeout_ms) {
  if (!put_back_.empty()) {
    Key key = put_back_.front();
    put_back_.pop_front();
    return key;
  }
  if (closed_) return std::nullopt;
  wtimeout(stdscr, timeout_ms);
  wint_t code = 0;
  int got = wget_wch(stdscr, &code);
  if (got == ERR) {
    if (HungUp(fd_)) closed_ = true;
    return std::nullopt;
  }
  return Decode(got, code);
}

// Curses gives a bare 27 in two cases: after the escape delay passed with
// nothing more (the ESC key), and at once when the bytes after it form no
// sequence it knows. What follows at once tells them apart:
//   nothing             the ESC key;
//   a key curses knew   ESC, then that key (ESC typed just before it);
//   '[' or 'O'          a sequence of an unknown key: read to its end and
//                       decode the xterm forms; any other is dropped whole,
//                       never taken as ESC, which would end tag-jump mode;
//   any other byte      ESC, then that character.
Key Terminal::ReadAfterEscape() {
  wtimeout(stdscr, 0);
  wint_t code = 0;
  int got = wget_wch(stdscr, &code);
  if (got == ERR) return PlainKey(KeyKind::kEscape);
  if (got == KEY_CODE_YES || (code != '[' && code != 'O')) {
    if (std::optional<Key> next = Decode(got, code)) put_back_.push_front(*next);
    return PlainKey(KeyKind::kEscape);
  }
  std::string sequence(1, static_cast<char>(code));
  wtimeout(stdscr, kEscapeDelayMs);
  while (!EscapeSequenceComplete(sequence) && sequence.size() < 16) {
    if (wget_wch(stdscr, &code) != OK || code > 0x7F) break;
    sequence += static_cast<char>(code);
  }
  return KeyFromEscapeSequence(sequence).value_or(Key{});
}

void Terminal::Beep() { beep(); }

bool KeyOnlyLeavesHold(const Key& key) {
  switch (key.kind) {
    case KeyKind::kText:
    case KeyKind::kEnter:
    case KeyKind::kEscape:
    case KeyKind::kTab:
    case KeyKind::kBackspace:
    case KeyKind::kDelete:
    case KeyKind::kNone:
    case KeyKind::kResize: return true;
    default: return false;
  }
}

void Terminal::HandOver(const std::string& note) {
  if (handed_over_) return;
  endwin();
  std::fputs(clear_bytes_.c_str(), tty_);
  std::fputs(note.c_str(), tty_);
  std::fflush(tty_);
  handed_over_ = true;
  if (output_) output_->PassThrough(true);
}

void Terminal::TakeBack() {
  if (!handed_over_) return;
  if (output_) {
    output_->PassThrough(false);
    if (output_->wrote_while_passing()) {
      // The note where it can be read, on the plain screen, whatever
      // screen or modes the commands turned on through the terminal's name.
      std::fputs(plain_bytes_.c_str(), tty_);
      std::fputs(kHoldNote, tty_);
      std::fflush(tty_);
      WaitForPlainKey();
      handed_over_ = false;
      return LeaveHold();
    }
  }
  handed_over_ = false;
  ModesBack();
  reset_prog_mode();
}

void Terminal::LeaveHold() {
  ModesBack();
  reset_prog_mode();
  std::optional<Key> key = ReadKey(0);
  if (key && !KeyOnlyLeavesHold(*key)) put_back_.push_front(*key);
}

void Terminal::ShowUntilKey(const std::string& text) {
  bool was_handed_over = handed_over_;
  if (!handed_over_) {
    endwin();
    handed_over_ = true;
    std::fputs(clear_bytes_.c_str(), tty_);
  }
  std::fwrite(text.data(), 1, text.size(), tty_);
  std::fputs(kHoldNote, tty_);
  std::fflush(tty_);
  WaitForPlainKey();
  if (was_handed_over) return;
  handed_over_ = false;
  LeaveHold();
}

// Waited for in non-canonical mode without echo, as a pager waits, so that
// one key is enough; the key itself is read by curses afterwards, which
// knows what an escape sequence stands for.
void Terminal::WaitForPlainKey() {
  termios before{};
  if (tcgetattr(fd_, &before) != 0) return;
  termios keys = before;
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &keys);
  while (true) {
    pollfd watch{fd_, POLLIN, 0};
    int ready = poll(&watch, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    break;
  }
  tcsetattr(fd_, TCSANOW, &before);
  // Read and done with: the shell finds this screen empty when the view
  // ends, not showing a run's old output as if it were new.
  std::fputs(clear_bytes_.empty() ? "\r\n" : clear_bytes_.c_str(), tty_);
  std::fflush(tty_);
}

void Terminal::Invalidate() { clearok(curscr, TRUE); }

// The screen the view draws on (the alternate one, keypad transmit, the
// cursor shown), and none of what it does not use.
void Terminal::ModesBack() {
  std::fputs(back_bytes_.c_str(), tty_);
  std::fflush(tty_);
  curs_set(1);  // as the bytes left it: curses hides it again where it must
  Invalidate();
}

}  // namespace standin::terminal
