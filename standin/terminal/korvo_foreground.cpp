#include "standin/terminal/korvo_foreground.h"

#include <chrono>
#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace standin::terminal {

namespace {

// tcsetpgrp and tcsetattr from a background group raise SIGTTOU, which
// would stop the view; blocked, the kernel lets them through.
class NoTtou {
 public:
  NoTtou() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before_);
  }
  ~NoTtou() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

void KorvoForeground::Start(pid_t group) {
  Stop();
  if (tcgetpgrp(fd_) != getpgrp()) return;  // not in front: nothing to give
  group_ = group;
  stopping_ = false;
  watcher_ = std::thread([this] { Watch(); });
}

void KorvoForeground::Stop() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    if (given_) Reclaim();
  }
  wake_.notify_all();
  watcher_.join();
  group_ = -1;
}

void KorvoForeground::Enter() {
  calls_.fetch_add(1);
  depth_.fetch_add(1);
  if (!given_.load()) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (given_) Reclaim();
}

void KorvoForeground::Leave() {
  calls_.fetch_add(1);
  depth_.fetch_sub(1);
}

// Wakes every kIdleBeforeHandingMs and hands the terminal over when the
// view has neither been in a call nor come out of one since the last look:
// the main path costs two atomic additions, no clock and no system call.
void KorvoForeground::Watch() {
  unsigned seen = calls_.load();
  std::unique_lock<std::mutex> hold(mutex_);
  while (!stopping_) {
    wake_.wait_for(hold, std::chrono::milliseconds(kIdleBeforeHandingMs));
    if (stopping_) break;
    unsigned now = calls_.load();
    bool idle = now == seen && depth_.load() == 0;
    seen = now;
    if (!idle || given_) continue;
    given_.store(true);
    if (depth_.load() != 0) {  // a call began meanwhile: it keeps the terminal
      given_.store(false);
      continue;
    }
    Give();
  }
}

void KorvoForeground::Give() {
  if (tcgetattr(fd_, &saved_) != 0) {
    given_.store(false);
    return;
  }
  termios modes = saved_;
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = 3;    // ^C
  modes.c_cc[VQUIT] = 28;   // ^\.
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  NoTtou quiet;
  if (tcsetattr(fd_, TCSANOW, &modes) != 0 || tcsetpgrp(fd_, group_) != 0) {
    tcsetattr(fd_, TCSANOW, &saved_);
    given_.store(false);
    return;
  }
}

void KorvoForeground::Reclaim() {
  NoTtou quiet;
  tcsetpgrp(fd_, getpgrp());
  tcsetattr(fd_, TCSANOW, &saved_);
  given_.store(false);
}

}  // namespace standin::terminal
