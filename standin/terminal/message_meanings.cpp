/*
 * Recognises a code page 932 message as one of the fixed texts in the table, whatever values were
 * printed into it, and gives the English meaning. The first call of MeaningOf has MakePatterns
 * split each row into the byte pieces around its printf conversions, and later calls share the
 * result. Matches then looks for these pieces in a message, and the first row that fits decides.
 */
#include "standin/terminal/message_meanings.h"

#include <vector>

#include "standin/cp932.h"

namespace standin::terminal {

namespace {

constexpr MessageMeaning kMeanings[] = {
    {"検索文字列を取得できませんでした", "The search string could not be obtained"},
    {"YMSVC_SGetS()不正戻り値(%d)", "Invalid return value n from the string input"},
    {"YMSVC_FOpen()不正戻り値(%d)又はファイル名不正[%s]",
     "Invalid return value n from the file open, or an invalid file name"},
    {"タグファイルがオープンできません[%s]", "The tag file cannot be opened"},
    {"これ以上のファイルオープンはできません", "No more files can be opened"},
    {"タグ中のファイル管理番号が見つかりません[%s]", "The management number of the file in the tag cannot be found"},
    {"マークできませんでした[%s]:(%.5d)", "Marking failed"},
    {"カレントファイルの管理番号が見つかりません", "The current file's management number cannot be found"},
    {"タグファイルの管理番号が見つかりません", "The tag file's management number cannot be found"},
    {"YMSVC_Yumo()不正戻り値(%d)", "Invalid return value n from the key wait"},
    {"これ以上タグ情報はありません", "There is no more tag information"},
    {"これ以前にはタグ情報はありません", "There is no tag information before this"},
    {"このプログラムの動作にはYumo 1.30以上が必要です", "This program needs Yumo 1.30 or later to run"},
};

// A text's fixed pieces in code page 932: what lies between its
// conversions. A message matches when it holds them in order, the first
// at its start and the last at its end.
struct Pattern {
  std::vector<std::string> pieces;
  const char* meaning;
};

std::vector<Pattern> MakePatterns() {
  std::vector<Pattern> patterns;
  for (const MessageMeaning& row : kMeanings) {
    // Messages arrive in code page 932, so the row is converted before it is split and the pieces
    // can be compared byte by byte.
    std::string text = Utf8ToCp932(row.text).value_or(row.text);
    // One empty piece to begin with, so front() and back() exist for any row, even one that starts
    // with a conversion.
    Pattern pattern{{std::string()}, row.meaning};
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Double-byte characters first: their second byte may be '%'.
      if (IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) {
        pattern.pieces.back() += text.substr(at++, 2);
        continue;
      }
      // Past this test stands a conversion. For "%.5d" the loop below steps over '.' and '5' and
      // stops before the 'd', which the next step takes; a new piece then begins.
      if (text[at] != '%') {
        pattern.pieces.back() += text[at];
        continue;
      }
      while (at + 1 < text.size() && !(text[at + 1] >= 'a' && text[at + 1] <= 'z')) ++at;
      ++at;  // the conversion's letter
      pattern.pieces.emplace_back();
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

// The row for "Marking failed" has three pieces: the text up to '[', then "]:(" and ")". What
// stands between them in the message is not looked at.
bool Matches(const Pattern& pattern, const std::string& text) {
  const std::vector<std::string>& pieces = pattern.pieces;
  if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = text.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  // A row without conversions has one piece, and the message must then end where it ends.
  if (pieces.size() == 1) return text.size() == at;
  const std::string& last = pieces.back();
  // The length test keeps the last piece from overlapping those already found, and the subtraction
  // from going below zero.
  return text.size() >= at + last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

}  // namespace

const MessageMeaning* MessageMeanings(std::size_t& count) {
  count = sizeof kMeanings / sizeof kMeanings[0];
  return kMeanings;
}

std::string MeaningOf(const std::string& cp932) {
  static const std::vector<Pattern> patterns = MakePatterns();
  bool ascii = true;
  // Each row of the table holds Japanese characters, so a message of ASCII bytes alone can match
  // none.
  for (char c : cp932) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return {};
  for (const Pattern& pattern : patterns)
    if (Matches(pattern, cp932)) return pattern.meaning;
  return {};
}

std::string WithMeaning(const std::string& cp932) {
  std::string meaning = MeaningOf(cp932);
  return meaning.empty() ? cp932 : cp932 + " = " + meaning;
}

}  // namespace standin::terminal
