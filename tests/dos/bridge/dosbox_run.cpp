#include "dosbox_run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dosbridge {

bool DosboxRun::Start(const DosboxSettings& settings, std::string& why) {
  std::string conf = settings.run_dir + "/dosbox.conf";
  std::string home = settings.run_dir + "/home";
  mkdir(home.c_str(), 0700);
  {
    std::ofstream out(conf);
    out << "[sdl]\noutput=surface\n"
        << "[dosbox]\nmemsize=4\n"
        << "[cpu]\ncore=normal\ncycles=max\n"
        << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
        << "[serial]\nserial1=";
    // rxdelay is how long (emulated ms) the UART may hold a full receive
    // FIFO before it reads the socket anyway and drops what does not fit.
    // With 0 it dropped bytes whenever the harness fell one poll tick
    // behind, which happens when cycles=max is starved by a loaded host,
    // and the harness then waited for ever for the rest of a frame. 10000,
    // the most DOSBox takes, is a million instructions even at its lowest
    // cycle count (100 a ms); the harness drains a byte in a few dozen.
    if (settings.serial_port)
      out << "nullmodem server:127.0.0.1 port:" << settings.serial_port << " transparent:1 txdelay:0 rxdelay:10000\n";
    else
      out << "disabled\n";
    out << "serial2=disabled\n[autoexec]\n";
    for (const std::string& line : settings.autoexec) out << line << "\r\n";
    if (!out) return why = "cannot write " + conf, false;
  }
  std::string log = settings.run_dir + "/dosbox.log";
  pid_ = fork();
  if (pid_ < 0) return why = "cannot start dosbox", false;
  if (pid_ == 0) {
    // Killed with us: the scripted driver kills a child that hangs, and an
    // emulator left behind would spin at full speed for ever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(127);
    // The emulator's own chatter must not mix with the program's output.
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (fd >= 0) dup2(fd, 1), dup2(fd, 2);
    if (null >= 0) dup2(null, 0);
    setenv("HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("YMSVC_FD");
    execlp("dosbox", "dosbox", "-conf", conf.c_str(), "-noconsole", static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

bool DosboxRun::Wait(int seconds) {
  if (pid_ < 0) return true;
  for (int waited_ms = 0; waited_ms < seconds * 1000; waited_ms += 20) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return false;
}

DosboxRun::~DosboxRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace dosbridge
