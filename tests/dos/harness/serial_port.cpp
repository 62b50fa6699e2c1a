/*
 * Drives the COM1 UART by busy-waiting on its line status register. Open must run first; Send and
 * Receive then move single bytes and wait without a time limit, and the word calls put two of them
 * together, low byte first.
 */
#include "tests/dos/harness/serial_port.h"

namespace serial {
namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kLineStatus = kBase + 5;
constexpr uint8_t kDataReady = 0x01;
constexpr uint8_t kTransmitEmpty = 0x20;

void Out(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
uint8_t In(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

}  // namespace

void Open() {
  Out(kBase + 1, 0x00);  // no interrupts
  // While this bit is set, the first two ports hold the baud divisor; writing 03h below clears it
  // and makes them data and interrupt enable again.
  Out(kBase + 3, 0x80);  // divisor latch
  Out(kBase + 0, 0x01);  // 115200 baud
  Out(kBase + 1, 0x00);
  Out(kBase + 3, 0x03);  // 8N1
  Out(kBase + 2, 0x07);  // FIFO on and cleared
  Out(kBase + 4, 0x03);  // DTR, RTS
}

void Send(uint8_t byte) {
  while (!(In(kLineStatus) & kTransmitEmpty)) {
  }
  Out(kBase, byte);
}

void SendWord(uint16_t word) {
  Send(static_cast<uint8_t>(word));
  Send(static_cast<uint8_t>(word >> 8));
}

uint8_t Receive() {
  while (!(In(kLineStatus) & kDataReady)) {
  }
  return In(kBase);
}

uint16_t ReceiveWord() {
  uint16_t low = Receive();
  return static_cast<uint16_t>(low | Receive() << 8);
}

}  // namespace serial
