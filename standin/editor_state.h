// What the stand-in editor holds: its open files, the current one and its
// message line. Plain data, so that a test or a face can read it directly.
// Every text here is code page 932 bytes, as the program sends and reads it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "standin/message_history.h"

namespace standin {

// Files the editor keeps open at once; more than the 32 that slot letters
// name, so that a run can meet an editor holding 33 or more.
constexpr int kMaxOpenFiles = 64;

struct OpenFile {
  std::string name;                // as it was opened, never canonicalised:
                                   // what YMSVC_FInfo hands out
  std::string disk_name;           // name spelled as on disk; empty: as name
  std::string disk_path;           // where it was read from; empty in memory
  std::vector<std::string> lines;  // without their line ends
  std::set<int> marks;             // marked line numbers, from 1
  int cursor = 1;                  // cursor line, from 1; lines + 1 is the end
  bool changed = false;            // "$M06F" writes it back when set
  bool prepared = false;           // "$M11J": set up for marking, margin shown
  bool crlf = false;               // written back with CR LF line ends

  int line_count() const { return static_cast<int>(lines.size()); }
  // What a person is shown: the program asks for "TCLDECLS.H" and compares
  // names upper-cased, while the file on disk is tclDecls.h.
  const std::string& shown_name() const { return disk_name.empty() ? name : disk_name; }
};

struct EditorState {
  std::vector<OpenFile> files;        // slot order: slot i is files[i]
  int current = -1;                   // slot of the current file, -1: none
  std::string message_line;           // what the message line shows now
  uint16_t message_kind = 0;          // kind of the text on the message line
  MessageHistory messages;            // every message shown, in order

  const OpenFile* current_file() const {
    return current >= 0 && current < static_cast<int>(files.size()) ? &files[current] : nullptr;
  }
};

}  // namespace standin
