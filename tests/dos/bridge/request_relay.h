// One request of the program in the emulator, carried to the stand-in over
// the editor link as the program's own link client would carry it: every
// text and buffer its registers point at staged into the transfer segment
// 8000h, the answer's writes copied back to where the program has them, and
// the names the answer hands out put into the harness's editor memory.
#pragma once

#include <cstdint>
#include <string>

#include "drive_map.h"
#include "host/host_regs.h"
#include "serial_link.h"

namespace dosbridge {

struct EditorMemory {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint16_t length = 0;
};

class RequestRelay {
 public:
  RequestRelay(SerialLink& serial, int link_fd, const DriveMap& drives, EditorMemory memory)
      : serial_(serial), link_fd_(link_fd), drives_(drives), memory_(memory) {}

  // Relays the request whose registers the harness sent and sends it the
  // answer. False when either side broke off, with the reason in why.
  bool Relay(const RegisterBlock& dos_regs, std::string& why);

 private:
  SerialLink& serial_;
  int link_fd_;
  const DriveMap& drives_;
  EditorMemory memory_;
};

}  // namespace dosbridge
