// The record of every request the stand-in served: the structured form that
// tests read, and the one-line form of the transcript.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_regs.h"
#include "standin/service.h"

namespace standin {

// A text at a far address: one the program sent (the request's texts), or
// one the editor wrote into program memory or handed out (the answer's).
struct FarText {
  std::string what;        // "ES:DX", "prompt", "name", "typed", "word", "line"
  uint16_t segment = 0;
  uint16_t offset = 0;
  std::string bytes;       // code page 932, without the NUL
  bool readable = true;    // false: no block of the request held it
};

struct LoggedRequest {
  int number = 0;                    // from 1, in the order served
  Service service = Service::kUnknown;
  RegisterBlock request{};           // as it arrived
  std::vector<FarText> texts;        // what the request pointed at
  // The request block of YMSVC_SGetS, word by word as the program sent it
  // (prompt offset and segment, destination offset and segment, capacity,
  // width, kind); empty for every other service.
  std::vector<uint16_t> input_request;
  uint16_t window_length = 0;        // output window at ES:DX, 0: none
  RegisterBlock answer{};            // as it went back
  std::vector<FarText> answer_texts; // what the answer wrote or handed out
  std::vector<std::string> notes;    // what the editor did, in words
  bool forced = false;               // an override gave (part of) the answer
  bool closed = false;               // the link was closed instead

  // Back to a fresh record, keeping the memory of its lists.
  void Reset();
};

// The request as one transcript line (texts shown as UTF-8):
//   #3 YMSVC_FInfo DL='Z' DH='I' => CL=0 CH=0 DX=2 ES:BX=2000:0000 "FOO.C"
// The registers shown are those the service's request sets and those its
// answer carries, so a line never depends on what an earlier answer left.
std::string FormatRequest(const LoggedRequest& entry);

}  // namespace standin
