// One run of the emulator, headless, with a configuration and a HOME of its
// own (it writes a configuration there on its first start), under a time
// limit.
#pragma once

#include <string>
#include <vector>

namespace dosbridge {

struct DosboxSettings {
  std::string run_dir;                 // conf, HOME and log live here
  std::vector<std::string> autoexec;   // the lines of [autoexec]
  int serial_port = 0;                 // 0: no COM1; else a TCP port on 127.0.0.1
};

class DosboxRun {
 public:
  // Starts the emulator; false with the reason in why.
  bool Start(const DosboxSettings& settings, std::string& why);
  // Waits for its end, at most seconds, then kills it. False when it had to
  // be killed.
  bool Wait(int seconds);
  ~DosboxRun();

 private:
  int pid_ = -1;
};

}  // namespace dosbridge
