// The view's keys, bound in one table: the help screen, the man page and
// docs/standin-keys.md all list what this table holds.
//
// Control letters that a terminal sends as the same byte as another key
// are never bound to anything of their own: ^I is Tab, ^M and ^J are Enter,
// ^H is Backspace (as DEL is), ^[ is ESC. ^S and ^Q reach the view because
// it turns flow control off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/terminal/keys.h"

namespace standin::terminal {

enum class Action {
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kLineStart,
  kLineEnd,
  kGoToLine,
  kNextFile,
  kPreviousFile,
  kOpenFile,
  kSave,
  kNewLine,
  kDeleteBefore,
  kDeleteAt,
  kInsertTab,
  kRunKorvo,
  kRunKorvoAgain,
  kClearFileMarks,
  kClearAllMarks,
  kMessageLog,
  kHelp,
  kRedraw,
  kQuit,
};

struct Binding {
  Key key;
  Action action;
  const char* help;  // what the key does, for the help screen
};

const std::vector<Binding>& KeyBindings();
std::optional<Action> ActionFor(const Key& key);
// The first key bound to action, for hints ("F9").
std::string KeyFor(Action action);

// The help screen: every binding, and the keys of the prompts and of
// tag-jump mode, side by side where the screen is wide enough.
struct HelpText {
  std::vector<std::string> editor;
  std::vector<std::string> elsewhere;
};
HelpText Help();

}  // namespace standin::terminal
