/*
 * Turns what a terminal sends into Key values and turns Key values back into text. Input comes in
 * by three ways: characters through KeyFromCharacter, curses codes through KeyFromCursesCode, and
 * the bytes after an unrecognised ESC through KeyFromEscapeSequence, once EscapeSequenceComplete
 * says they are whole. All three build their results with the same small constructors, so one key
 * gives equal Keys whichever way it came. KeyLabel and KeyListCode go the other way, to the label
 * shown to the user and to the key-list code. Nothing here keeps state between calls.
 */
#include "standin/terminal/keys.h"

#include <curses.h>

#include <vector>

namespace standin::terminal {

namespace {

// UTF-8 of one code point (curses hands characters over as wchar_t, which
// glibc holds as the code point itself).
std::string Utf8Of(wchar_t character) {
  // The branches give one to four bytes by the size of the code, and in each the shift is done
  // before the mask or the OR. U+3042 takes the third branch: 0xE0|3, 0x80|1, 0x80|2, that is E3
  // 81 82.
  auto code = static_cast<uint32_t>(character);
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

struct NamedKind {
  KeyKind kind;
  const char* label;
};

// Text, control and function keys have no row, because KeyLabel builds their labels from the key's
// own fields.
constexpr NamedKind kLabels[] = {
    {KeyKind::kEscape, "ESC"},      {KeyKind::kEnter, "Enter"},   {KeyKind::kTab, "Tab"},
    {KeyKind::kBackspace, "Backspace"}, {KeyKind::kDelete, "Delete"}, {KeyKind::kUp, "Up"},
    {KeyKind::kDown, "Down"},       {KeyKind::kLeft, "Left"},     {KeyKind::kRight, "Right"},
    {KeyKind::kHome, "Home"},       {KeyKind::kEnd, "End"},       {KeyKind::kPageUp, "PgUp"},
    {KeyKind::kPageDown, "PgDn"},   {KeyKind::kResize, "resize"},
};

struct CursesKey {
  int code;
  KeyKind kind;
};

// The A1, C1, A3 and C3 codes are the corners of the numeric keypad, taken here as Home, End, PgUp
// and PgDn.
const CursesKey kCursesKeys[] = {
    {KEY_UP, KeyKind::kUp},          {KEY_DOWN, KeyKind::kDown},       {KEY_LEFT, KeyKind::kLeft},
    {KEY_RIGHT, KeyKind::kRight},    {KEY_HOME, KeyKind::kHome},       {KEY_END, KeyKind::kEnd},
    {KEY_PPAGE, KeyKind::kPageUp},   {KEY_NPAGE, KeyKind::kPageDown},  {KEY_DC, KeyKind::kDelete},
    {KEY_BACKSPACE, KeyKind::kBackspace}, {KEY_ENTER, KeyKind::kEnter}, {KEY_RESIZE, KeyKind::kResize},
    {KEY_A1, KeyKind::kHome},        {KEY_C1, KeyKind::kEnd},          {KEY_A3, KeyKind::kPageUp},
    {KEY_C3, KeyKind::kPageDown},
};

// The numbers of "ESC [ n ~" and the keys they stand for.
struct TildeKey {
  int number;
  Key key;
};

// The function key numbers have gaps: 16 and 22 are in no row, so F6 is 17 and F11 is 23, and the
// numbers can't be computed from the key. Home and End have two numbers each.
const TildeKey kTildeKeys[] = {
    {1, PlainKey(KeyKind::kHome)},    {7, PlainKey(KeyKind::kHome)},     {4, PlainKey(KeyKind::kEnd)},
    {8, PlainKey(KeyKind::kEnd)},     {3, PlainKey(KeyKind::kDelete)},   {5, PlainKey(KeyKind::kPageUp)},
    {6, PlainKey(KeyKind::kPageDown)}, {11, FunctionKey(1)},  {12, FunctionKey(2)},  {13, FunctionKey(3)},
    {14, FunctionKey(4)},  {15, FunctionKey(5)},  {17, FunctionKey(6)},  {18, FunctionKey(7)},
    {19, FunctionKey(8)},  {20, FunctionKey(9)},  {21, FunctionKey(10)}, {23, FunctionKey(11)},
    {24, FunctionKey(12)},
};

// "15;2" as {15, 2}; an empty parameter counts as 1, as xterm reads it.
std::vector<int> Parameters(const std::string& text) {
  // Starts with one number, so an empty result means just one thing: a byte that is neither a
  // digit nor ';'. Empty text gives {1}, and ";2" gives {1, 2}.
  std::vector<int> numbers{0};
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      if (!any) numbers.back() = 1;
      numbers.push_back(0);
      any = false;
    } else if (c >= '0' && c <= '9') {
      // Digits are dropped once the number has reached 10000, so it stays below 100000 and can't
      // overflow: "123456" is read as 12345.
      if (numbers.back() < 10000) numbers.back() = numbers.back() * 10 + (c - '0');
      any = true;
    } else {
      return {};
    }
  }
  if (!any) numbers.back() = 1;
  return numbers;
}

// Serves both "ESC [" and "ESC O" sequences, which share these final letters.
std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A': return PlainKey(KeyKind::kUp);
    case 'B': return PlainKey(KeyKind::kDown);
    case 'C': return PlainKey(KeyKind::kRight);
    case 'D': return PlainKey(KeyKind::kLeft);
    case 'H': return PlainKey(KeyKind::kHome);
    case 'F': return PlainKey(KeyKind::kEnd);
    default: return std::nullopt;
  }
}

