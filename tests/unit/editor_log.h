// Short forms of the requests that the stand-in served, for tests that pin
// a request sequence: "FInfo Z", "FOpen 0 SUB.C", "Macro $M16F!2.",
// "Mark 12", "Msg 1 Complete mark.", "Pause 30", "Screen 1", "Jump 3".
#pragma once

#include <string>
#include <vector>

#include "standin/request_log.h"

std::string ShortForm(const standin::LoggedRequest& entry);
std::vector<std::string> ShortForms(const std::vector<standin::LoggedRequest>& log);
// The short forms of the requests of one kind only ("Macro", "Msg" ...).
std::vector<std::string> OnlyOf(const std::vector<standin::LoggedRequest>& log, const std::string& kind);
