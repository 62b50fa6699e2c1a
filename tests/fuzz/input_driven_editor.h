// An editor in the program's own process whose every answer comes from a
// fuzz input. It keeps a small model of an editor (open files, the current
// one, the cursor, the lines of a file it loaded) so that an input can steer
// a run deep, and at every request lets the input choose between the
// model's answer, odd answer registers, a stray memory block, or closing the
// link. Windows it writes are filled as the input says: a text with its
// NUL, the whole window with no NUL, some bytes anywhere in it, or nothing.
//
// It also checks what the program sends: every request carries AX = 20CAh,
// every text it hands over is terminated inside its block, messages fit the
// message line, editor commands are the program's known ones, and each
// output window has the size its service promises.
#pragma once

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/posix/link_types.h"

class InputDrivenEditor : public hostlink::Editor {
 public:
  explicit InputDrivenEditor(FuzzInput& input) : input_(input) {}

  // Files open before the run starts.
  void Open(const std::string& name) { slots_.push_back({name, {}}); current_ = 0; }

  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override;

  int marks() const { return marks_; }

 private:
  struct Slot {
    std::string name;
    std::vector<std::string> lines;  // known only for files read from disk
  };

  void Presence(hostlink::Answer& answer);
  void FileInfo(const hostlink::Request& request, hostlink::Answer& answer);
  void StringInput(const hostlink::Request& request, hostlink::Answer& answer);
  void Command(const std::string& text);
  void FileOpen(const hostlink::Request& request, hostlink::Answer& answer);
  void CursorLine(const hostlink::Request& request, hostlink::Answer& answer);

  // Writes into the output window at segment:offset as the input chooses;
  // text is what a sound editor would write there.
  void FillWindow(const hostlink::Request& request, uint16_t segment, uint16_t offset,
                  const std::string& text, hostlink::Answer& answer);
  // Hands name out in editor memory at ES:BX, as the input chooses.
  void HandOutName(const std::string& name, hostlink::Answer& answer);

  FuzzInput& input_;
  std::vector<Slot> slots_;
  int current_ = -1;
  int16_t cursor_ = 1;
  int marks_ = 0;
  bool odd_ = false;  // this answer's registers come from the input
};
