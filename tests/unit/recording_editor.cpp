/*
 * Turns a recorded request into a short readable text, chosen by the whole BX value, so that tests
 * can compare requests as strings. Some texts also carry a register value or the string at ES:DX.
 */
#include "recording_editor.h"

#include <cstdio>

std::string RecordingEditor::Service(const hostlink::Request& request) {
  uint16_t bx = request.regs.bx;
  switch (bx) {
    case 0x0301: return std::string("FInfo ") + static_cast<char>(request.regs.dx & 0xFF);
    case 0x0103: return "Screen 1";
    case 0x0403: return "Screen 4";
    case 0x0603: return "Pause " + std::to_string(request.regs.dx);
    case 0x0504: return "Mark " + std::to_string(request.regs.dx);
    case 0x0704: return "SGetS";
    case 0x0804: return "Macro " + TextAtEsDx(request);
    case 0x0904: return "Word";
    case 0x1004: return "Msg " + std::to_string(request.regs.cx) + " " + TextAtEsDx(request);
    case 0x1204: return "Yumo";
    case 0x1404: return "Jump " + std::to_string(static_cast<int16_t>(request.regs.dx));
    case 0x1604: return "Fn16h";
    case 0x1D04: return "GetLine";
    case 0x2004: return "FOpen " + std::to_string(request.regs.cx & 0xFF) + " " + TextAtEsDx(request);
  }
  // An unlisted BX is shown as four hex digits, so an unexpected request still appears in a
  // comparison.
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "BX=%04X", bx);
  return unknown;
}
