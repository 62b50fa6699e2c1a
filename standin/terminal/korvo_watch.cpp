#include "standin/terminal/korvo_watch.h"

#include <algorithm>
#include <chrono>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "standin/terminal/korvo_signals.h"
#include "standin/terminal/process_tree.h"

namespace standin::terminal {

namespace {

constexpr int kStopLookEvery = kStopLookMs / kIdleBeforeHandingMs;
constexpr int kTermGraceMs = 500;
constexpr unsigned char kInterruptKey = 3;  // ^C
constexpr unsigned char kQuitKey = 28;      // ^\.

sigset_t KeySignals() {
  sigset_t keys;
  sigemptyset(&keys);
  sigaddset(&keys, SIGINT);
  sigaddset(&keys, SIGQUIT);
  return keys;
}

bool Contains(const std::vector<pid_t>& list, pid_t process) {
  return std::find(list.begin(), list.end(), process) != list.end();
}

// The modes that decide what the keys do, as the view set them.
bool SameKeyModes(const termios& now, const termios& set) {
  tcflag_t keys = ISIG | ICANON | ECHO | NOFLSH;
  return (now.c_lflag & keys) == (set.c_lflag & keys) && now.c_cc[VINTR] == set.c_cc[VINTR] &&
         now.c_cc[VQUIT] == set.c_cc[VQUIT] && now.c_cc[VSUSP] == set.c_cc[VSUSP];
}

}  // namespace

void KorvoWatch::Start(pid_t group) {
  Stop();
  group_ = group;
  in_front_ = tcgetpgrp(fd_) == getpgrp();
  stopping_ = false;
  stopped_before_.clear();
  ended_.clear();
  news_.clear();
  SetKorvoGroup(group);
  // The watch alone takes the signals of the keys (the pseudo-terminal's
  // relay blocks them too), so that none interrupts the link's waits and
  // none is left pending, undelivered, once the run is over.
  sigset_t keys = KeySignals();
  pthread_sigmask(SIG_BLOCK, &keys, &mask_before_);
  watcher_ = std::thread([this] {
    sigset_t mine = KeySignals();
    pthread_sigmask(SIG_UNBLOCK, &mine, nullptr);
    Watch();
  });
}

void KorvoWatch::Stop() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    if (given_) Reclaim();
  }
  wake_.notify_all();
  watcher_.join();
  // A key pressed just before the modes went back may have left its
  // signal pending: it was meant for Korvo's group too.
  sigset_t keys = KeySignals();
  timespec none{0, 0};
  for (int pending; (pending = sigtimedwait(&keys, nullptr, &none)) > 0;) PassKeySignal(pending);
  SetKorvoGroup(0);
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
  int strongest = StrongestSent();
  if (strongest == SIGTERM) news_.push_back("^C again: the view sent SIGTERM to Korvo and its commands");
  if (strongest == SIGKILL) news_.push_back("^C a third time: the view sent SIGKILL to Korvo and its commands");
  EndWhatIsLeft(strongest == SIGTERM || strongest == SIGKILL);
  group_ = -1;
}

// Korvo has ended, and nothing of its run should go on unseen: a command
// whose shell ended under it (^\ ends the shell, a tool that catches
// SIGQUIT goes on), or one that ignored the SIGTERM of the keys. What is
// on its way out is given a moment first.
void KorvoWatch::EndWhatIsLeft(bool term_sent) {
  if (!GroupLives(group_)) return;
  if (!term_sent) {
    TerminateGroup(group_);
    news_.push_back("what was left of the run when Korvo ended got SIGTERM");
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTermGraceMs);
  while (GroupLives(group_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!GroupLives(group_)) return;
  killpg(group_, SIGKILL);
  news_.push_back("what outlived SIGTERM got SIGKILL");
}

std::vector<std::string> KorvoWatch::TakeNews() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> news;
  news.swap(news_);
  return news;
}

