// Feeds arbitrary bytes to an editor's reading of a batch: the request area
// of a shared region whose editor takes batches, frames back to back, each
// decoded into the one Request that the editor keeps for them all.
//
// Checks: each frame that decodes encodes back to exactly the bytes it took
// from the batch, and decodes alone (from a buffer of just those bytes) to
// the same request: nothing of an earlier frame is left in the next one;
// where a frame breaks, the rest of the batch decoded alone breaks with the
// same fault; and a batch made of frames encoded one after another is read
// back as those frames, in order, however they were cut.
//
// Input: the first byte's bit 0 picks the mode. Clear: the rest is a batch
// as it lies in the area. Set: the rest is cut into requests (one byte of
// register seed and up to 15 bytes of an input block each), which are
// encoded into a batch and read back.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/posix/link_frame.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool SameRequest(const hostlink::Request& a, const hostlink::Request& b) {
  if (memcmp(&a.regs, &b.regs, sizeof a.regs) != 0) return false;
  if (a.inputs.size() != b.inputs.size() || a.outputs.size() != b.outputs.size()) return false;
  for (size_t i = 0; i < a.inputs.size(); ++i)
    if (a.inputs[i].segment != b.inputs[i].segment || a.inputs[i].offset != b.inputs[i].offset ||
        a.inputs[i].bytes != b.inputs[i].bytes)
      return false;
  for (size_t i = 0; i < a.outputs.size(); ++i)
    if (a.outputs[i].segment != b.outputs[i].segment || a.outputs[i].offset != b.outputs[i].offset ||
        a.outputs[i].length != b.outputs[i].length)
      return false;
  return true;
}

// Reads the batch as an editor does; returns the frames it decoded.
std::vector<hostlink::Request> ReadBatch(const uint8_t* data, size_t size) {
  std::vector<hostlink::Request> frames;
  hostlink::BufferSource source(data, size);
  hostlink::Request request;  // kept for every frame, as the editor keeps it
  while (source.left() > 0) {
    size_t at = source.used();
    std::string error = hostlink::DecodeRequest(source, request);
    hostlink::Request alone;
    hostlink::BufferSource rest(data + at, size - at);
    std::string error_alone = hostlink::DecodeRequest(rest, alone);
    Require(error == error_alone);
    if (!error.empty()) break;
    size_t used = source.used() - at;
    Require(rest.used() == used);
    std::vector<uint8_t> encoded = hostlink::EncodeRequest(request);
    Require(encoded.size() == used && memcmp(encoded.data(), data + at, used) == 0);
    Require(SameRequest(request, alone));
    frames.push_back(request);
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    ReadBatch(data + 1, size - 1);
    return 0;
  }
  std::vector<hostlink::Request> sent;
  std::vector<uint8_t> batch;
  for (size_t at = 1; at < size;) {
    uint8_t seed = data[at++];
    size_t length = seed & 15;
    if (length > size - at) length = size - at;
    hostlink::Request request;
    request.regs.ax = 0x20CA;
    request.regs.bx = static_cast<uint16_t>(seed * 0x0101);
    request.regs.dx = static_cast<uint16_t>(seed << 4);
    if (length > 0)
      request.inputs.push_back(hostlink::Block{hostlink::kTransferSegment, static_cast<uint16_t>(seed),
                                               std::vector<uint8_t>(data + at, data + at + length)});
    if (seed & 16) request.outputs.push_back(hostlink::Window{hostlink::kTransferSegment, 0x100, seed});
    at += length;
    std::vector<uint8_t> frame = hostlink::EncodeRequest(request);
    batch.insert(batch.end(), frame.begin(), frame.end());
    sent.push_back(std::move(request));
  }
  std::vector<hostlink::Request> read = ReadBatch(batch.data(), batch.size());
  Require(read.size() == sent.size());
  for (size_t i = 0; i < sent.size(); ++i) Require(SameRequest(read[i], sent[i]));
  return 0;
}
