// The editable field of a prompt on the message line. It holds code page
// 932 bytes, as the program's destination buffer will, and never more than
// the destination takes besides its NUL, so what the user sees is what the
// program gets.
#pragma once

#include <cstddef>
#include <string>

namespace standin::terminal {

class TextField {
 public:
  // capacity: the destination's bytes, its NUL included (at least 1).
  TextField(std::size_t capacity, std::string initial = {});

  // Inserts one character's bytes at the cursor; false, changing nothing,
  // when they would not fit.
  bool Insert(const std::string& character);
  void Backspace();
  void Delete();
  void Left();
  void Right();
  void Home() { cursor_ = 0; }
  void End() { cursor_ = text_.size(); }
  void Clear();
  // The whole text replaced, cut at a character boundary to fit.
  void Set(const std::string& text);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }  // a byte offset in text()
  std::size_t room() const { return room_; }      // bytes the text may take

 private:
  std::size_t room_;
  std::string text_;
  std::size_t cursor_ = 0;
};

}  // namespace standin::terminal
