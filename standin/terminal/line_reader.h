// A prompt with an editable field on the message line, for Korvo's string
// input and the view's own questions alike. Enter takes the text, ESC
// cancels; Up brings back the text given last at a prompt of the same
// topic.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "standin/terminal/painter.h"
#include "standin/terminal/terminal.h"
#include "standin/terminal/view_state.h"

namespace standin::terminal {

struct Question {
  std::string prompt;      // code page 932
  std::size_t capacity;    // bytes of the answer with its NUL
  int width = 72;          // columns of the field on screen at most
  std::string initial;     // code page 932
  std::string topic;       // answers of one topic share their last text
  // UTF-8 lines that explain the prompt, in forms (prompt_help.h)
  std::vector<std::vector<std::string>> help = {};
};

class LineReader {
 public:
  LineReader(Terminal& terminal, ViewState& view, Painter& painter)
      : terminal_(terminal), view_(view), painter_(painter) {}

  // The text entered, code page 932; nothing when cancelled or when the
  // terminal is gone (terminal.closed()).
  std::optional<std::string> Ask(const Question& question);

 private:
  // False when the key ends the prompt; answer then holds the outcome.
  bool Edit(const Key& key, const Question& question, std::optional<std::string>& answer);

  Terminal& terminal_;
  ViewState& view_;
  Painter& painter_;
  std::map<std::string, std::string> last_;  // topic -> text given last
};

}  // namespace standin::terminal
