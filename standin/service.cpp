/*
 * Turns the BX of a request into a service, and services and registers into names and back. One
 * constant table pairs group and function with a service and its name, another pairs registers
 * with their names. WordOf alone ties a register to its field, so GetReg and SetReg both go
 * through it and then pick the half that a byte register means. Nothing here keeps state between
 * calls.
 */
#include "standin/service.h"

#include <strings.h>

namespace standin {

namespace {

struct ServiceRow {
  Service service;
  uint8_t group;
  uint8_t function;
  const char* name;
};

// Group 3's pause is function 6; every other group 3 function is the screen.
constexpr ServiceRow kServices[] = {
    {Service::kFInfo, 1, 0x03, "YMSVC_FInfo"},   {Service::kPause, 3, 0x06, "YMSVC_Pause"},
    {Service::kMark, 4, 0x05, "YMSVC_Mark"},     {Service::kSGetS, 4, 0x07, "YMSVC_SGetS"},
    {Service::kMacro, 4, 0x08, "YMSVC_Macro"},   {Service::kWord, 4, 0x09, "YMSVC_Word"},
    {Service::kMsg, 4, 0x10, "YMSVC_Msg"},       {Service::kYumo, 4, 0x12, "YMSVC_Yumo"},
    {Service::kJump, 4, 0x14, "YMSVC_Jump"},     {Service::kFn16h, 4, 0x16, "YMSVC_Fn16h"},
    {Service::kGetLine, 4, 0x1D, "YMSVC_GetLine"}, {Service::kFOpen, 4, 0x20, "YMSVC_FOpen"},
};

struct RegRow {
  Reg reg;
  const char* name;
};

constexpr RegRow kRegs[] = {
    {Reg::AX, "AX"}, {Reg::BX, "BX"}, {Reg::CX, "CX"}, {Reg::DX, "DX"}, {Reg::SI, "SI"},
    {Reg::DI, "DI"}, {Reg::Carry, "carry"}, {Reg::ES, "ES"}, {Reg::CS, "CS"}, {Reg::SS, "SS"},
    {Reg::DS, "DS"}, {Reg::AL, "AL"}, {Reg::AH, "AH"}, {Reg::BL, "BL"}, {Reg::BH, "BH"},
    {Reg::CL, "CL"}, {Reg::CH, "CH"}, {Reg::DL, "DL"}, {Reg::DH, "DH"},
};

// A byte register gives the word it is half of: AL and AH both lead to ax, and the caller has to
// pick the half.
uint16_t* WordOf(RegisterBlock& regs, Reg reg) {
  switch (reg) {
    case Reg::AX: case Reg::AL: case Reg::AH: return &regs.ax;
    case Reg::BX: case Reg::BL: case Reg::BH: return &regs.bx;
    case Reg::CX: case Reg::CL: case Reg::CH: return &regs.cx;
    case Reg::DX: case Reg::DL: case Reg::DH: return &regs.dx;
    case Reg::SI: return &regs.si;
    case Reg::DI: return &regs.di;
    case Reg::Carry: return &regs.carry;
    case Reg::ES: return &regs.es;
    case Reg::CS: return &regs.cs;
    case Reg::SS: return &regs.ss;
    case Reg::DS: return &regs.ds;
  }
  return &regs.ax;
}

bool IsHighByte(Reg reg) { return reg == Reg::AH || reg == Reg::BH || reg == Reg::CH || reg == Reg::DH; }

}  // namespace

Service ClassifyRequest(const RegisterBlock& regs) {
  uint8_t group = LowByte(regs.bx), function = HighByte(regs.bx);
  if (group != 1 && group != 3 && group != 4) return Service::kPresence;
  // Group 3 is settled before the table search, so the pause row in kServices serves only to name
  // it. BX=0603h is the pause, BX=0103h the screen.
  if (group == 3) return function == 6 ? Service::kPause : Service::kScreen;
  for (const ServiceRow& row : kServices)
    if (row.group == group && row.function == function) return row.service;
  return Service::kUnknown;
}

const char* ServiceName(Service service) {
  // Presence and screen each cover many functions, so they have no table row and are named here.
  if (service == Service::kPresence) return "presence";
  if (service == Service::kScreen) return "YMSVC_Screen";
  for (const ServiceRow& row : kServices)
    if (row.service == service) return row.name;
  return "unknown";
}

std::optional<Service> ServiceByName(std::string_view name) {
  // kUnknown is left out of the list, so the text "unknown" gives nothing.
  for (Service service : {Service::kPresence, Service::kFInfo, Service::kScreen, Service::kPause, Service::kMark,
                          Service::kSGetS, Service::kMacro, Service::kWord, Service::kMsg, Service::kYumo,
                          Service::kJump, Service::kFn16h, Service::kGetLine, Service::kFOpen})
    if (name == ServiceName(service)) return service;
  return std::nullopt;
}

std::optional<Reg> RegByName(std::string_view name) {
  // The sizes are compared first, so "A" does not match "AX" and strncasecmp stays within a view
  // that need not end in a NUL.
  for (const RegRow& row : kRegs)
    if (name.size() == std::string_view(row.name).size() &&
        strncasecmp(name.data(), row.name, name.size()) == 0)
      return row.reg;
  return std::nullopt;
}

const char* RegName(Reg reg) {
  for (const RegRow& row : kRegs)
    if (row.reg == reg) return row.name;
  return "?";
}

bool IsByteReg(Reg reg) {
  return reg == Reg::AL || reg == Reg::BL || reg == Reg::CL || reg == Reg::DL || IsHighByte(reg);
}

uint16_t GetReg(const RegisterBlock& regs, Reg reg) {
  // The cast only satisfies WordOf's signature: the word is copied out and nothing is written
  // through the pointer.
  uint16_t word = *WordOf(const_cast<RegisterBlock&>(regs), reg);
  if (!IsByteReg(reg)) return word;
  return IsHighByte(reg) ? HighByte(word) : LowByte(word);
}

// Writing a byte register leaves the other half of its word alone. With AX=ABCDh, setting AH to
// 1256h keeps only 56h of the value and gives AX=56CDh.
void SetReg(RegisterBlock& regs, Reg reg, uint16_t value) {
  uint16_t& word = *WordOf(regs, reg);
  auto byte = static_cast<uint8_t>(value & 0xFF);
  if (!IsByteReg(reg)) word = value;
  else if (IsHighByte(reg)) word = MakeWord(byte, LowByte(word));
  else word = MakeWord(HighByte(word), byte);
}

}  // namespace standin
