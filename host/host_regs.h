// The register block through which every editor request and answer passes,
// and the presence query.
#pragma once

#include <stdint.h>

#include "platform/register_block.h"

// The one block for the whole run. The answer overwrites the request, so a
// register that a request does not set still holds the previous answer.
extern RegisterBlock HostRegs;

constexpr uint16_t kServiceAx = 0x20CA;

// Raises the editor's interrupt with HostRegs as request and answer; returns
// the answer's AX.
uint16_t HostCall();

// First character in the high byte, second in the low byte.
uint16_t TwoCharCode(const char* text);

// The presence signature, "YM".
extern const char PresenceSignature[3];

// BL * 100 + BH of the answer when it carries the signature, else 0.
uint16_t YMSVC_Check();
