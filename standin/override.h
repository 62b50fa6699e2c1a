// Answers forced on the stand-in: a test or scenario makes a service answer
// what the editor would never answer by itself (YMSVC_FOpen answering 2,
// YMSVC_SGetS answering 2, a presence answer without the signature...).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "standin/service.h"

namespace standin {

struct RegSetting {
  Reg reg;
  uint16_t value;
};

struct Override {
  enum class Mode {
    kInstead,  // the service does nothing; the answer is the request's
               // registers with the settings applied
    kAfter,    // the service does its work; the settings then overwrite
               // its answer (e.g. YMSVC_FInfo's open-file count)
  };
  Service service = Service::kPresence;
  Mode mode = Mode::kInstead;
  std::vector<RegSetting> settings;
  std::optional<RegSetting> when;  // applies only to requests holding this
  int times = 1;                   // requests it applies to; 0: every one
};

}  // namespace standin
