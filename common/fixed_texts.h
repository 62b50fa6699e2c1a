// The texts that never change, in code page 932.
#pragma once

extern const char* const FixedTexts[11];

extern const char* const VersionText;     // "0.6c"
extern const char* const ResultFileName;  // "_KORVO_.TMP"
extern const char* const TitleText;       // " Korvo "
extern const char* const WordPrompt;
extern const char* const FilesPrompt;
// The command prefix of each Mode; every row ends in a blank.
extern const char* const* const ToolTable;

// The two lines written when the editor does not answer; the first takes
// TitleText and VersionText.
extern const char UsageFormat[];
