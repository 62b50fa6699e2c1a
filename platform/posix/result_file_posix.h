// What the rest of the POSIX platform knows of the run's result file.
#pragma once

// True when path is the result file that this run claimed; held is then
// its descriptor, or -1 while the run holds no file there.
bool ClaimedResultFile(const char* path, int& held);

// For the program's end before the run's last step: deletes the result
// file only when this run created it and the path still names it, and
// gives up the claim.
void DeleteCreatedResultFile();
