// Notes on standard error, one line each, "izgrep: SUBJECT: TEXT". Standard
// output carries result lines only, since it is appended to the result file.
#pragma once

#include <string>
#include <string_view>

namespace izgrep {

// name with every control byte shown in caret notation (ESC as ^[, BEL as
// ^G, DEL as ^?), so that a name that holds a terminal's escape sequence
// reaches the terminal as text: what a file is called cannot retitle the
// window, write the clipboard or draw on the screen.
std::string VisibleName(std::string_view name);

void Note(std::string_view subject, std::string_view text);
// The text is the system's message for error_number.
void NoteError(std::string_view subject, int error_number);

}  // namespace izgrep
