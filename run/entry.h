#pragma once

// The program: presence query, options, the run. Returns the exit status.
int KorvoMain(int argc, char** argv);
