// The text of izgrep --help; izgrep.1 says the same at more length.
#pragma once

namespace izgrep {

extern const char* const kHelpText;

}  // namespace izgrep
