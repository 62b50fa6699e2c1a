// The TCP end of the emulator's null-modem COM1: bytes of relay_wire.h,
// each read bounded in time so that a stuck emulator cannot hang a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosbridge {

class SerialLink {
 public:
  SerialLink(int fd, int timeout_seconds);
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // False on the end of the stream, an error or the timeout; why says which.
  bool Read(void* data, std::size_t count, std::string& why);
  bool ReadWord(uint16_t& word, std::string& why);
  // Writes are gathered and go out in one piece before the next read (or
  // Flush): the emulator's serial port pays per TCP segment.
  bool Write(const void* data, std::size_t count);
  bool WriteWord(uint16_t word);
  bool Flush();

  // Program memory through the harness.
  bool ReadMemory(uint16_t segment, uint16_t offset, uint16_t length, std::vector<uint8_t>& out, std::string& why);
  // A NUL-terminated text (without the NUL), read in pieces, never past the
  // end of its segment.
  bool ReadText(uint16_t segment, uint16_t offset, std::string& out, std::string& why);
  bool WriteMemory(uint16_t segment, uint16_t offset, const uint8_t* data, std::size_t length);

 private:
  int fd_;
  int timeout_ms_;
  std::vector<uint8_t> pending_;
};

}  // namespace dosbridge
