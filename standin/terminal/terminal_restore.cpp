#include "standin/terminal/terminal_restore.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "standin/terminal/korvo_signals.h"

namespace standin::terminal {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Everything the handler touches is prepared before it is installed.
int restore_fd = -1;
termios restore_modes;
char restore_bytes[256];
std::size_t restore_length = 0;
struct sigaction earlier[kSignalCount];
volatile sig_atomic_t installed = 0;

int IndexOf(int signal_number) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal_number) return i;
  return -1;
}

void Restore() {
  if (restore_fd < 0) return;
  for (std::size_t done = 0; done < restore_length;) {
    ssize_t wrote = write(restore_fd, restore_bytes + done, restore_length - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  tcsetattr(restore_fd, TCSANOW, &restore_modes);
}

void OnSignal(int signal_number) {
  if ((signal_number == SIGINT || signal_number == SIGQUIT) && PassKeySignal(signal_number)) return;
  EndKorvoGroup();
  int index = IndexOf(signal_number);
  Restore();
  // The earlier disposition takes over: re-raised, the signal is pending
  // until this handler returns and is then delivered to it, for a fault
  // and for a signal sent with kill alike.
  if (index >= 0) sigaction(signal_number, &earlier[index], nullptr);
  raise(signal_number);
}

}  // namespace

void InstallRestoreHandlers(int fd, const termios& modes, const std::string& bytes) {
  restore_fd = fd;
  restore_modes = modes;
  restore_length = std::min(bytes.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, bytes.data(), restore_length);
  struct sigaction action{};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &earlier[i]);
  installed = 1;
}

void RemoveRestoreHandlers() {
  if (!installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &earlier[i], nullptr);
  installed = 0;
  restore_fd = -1;
}

}  // namespace standin::terminal
