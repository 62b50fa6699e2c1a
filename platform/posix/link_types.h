// One request and its answer as they cross the editor link, independent of
// how they travel: over the socket of docs/hosting.md or to an editor in the
// same process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/register_block.h"

namespace hostlink {

constexpr uint16_t kTransferSegment = 0x8000;
constexpr uint32_t kTransferStart = 0x80000;  // linear, inclusive
constexpr uint32_t kTransferEnd = 0x90000;    // linear, exclusive
constexpr uint16_t kFrameVersion = 1;
constexpr std::size_t kMaxFrameBytes = 1 << 20;

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return uint32_t{segment} * 16 + offset;
}

// Memory with its contents: program memory the editor may read (in a
// request) or bytes the editor hands back (in an answer).
struct Block {
  uint16_t segment = 0;
  uint16_t offset = 0;
  std::vector<uint8_t> bytes;

  uint32_t start() const { return Linear(segment, offset); }
  uint32_t end() const { return start() + static_cast<uint32_t>(bytes.size()); }
};

// Program memory the editor may write during one request.
struct Window {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint16_t length = 0;

  uint32_t start() const { return Linear(segment, offset); }
  uint32_t end() const { return start() + length; }
};

struct Request {
  RegisterBlock regs{};
  std::vector<Block> inputs;
  std::vector<Window> outputs;
  // Blocks of an earlier, longer request decoded into this one, kept for
  // their memory; never part of the request.
  std::vector<Block> spare_inputs;
};

struct Answer {
  RegisterBlock regs{};
  std::vector<Block> blocks;
};

// Whatever answers in the editor's place.
class Editor {
 public:
  virtual ~Editor() = default;
  // Fills answer for request. Returns false to close the link instead, as an
  // editor does when it has nothing sensible left to answer. A server may
  // hand in the answer it gave last time, for its memory: the editor sets
  // its registers and replaces its blocks.
  virtual bool Serve(const Request& request, Answer& answer) = 0;
};

// Whether the bytes [start, end) write program memory: every answer block
// is asked, so it is inline.
constexpr bool TouchesTransferArea(uint32_t start, uint32_t end) {
  return start < end && start < kTransferEnd && end > kTransferStart;
}

// The fault in an answer to request, or an empty text when it is sound.
std::string CheckAnswer(const Request& request, const Answer& answer);

// Reading program memory from the editor's side: the bytes of request's
// input blocks at segment:offset.
bool ReadProgramBytes(const Request& request, uint16_t segment, uint16_t offset,
                      std::size_t length, std::vector<uint8_t>& out);
// The NUL-terminated text at segment:offset (without the NUL); false when no
// input block holds it. A text that runs to its block's end ends there.
bool ReadProgramText(const Request& request, uint16_t segment, uint16_t offset,
                     std::string& out);
// The output window that starts at segment:offset, or null.
const Window* FindWindow(const Request& request, uint16_t segment, uint16_t offset);

}  // namespace hostlink
