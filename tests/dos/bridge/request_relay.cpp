/*
 * Carries one DOS request to the editor and its answer back. Memory that the request points at is
 * fetched over the serial line and staged in the transfer segment, with ES:DX redirected there.
 * The answer is checked, its blocks are written to the program's buffers or to the harness's
 * editor memory, and the registers follow last. The staging lives for one request, and its list of
 * windows is what leads an answer block back to its DOS address.
 */
#include "request_relay.h"

#include <vector>

#include "harness/relay_wire.h"
#include "platform/posix/link_frame.h"
#include "platform/posix/link_types.h"
#include "standin/service.h"

namespace dosbridge {

namespace {

using hostlink::kTransferSegment;

// Buffer sizes that no register carries: the program's 128-byte search
// word buffer (YMSVC_Word) and its 2048-byte current-line buffer
// (YMSVC_GetLine).
constexpr uint16_t kWordRoom = 128;
constexpr uint16_t kLineRoom = 2048;
// The string-input request block: prompt offset, segment, destination
// offset, segment, capacity, width, kind.
constexpr uint16_t kInputRequestBytes = 14;

// Pairs an output area the editor sees with the program's own buffer that it stands for.
struct StagedWindow {
  hostlink::Window window;  // in the transfer segment
  uint16_t dos_segment, dos_offset;
};

// Lays out the transfer segment for one request. Areas follow one another from offset 0, so they
// stay apart as long as their sum fits in 64 KB.
class Staging {
 public:
  uint16_t Input(std::vector<uint8_t> bytes, hostlink::Request& request) {
    uint16_t offset = Take(bytes.size());
    request.inputs.push_back({kTransferSegment, offset, std::move(bytes)});
    return offset;
  }
  uint16_t Text(const std::string& text, hostlink::Request& request) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return Input(std::move(bytes), request);
  }
  uint16_t Window(uint16_t dos_segment, uint16_t dos_offset, uint16_t length, hostlink::Request& request) {
    // At offset 0xFFF0 the room is 16 bytes, so a window of 2048 is cut to 16.
    uint32_t room = 0x10000u - dos_offset;  // never past the program's segment
    if (length > room) length = static_cast<uint16_t>(room);
    uint16_t offset = Take(length);
    hostlink::Window window{kTransferSegment, offset, length};
    request.outputs.push_back(window);
    windows_.push_back({window, dos_segment, dos_offset});
    return offset;
  }
  // The whole block must lie in one window. Null tells Relay to treat the block as editor memory.
  const StagedWindow* WindowHolding(const hostlink::Block& block) const {
    for (const StagedWindow& staged : windows_)
      if (block.start() >= staged.window.start() && block.end() <= staged.window.end()) return &staged;
    return nullptr;
  }

 private:
  uint16_t Take(std::size_t length) {
    auto offset = static_cast<uint16_t>(next_);
    next_ += static_cast<uint32_t>(length);
    return offset;
  }
  uint32_t next_ = 0;
  std::vector<StagedWindow> windows_;
};

uint16_t Word(const std::vector<uint8_t>& bytes, std::size_t index) {
  return static_cast<uint16_t>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
}

void PutWord(std::vector<uint8_t>& bytes, std::size_t index, uint16_t word) {
  bytes[index * 2] = static_cast<uint8_t>(word);
  bytes[index * 2 + 1] = static_cast<uint8_t>(word >> 8);
}

}  // namespace

