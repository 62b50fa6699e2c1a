// Putting the terminal back however the view ends. The normal ways out end
// curses (endwin) themselves; this covers the others: a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or a request to end (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT). Curses cannot be called from a signal handler,
// so the handler only writes bytes prepared beforehand (leave the
// alternate screen, show the cursor, plain attributes, keypad off, mouse
// reporting and bracketed paste off) and sets
// the saved terminal modes back, both async-signal-safe, then lets the
// signal take its earlier course (the default, or a sanitizer's handler).
//
// While Korvo runs, SIGINT and SIGQUIT are the terminal's ^C and ^\, which
// stop the command (and Korvo with it), not the editor: they are passed on
// to Korvo's process group (korvo_signals.h). A view that ends for any
// other signal ends Korvo's run with it.
#pragma once

#include <string>

#include <termios.h>

namespace standin::terminal {

// fd: the terminal; modes: what to set back; bytes: what to write first.
void InstallRestoreHandlers(int fd, const termios& modes, const std::string& bytes);
void RemoveRestoreHandlers();

}  // namespace standin::terminal
