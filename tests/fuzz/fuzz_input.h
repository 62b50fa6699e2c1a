// Hands out a fuzz input's bytes in the pieces a target asks for. Past the
// end every read gives zeros and Exhausted() turns true, so a target can
// decide what running out means (the input-driven editor closes the link).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() {
    if (used_ >= size_) {
      exhausted_ = true;
      return 0;
    }
    return data_[used_++];
  }
  uint16_t Word() {
    uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  // One of count choices.
  unsigned Pick(unsigned count) { return Byte() % count; }
  // Up to limit bytes, the count taken from the input first.
  std::string Text(size_t limit) {
    size_t length = Byte() % (limit + 1);
    std::string text;
    for (size_t i = 0; i < length && !exhausted_; ++i) text += static_cast<char>(Byte());
    return text;
  }
  bool Exhausted() const { return exhausted_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
  bool exhausted_ = false;
};
