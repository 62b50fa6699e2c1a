/*
 * Packs message texts end to end into reserved string chunks and finds each one again through an
 * entry of chunk, start and length.
 */
#include "standin/message_history.h"

#include <algorithm>

namespace standin {

namespace {

constexpr std::size_t kChunkBytes = 1 << 16;

}  // namespace

void MessageHistory::Add(const std::string& text, uint16_t kind) {
  // A text that exactly fills the room left still goes in, so appending never makes a chunk
  // reallocate.
  if (chunks_.empty() || chunks_.back().size() + text.size() > chunks_.back().capacity()) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunkBytes, text.size()));
  }
  std::string& chunk = chunks_.back();
  entries_.push_back(Entry{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunk.size()),
                           static_cast<uint32_t>(text.size()), kind});
  chunk += text;
}

ShownMessage MessageHistory::operator[](std::size_t i) const {
  // at() throws past the end, also for back() on an empty history, where size() - 1 wraps round.
  const Entry& entry = entries_.at(i);
  return ShownMessage{chunks_[entry.chunk].substr(entry.start, entry.length), entry.kind};
}

}  // namespace standin
