/*
 * Passes one shared register block through the editor's interrupt and detects the editor by the
 * signature, sent in CX and expected back in AX.
 */
#include "host/host_regs.h"

#include "platform/host_interrupt.h"

RegisterBlock HostRegs;

const char PresenceSignature[3] = "YM";

uint16_t HostCall() {
  RaiseHostInterrupt(HostRegs);
  return HostRegs.ax;
}

uint16_t TwoCharCode(const char* text) {
  return MakeWord(static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]));
}

uint16_t YMSVC_Check() {
  HostRegs.ax = kServiceAx;
  HostRegs.cx = TwoCharCode(PresenceSignature);
  HostCall();
  if (HostRegs.ax != TwoCharCode(PresenceSignature)) return 0;
  // BL = 1 and BH = 30 give 130.
  return static_cast<uint16_t>(LowByte(HostRegs.bx) * 100 + HighByte(HostRegs.bx));
}
