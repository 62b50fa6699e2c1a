/*
 * Binds keys to editor actions in one table and derives the key lookup, the key hints and the
 * editor half of the help screen from it. A pressed Key goes to ActionFor, which scans the table
 * from the top; KeyFor scans it the other way round, from action to key label. Help walks the same
 * rows in table order, so a row added there reaches lookup, hints and help at once. The keys of
 * prompts and of tag-jump mode are not in the table, and their help lines are written out by hand.
 */
#include "standin/terminal/key_table.h"

#include <algorithm>

namespace standin::terminal {

const std::vector<Binding>& KeyBindings() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Row order matters: lookups take the first match, and the help screen lists the rows as
  // they stand here.
  static const std::vector<Binding> bindings = {
      {PlainKey(KeyKind::kUp), Action::kUp, "cursor up a line"},
      {PlainKey(KeyKind::kDown), Action::kDown, "cursor down a line"},
      {PlainKey(KeyKind::kLeft), Action::kLeft, "cursor left a character"},
      {PlainKey(KeyKind::kRight), Action::kRight, "cursor right a character"},
      {PlainKey(KeyKind::kPageUp), Action::kPageUp, "up a screen"},
      {PlainKey(KeyKind::kPageDown), Action::kPageDown, "down a screen"},
      {PlainKey(KeyKind::kHome), Action::kLineStart, "start of the line"},
      {PlainKey(KeyKind::kEnd), Action::kLineEnd, "end of the line"},
      {ControlKey('G'), Action::kGoToLine, "go to a line by its number"},
      {FunctionKey(6), Action::kNextFile, "next open file"},
      {FunctionKey(6, true), Action::kPreviousFile, "previous open file"},
      {ControlKey('O'), Action::kOpenFile, "open another file by name"},
      {ControlKey('S'), Action::kSave, "save the current file"},
      {PlainKey(KeyKind::kEnter), Action::kNewLine, "break the line (new line)"},
      {PlainKey(KeyKind::kBackspace), Action::kDeleteBefore, "delete the character before the cursor"},
      {PlainKey(KeyKind::kDelete), Action::kDeleteAt, "delete the character at the cursor"},
      {PlainKey(KeyKind::kTab), Action::kInsertTab, "insert a tab"},
      {FunctionKey(9), Action::kRunKorvo, "run Korvo (asks for its option string)"},
      {ControlKey('R'), Action::kRunKorvoAgain, "run Korvo again with the last answers"},
      {FunctionKey(7), Action::kClearFileMarks, "clear the marks of the current file"},
      {FunctionKey(7, true), Action::kClearAllMarks, "clear the marks of all files"},
      {FunctionKey(2), Action::kMessageLog, "the messages Korvo showed, newest last"},
      {FunctionKey(1), Action::kHelp, "this help"},
      {ControlKey('L'), Action::kRedraw, "draw the screen afresh"},
      {ControlKey('Q'), Action::kQuit, "quit (twice when files are unsaved)"},
  };
  return bindings;
}

// Keys compare by all their fields, shift included, so F6 and Shift-F6 find different rows. A key
// without a row, such as a plain character, gives nothing.
std::optional<Action> ActionFor(const Key& key) {
  for (const Binding& binding : KeyBindings())
    if (binding.key == key) return binding.action;
  return std::nullopt;
}

std::string KeyFor(Action action) {
  for (const Binding& binding : KeyBindings())
    if (binding.action == action) return KeyLabel(binding.key);
  return "?";
}

namespace {

// The help text starts at column 16, or one space after a key too long for that: "  F9" (4) is
// padded to 16, while a key of 14 characters makes 16 with its indent and is padded to 17.
std::string HelpLine(const std::string& key, const std::string& help) {
  std::string line = "  " + key;
  line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
  return line + help;
}

}  // namespace

HelpText Help() {
  HelpText help;
  help.editor.push_back("Keys of the editor (any key closes this help");
  for (const Binding& binding : KeyBindings()) help.editor.push_back(HelpLine(KeyLabel(binding.key), binding.help));
  help.editor.push_back(HelpLine("other keys", "type the character (code page 932 only)"));
  // These keys have no Binding, so a change to how prompts or tag-jump mode read keys has to be
  // repeated here.
  help.elsewhere = {
      "At a prompt on the message line:",
      HelpLine("Enter", "take the text"),
      HelpLine("ESC", "cancel"),
      HelpLine("Left Right", "move in the text"),
      HelpLine("Home End", "to its start, its end"),
      HelpLine("Backspace", "delete before the cursor"),
      HelpLine("Delete", "delete at the cursor"),
      HelpLine("^U", "clear the text"),
      HelpLine("Up", "the text given last here"),
      "",
      "In Korvo's tag-jump mode:",
      HelpLine("^N  F5", "next result line"),
      HelpLine("^B  Shift-F5", "previous result line"),
      HelpLine("ESC", "end tag-jump mode"),
      HelpLine("F2  F1  ^L", "messages, this help, redraw"),
  };
  return help;
}

}  // namespace standin::terminal