// Services without a case here go with their registers unchanged and no memory staged. On false,
// why holds the reason.
bool RequestRelay::Relay(const RegisterBlock& dos_regs, std::string& why) {
  hostlink::Request request;
  request.regs = dos_regs;
  Staging staging;
  bool staged_es_dx = false;
  std::string text;
  const standin::Service service = standin::ClassifyRequest(dos_regs);
  switch (service) {
    case standin::Service::kMsg:
    case standin::Service::kMacro:
    case standin::Service::kYumo:
    case standin::Service::kFOpen: {
      if (!serial_.ReadText(dos_regs.es, dos_regs.dx, text, why)) return false;
      // A name the program opens is a DOS path; the editor runs on Linux.
      if (service == standin::Service::kFOpen) text = drives_.ToLinux(text);
      request.regs.dx = staging.Text(text, request);
      staged_es_dx = true;
      break;
    }
    case standin::Service::kSGetS: {
      std::vector<uint8_t> block;
      if (!serial_.ReadMemory(dos_regs.es, dos_regs.dx, kInputRequestBytes, block, why)) return false;
      if (!serial_.ReadText(Word(block, 1), Word(block, 0), text, why)) return false;
      // The order matters: each address is read from the block before its words are overwritten,
      // and the block is staged last, when it holds the new addresses. A prompt of 4 characters
      // takes offsets 0 to 4 with its NUL, a destination of 80 bytes then starts at 5, and the
      // block itself at 85.
      PutWord(block, 0, staging.Text(text, request));
      PutWord(block, 1, kTransferSegment);
      PutWord(block, 2, staging.Window(Word(block, 3), Word(block, 2), Word(block, 4), request));
      PutWord(block, 3, kTransferSegment);
      request.regs.dx = staging.Input(std::move(block), request);
      staged_es_dx = true;
      break;
    }
    case standin::Service::kWord:
    case standin::Service::kGetLine: {
      uint16_t room = service == standin::Service::kWord ? kWordRoom : kLineRoom;
      request.regs.dx = staging.Window(dos_regs.es, dos_regs.dx, room, request);
      staged_es_dx = true;
      break;
    }
    default:
      break;
  }
  if (staged_es_dx) request.regs.es = kTransferSegment;

  std::string fault = hostlink::WriteFrame(link_fd_, hostlink::EncodeRequest(request));
  if (!fault.empty()) return why = "cannot send to the editor: " + fault, false;
  hostlink::Answer answer;
  hostlink::FdSource source(link_fd_);
  fault = hostlink::DecodeAnswer(source, answer);
  // Checked before any of the answer's bytes reach the program's memory.
  if (fault.empty()) fault = hostlink::CheckAnswer(request, answer);
  if (!fault.empty()) return why = "the editor's answer is broken: " + fault, false;

  RegisterBlock regs = answer.regs;
  // What the staging changed goes back to what the program had, as DOS
  // would have left it: ES, and DX but where it is the answer (the string
  // input's).
  if (staged_es_dx && regs.es == kTransferSegment) regs.es = dos_regs.es;
  // For the string input, DX is left alone even if it happens to equal the staged offset, since
  // the value may be a result.
  if (staged_es_dx && service != standin::Service::kSGetS && regs.dx == request.regs.dx) regs.dx = dos_regs.dx;

  // Counts from zero for each request, so names from the previous answer are overwritten; within
  // one answer they are packed end to end.
  uint32_t memory_used = 0;
  for (const hostlink::Block& block : answer.blocks) {
    if (const StagedWindow* staged = staging.WindowHolding(block)) {
      // The editor may fill only part of a window: a block 2 bytes into the window for DOS offset
      // 0x0200 goes to 0x0202.
      auto offset = static_cast<uint16_t>(staged->dos_offset + (block.start() - staged->window.start()));
      if (!serial_.WriteMemory(staged->dos_segment, offset, block.bytes.data(), block.bytes.size()))
        return why = "cannot write to COM1", false;
      continue;
    }
    // Editor memory: a NUL-terminated name that ES:BX points at. A Linux
    // path on a mounted tree becomes the DOS path of the same file.
    std::string name(block.bytes.begin(), block.bytes.end());
    std::size_t end = name.find('\0');
    // The NUL and what follows it are kept apart, so that only the name is translated; its length
    // may change. Without a NUL the whole block is the name.
    std::string tail = end == std::string::npos ? "" : name.substr(end);
    name = drives_.ToDos(name.substr(0, end)) + tail;
    if (memory_used + name.size() > memory_.length) return why = "the harness's editor memory is full", false;
    auto offset = static_cast<uint16_t>(memory_.offset + memory_used);
    if (!serial_.WriteMemory(memory_.segment, offset, reinterpret_cast<const uint8_t*>(name.data()), name.size()))
      return why = "cannot write to COM1", false;
    // Taken from the answer as received, because regs may already have been changed above or by an
    // earlier block. The pointer keeps its distance from the block's start, and is moved only if
    // it lies within the name or on its NUL.
    uint32_t pointed = hostlink::Linear(answer.regs.es, answer.regs.bx);
    if (pointed >= block.start() && pointed < block.end() && pointed - block.start() <= end) {
      regs.es = memory_.segment;
      regs.bx = static_cast<uint16_t>(offset + (pointed - block.start()));
    }
    memory_used += static_cast<uint32_t>(name.size());
  }

  // Sent after the memory writes on the same line, so the data goes ahead of the registers that
  // refer to it.
  char command = relay_wire::kAnswer;
  const auto* words = reinterpret_cast<const uint16_t*>(&regs);
  if (!serial_.Write(&command, 1)) return why = "cannot write to COM1", false;
  for (int i = 0; i < relay_wire::kRegisterWords; ++i) serial_.WriteWord(words[i]);
  if (!serial_.Flush()) return why = "cannot write to COM1", false;
  return true;
}

}  // namespace dosbridge
