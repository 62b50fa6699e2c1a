// Every message the editor has shown, in order, held compactly: a marking
// pass shows one per hit, so a long run's history is as many texts as it
// has hits, and a string of its own each would cost several times the
// texts themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    uint32_t chunk = 0;
    uint32_t start = 0;  // in the chunk
    uint32_t length = 0;
    uint16_t kind = 0;
  };
  // Texts lie whole in chunks of a fixed size (a longer text in one of its
  // own), so that the history never needs room for two copies of itself
  // while it grows, and a text is copied out in one piece.
  std::vector<std::string> chunks_;
  std::vector<Entry> entries_;
};

}  // namespace standin
