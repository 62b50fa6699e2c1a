// One scenario run: the stand-in set up as the scenario says, the program
// started over the link, and the transcript of what happened.
#pragma once

#include <string>
#include <vector>

#include "standin/scenario.h"

namespace standin {

struct RunSettings {
  std::string korvo;         // the program to start
  std::string scenario_dir;  // what {here} stands for; {bin} is korvo's own
  bool keep_temp = false;    // leave the run's {tmp} on disk
};

// The transcript, one line each, with the run's temporary directory shown
// as {tmp}, the scenario's directory as {here} and the program's as {bin}. A scenario that cannot
// be set up gives false, with the reason in error.
bool RunScenario(const Scenario& scenario, const RunSettings& settings, std::vector<std::string>& transcript,
                 std::string& error);

}  // namespace standin
