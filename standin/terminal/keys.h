// Keys as the terminal view knows them, apart from how a terminal sends
// them: curses key codes, characters and raw escape sequences all become a
// Key, and a Key names itself for the help screen and for the key-list
// notation of YMSVC_Yumo (see standin/key_list.h).
#pragma once

#include <optional>
#include <string>

namespace standin::terminal {

enum class KeyKind {
  kNone,  // nothing usable: an escape sequence no table knows
  kText,  // a character to insert
  kControl,
  kEscape,
  kEnter,
  kTab,
  kBackspace,
  kDelete,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kFunction,
  kResize,  // the terminal changed its size
};

struct Key {
  KeyKind kind = KeyKind::kNone;
  std::string text;    // kText: the character, UTF-8
  char letter = 0;     // kControl: 'A' to 'Z' (or one of "@[\\]^_")
  int number = 0;      // kFunction: 1 to 12
  bool shift = false;  // kFunction: with Shift

  bool operator==(const Key& other) const = default;
};

Key TextKey(const std::string& utf8);
Key ControlKey(char letter);
Key PlainKey(KeyKind kind);
Key FunctionKey(int number, bool shift = false);

// "^N", "ESC", "Enter", "F5", "Shift-F5", "PgUp", "a".
std::string KeyLabel(const Key& key);
// The key's code in the key-list notation ("^N.", "\Ec", "\Cr", "\F5",
// "#F5", "\F0" for F10); nothing for keys the notation has no code for.
std::optional<std::string> KeyListCode(const Key& key);

// A character as curses hands it over (not a KEY_ code). Control bytes are
// told apart here: 13 and 10 are Enter, 9 is Tab, 8 and 127 are Backspace,
// 27 is ESC, other bytes below 32 are ^letters.
Key KeyFromCharacter(wchar_t character);
// A curses KEY_ code. Function keys above 12 are shifted ones, counted on
// from F12 by shift_offset (12 on xterm-like terminals, 10 on rxvt).
Key KeyFromCursesCode(int code, int shift_offset);
// How many function keys a terminal counts before its shifted ones, from
// its name (TERM).
int ShiftOffsetForTerminal(const std::string& term);

// The bytes after an ESC that started a sequence curses did not recognise
// ("[15;2~", "OP", "[1;2S"): the xterm forms of arrows, Home/End, paging,
// Delete and F1-F12 with or without Shift. Nothing: no key of ours.
std::optional<Key> KeyFromEscapeSequence(const std::string& after_escape);
// Whether bytes after ESC form a whole sequence yet: "[" takes parameter
// bytes up to a final byte from '@' to '~', "O" takes one more byte.
bool EscapeSequenceComplete(const std::string& after_escape);

}  // namespace standin::terminal
