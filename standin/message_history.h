// Every message the editor has shown, in order, held compactly: a marking
// pass shows one per hit, so a long run's history is as many texts as it
// has hits, and a string of its own each would cost several times the
// texts themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace standin {

struct ShownMessage {
  std::string text;
  uint16_t kind = 0;  // 0 failure, 1 notice, as the program sends it
};

class MessageHistory {
 public:
  void Add(const std::string& text, uint16_t kind);
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // A copy of message i (from 0), or of the last one.
  ShownMessage operator[](std::size_t i) const;
  ShownMessage back() const { return (*this)[size() - 1]; }

 private:
  struct Entry {
    std::size_t start = 0;  // in bytes_
    uint32_t length = 0;
    uint16_t kind = 0;
  };
  // Deques grow in blocks without moving what they hold, so the history
  // never needs room for two copies of itself while it grows.
  std::deque<char> bytes_;
  std::deque<Entry> entries_;
};

}  // namespace standin
