// What the view keeps besides the editor's state: where the screen stands
// over the current file, the message line and an open prompt. The files,
// their cursor lines and marks live in the model (EditorState) alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "standin/terminal/message_log.h"
#include "standin/terminal/text_field.h"

namespace standin::terminal {

struct PromptLine {
  std::string prompt;  // code page 932, shown in front of the field
  TextField field;
  int width = 72;      // the field's columns on screen at most
  bool fresh = false;  // the text offered is untouched: typing replaces it
  std::vector<std::string> help;  // UTF-8, shown above the status line
};

struct ViewState {
  std::size_t column = 0;   // the cursor's byte offset in its line
  int goal_column = -1;     // display column that up and down keep; -1: none
  int top = 1;              // the first line on screen
  int left = 0;             // the first display column on screen
  std::string shown_name;   // the file the last screen showed
  int shown_cursor = 0;     // its cursor line then: a change from elsewhere
                            // (a jump of Korvo's) puts the column at 0
  std::string message;      // the message line, code page 932
  bool message_failure = false;  // a failure (kind 0): drawn bold
  std::optional<PromptLine> prompt;  // a prompt replaces the message line
  bool help = false;        // the help screen covers the text
  bool log_shown = false;   // the message log covers the text
  MessageLog log;           // every message of the session
};

}  // namespace standin::terminal
