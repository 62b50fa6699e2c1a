#include "standin/terminal/command_output.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace standin::terminal {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;  // the terminal is gone: nobody to show it to
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
}

}  // namespace

std::unique_ptr<CommandOutput> CommandOutput::Open(int terminal_fd, const termios& modes, TextEncoding encoding,
                                                   std::string& error) {
  std::unique_ptr<CommandOutput> output(new CommandOutput);
  output->filter_ = OutputFilter(encoding);
  output->terminal_fd_ = terminal_fd;
  winsize size{};
  ioctl(terminal_fd, TIOCGWINSZ, &size);
  termios child_modes = modes;
  if (openpty(&output->master_fd_, &output->child_fd_, nullptr, &child_modes, &size) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  // Neither end may reach the commands but as their output.
  fcntl(output->master_fd_, F_SETFD, FD_CLOEXEC);
  fcntl(output->child_fd_, F_SETFD, FD_CLOEXEC);
  fcntl(output->master_fd_, F_SETFL, fcntl(output->master_fd_, F_GETFL) | O_NONBLOCK);
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    return nullptr;
  }
  output->stop_read_ = stop[0];
  output->stop_write_ = stop[1];
  output->relay_ = std::thread([raw = output.get()] { raw->Relay(); });
  return output;
}

CommandOutput::~CommandOutput() {
  Finish();
  CloseFd(child_fd_);  // when Open failed before the relay began
  CloseFd(master_fd_);
  CloseFd(stop_read_);
  CloseFd(stop_write_);
}

void CommandOutput::Relay() {
  // The signals of the terminal's keys are the watch's to take while
  // Korvo runs (korvo_watch.h).
  sigset_t keys;
  sigemptyset(&keys);
  sigaddset(&keys, SIGINT);
  sigaddset(&keys, SIGQUIT);
  pthread_sigmask(SIG_BLOCK, &keys, nullptr);
  while (true) {
    pollfd watch[2] = {{master_fd_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watch[1].revents != 0) return;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!TakeAvailable()) return;
  }
}

bool CommandOutput::TakeAvailable() {
  char bytes[4096];
  while (true) {
    ssize_t got = read(master_fd_, bytes, sizeof bytes);
    if (got > 0) {
      Take(bytes, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more for now. EIO (or 0): every writer has closed.
    return got < 0 && errno == EAGAIN;
  }
}

void CommandOutput::Take(const char* bytes, std::size_t length) {
  shown_.clear();
  filter_.Feed(bytes, length, shown_);
  if (passing_) {
    WriteAll(terminal_fd_, shown_.data(), shown_.size());
    wrote_ = true;
    return;
  }
  Keep(shown_);
}

void CommandOutput::Keep(const std::string& text) {
  if (text.empty()) return;
  std::size_t room = kMaxKeptOutput - std::min(kMaxKeptOutput, kept_.size());
  kept_.append(text, 0, std::min(room, text.size()));
  dropped_ += text.size() - std::min(room, text.size());
  unshown_.store(true, std::memory_order_relaxed);
}

void CommandOutput::PassThrough(bool on) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (master_fd_ >= 0) TakeAvailable();
  if (passing_ && !on) {
    // A colour left on or a sequence cut off ends with the hand-over.
    shown_.clear();
    filter_.Finish(shown_);
    WriteAll(terminal_fd_, shown_.data(), shown_.size());
  }
  passing_ = on;
  if (on) wrote_ = false;
}

std::string CommandOutput::TakeUnshown() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (master_fd_ >= 0 && child_fd_ >= 0) TakeAvailable();
  unshown_.store(false, std::memory_order_relaxed);
  std::string text = kept_.substr(std::min(kept_taken_, kept_.size()));
  kept_taken_ = kept_.size();
  return text;
}

std::string CommandOutput::last_line() {
  std::lock_guard<std::mutex> hold(mutex_);
  return filter_.last_line();
}

bool CommandOutput::wrote_while_passing() {
  std::lock_guard<std::mutex> hold(mutex_);
  return wrote_;
}

void CommandOutput::Finish() {
  if (!relay_.joinable()) return;
  CloseFd(child_fd_);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    passing_ = false;
    TakeAvailable();
    shown_.clear();
    filter_.Finish(shown_);
    Keep(shown_);
  }
  // A command left running in the background may hold the pseudo-terminal
  // open; the relay is not waited for beyond what is there now.
  char stop = 's';
  [[maybe_unused]] ssize_t ignored = write(stop_write_, &stop, 1);
  relay_.join();
}

}  // namespace standin::terminal
