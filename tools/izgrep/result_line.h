// The result line "NAME LINE: TEXT", and how a file's path is written as its
// NAME so that the reader of the result file takes back exactly that path.
//
// The reader splits a line at blanks (space and tab), treats double quotes
// as grouping marks that it drops, always ends a name at ';', CR, LF and NUL
// (quoted or not), and, when the line holds no '/' or '\', also ends the
// name at ':'. Hence:
//   - a path with a blank is written in double quotes: "my file.c";
//   - a path with ':' but no '/' or '\' gets "./" in front, which sends the
//     reader to the blank-delimited reading: ./a:b.c;
//   - a path with '"', ';', CR or LF cannot be written so that it reads
//     back; it has no result name.
// The reader also holds at most kLongestReadName bytes of a name (quotes
// not counted); a longer one reads as no name at all, so its lines are
// printed but cannot be marked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "results/result_line.h"
#include "tools/izgrep/output_buffer.h"

namespace izgrep {

// The NAME for path, or nullopt when no NAME reads back as path.
std::optional<std::string> ResultName(std::string_view path);

// Korvo's name buffer, less its NUL.
constexpr std::size_t kLongestReadName = kNameSize - 1;

// True when the reader takes name, a ResultName, whole.
bool ReaderHoldsName(std::string_view name);

// Appends "NAME LINE: TEXT" and a LF; name is a ResultName.
void AppendResultLine(OutputBuffer& out, std::string_view name, uint64_t line_number,
                      std::string_view text);

}  // namespace izgrep
