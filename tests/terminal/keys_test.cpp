/*
 * Brings characters, curses codes and raw escape sequences to one Key type and compares them by
 * the label KeyLabel gives. Later tests go the other way, from a Key to its code in the tag jump
 * key list, and sort the keys that merely leave a held screen from those with work of their own.
 * No curses screen is started: the KEY_ values are plain constants and the terminal's name is
 * passed as text.
 */
#include "standin/terminal/keys.h"
#include "standin/terminal/terminal.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "standin/key_list.h"

namespace standin::terminal {
namespace {

struct CharacterCase {
  wchar_t character;
  const char* label;
};

TEST(KeysTest, ControlBytesAreToldApartFromTheKeysThatShareThem) {
  // Enter, Tab, Backspace and ESC share their bytes with Ctrl-M, Ctrl-J, Ctrl-I, Ctrl-H and
  // Ctrl-[, and the named key wins. Other control bytes are shown as the character 64 places
  // higher: 14 + 64 is 78, the letter N, and 0 gives ^@.
  const CharacterCase cases[] = {
      {13, "Enter"}, {10, "Enter"}, {9, "Tab"}, {8, "Backspace"}, {127, "Backspace"},
      {27, "ESC"},   {14, "^N"},    {2, "^B"},  {17, "^Q"},       {0, "^@"},
      {'a', "a"},    {L'あ', "あ"},
  };
  for (const CharacterCase& row : cases)
    EXPECT_EQ(KeyLabel(KeyFromCharacter(row.character)), row.label) << "character " << int(row.character);
}

struct CursesCase {
  int code;
  // How far a shifted function key's number lies above the plain one.
  int shift_offset;
  const char* label;
};

TEST(KeysTest, ShiftedFunctionKeysCountOnFromTheTerminalsOwnOffset) {
  // With offset 12, code F17 is Shift-F5, since 17 - 12 = 5. The same code F15 means Shift-F3 at
  // offset 12 but Shift-F5 at offset 10, so the offset has to match the terminal. F30 would leave
  // 18, which is no key, and shows as "?".
  const CursesCase cases[] = {
      {KEY_F(5), 12, "F5"},        {KEY_F(17), 12, "Shift-F5"}, {KEY_F(15), 12, "Shift-F3"},
      {KEY_F(15), 10, "Shift-F5"}, {KEY_F(18), 12, "Shift-F6"}, {KEY_F(30), 12, "?"},
      {KEY_UP, 12, "Up"},          {KEY_NPAGE, 12, "PgDn"},     {KEY_DC, 12, "Delete"},
      {KEY_BACKSPACE, 12, "Backspace"}, {KEY_ENTER, 12, "Enter"},
  };
  for (const CursesCase& row : cases)
    EXPECT_EQ(KeyLabel(KeyFromCursesCode(row.code, row.shift_offset)), row.label) << "code " << row.code;
  EXPECT_EQ(ShiftOffsetForTerminal("rxvt-unicode-256color"), 10);
  EXPECT_EQ(ShiftOffsetForTerminal("xterm-256color"), 12);
  EXPECT_EQ(ShiftOffsetForTerminal("tmux-256color"), 12);
}

struct SequenceCase {
  // The bytes that follow ESC, without ESC itself.
  const char* after_escape;
  const char* label;  // nullptr: no key
};

TEST(KeysTest, EscapeSequencesCursesDidNotKnowAreDecodedOrDroppedWhole) {
  // In "[15;2~" the 15 stands for F5 and the 2 after the semicolon for Shift. The last row holds
  // an unknown number, a final byte that does not fit its introducer, a sequence cut short and an
  // unknown letter; each must give no key rather than a part of its bytes as text.
  const SequenceCase cases[] = {
      {"[15;2~", "Shift-F5"}, {"[15~", "F5"},   {"[17;2~", "Shift-F6"}, {"[20~", "F9"},
      {"OP", "F1"},           {"[1;2R", "Shift-F3"}, {"[A", "Up"},     {"OB", "Down"},
      {"[3~", "Delete"},      {"[5~", "PgUp"},   {"[1~", "Home"},      {"[F", "End"},
      {"[99~", nullptr},      {"[P", nullptr},   {"[15;2", nullptr},   {"Ox", nullptr},
  };
  for (const SequenceCase& row : cases) {
    std::optional<Key> key = KeyFromEscapeSequence(row.after_escape);
    if (row.label) {
      ASSERT_TRUE(key) << row.after_escape;
      EXPECT_EQ(KeyLabel(*key), row.label) << row.after_escape;
    } else {
      // The text after << is evaluated only when the check fails, and then key holds a value.
      EXPECT_FALSE(key) << row.after_escape << " gave " << KeyLabel(*key);
    }
  }
}

TEST(KeysTest, AnEscapeSequenceIsWholeAtItsFinalByte) {
  EXPECT_FALSE(EscapeSequenceComplete(""));
  EXPECT_FALSE(EscapeSequenceComplete("["));
  // Digits and semicolons are parameters, so more bytes must follow; the tilde below ends the
  // sequence.
  EXPECT_FALSE(EscapeSequenceComplete("[15;2"));
  EXPECT_TRUE(EscapeSequenceComplete("[15;2~"));
  EXPECT_TRUE(EscapeSequenceComplete("[A"));
  EXPECT_FALSE(EscapeSequenceComplete("O"));
  EXPECT_TRUE(EscapeSequenceComplete("OP"));
}

TEST(KeysTest, EveryKeyOfTheTagJumpListHasAKeyThatSendsItsCode) {
  // In the order of the list below, since the two are compared by index.
  const Key keys[] = {ControlKey('N'), ControlKey('B'), PlainKey(KeyKind::kEscape), FunctionKey(5),
                      FunctionKey(5, true)};
  // Some codes are followed by a dot and others directly by the next code, yet five must come out;
  // #F5 is the shifted F5.
  std::vector<std::string> codes = SplitKeyList("^N.^B.\\Ec\\F5#F5");
  ASSERT_EQ(codes.size(), 5u);
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(KeyListCode(keys[i]), codes[i]);
}

TEST(KeysTest, OnlyKeysOfNoWorkOfTheirOwnMerelyLeaveAHeldScreen) {
  for (const Key& key : {PlainKey(KeyKind::kEnter), TextKey(" "), PlainKey(KeyKind::kEscape), TextKey("x"),
                         PlainKey(KeyKind::kBackspace), PlainKey(KeyKind::kDelete), PlainKey(KeyKind::kTab)})
    EXPECT_TRUE(KeyOnlyLeavesHold(key)) << KeyLabel(key);
  // These keys do something in the view itself, so they must not be used up by leaving the screen.
  for (const Key& key : {FunctionKey(9), FunctionKey(5, true), ControlKey('N'), ControlKey('R'), ControlKey('Q'),
                         PlainKey(KeyKind::kDown), PlainKey(KeyKind::kPageUp)})
    EXPECT_FALSE(KeyOnlyLeavesHold(key)) << KeyLabel(key);
}

TEST(KeysTest, KeysWithoutACodeInTheNotationGiveNone) {
  // F10 is written with the digit 0; F11 has no code at all.
  EXPECT_EQ(KeyListCode(FunctionKey(10)), "\\F0");
  EXPECT_EQ(KeyListCode(PlainKey(KeyKind::kEnter)), "\\Cr");
  EXPECT_FALSE(KeyListCode(FunctionKey(11)));
  EXPECT_FALSE(KeyListCode(PlainKey(KeyKind::kUp)));
  EXPECT_FALSE(KeyListCode(TextKey("n")));
}

}  // namespace
}  // namespace standin::terminal
