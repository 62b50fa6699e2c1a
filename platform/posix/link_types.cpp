/*
 * Checks an editor's answer against the request's output windows, and finds program memory in the
 * request for the editor's side. Both work on linear addresses and keep no state. The readers copy
 * bytes out, while FindWindow returns a pointer into the request.
 */
#include "platform/posix/link_types.h"

#include <algorithm>
#include <cstring>

namespace hostlink {

std::string CheckAnswer(const Request& request, const Answer& answer) {
  for (const Block& block : answer.blocks) {
    // The sum may reach 0x10000 but not pass it: at offset 0xFFF0, 16 bytes fit and 17 break the
    // answer.
    if (uint32_t{block.offset} + block.bytes.size() > 0x10000)
      return "answer block crosses the end of its segment";
    // An empty block, or one wholly outside the transfer area, needs no window.
    if (!TouchesTransferArea(block.start(), block.end())) continue;
    bool inside = std::any_of(request.outputs.begin(), request.outputs.end(),
                              [&](const Window& window) {
                                return block.start() >= window.start() && block.end() <= window.end();
                              });
    if (!inside) return "answer writes program memory outside every output window";
  }
  return {};
}

// One block must hold the whole range; adjacent blocks are not joined.
static const Block* FindInput(const Request& request, uint32_t start, std::size_t length) {
  for (const Block& block : request.inputs)
    if (start >= block.start() && start + length <= block.end()) return &block;
  return nullptr;
}

bool ReadProgramBytes(const Request& request, uint16_t segment, uint16_t offset,
                      std::size_t length, std::vector<uint8_t>& out) {
  uint32_t start = Linear(segment, offset);
  const Block* block = FindInput(request, start, length);
  if (!block) return false;
  auto first = block->bytes.begin() + (start - block->start());
  out.assign(first, first + static_cast<std::ptrdiff_t>(length));
  return true;
}

bool ReadProgramText(const Request& request, uint16_t segment, uint16_t offset, std::string& out) {
  uint32_t start = Linear(segment, offset);
  // Asking for one byte rules out empty blocks, so room is at least 1.
  const Block* block = FindInput(request, start, 1);
  if (!block) return false;
  const uint8_t* first = block->bytes.data() + (start - block->start());
  std::size_t room = block->end() - start;
  const void* nul = std::memchr(first, 0, room);
  out.assign(reinterpret_cast<const char*>(first), nul ? static_cast<const uint8_t*>(nul) - first : room);
  return true;
}

const Window* FindWindow(const Request& request, uint16_t segment, uint16_t offset) {
  // 0x8001:0x0000 also finds a window at 0x8000:0x0010, both being linear 0x80010.
  uint32_t start = Linear(segment, offset);
  for (const Window& window : request.outputs)
    if (window.start() == start) return &window;
  return nullptr;
}

}  // namespace hostlink
