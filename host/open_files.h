// Finding an open file's slot. What the editor told of the slots is kept
// for as long as nothing the program asked for can have changed it, so
// that a lookup mostly costs one request: the editor holds its file list
// still while the program runs, and changes a slot only at the requests
// below (docs/hosting.md, "Slots").
#pragma once

#include <stdint.h>

// Asks FindOpenFile for the current file's slot instead of a name's.
constexpr int16_t kFindCurrent = 90;
// Any count but kFindCurrent searches by the name; this is the usual one.
constexpr int16_t kFindByName = 91;
// What the current file's lookup gives when the editor names no current
// file at all (an empty name); -1 there means a current file that no
// lettered slot holds.
constexpr int16_t kNoCurrentFile = -2;

// The slot of the open file named name, or -1: a slot whose whole name is
// name, else the one whose name ends in it after the nearest directory or
// drive, else the lowest of those; a leading "./" or ".\" is the current
// directory on both sides. A name that is longer than 63 bytes or empty
// once that prefix is gone matches no slot, and no slot is read for it. With count kFindCurrent on entry, the
// slot that FInfo 'Z' names as the current file's (by its number in CL),
// -1 when that is no lettered slot, kNoCurrentFile when the editor names
// no current file. Count receives the editor's open-file count on every
// call.
int16_t FindOpenFile(const char* name, int16_t& count);

// The requests that may change a slot's name, each of them followed by
// what it leaves of the names held. An open answered 0 or 1 may have put a
// new name only into the slot that FInfo 'Z' names next; after any other
// answer every slot is read again.
int16_t OpenInEditor(const char* path, uint8_t mode);
// A command that may change any slot ("$M04F", "$M15J"): sent, and every
// slot is read again, whether the editor carried it out or not.
void SendSlotCommand(const char* text);

// Forgets every slot name held: a run starts knowing none.
void ForgetSlotNames();
