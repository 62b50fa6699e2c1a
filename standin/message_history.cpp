#include "standin/message_history.h"

namespace standin {

void MessageHistory::Add(const std::string& text, uint16_t kind) {
  entries_.push_back(Entry{bytes_.size(), static_cast<uint32_t>(text.size()), kind});
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

ShownMessage MessageHistory::operator[](std::size_t i) const {
  const Entry& entry = entries_.at(i);
  auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(entry.start);
  return ShownMessage{std::string(first, first + entry.length), entry.kind};
}

}  // namespace standin
