#pragma once

// Walks the lines of the result file that the editor opened from
// result_path: each step puts the cursor on one line, has the editor jump to
// the place it names and waits for ^N (next), ^B (back) or ESC (end).
// Returns when the user ends it or the result file is no longer open.
void TagJumpMode(const char* result_path);
