// A program that takes korvo's place to attack the editor that starts it,
// over the link of docs/hosting.md, in one of the ways a faulty or hostile
// program would. The editor must end the run with a clear line, hold no
// more than a frame's worth of what was sent, and stay usable.
//   hostile_peer zeros | oversize | unread | region-length | region-zeros
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "platform/posix/shared_link.h"

namespace {

constexpr int kLink = 3;

// Writes bytes again and again until the editor closes the link.
void Flood(const std::vector<uint8_t>& bytes) {
  while (true) {
    ssize_t wrote = write(kLink, bytes.data(), bytes.size());
    if (wrote < 0 && errno != EINTR) return;
  }
}

// Waits (at most 20 s) for the editor to close its end.
void AwaitClose() {
  pollfd watch{kLink, POLLIN, 0};
  for (int i = 0; i < 200 && poll(&watch, 1, 100) == 0; ++i) {}
}

std::vector<uint8_t> Header(uint16_t inputs) {
  std::vector<uint8_t> frame = {'K', 'Q', 1, 0};
  frame.resize(4 + 22, 0);
  frame.push_back(static_cast<uint8_t>(inputs & 0xFF));
  frame.push_back(static_cast<uint8_t>(inputs >> 8));
  frame.push_back(0);
  frame.push_back(0);
  return frame;
}

bool AttachRegion(hostlink::SharedRegion& region) {
  const char* fd = std::getenv("YMSVC_SHM");
  std::string why;
  return fd && region.Attach(std::atoi(fd), why);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "zeros") {
    Flood(std::vector<uint8_t>(65536, 0));
  } else if (mode == "oversize") {
    // Blocks of 65535 bytes without end: a frame of more than 1 MiB, which
    // no editor is to wait for.
    std::vector<uint8_t> start = Header(0xFFFF);
    if (write(kLink, start.data(), start.size()) < 0) return 1;
    std::vector<uint8_t> block = {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};
    block.resize(block.size() + 0xFFFF, 'x');
    Flood(block);
  } else if (mode == "unread") {
    // Whole requests, their answers never read.
    std::vector<uint8_t> frames;
    for (int i = 0; i < 1000; ++i) {
      std::vector<uint8_t> one = Header(0);
      frames.insert(frames.end(), one.begin(), one.end());
    }
    Flood(frames);
  } else if (mode == "region-length" || mode == "region-zeros") {
    hostlink::SharedRegion region;
    if (!AttachRegion(region)) return 2;
    if (mode == "region-zeros") Flood(std::vector<uint8_t>(65536, 0));
    // A request longer than the area it is to lie in.
    region.PublishLength(region.outgoing().capacity + 1, 1);
    AwaitClose();
  } else {
    return 2;
  }
  return 0;
}
