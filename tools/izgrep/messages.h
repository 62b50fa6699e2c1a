// Notes on standard error, one line each, "izgrep: SUBJECT: TEXT". Standard
// output carries result lines only, since it is appended to the result file.
#pragma once

#include <string>
#include <string_view>

#include "tools/izgrep/text_encoding.h"

namespace izgrep {

// name with every control byte shown, so that a name that holds a
// terminal's escape sequence reaches the terminal as text: what a file is
// called cannot retitle the window, write the clipboard or draw on the
// screen. A 7-bit control is shown in caret notation (ESC as ^[, BEL as
// ^G, DEL as ^?). An 8-bit control, a byte 80-9F that is no part of a
// character of encoding, is shown as the 7-bit sequence that means the
// same to a terminal: ^[ and the byte less 40h (9B as ^[[). So is a
// character U+0080 to U+009F in UTF-8 (C2 9B as ^[[), on which some
// terminals act alike. All other bytes are kept.
std::string VisibleName(std::string_view name, TextEncoding encoding);

// The encoding in which Note shows its subjects; until set, kSingleByte,
// which shows every byte 80-9F.
void UseNoteEncoding(TextEncoding encoding);

void Note(std::string_view subject, std::string_view text);
// The text is the system's message for error_number.
void NoteError(std::string_view subject, int error_number);

}  // namespace izgrep
