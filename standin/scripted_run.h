// One scenario run: the stand-in set up as the scenario says, the program
// started over the link, and the transcript of what happened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "standin/link_server.h"
#include "standin/scenario.h"

namespace standin {

struct RunSettings {
  std::string korvo;         // the program to start
  std::string scenario_dir;  // what {here} stands for; {bin} is korvo's own
  bool keep_temp = false;    // leave the run's {tmp} on disk
  // How the answers travel; a transcript is the same either way.
  Transport transport = Transport::kShared;
  // The requests section holds only their number ("190046 requests"):
  // for runs that time the link rather than read what it carried.
  bool count_requests_only = false;
};

// Gives the transcript to line, one line at a time and as the run goes (a
// long run holds no record of its requests), with the run's temporary
// directory shown as {tmp}, the scenario's directory as {here} and the
// program's as {bin}. A scenario that cannot be set up gives false, with
// the reason in error, before any line.
bool RunScenario(const Scenario& scenario, const RunSettings& settings,
                 const std::function<void(const std::string&)>& line, std::string& error);

}  // namespace standin
