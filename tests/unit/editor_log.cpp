/*
 * Turns logged editor requests into short strings that tests can compare. The service chooses the
 * leading word, and registers or the first logged text supply what follows. ShortForms converts a
 * log in order and OnlyOf filters that result, so a changed spelling in ShortForm also changes
 * what OnlyOf finds.
 */
#include "editor_log.h"

#include "host/host_regs.h"

namespace {

std::string TextOf(const standin::LoggedRequest& entry) {
  return entry.texts.empty() ? "" : entry.texts.front().bytes;
}

}  // namespace

std::string ShortForm(const standin::LoggedRequest& entry) {
  const RegisterBlock& r = entry.request;
  using standin::Service;
  switch (entry.service) {
    case Service::kPresence: return "Presence";
    case Service::kFInfo: return std::string("FInfo ") + static_cast<char>(LowByte(r.dx));
    case Service::kScreen: return "Screen " + std::to_string(HighByte(r.bx));
    case Service::kPause: return "Pause " + std::to_string(r.dx);
    case Service::kMark: return "Mark " + std::to_string(r.dx);
    case Service::kSGetS: return "SGetS";
    case Service::kMacro: return "Macro " + TextOf(entry);
    case Service::kWord: return "Word";
    case Service::kMsg: return "Msg " + std::to_string(r.cx) + " " + TextOf(entry);
    case Service::kYumo: return "Yumo";
    // The register is unsigned, so without the cast a jump of -1 would print as 65535.
    case Service::kJump: return "Jump " + std::to_string(static_cast<int16_t>(r.dx));
    case Service::kFn16h: return "Fn16h";
    case Service::kGetLine: return "GetLine";
    case Service::kFOpen: return "FOpen " + std::to_string(LowByte(r.cx)) + " " + TextOf(entry);
    case Service::kUnknown: break;
  }
  return "unknown";
}

std::vector<std::string> ShortForms(const std::vector<standin::LoggedRequest>& log) {
  std::vector<std::string> forms;
  for (const standin::LoggedRequest& entry : log) forms.push_back(ShortForm(entry));
  return forms;
}

std::vector<std::string> OnlyOf(const std::vector<standin::LoggedRequest>& log, const std::string& kind) {
  std::vector<std::string> forms;
  // The kind must be the whole form or be followed by a blank, so "Msg 1" selects "Msg 1 Complete
  // mark." but not "Msg 10 x".
  for (const std::string& form : ShortForms(log))
    if (form.compare(0, kind.size() + 1, kind + " ") == 0 || form == kind) forms.push_back(form);
  return forms;
}
