// The stand-in's face: everything in which the editor meets a person (or a
// script standing in for one). The model decides what each service means
// and calls its face only for what a user would do or see; the scripted
// face answers from a scenario's queues, a terminal face from the keyboard.
// A face holds no editor state of its own: it is handed the state to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/editor_state.h"

namespace standin {

// The unit of YMSVC_Pause: one tick of the PC timer, 1/18.2 s, about 55 ms,
// so the notice pause of 30 holds a message for about 1.6 s.
constexpr int kPauseTickMicroseconds = 54925;

// The string prompt of YMSVC_SGetS, as the program's request block gives it.
struct PromptQuery {
  std::string prompt;     // the text in front of the input field
  uint16_t capacity = 0;  // bytes the destination takes, its NUL included
  uint16_t width = 0;     // the field's width on screen; the program sends 72
  uint16_t kind = 0;      // 4: the search word, 1: a file specification
};

struct PromptReply {
  bool cancelled = false;  // ESC at the prompt
  std::string text;        // what was typed; the model cuts it to capacity
};

class Face {
 public:
  virtual ~Face() = default;

  // What the user enters at the prompt. Nothing means the face has no
  // answer to give (a script ran out); the stand-in then closes the link
  // rather than guess.
  virtual std::optional<PromptReply> Prompt(const EditorState& state, const PromptQuery& query) = 0;
  // Waits for one of keys, the key codes of YMSVC_Yumo in the list's order
  // ("^N.", "\Ec", "#F5", see key_list.h); returns the 0-based index of the
  // key pressed. Nothing: no key to give, the link is closed.
  virtual std::optional<int> WaitKey(const EditorState& state, const std::vector<std::string>& keys) = 0;
  // The word at the cursor for YMSVC_Word; empty when there is none.
  virtual std::string WordAtCursor(const EditorState& state) = 0;

  virtual void ShowMessage(const EditorState& state, const std::string& text, uint16_t kind) = 0;
  virtual void Pause(uint16_t ticks) = 0;
  // YMSVC_Screen 4: a command is about to run and gets the terminal.
  virtual void HandOverScreen() = 0;
  // YMSVC_Screen 1: the editor takes the screen back and draws it afresh.
  virtual void RestoreScreen(const EditorState& state) = 0;
  // YMSVC_Fn16h: the bell, count times.
  virtual void Bell(uint16_t count) = 0;
  // After every request that changed the state, so that a view can redraw.
  virtual void StateChanged(const EditorState& /*state*/) {}
  // "$M06F" has written these files (their names as shown) and could not
  // write those in failed.
  virtual void FilesSaved(const std::vector<std::string>& /*saved*/, const std::vector<std::string>& /*failed*/) {}
  // "$M15J" is about to read its place from line of the file in slot: the
  // walk stands on that line of the result file.
  virtual void TagJumpFrom(const EditorState& /*state*/, int /*slot*/, int /*line*/) {}
};

}  // namespace standin
