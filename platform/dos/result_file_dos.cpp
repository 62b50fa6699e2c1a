// The run's result file on DOS. One user runs one program at a time, so the
// claim always holds and the path is used as it is: COMMAND.COM opens
// ">> path" itself and the marking pass opens the path again. What the
// checks guard against is a device at the path (CON, NUL...), which would
// swallow the results or wait for the keyboard, and a directory.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/system.h"

namespace {

char ClaimedPath[64];
bool Claimed = false;
bool Created = false;  // this run made the file at ClaimedPath

bool IsClaimedPath(const char* path) {
  // ClaimedPath ends inside its 64 bytes, so a longer path differs there.
  return Claimed && strncmp(path, ClaimedPath, sizeof ClaimedPath) == 0;
}

void DeleteFile(const char* path) {
  if (KindOfPath(path) == PathKind::kFile) remove(path);
}

}  // namespace

ResultClaim ClaimResultFile(const char* path) {
  // The result path is at most 63 characters; a longer one is not
  // remembered, and then only its own run's last step deletes it.
  Claimed = strlen(path) < sizeof ClaimedPath;
  if (Claimed) strcpy(ClaimedPath, path);
  Created = false;
  return ResultClaim::kClaimed;
}

void DropResultFile(const char* path) { DeleteFile(path); }

bool HoldResultFile(const char* path, bool create) {
  switch (KindOfPath(path)) {
    case PathKind::kFile:
      return true;
    case PathKind::kAbsent:
      if (!create) return true;
      if (!CreateNewFile(path)) return false;
      if (IsClaimedPath(path)) Created = true;
      return true;
    default:
      return false;
  }
}

TextStream* OpenResultForReading(const char* path) { return OpenTextForReading(path); }

void ReleaseResultFile(const char* path) {
  DeleteFile(path);
  Claimed = Created = false;
}

void DeleteCreatedResultFile() {
  if (Claimed && Created) DeleteFile(ClaimedPath);
  Claimed = Created = false;
}
