// korvo.1 lists every message the program can show. The texts are taken
// from the core's sources as written (the literals handed to ShowMessage,
// YMSVC_Msg and RefuseResultFile, the tag-jump banner, the usage text and
// the prompts), so a message added to the code without its entry in the
// man page fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_texts.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's text with the escapes that its message entries use undone.
std::string PlainManText(std::string text) {
  static const std::vector<std::pair<std::regex, std::string>> escapes = {
      {std::regex(R"(\\f[BIRP])"), ""}, {std::regex(R"(\\[%&])"), ""},      {std::regex(R"(\\-)"), "-"},
      {std::regex(R"(\\\(ha)"), "^"},   {std::regex(R"(\\e)"), "\\"}};
  for (const auto& [pattern, replacement] : escapes) text = std::regex_replace(text, pattern, replacement);
  return text;
}

std::string Unescaped(const std::string& literal) {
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

std::vector<Message> CoreMessages() {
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
std::vector<std::string> FixedPieces(const std::string& text) {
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

TEST(MessagesSection, finds_the_messages_of_every_form_in_the_sources) {
  std::set<std::string> texts;
  for (const Message& message : CoreMessages()) texts.insert(message.text);
  for (const char* expected : {"Complete mark.", "Changed file saving...", "Result file cannot be used safely",
                               "Korvo Tagjump - ^N:Next / ^B:Back / ESC:End",
                               " Search Word? -> "})
    EXPECT_EQ(texts.count(expected), 1u) << expected;
  // This file is compiled to code page 932; the sources are read as UTF-8.
  EXPECT_EQ(texts.count(reinterpret_cast<const char*>(u8"タグファイルがオープンできません[%s]")), 1u);
}

TEST(MessagesSection, of_korvo_1_holds_every_message_of_the_core) {
  std::string page = Read(fs::path(KORVO_SOURCE_DIR) / "run/korvo.1");
  std::size_t section = page.find(".SH MESSAGES");
  ASSERT_NE(section, std::string::npos);
  std::string messages = PlainManText(page.substr(section, page.find("\n.SH ", section + 1) - section));
  for (const Message& message : CoreMessages())
    for (const std::string& piece : FixedPieces(message.text))
      EXPECT_NE(messages.find(piece), std::string::npos)
          << "korvo.1's MESSAGES lacks \"" << piece << "\" of \"" << message.text << "\" (" << message.where << ")";
}

}  // namespace
