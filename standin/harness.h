// The stand-in for in-process tests: a model with a scripted face, put in
// the link's place for as long as it lives. See model.h for a worked use.
#pragma once

#include "platform/posix/in_process_editor.h"
#include "standin/model.h"
#include "standin/scripted_face.h"

namespace standin {

class Harness {
 public:
  Harness() : model(face) { InstallInProcessEditor(&model); }
  ~Harness() { InstallInProcessEditor(nullptr); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  ScriptedFace face;  // declared first: the model holds a reference to it
  Model model;
};

}  // namespace standin
