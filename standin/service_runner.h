// Carries out one request on the model: what each service and each command
// string does in the stand-in (docs/standin.md is the reader's version).
// Internal to the model.
#pragma once

#include <string>

#include "standin/model.h"

namespace standin {

class ServiceRunner {
 public:
  ServiceRunner(Model& model, const hostlink::Request& request, hostlink::Answer& answer, LoggedRequest& entry)
      : model_(model), state_(model.state_), request_(request), answer_(answer), entry_(entry) {}

  // Puts what the request points at into the log entry.
  void DescribeRequest();
  // Does the service's work and fills the answer. False: the link is to be
  // closed instead (the face had nothing to answer).
  bool Run();

 private:
  void Presence();
  void FileInfo();
  void Screen();
  void Pause();
  void Mark();
  bool StringInput();
  void Macro();
  void Word();
  void Message();
  bool WaitKey();
  void Jump();
  void Fn16h();
  void GetLine();
  void FileOpen();

  // Command strings of YMSVC_Macro.
  void CloseCurrent();
  void SaveChanged();
  void PrepareForMarking();
  void TagJump();
  void SelectByLetter(char letter);

  std::string TextAtEsDx() const;
  // Writes text (cut to fit, NUL added) into the output window at
  // segment:offset, at most room bytes; returns false when the request has
  // no window there. cut tells whether the text had to be shortened.
  bool WriteToProgram(uint16_t segment, uint16_t offset, uint16_t room, const std::string& text, const char* what,
                      bool* cut = nullptr);
  // Points ES:BX at slot's name in editor memory (an empty text for -1).
  void HandOutName(int slot);
  OpenFile* Current();
  // An answer block at segment:offset, empty, its memory taken from an
  // earlier answer's where there is one.
  hostlink::Block& NewBlock(uint16_t segment, uint16_t offset);
  // Whether the request's record is being made; a note or a text that only
  // the record shows is worked out only then.
  bool Recording() const { return model_.record_; }
  void Note(std::string text) {
    if (Recording()) entry_.notes.push_back(std::move(text));
  }
  std::string Shown(const std::string& text) const;

  Model& model_;
  EditorState& state_;
  const hostlink::Request& request_;
  hostlink::Answer& answer_;
  LoggedRequest& entry_;
};

}  // namespace standin