void KorvoWatch::Enter() {
  calls_.fetch_add(1);
  depth_.fetch_add(1);
  if (!given_.load()) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (given_) Reclaim();
}

void KorvoWatch::Leave() {
  calls_.fetch_add(1);
  depth_.fetch_sub(1);
}

// Wakes every kIdleBeforeHandingMs and switches the keys on when the view
// has neither been in a call nor come out of one since the last look: the
// main path costs two atomic additions, no clock and no system call.
void KorvoWatch::Watch() {
  unsigned seen = calls_.load();
  int wakes = 0;
  std::unique_lock<std::mutex> hold(mutex_);
  while (!stopping_) {
    wake_.wait_for(hold, std::chrono::milliseconds(kIdleBeforeHandingMs));
    if (stopping_) break;
    unsigned now = calls_.load();
    bool idle = now == seen && depth_.load() == 0;
    seen = now;
    if (!idle) continue;
    if (given_) {
      KeepModes();
    } else if (in_front_) {
      given_.store(true);
      if (depth_.load() != 0) {  // a call began meanwhile: it keeps the terminal
        given_.store(false);
        continue;
      }
      Give();
    }
    if (++wakes % kStopLookEvery == 0) LookForStops();
  }
}

void KorvoWatch::Give() {
  if (tcgetattr(fd_, &saved_) != 0) {
    given_.store(false);
    return;
  }
  given_modes_ = saved_;
  given_modes_.c_lflag |= ISIG | NOFLSH;
  given_modes_.c_cc[VINTR] = kInterruptKey;
  given_modes_.c_cc[VQUIT] = kQuitKey;
  given_modes_.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  given_modes_.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  if (tcsetattr(fd_, TCSANOW, &given_modes_) != 0) given_.store(false);
}

void KorvoWatch::Reclaim() {
  tcsetattr(fd_, TCSANOW, &saved_);
  given_.store(false);
  if (!typed_.empty() && keys_back_) keys_back_(typed_);
  typed_.clear();
}

void KorvoWatch::KeepModes() {
  termios now{};
  if (tcgetattr(fd_, &now) != 0 || SameKeyModes(now, given_modes_)) return;
  ReadTyped();
  tcsetattr(fd_, TCSANOW, &given_modes_);
  Note("a command changed the terminal's modes; the view set them back");
}

void KorvoWatch::ReadTyped() {
  pollfd watch{fd_, POLLIN, 0};
  char bytes[256];
  while (poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0) {
    ssize_t got = read(fd_, bytes, sizeof bytes);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == kInterruptKey) PassKeySignal(SIGINT);
      else if (byte == kQuitKey) PassKeySignal(SIGQUIT);
      else typed_ += static_cast<char>(byte);
    }
  }
}

void KorvoWatch::LookForStops() {
  std::vector<pid_t> run = Descendants(group_);
  run.insert(run.begin(), group_);
  std::vector<pid_t> stopped;
  for (pid_t process : run) {
    if (!IsStopped(process)) continue;
    stopped.push_back(process);
    if (!Contains(stopped_before_, process)) continue;  // a stop of a moment is left alone
    if (process == group_) {
      kill(process, SIGCONT);
      Note("Korvo was stopped; the view let it go on");
      continue;
    }
    std::string name = ProcessName(process);  // before it goes
    if (name.empty()) name = "a command";
    if (Contains(ended_, process)) {
      kill(process, SIGKILL);
      Note(name + " stopped again; the view sent it SIGKILL");
    } else {
      kill(process, SIGTERM);
      kill(process, SIGCONT);
      ended_.push_back(process);
      Note(name + " stopped, and nobody here could let it go on; the view ended it with SIGTERM");
    }
  }
  stopped_before_ = stopped;
}

void KorvoWatch::Note(const std::string& news) {
  if (std::find(news_.begin(), news_.end(), news) != news_.end()) return;
  news_.push_back(news);
}

}  // namespace standin::terminal
