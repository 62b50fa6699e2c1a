// Code page 932 bytes for test texts written readably in UTF-8.
#pragma once

#include <string>

#include "standin/cp932.h"

inline std::string Cp932(const std::string& utf8) { return standin::Utf8ToCp932(utf8).value(); }
