/*
 * Edits a prompt's text around a cursor kept as a byte offset, with Insert and Set holding the
 * text to room_ bytes.
 */
#include "standin/terminal/text_field.h"

#include "standin/cp932.h"
#include "standin/terminal/line_editing.h"

namespace standin::terminal {

// A capacity of 8 leaves room for 7 bytes; 0 gives no room, where a plain subtraction would wrap
// to a huge size.
TextField::TextField(std::size_t capacity, std::string initial) : room_(capacity > 0 ? capacity - 1 : 0) {
  Set(initial);
}

bool TextField::Insert(const std::string& character) {
  // With room_ 7 and 6 bytes held, a double-byte character is refused whole.
  if (character.empty() || text_.size() + character.size() > room_) return false;
  text_.insert(cursor_, character);
  cursor_ += character.size();
  return true;
}

void TextField::Backspace() {
  if (cursor_ == 0) return;
  std::size_t previous = PreviousCharacter(text_, cursor_);
  text_.erase(previous, cursor_ - previous);
  cursor_ = previous;
}

void TextField::Delete() {
  if (cursor_ < text_.size()) text_.erase(cursor_, NextCharacter(text_, cursor_) - cursor_);
}

void TextField::Left() { cursor_ = PreviousCharacter(text_, cursor_); }

void TextField::Right() { cursor_ = NextCharacter(text_, cursor_); }

void TextField::Clear() {
  text_.clear();
  cursor_ = 0;
}

void TextField::Set(const std::string& text) {
  text_ = CutCp932(text, room_);
  cursor_ = text_.size();
}

}  // namespace standin::terminal
