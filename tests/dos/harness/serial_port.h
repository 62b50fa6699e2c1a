// COM1 by polling: the harness's wire to the relay outside the emulator
// (a null-modem link that the emulator connects to a TCP port).
#pragma once

#include <stdint.h>

namespace serial {

void Open();  // 115200 baud, 8 bits, no parity, FIFO on, no interrupts
void Send(uint8_t byte);
void SendWord(uint16_t word);  // little-endian
uint8_t Receive();             // waits
uint16_t ReceiveWord();

}  // namespace serial