// xterm's modifier parameter is 1 + a bit mask, Shift being the bit 1.
bool ShiftIn(const std::vector<int>& numbers) { return numbers.size() >= 2 && ((numbers[1] - 1) & 1) != 0; }

// Takes the parameters and the final byte apart from each other: "15;2" with '~' finds row 15 and
// becomes Shift-F5, and "1;2" with 'R' becomes Shift-F3, as 'R' - 'P' + 1 is 3.
std::optional<Key> ControlSequenceKey(const std::string& body, char final) {
  std::vector<int> numbers = Parameters(body);
  if (numbers.empty()) return std::nullopt;
  if (final == '~') {
    for (const TildeKey& row : kTildeKeys) {
      if (row.number != numbers[0]) continue;
      Key key = row.key;
      // Other keys drop their modifier: "3;2~" is plain Delete. With shift set it would no longer
      // equal PlainKey(kDelete) and would miss its binding.
      if (key.kind == KeyKind::kFunction) key.shift = ShiftIn(numbers);
      return key;
    }
    return std::nullopt;
  }
  // ESC [ 1 ; 2 P: F1-F4 with a modifier; without parameters these bytes
  // are no key.
  if (final >= 'P' && final <= 'S')
    return body.empty() ? std::nullopt : std::optional<Key>(FunctionKey(final - 'P' + 1, ShiftIn(numbers)));
  // The parameters are not looked at here, so an arrow with a modifier, such as "1;5C", is the
  // plain arrow.
  return LetterKey(final);
}

}  // namespace

Key TextKey(const std::string& utf8) { return Key{KeyKind::kText, utf8}; }
Key ControlKey(char letter) { return Key{KeyKind::kControl, {}, letter}; }
Key PlainKey(KeyKind kind) { return Key{kind}; }
// As in the constructors above, fields that do not belong to the kind keep their defaults. Key
// equality compares them all, so a stray value would make two equal keys differ.
Key FunctionKey(int number, bool shift) { return Key{KeyKind::kFunction, {}, 0, number, shift}; }

std::string KeyLabel(const Key& key) {
  switch (key.kind) {
    case KeyKind::kText: return key.text;
    case KeyKind::kControl: return std::string("^") + key.letter;
    case KeyKind::kFunction: return (key.shift ? "Shift-F" : "F") + std::to_string(key.number);
    case KeyKind::kNone: return "?";
    default: break;
  }
  for (const NamedKind& row : kLabels)
    if (row.kind == key.kind) return row.label;
  return "?";
}

