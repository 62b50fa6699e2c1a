#include "platform/posix/posted_requests.h"

#include <cstdint>

namespace {

constexpr uint16_t kServiceAx = 0x20CA;
constexpr uint8_t kScreenGroup = 3;
constexpr uint8_t kPauseFunction = 6;
constexpr uint8_t kEditGroup = 4;

}  // namespace

bool AnswerNeverRead(const RegisterBlock& regs) {
  if (regs.ax != kServiceAx) return false;
  uint8_t group = LowByte(regs.bx);
  uint8_t function = HighByte(regs.bx);
  // A pause of one tick is the progress line's; a longer one holds a
  // message for the person to read, and ends where the pause does.
  if (group == kScreenGroup) return function != kPauseFunction || regs.dx <= 1;
  if (group != kEditGroup) return false;
  switch (function) {
    case 0x05:  // YMSVC_Mark
    case 0x08:  // YMSVC_Macro
    case 0x10:  // YMSVC_Msg
    case 0x14:  // YMSVC_Jump
      return true;
    default:
      return false;
  }
}
