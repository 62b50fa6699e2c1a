// The stand-in's face for people: what Korvo asks of the editor, answered
// on the terminal. Prompts are edited on the message line, key waits take
// the keys of the list Korvo sends, messages appear as they come, and the
// screen follows every change of the state (at most once a frame).
//
// Pauses (YMSVC_Pause) count ticks of 1/18.2 s. A pause of one tick, the
// marking pass's pause after each progress line, is there so that the
// line can be seen; a drawn screen stays until the next frame anyway, so
// the pause draws a frame when one is due (at most every kFrameInterval)
// and never waits: a pass of 1,000 hits is not held back by 55 s of
// pauses, nor by any. A longer pause (30 for notices) is held whole,
// unless a key comes first; the key ends the pause and stays to be read,
// so typing ahead skips notices.
//
// Every call takes the terminal back from Korvo's run first, if the run
// had its signal keys (korvo_watch.h).
#pragma once

#include <chrono>

#include "standin/face.h"
#include "standin/terminal/line_reader.h"
#include "standin/terminal/painter.h"
#include "standin/terminal/terminal.h"
#include "standin/terminal/view_state.h"

namespace standin::terminal {

class TerminalFace : public Face {
 public:
  TerminalFace(Terminal& terminal, ViewState& view, Painter& painter, LineReader& reader)
      : terminal_(terminal), view_(view), painter_(painter), reader_(reader) {}

  std::optional<PromptReply> Prompt(const EditorState& state, const PromptQuery& query) override;
  std::optional<int> WaitKey(const EditorState& state, const std::vector<std::string>& keys) override;
  std::string WordAtCursor(const EditorState& state) override;
  void ShowMessage(const EditorState& state, const std::string& text, uint16_t kind) override;
  void Pause(uint16_t ticks) override;
  void HandOverScreen() override;
  void RestoreScreen(const EditorState& state) override;
  void Bell(uint16_t count) override;
  void StateChanged(const EditorState& state) override;
  void FilesSaved(const std::vector<std::string>& saved, const std::vector<std::string>& failed) override;
  void TagJumpFrom(const EditorState& state, int slot, int line) override;

 private:
  // The terminal back from the commands, if they had it.
  void TakeBack();
  // What a command wrote while the editor had the screen, shown now that
  // it has ended, until a key.
  void ShowCommandOutput();
  // "hit N of M" for the status line while the walk waits.
  std::string WalkPosition(const EditorState& state) const;

  bool answer_given_ = false;          // this request carried a prompt's answer
  bool command_may_have_run_ = false;  // a request has come since that answer

  Terminal& terminal_;
  ViewState& view_;
  Painter& painter_;
  LineReader& reader_;
};

// The word at or just before column of line (code page 932): letters,
// digits, '_' and double-byte characters. Empty when there is none.
std::string WordAt(const std::string& line, std::size_t column);

}  // namespace standin::terminal