std::optional<std::string> KeyListCode(const Key& key) {
  switch (key.kind) {
    case KeyKind::kControl: return std::string("^") + key.letter + ".";
    case KeyKind::kEscape: return std::string("\\Ec");
    case KeyKind::kEnter: return std::string("\\Cr");
    case KeyKind::kFunction:
      // The notation has one digit for the number, so F11 and F12 have no code; F10 is written as
      // 0 by the remainder below.
      if (key.number < 1 || key.number > 10) return std::nullopt;
      return std::string(key.shift ? "#F" : "\\F") + static_cast<char>('0' + key.number % 10);
    default: return std::nullopt;
  }
}

// The named control bytes have to be picked out before the range test below, which would otherwise
// make 13 into ^M and 9 into ^I.
Key KeyFromCharacter(wchar_t character) {
  switch (character) {
    case 13: case 10: return PlainKey(KeyKind::kEnter);
    case 9: return PlainKey(KeyKind::kTab);
    case 8: case 127: return PlainKey(KeyKind::kBackspace);
    case 27: return PlainKey(KeyKind::kEscape);
    default: break;
  }
  // Adding '@' gives the letter: 14 is 'N', 0 is '@', 28 is '\'. wchar_t may be signed, hence the
  // lower bound.
  if (character >= 0 && character < 32) return ControlKey(static_cast<char>('@' + character));
  return TextKey(Utf8Of(character));
}

// The table is tried first, then the distance from KEY_F0. Number 17 with offset 12 and number 15
// with offset 10 are both Shift-F5. Numbers 11 and 12 are the plain keys whatever the offset, and
// a code that fits nowhere gives a Key of kind kNone.
Key KeyFromCursesCode(int code, int shift_offset) {
  for (const CursesKey& row : kCursesKeys)
    if (row.code == code) return PlainKey(row.kind);
  int number = code - KEY_F0;
  if (number >= 1 && number <= 12) return FunctionKey(number);
  if (number > 12 && number - shift_offset >= 1 && number - shift_offset <= 12)
    return FunctionKey(number - shift_offset, true);
  return Key{};
}

// Only the start of the name counts, so "rxvt-unicode" gives 10 too.
int ShiftOffsetForTerminal(const std::string& term) { return term.rfind("rxvt", 0) == 0 ? 10 : 12; }

// For "[" sequences only the last byte is tested, so ask again after each byte added; a final byte
// in the middle of a longer string goes unnoticed.
bool EscapeSequenceComplete(const std::string& after_escape) {
  if (after_escape.empty()) return false;
  char first = after_escape[0];
  if (first == 'O') return after_escape.size() >= 2;
  // Another first byte ends the wait at once; on its own it is then no key to
  // KeyFromEscapeSequence, which wants two bytes.
  if (first != '[') return true;
  // '[' itself lies between '@' and '~', so without this test a lone "[" would pass as its own
  // final byte.
  if (after_escape.size() < 2) return false;
  char last = after_escape.back();
  return last >= '@' && last <= '~';
}

std::optional<Key> KeyFromEscapeSequence(const std::string& after_escape) {
  if (!EscapeSequenceComplete(after_escape) || after_escape.size() < 2) return std::nullopt;
  char final = after_escape.back();
  if (after_escape[0] == 'O') {
    if (final >= 'P' && final <= 'S') return FunctionKey(final - 'P' + 1);
    if (final == 'M') return PlainKey(KeyKind::kEnter);
    return LetterKey(final);
  }
  if (after_escape[0] != '[') return std::nullopt;
  // Cuts off the '[' and the final byte: "[15;2~" leaves "15;2". The size test at the top keeps
  // the length from going below zero.
  return ControlSequenceKey(after_escape.substr(1, after_escape.size() - 2), final);
}

}  // namespace standin::terminal
