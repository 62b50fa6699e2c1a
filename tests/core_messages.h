// The messages of the core as its sources write them: the literals handed
// to ShowMessage, YMSVC_Msg and RefuseResultFile, the tag-jump banner, the
// usage text and the prompts, read from the source files (so a message
// added to the code is found without a list to keep), and the man page's
// text with the escapes of its message entries undone. KORVO_SOURCE_DIR
// names the source tree; the texts are UTF-8, as the sources are.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_texts.h"

namespace core_messages {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's text with the escapes that its message entries use undone.
inline std::string PlainManText(std::string text) {
  static const std::vector<std::pair<std::regex, std::string>> escapes = {
      {std::regex(R"(\\f[BIRP])"), ""}, {std::regex(R"(\\[%&])"), ""},      {std::regex(R"(\\-)"), "-"},
      {std::regex(R"(\\\(ha)"), "^"},   {std::regex(R"(\\e)"), "\\"}};
  for (const auto& [pattern, replacement] : escapes) text = std::regex_replace(text, pattern, replacement);
  return text;
}

inline std::string Unescaped(const std::string& literal) {
  std::string text;
  for (std::size_t at = 0; at < literal.size(); ++at) {
    if (literal[at] == '\\' && at + 1 < literal.size()) {
      char next = literal[++at];
      text += next == 'n' ? '\n' : next;
    } else {
      text += literal[at];
    }
  }
  return text;
}

struct Message {
  std::string text;  // as written in the source, C escapes undone
  std::string where;
};

inline std::vector<Message> CoreMessages() {
  static const std::regex call(
      R"re((?:ShowMessage\s*\(\s*\w+\s*,\s*\w+\s*,|YMSVC_Msg\s*\(|RefuseResultFile\s*\()\s*"((?:[^"\\]|\\.)*)")re");
  static const std::regex table(R"re((?:Banner|UsageFormat)\[\]\s*=((?:\s*"(?:[^"\\]|\\.)*")+))re");
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<Message> messages;
  for (const char* folder : {"common", "host", "marks", "results", "run"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KORVO_SOURCE_DIR) / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      std::string source = Read(entry.path());
      std::string where = std::string(folder) + "/" + entry.path().filename().string();
      for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
        messages.push_back({Unescaped((*it)[1]), where});
      for (std::sregex_iterator it(source.begin(), source.end(), table), end; it != end; ++it) {
        std::string literals = (*it)[1];
        std::string text;
        for (std::sregex_iterator part(literals.begin(), literals.end(), literal); part != end; ++part)
          text += Unescaped((*part)[1]);
        messages.push_back({text, where});
      }
    }
  }
  messages.push_back({WordPrompt, "common/fixed_texts.cpp"});
  messages.push_back({FilesPrompt, "common/fixed_texts.cpp"});
  return messages;
}

// The fixed pieces of a message: what lies between its conversions and
// line ends, without the blanks at either end.
inline std::vector<std::string> FixedPieces(const std::string& text) {
  static const std::regex split(R"(%[-+ #0]*[0-9]*(?:\.[0-9]+)?[a-z]|\n)");
  std::vector<std::string> pieces;
  for (std::sregex_token_iterator it(text.begin(), text.end(), split, -1), end; it != end; ++it) {
    std::string piece = *it;
    std::size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    pieces.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
  }
  return pieces;
}

// The MESSAGES section of korvo.1, as plain text.
inline std::string ManMessagesSection() {
  std::string page = Read(fs::path(KORVO_SOURCE_DIR) / "run/korvo.1");
  std::size_t section = page.find(".SH MESSAGES");
  if (section == std::string::npos) return {};
  return PlainManText(page.substr(section, page.find("\n.SH ", section + 1) - section));
}

}  // namespace core_messages
