// Every fixed Japanese text of the core has an English meaning, the view
// finds it for the formatted message, and korvo.1's MESSAGES section says
// the same words: the core's messages are read from its sources, so a
// message added there (or a status text with it) fails here until its
// meaning is written.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "standin/terminal/message_meanings.h"
#include "tests/core_messages.h"
#include "tests/terminal/cp932_text.h"

namespace standin::terminal {
namespace {

bool HasJapanese(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

std::map<std::string, std::string> Table() {
  std::size_t count = 0;
  const MessageMeaning* rows = MessageMeanings(count);
  std::map<std::string, std::string> table;
  for (std::size_t i = 0; i < count; ++i) table[rows[i].text] = rows[i].meaning;
  return table;
}

// The lines of a core message that hold Japanese: the usage text has an
// English line and a Japanese one.
std::vector<std::string> JapaneseLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (HasJapanese(line)) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The man page's running text: macro lines (.I n, .BR o ,) joined into the
// sentence they stand in, so that a meaning reads as one phrase.
std::string ManProse() {
  std::string section = core_messages::ManMessagesSection();
  static const std::regex macro(R"(\n\.(?:I|B|IR|BR) ([^\n]*))");
  std::string prose = std::regex_replace(section, macro, " $1");
  return std::regex_replace(prose, std::regex(R"(\n)"), " ");
}

TEST(MessageMeanings, every_japanese_message_of_the_core_has_one) {
  std::map<std::string, std::string> table = Table();
  int japanese = 0;
  for (const core_messages::Message& message : core_messages::CoreMessages()) {
    for (const std::string& line : JapaneseLines(message.text)) {
      ++japanese;
      EXPECT_EQ(table.count(line), 1u) << "no English meaning for \"" << line << "\" (" << message.where << ")";
    }
  }
  EXPECT_GE(japanese, 12);  // the reading of the sources found them
}

TEST(MessageMeanings, are_the_words_of_korvo_1) {
  std::string prose = ManProse();
  ASSERT_FALSE(prose.empty());
  for (const auto& [text, meaning] : Table()) {
    EXPECT_NE(prose.find(meaning), std::string::npos) << "korvo.1 does not say \"" << meaning << "\" for " << text;
    // Each row is a message the core still has.
    bool found = false;
    for (const core_messages::Message& message : core_messages::CoreMessages())
      for (const std::string& line : JapaneseLines(message.text)) found = found || line == text;
    EXPECT_TRUE(found) << "the core has no message \"" << text << "\"";
  }
}

TEST(MessageMeanings, are_found_for_the_formatted_texts) {
  const struct {
    const char* shown;  // UTF-8 here, code page 932 as the view gets it
    const char* meaning;
  } cases[] = {
      {"これ以上タグ情報はありません", "There is no more tag information"},
      {"これ以前にはタグ情報はありません", "There is no tag information before this"},
      {"マークできませんでした[]:(00000)", "Marking failed"},
      {"マークできませんでした[SUB.C]:(00012)", "Marking failed"},
      {"タグファイルがオープンできません[/tmp/x/_KORVO_.TMP]", "The tag file cannot be opened"},
      {"YMSVC_FOpen()不正戻り値(-1)又はファイル名不正[表.C]",
       "Invalid return value n from the file open, or an invalid file name"},
      {"YMSVC_Yumo()不正戻り値(7)", "Invalid return value n from the key wait"},
      {"検索文字列を取得できませんでした", "The search string could not be obtained"},
      // Names of double-byte characters do not make a message of one.
      {" Korvo 0.6c Now marking... [表.C        ]:(00001)", ""},
      {"これ以上タグ情報はありませんか", ""},
      {"Complete mark.", ""},
  };
  for (const auto& row : cases) EXPECT_EQ(MeaningOf(Cp932(row.shown)), row.meaning) << row.shown;
  EXPECT_EQ(WithMeaning(Cp932("これ以上タグ情報はありません")),
            Cp932("これ以上タグ情報はありません") + " = There is no more tag information");
  EXPECT_EQ(WithMeaning("Exit tagjump mode"), "Exit tagjump mode");
}

}  // namespace
}  // namespace standin::terminal
