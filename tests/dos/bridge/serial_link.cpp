/*
 * Buffers outgoing bytes and exchanges them with the harness over one stream socket, whose
 * descriptor the link owns and closes. Writes only queue; Read flushes the queue before it waits,
 * so a command always leaves before its reply is awaited. The memory calls build on this: a
 * command byte and three words go out, and for a read the raw bytes come back with no header.
 * Replies carry no tag, so requests must run strictly one after another.
 */
#include "serial_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "harness/relay_wire.h"

namespace dosbridge {

SerialLink::SerialLink(int fd, int timeout_seconds) : fd_(fd), timeout_ms_(timeout_seconds * 1000) {
  int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // not a TCP socket in tests: no harm
}

SerialLink::~SerialLink() { close(fd_); }

bool SerialLink::Read(void* data, std::size_t count, std::string& why) {
  if (!Flush()) return why = "cannot write to COM1", false;
  auto* out = static_cast<uint8_t*>(data);
  while (count > 0) {
    // The timeout covers each wait for more bytes, not the whole count: a slow sender that keeps
    // delivering is never cut off.
    pollfd wait{fd_, POLLIN, 0};
    int ready = poll(&wait, 1, timeout_ms_);
    if (ready == 0) return why = "the harness sent nothing for " + std::to_string(timeout_ms_ / 1000) + " s", false;
    if (ready < 0 && errno == EINTR) continue;
    ssize_t got = ready < 0 ? -1 : read(fd_, out, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return why = got == 0 ? "the emulator closed COM1" : std::strerror(errno), false;
    out += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool SerialLink::ReadWord(uint16_t& word, std::string& why) {
  uint8_t bytes[2];
  if (!Read(bytes, 2, why)) return false;
  // Low byte first: 34h then 12h gives 1234h.
  word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool SerialLink::Write(const void* data, std::size_t count) {
  const auto* in = static_cast<const uint8_t*>(data);
  pending_.insert(pending_.end(), in, in + count);
  return true;
}

bool SerialLink::Flush() {
  std::vector<uint8_t> out;
  // The queue is emptied before sending, so after a failed send its bytes are gone and a later
  // Flush does not repeat them.
  out.swap(pending_);
  const uint8_t* in = out.data();
  std::size_t count = out.size();
  while (count > 0) {
    // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE and end the process instead of
    // returning an error.
    ssize_t put = send(fd_, in, count, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool SerialLink::WriteWord(uint16_t word) {
  uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  return Write(bytes, 2);
}

bool SerialLink::ReadMemory(uint16_t segment, uint16_t offset, uint16_t length, std::vector<uint8_t>& out,
                            std::string& why) {
  char command = relay_wire::kRead;
  if (!Write(&command, 1) || !WriteWord(segment) || !WriteWord(offset) || !WriteWord(length))
    return why = "cannot write to COM1", false;
  out.resize(length);
  return Read(out.data(), length, why);
}

bool SerialLink::ReadText(uint16_t segment, uint16_t offset, std::string& out, std::string& why) {
  out.clear();
  // Needs more than 16 bits: from FFF0h the only piece is 16 bytes and at becomes 10000h, which
  // ends the loop; a 16-bit value would wrap to 0.
  uint32_t at = offset;
  while (at < 0x10000) {
    // Pieces of 64: most texts are short, and COM1 is slow.
    auto length = static_cast<uint16_t>(std::min<uint32_t>(64, 0x10000 - at));
    std::vector<uint8_t> piece;
    if (!ReadMemory(segment, static_cast<uint16_t>(at), length, piece, why)) return false;
    for (uint8_t byte : piece) {
      if (byte == 0) return true;
      out += static_cast<char>(byte);
    }
    at += length;
  }
  return true;  // ran to the segment's end: the text ends there
}

bool SerialLink::WriteMemory(uint16_t segment, uint16_t offset, const uint8_t* data, std::size_t length) {
  char command = relay_wire::kWrite;
  return Write(&command, 1) && WriteWord(segment) && WriteWord(offset) &&
         WriteWord(static_cast<uint16_t>(length)) && Write(data, length);
}

}  // namespace dosbridge
