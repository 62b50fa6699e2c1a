#include "standin/terminal/display_line.h"

#include <cstdio>
#include <cwchar>
#include <iconv.h>

#include "standin/cp932.h"

namespace standin::terminal {

namespace {

// One converter for the life of the process: opening one per character
// would cost more than the drawing itself.
class Cp932Converter {
 public:
  Cp932Converter() : handle_(iconv_open("UTF-8", "CP932")) {}
  ~Cp932Converter() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of one character of 1 or 2 bytes; empty when it does not
  // convert.
  std::string Convert(const char* bytes, std::size_t length) {
    if (!ok()) return {};
    char out[8];
    char* in_at = const_cast<char*>(bytes);
    char* out_at = out;
    std::size_t in_left = length, out_left = sizeof out;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
      return {};
    return std::string(out, static_cast<std::size_t>(out_at - out));
  }

 private:
  iconv_t handle_;
};

Cp932Converter& Converter() {
  static Cp932Converter converter;
  return converter;
}

// Columns of one UTF-8 character; a character the locale cannot measure
// takes one column.
int CharacterWidth(const std::string& utf8) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  std::size_t used = std::mbrtowc(&wide, utf8.data(), utf8.size(), &state);
  if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return 1;
  int width = ::wcwidth(wide);
  return width < 0 ? 1 : width;
}

std::string Escape(unsigned char byte) {
  char text[8];
  if (byte < 0x20) std::snprintf(text, sizeof text, "^%c", '@' + byte);
  else if (byte == 0x7F) std::snprintf(text, sizeof text, "^?");
  else std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

void Add(DisplayLine& line, Glyph glyph) {
  glyph.column = line.width;
  line.width += glyph.width;
  line.glyphs.push_back(std::move(glyph));
}

}  // namespace

DisplayLine RenderCp932(const std::string& bytes) {
  DisplayLine line;
  for (std::size_t at = 0; at < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    Glyph glyph;
    glyph.byte = at;
    if (byte == '\t') {
      glyph.length = 1;
      glyph.width = kTabWidth - line.width % kTabWidth;
      glyph.text.assign(static_cast<std::size_t>(glyph.width), ' ');
    } else if (byte < 0x20 || byte == 0x7F) {
      glyph = Glyph{at, 1, 0, 2, Escape(byte), true};
    } else if (byte < 0x80) {
      glyph = Glyph{at, 1, 0, 1, std::string(1, static_cast<char>(byte)), false};
    } else {
      bool pair = IsCp932LeadByte(byte) && at + 1 < bytes.size();
      glyph.length = pair ? 2 : 1;
      glyph.text = Converter().Convert(bytes.data() + at, glyph.length);
      if (glyph.text.empty()) {
        // Not a character: each byte shows on its own, and the next one
        // starts afresh, so one stray byte never swallows the next.
        glyph = Glyph{at, 1, 0, 4, Escape(byte), true};
      } else {
        glyph.width = CharacterWidth(glyph.text);
      }
    }
    at += glyph.length;
    Add(line, std::move(glyph));
  }
  return line;
}

int ColumnOfByte(const DisplayLine& line, std::size_t byte) {
  for (const Glyph& glyph : line.glyphs)
    if (byte < glyph.byte + glyph.length) return glyph.column;
  return line.width;
}

std::size_t ByteAtColumn(const DisplayLine& line, int column, std::size_t line_length) {
  for (const Glyph& glyph : line.glyphs)
    if (column < glyph.column + glyph.width) return glyph.byte;
  return line_length;
}

int Utf8Width(const std::string& utf8) {
  int width = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < utf8.size();) {
    wchar_t wide = 0;
    std::size_t used = std::mbrtowc(&wide, utf8.data() + at, utf8.size() - at, &state);
    if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      state = std::mbstate_t{};
      ++width;
      ++at;
      continue;
    }
    int one = ::wcwidth(wide);
    width += one < 0 ? 1 : one;
    at += used;
  }
  return width;
}

std::vector<int> WrapColumns(const DisplayLine& line, int columns, int max_rows) {
  std::vector<int> starts{0};
  columns = std::max(columns, 1);
  int after_blank = -1;   // where a row could start after the last blank
  int after_blanks = -1;  // the same after the last run of two or more
  bool blank_before = false;
  for (const Glyph& glyph : line.glyphs) {
    if (glyph.column + glyph.width - starts.back() > columns) {
      if (static_cast<int>(starts.size()) >= max_rows) break;
      // Phrases set apart by two blanks ("F1 lists the keys   ^Q quits")
      // stay whole where that costs at most half a row.
      int start = after_blanks > starts.back() + columns / 2 ? after_blanks
                : after_blank > starts.back()                ? after_blank
                                                             : glyph.column;
      starts.push_back(start);
    }
    bool blank = glyph.text == " ";
    if (blank) after_blank = glyph.column + glyph.width;
    if (blank && blank_before) after_blanks = after_blank;
    blank_before = blank;
  }
  return starts;
}

std::vector<std::string> WrapText(const std::string& utf8, int columns) {
  columns = std::max(columns, 8);
  std::size_t indent_length = utf8.find_first_not_of(' ');
  if (indent_length == std::string::npos) return {utf8};
  // Continued rows stand two columns in from the line's own indent.
  std::string indent(std::min<std::size_t>(indent_length + 2, static_cast<std::size_t>(columns / 2)), ' ');
  std::vector<std::string> rows;
  std::string row = utf8.substr(0, indent_length);
  bool row_has_word = false;
  for (std::size_t at = indent_length; at < utf8.size();) {
    std::size_t end = utf8.find(' ', at);
    if (end == std::string::npos) end = utf8.size();
    std::size_t next = utf8.find_first_not_of(' ', end);
    if (next == std::string::npos) next = utf8.size();
    std::string word = utf8.substr(at, end - at);
    std::string blanks = utf8.substr(end, next - end);
    if (row_has_word && Utf8Width(row) + Utf8Width(word) > columns) {
      while (!row.empty() && row.back() == ' ') row.pop_back();
      rows.push_back(row);
      row = indent;
    }
    // A word wider than a whole row is cut where the row ends.
    while (Utf8Width(row) + Utf8Width(word) > columns) {
      std::size_t fit = 0;
      while (fit < word.size() && Utf8Width(row + word.substr(0, fit + 1)) <= columns) ++fit;
      if (fit == 0) break;
      rows.push_back(row + word.substr(0, fit));
      word = word.substr(fit);
      row = indent;
    }
    row += word + blanks;
    row_has_word = true;
    at = next;
  }
  while (!row.empty() && row.back() == ' ') row.pop_back();
  if (!row.empty() || rows.empty()) rows.push_back(row);
  return rows;
}

}  // namespace standin::terminal
