/*
 * Turns a sound answer into a broken one and delivers it over the socket or the shared region.
 * SendFault first deals with the faults that send no answer, then lets BrokenAnswer damage the
 * blocks before encoding or the frame's bytes after it; the remaining faults lie in how the region
 * is written. The result tells the server whether to go on serving this link.
 */
#include "standin/link_faults.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

#include "platform/posix/link_frame.h"

namespace standin {

namespace {

struct FaultRow {
  Fault fault;
  const char* name;
};

constexpr FaultRow kFaults[] = {
    {Fault::kWrongMagic, "wrong-magic"},
    {Fault::kWrongVersion, "wrong-version"},
    {Fault::kBlockOutOfBounds, "block-out-of-bounds"},
    {Fault::kBlockOutsideWindow, "block-outside-window"},
    {Fault::kOversizeFrame, "oversize-frame"},
    {Fault::kCloseMidFrame, "close-mid-frame"},
    {Fault::kCloseInsteadOfAnswer, "close-instead-of-answer"},
    {Fault::kVanish, "vanish"},
    {Fault::kStall, "stall"},
    {Fault::kGarbageInRegion, "garbage-in-region"},
    {Fault::kRewriteAnswer, "rewrite-answer"},
};

// An offset in the transfer segment that no window of request covers.
uint16_t UncoveredOffset(const hostlink::Request& request) {
  // Summed in 32 bits because offset plus length can pass 0xFFFF. A single window at 0x100 of
  // length 0x50 gives 0x150; without windows the end stays 0.
  uint32_t end = 0;
  for (const hostlink::Window& window : request.outputs) end = std::max(end, uint32_t{window.offset} + window.length);
  return static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFF0));
}

std::vector<uint8_t> BrokenAnswer(Fault fault, const hostlink::Request& request, hostlink::Answer answer) {
  switch (fault) {
    case Fault::kBlockOutOfBounds:
      // 0xFFF0 + 0x20 is 0x10010, so the block runs 16 bytes past the end of a 64 KiB segment.
      answer.blocks.push_back(hostlink::Block{0x2000, 0xFFF0, std::vector<uint8_t>(0x20, 'x')});
      break;
    case Fault::kBlockOutsideWindow:
      answer.blocks.push_back(hostlink::Block{hostlink::kTransferSegment, UncoveredOffset(request), {'x', 0}});
      break;
    case Fault::kOversizeFrame:
      // 17 blocks of 65535 bytes make 1114095, more than 1 MiB; 16 would hold 1048560, just under
      // it.
      for (int i = 0; i < 17; ++i)
        answer.blocks.push_back(hostlink::Block{static_cast<uint16_t>(0x1000 + i * 0x1000), 0,
                                                std::vector<uint8_t>(0xFFFF, 0)});
      break;
    default:
      break;
  }
  std::vector<uint8_t> frame = hostlink::EncodeAnswer(answer);
  if (fault == Fault::kWrongMagic) frame[1] = 'B';
  if (fault == Fault::kWrongVersion) frame[2] = 2;
  if (fault == Fault::kCloseMidFrame) frame.resize(frame.size() / 2);
  return frame;
}

// Bytes no frame decoder can make sense of, the same in every run.
void FillWithGarbage(uint8_t* bytes, std::size_t size) {
  // The start value must not be 0, since the shifts and XORs below would then yield nothing but
  // zeros.
  uint32_t state = 0x2545F491;
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    bytes[i] = static_cast<uint8_t>(state);
  }
}

}  // namespace

const char* FaultName(Fault fault) {
  for (const FaultRow& row : kFaults)
    if (row.fault == fault) return row.name;
  return "?";
}

std::optional<Fault> FaultByName(const std::string& name) {
  for (const FaultRow& row : kFaults)
    if (name == row.name) return row.fault;
  return std::nullopt;
}

bool SendFault(Fault fault, const hostlink::Request& request, const hostlink::Answer& answer, int fd,
               hostlink::SharedRegion* region, uint32_t seq) {
  switch (fault) {
    case Fault::kCloseInsteadOfAnswer:
    // These two look alike here; LinkServer::Serve tells them apart, waking the program after the
    // first but not after kVanish.
    case Fault::kVanish:
      return false;
    case Fault::kStall:
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return false;
    default:
      break;
  }
  std::vector<uint8_t> frame = BrokenAnswer(fault, request, answer);
  if (!region) {
    // The program may give up on a broken frame before it has all of it,
    // so a failed write ends nothing here.
    hostlink::WriteFrame(fd, frame);
    // A cut frame leaves the program waiting for the rest, so the link has to close behind it.
    // After the other faults it stays open and the program decides.
    return fault != Fault::kCloseMidFrame;
  }
  switch (fault) {
    case Fault::kCloseMidFrame:
      // Closed first, so that the program finds the link gone when it
      // finds the frame short.
      shutdown(fd, SHUT_RDWR);
      region->Publish(frame.data(), frame.size(), seq);
      return false;
    case Fault::kGarbageInRegion:
      // The whole region is overwritten from its base, not just the answer's area, and nothing is
      // published; the nudge alone wakes the program.
      FillWithGarbage(region->base(), region->size());
      region->Nudge();
      // Left open until the program has given up, so that what it reports
      // is the garbage and not the link closing.
      SocketReadable(fd, 5000);
      return false;
    case Fault::kRewriteAnswer: {
      region->Publish(frame.data(), frame.size(), seq);
      const hostlink::Channel& out = region->outgoing();
      std::vector<uint8_t> garbage(frame.size() + 64);
      FillWithGarbage(garbage.data(), garbage.size());
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      for (uint32_t round = 0; std::chrono::steady_clock::now() < until; ++round) {
        // Even rounds put back the sound frame and its length, odd ones garbage and a huge length
        // (0xFFFFFFEF in round 1), so the program can meet either, or a mixture, while it reads.
        bool good = round % 2 == 0;
        std::memcpy(out.area, good ? frame.data() : garbage.data(), good ? frame.size() : garbage.size());
        out.length->store(good ? static_cast<uint32_t>(frame.size()) : 0xFFFFFFF0u - round);
      }
      return true;
    }
    default:
      // A frame too big for the area cannot be copied in, so its length alone is published for the
      // program to refuse.
      if (frame.size() > region->outgoing().capacity) region->PublishLength(static_cast<uint32_t>(frame.size()), seq);
      else region->Publish(frame.data(), frame.size(), seq);
      return true;
  }
}

}  // namespace standin
