/*
 * Runs one prompt as a loop of its own: Ask places the question in the shared view state, repaints
 * before each wait, and hands each key to Edit, which changes the field or ends the prompt. The
 * prompt stands in the view from the start of Ask until its loop ends, which is why Edit may use
 * it without a check. Accepted answers stay in last_ by topic, where Up finds them at a later
 * prompt.
 */
#include "standin/terminal/line_reader.h"

#include "standin/cp932.h"

namespace standin::terminal {

std::optional<std::string> LineReader::Ask(const Question& question) {
  view_.prompt = PromptLine{question.prompt, TextField(question.capacity, question.initial), question.width,
                            !question.initial.empty(), question.help};
  std::optional<std::string> answer;
  while (true) {
    painter_.PaintNow();
    std::optional<Key> key = terminal_.ReadKey(-1);
    // A wait may end without a key while the terminal is still open; the loop then repaints and
    // waits again.
    if (!key) {
      if (terminal_.closed()) break;
      continue;
    }
    if (!Edit(*key, question, answer)) break;
  }
  view_.prompt.reset();
  // A cancelled prompt leaves the topic's last text as it was, while an empty answer taken with
  // Enter replaces it.
  if (answer) last_[question.topic] = *answer;
  painter_.PaintNow();
  return answer;
}

bool LineReader::Edit(const Key& key, const Question& question, std::optional<std::string>& answer) {
  TextField& field = view_.prompt->field;
  // The text offered goes as soon as something is typed over it; any
  // other key keeps it for editing.
  bool fresh = view_.prompt->fresh;
  view_.prompt->fresh = false;
  if (fresh && (key.kind == KeyKind::kText || key.kind == KeyKind::kTab)) field.Clear();
  switch (key.kind) {
    case KeyKind::kEnter: answer = field.text(); return false;
    case KeyKind::kEscape: return false;
    case KeyKind::kBackspace: field.Backspace(); break;
    case KeyKind::kDelete: field.Delete(); break;
    case KeyKind::kLeft: field.Left(); break;
    case KeyKind::kRight: field.Right(); break;
    case KeyKind::kHome: field.Home(); break;
    case KeyKind::kEnd: field.End(); break;
    case KeyKind::kUp:
      if (auto last = last_.find(question.topic); last != last_.end()) field.Set(last->second);
      break;
    // A resize types nothing, so the flag cleared above is restored and the offered text still
    // gives way to the first character typed.
    case KeyKind::kResize: view_.prompt->fresh = fresh; break;
    case KeyKind::kControl:
      if (key.letter == 'U') field.Clear();
      else if (key.letter == 'L') terminal_.Invalidate();
      break;
    case KeyKind::kTab:
      if (!field.Insert("\t")) terminal_.Beep();
      break;
    case KeyKind::kText: {
      // A character outside code page 932 cannot reach the program.
      std::optional<std::string> bytes = Utf8ToCp932(key.text);
      if (!bytes || !field.Insert(*bytes)) terminal_.Beep();
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace standin::terminal
