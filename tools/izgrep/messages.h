// Notes on standard error, one line each, "izgrep: SUBJECT: TEXT". Standard
// output carries result lines only, since it is appended to the result file.
#pragma once

#include <string_view>

namespace izgrep {

void Note(std::string_view subject, std::string_view text);
// The text is the system's message for error_number.
void NoteError(std::string_view subject, int error_number);

}  // namespace izgrep
