// What the view keeps besides the editor's state: where the screen stands
// over the current file, the message line and an open prompt. The files,
// their cursor lines and marks live in the model (EditorState) alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "standin/terminal/keys.h"
#include "standin/terminal/message_log.h"
#include "standin/terminal/output_filter.h"
#include "standin/terminal/text_field.h"

namespace standin::terminal {

struct PromptLine {
  std::string prompt;  // code page 932, shown in front of the field
  TextField field;
  int width = 72;      // the field's columns on screen at most
  bool fresh = false;  // the text offered is untouched: typing replaces it
  // UTF-8 lines shown above the status line, in forms (prompt_help.h)
  std::vector<std::vector<std::string>> help;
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
  int cover_scroll = 0;     // rows the help is scrolled down, the log back
  MessageLog log;           // every message of the session
  std::string walk;         // "hit 2 of 4" while tag-jump mode waits
  int walk_slot = -1;       // where the run's last "$M15J" read its place:
  int walk_line = 0;        // the result file and the walk's position
  std::vector<std::string> answers;  // given at Korvo's prompts this run
  std::vector<std::string> replay;   // answers for the prompts of a re-run,
                                     // the first at the back
  std::vector<std::string> saved;    // what the run's "$M06F" wrote (UTF-8)
  std::vector<std::string> unsaved;  // and could not write
  std::string search_word;  // the run's search word (code page 932): a
                            // jump puts the cursor on it
  // What Korvo's commands write in: their locale's, which the view's own
  // switch to UTF-8 (terminal_view.cpp) leaves as it was for them.
  TextEncoding command_encoding = TextEncoding::kUtf8;

  bool covered() const { return help || log_shown; }
  void Uncover() {
    help = log_shown = false;
    cover_scroll = 0;
  }
  // Up, Down, PgUp and PgDn scroll the help or the log; true when key did.
  // The painter keeps the scroll within what there is to show.
  bool ScrollCover(const Key& key, int page) {
    int step = key.kind == KeyKind::kUp ? -1 : key.kind == KeyKind::kDown ? 1
             : key.kind == KeyKind::kPageUp ? -page : key.kind == KeyKind::kPageDown ? page : 0;
    if (step == 0) return false;
    cover_scroll += log_shown ? -step : step;
    return true;
  }
};

}  // namespace standin::terminal
