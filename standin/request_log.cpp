/*
 * Turns one logged request into one line of the transcript. FormatRequest puts the number, the
 * service's name and the request's registers and texts before the arrow, and the answer, a forced
 * mark and the notes after it. RequestPart and AnswerPart choose by service what is worth showing,
 * and look texts up by label, so a label here must equal the one the text was recorded under.
 */
#include "standin/request_log.h"

#include <cstdio>

#include "standin/cp932.h"

namespace standin {

namespace {

std::string Quoted(const std::string& cp932) { return "\"" + Cp932ForDisplay(cp932) + "\""; }

std::string Decimal(const char* name, uint16_t value) { return std::string(name) + "=" + std::to_string(value); }

// For registers that can carry a negative number: FFFFh is shown as -1, where Decimal gives 65535.
std::string Signed(const char* name, uint16_t value) {
  return std::string(name) + "=" + std::to_string(static_cast<int16_t>(value));
}

std::string Hex(const char* name, uint16_t value) {
  // Room for a name of up to nine characters beside "=", four digits, "h" and the NUL; snprintf
  // would cut a longer one.
  char text[16];
  std::snprintf(text, sizeof text, "%s=%04Xh", name, value);
  return text;
}

std::string Far(uint16_t segment, uint16_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

// A byte register shown as a character when it is a printable one.
std::string Char(const char* name, uint8_t value) {
  char text[24];
  // A space counts as unprintable here, so 20h is shown as "CH=20h" and 41h as "CH='A'".
  if (value > 0x20 && value < 0x7F) std::snprintf(text, sizeof text, "%s='%c'", name, value);
  else std::snprintf(text, sizeof text, "%s=%02Xh", name, value);
  return text;
}

std::string TextOf(const std::vector<FarText>& texts, const char* what) {
  // The first text with the label wins. With none the result is empty, which Add skips when it
  // stands alone, while a caller's prefix such as "prompt=" remains.
  for (const FarText& text : texts)
    if (text.what == what) return text.readable ? Quoted(text.bytes) : "(unreadable)";
  return {};
}

void Add(std::string& line, const std::string& part) {
  if (part.empty()) return;
  // The space goes before each part, so the result can follow the service's name or the arrow
  // directly.
  line += ' ';
  line += part;
}

std::string RequestPart(const LoggedRequest& entry) {
  const RegisterBlock& r = entry.request;
  std::string part;
  switch (entry.service) {
    case Service::kPresence:
      Add(part, Char("CH", HighByte(r.cx)));
      Add(part, Char("CL", LowByte(r.cx)));
      Add(part, Hex("BX", r.bx));
      break;
    case Service::kFInfo:
      Add(part, Char("DL", LowByte(r.dx)));
      Add(part, Char("DH", HighByte(r.dx)));
      break;
    case Service::kScreen: Add(part, Decimal("BH", HighByte(r.bx))); break;
    case Service::kPause: Add(part, Decimal("DX", r.dx)); break;
    case Service::kMark: case Service::kJump:
      // A jump's DX is shown signed and a mark's unsigned: the same FFFFh reads -1 in one and
      // 65535 in the other.
      Add(part, entry.service == Service::kJump ? Signed("DX", r.dx) : Decimal("DX", r.dx));
      Add(part, Decimal("CX", r.cx));
      break;
    case Service::kSGetS: {
      const std::vector<uint16_t>& block = entry.input_request;
      // Without the block's words only its address can be shown. Otherwise words up to block[6]
      // are read, so a block that isn't empty must hold at least seven.
      if (block.empty()) {
        Add(part, "ES:DX=" + Far(r.es, r.dx) + " (no request block)");
        break;
      }
      Add(part, "prompt=" + TextOf(entry.texts, "prompt"));
      // The far pointer lies in the block offset first, so the segment is word 3 and the offset
      // word 2.
      Add(part, "dest=" + Far(block[3], block[2]) + "/" + std::to_string(entry.window_length));
      Add(part, "capacity=" + std::to_string(block[4]) + " width=" + std::to_string(block[5]) +
                    " kind=" + std::to_string(block[6]));
      break;
    }
    case Service::kMacro: case Service::kYumo: Add(part, "ES:DX=" + TextOf(entry.texts, "ES:DX")); break;
    case Service::kMsg:
      Add(part, Decimal("CX", r.cx));
      Add(part, "ES:DX=" + TextOf(entry.texts, "ES:DX"));
      break;
    case Service::kFOpen:
      Add(part, Decimal("CL", LowByte(r.cx)));
      Add(part, "ES:DX=" + TextOf(entry.texts, "ES:DX"));
      break;
    case Service::kWord: Add(part, "ES:DX=" + Far(r.es, r.dx) + "/" + std::to_string(entry.window_length)); break;
    case Service::kGetLine:
      Add(part, Signed("CX", r.cx));
      Add(part, "ES:DX=" + Far(r.es, r.dx) + "/" + std::to_string(entry.window_length));
      break;
    case Service::kFn16h: Add(part, Decimal("CX", r.cx)); break;
    case Service::kUnknown:
      Add(part, Decimal("BL", LowByte(r.bx)));
      Add(part, Hex("BH", HighByte(r.bx)));
      break;
  }
  return part;
}

std::string AnswerPart(const LoggedRequest& entry) {
  const RegisterBlock& a = entry.answer;
  std::string part;
  switch (entry.service) {
    case Service::kPresence:
      Add(part, Char("AH", HighByte(a.ax)));
      Add(part, Char("AL", LowByte(a.ax)));
      Add(part, Decimal("BL", LowByte(a.bx)));
      Add(part, Decimal("BH", HighByte(a.bx)));
      break;
    case Service::kFInfo:
      Add(part, Decimal("CL", LowByte(a.cx)));
      Add(part, Decimal("CH", HighByte(a.cx)));
      Add(part, Signed("DX", a.dx));
      Add(part, "ES:BX=" + Far(a.es, a.bx));
      Add(part, TextOf(entry.answer_texts, "name"));
      break;
    case Service::kSGetS:
      Add(part, Signed("DX", a.dx));
      Add(part, TextOf(entry.answer_texts, "typed"));
      break;
    case Service::kYumo: case Service::kFOpen: Add(part, Signed("BX", a.bx)); break;
    case Service::kFn16h:
      Add(part, Decimal("BX", a.bx));
      Add(part, Decimal("DX", a.dx));
      break;
    case Service::kWord: Add(part, TextOf(entry.answer_texts, "word")); break;
    case Service::kGetLine: Add(part, TextOf(entry.answer_texts, "line")); break;
    default: break;
  }
  // Services without a case above, and those whose only text wasn't recorded, end here. The
  // leading space matches the one Add puts before a part.
  return part.empty() ? " done" : part;
}

}  // namespace

// The model uses one record again for each request, so a field left out here would carry its old
// value into the next one. Clearing the vectors keeps their memory.
void LoggedRequest::Reset() {
  number = 0;
  service = Service::kUnknown;
  request = RegisterBlock{};
  texts.clear();
  input_request.clear();
  window_length = 0;
  answer = RegisterBlock{};
  answer_texts.clear();
  notes.clear();
  forced = false;
  closed = false;
}

std::string FormatRequest(const LoggedRequest& entry) {
  std::string line = "#" + std::to_string(entry.number) + " " + ServiceName(entry.service) + RequestPart(entry);
  // With the link closed the answer's registers are left out, but the forced mark and notes still
  // follow.
  line += entry.closed ? " => link closed" : " =>" + AnswerPart(entry);
  if (entry.forced) line += " (forced)";
  for (const std::string& note : entry.notes) line += " ; " + note;
  return line;
}

}  // namespace standin
