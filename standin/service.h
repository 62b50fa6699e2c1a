// The services the stand-in answers, told apart by BL (group) and BH
// (function), and the registers by name, for overrides and transcripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_regs.h"

namespace standin {

enum class Service {
  kPresence,  // any request whose BL names none of the groups 1, 3 and 4
  kFInfo,     // 1/03h
  kScreen,    // 3/any function but 6
  kPause,     // 3/06h
  kMark,      // 4/05h
  kSGetS,     // 4/07h
  kMacro,     // 4/08h
  kWord,      // 4/09h
  kMsg,       // 4/10h
  kYumo,      // 4/12h
  kJump,      // 4/14h
  kFn16h,     // 4/16h
  kGetLine,   // 4/1Dh
  kFOpen,     // 4/20h
  kUnknown,   // groups 1 and 4 with a function the editor does not have
};

Service ClassifyRequest(const RegisterBlock& regs);
// "presence", "YMSVC_FInfo", ... "unknown".
const char* ServiceName(Service service);
// The service of a name as ServiceName gives it; nothing for other text.
std::optional<Service> ServiceByName(std::string_view name);

enum class Reg { AX, BX, CX, DX, SI, DI, Carry, ES, CS, SS, DS, AL, AH, BL, BH, CL, CH, DL, DH };

// "AX" ... "DH", and "carry"; case does not matter.
std::optional<Reg> RegByName(std::string_view name);
const char* RegName(Reg reg);
uint16_t GetReg(const RegisterBlock& regs, Reg reg);
// A byte register takes the low byte of value.
void SetReg(RegisterBlock& regs, Reg reg, uint16_t value);
bool IsByteReg(Reg reg);

}  // namespace standin
