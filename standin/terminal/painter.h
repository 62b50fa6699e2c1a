// Draws the whole screen from the editor's state and the view's: the
// current file with line numbers (a '*' after the number and a highlight
// for a marked line, the cursor line's number inverted), the status line,
// and the message line or prompt. Each screen is drawn into the curses
// window and sent in one refresh, so it never flickers.
//
// Korvo can change the state thousands of times a second (a marking pass
// makes a dozen requests a hit); PaintSoon draws at most once a frame and
// leaves the rest to the next call or to Flush, and Defer only notes that
// the screen is behind.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "standin/editor_state.h"
#include "standin/terminal/terminal.h"
#include "standin/terminal/view_state.h"

namespace standin::terminal {

constexpr std::chrono::milliseconds kFrameInterval{40};

// The letter that names slot (0 to 31) in Korvo's commands; "#33" and so
// on for the slots beyond, which no letter names.
std::string SlotName(int slot);

std::size_t MarksInAllFiles(const EditorState& state);
// The status line's mark counts: "marks 2 in file, 4 in all".
std::string MarkCounts(std::size_t in_file, std::size_t in_all);

// Rows of the screen that show text: all but the status and message lines.
int TextRows(int screen_rows);

// Lines kept between the cursor and the top or bottom edge when the file
// is longer than the screen, as far as the file's ends allow.
constexpr int kScrollMargin = 3;

// Moves the view so that the cursor of file (the current one) is on
// screen, columns counted after the line numbers. A file that fits on the
// screen is shown whole from its first line. Otherwise a step (the cursor
// at most a line past the screen) scrolls just enough to keep
// kScrollMargin lines beyond the cursor; a file the last screen did not
// show, or a jump from further away, puts the cursor line in the middle.
// The screen never scrolls further down than the end line needs.
void FollowCursor(ViewState& view, const OpenFile& file, int rows, int columns);
// Columns of the line-number gutter for a file of line_count lines.
int GutterWidth(int line_count);

class Painter {
 public:
  Painter(Terminal& terminal, ViewState& view) : terminal_(terminal), view_(view) {}
  void Attach(const EditorState& state) { state_ = &state; }

  void PaintNow();
  void PaintSoon();
  void Flush();
  void Defer() { pending_ = true; }

 private:
  void Paint();
  void PaintText(const OpenFile& file, int rows, int columns);
  void PaintHelp(int rows, int columns);
  void PaintLog(int rows, int columns);
  void PaintPromptHelp(const std::vector<std::vector<std::string>>& forms, int rows, int columns);
  void PaintStatus(int row, int columns);
  // From row on, one row for each start column of the message.
  void PaintMessage(int row, int columns, const std::vector<int>& starts);
  void PlaceCursor(int rows, int text_rows, int columns);

  Terminal& terminal_;
  ViewState& view_;
  const EditorState* state_ = nullptr;
  std::chrono::steady_clock::time_point last_{};
  bool pending_ = false;
};

}  // namespace standin::terminal
