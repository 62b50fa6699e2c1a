// An editor for register-level tests: it records every request as it
// arrives and answers with whatever the test queued, so a test sees exactly
// what the program put on the link.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/in_process_editor.h"
#include "platform/posix/link_types.h"

class RecordingEditor : public hostlink::Editor {
 public:
  using Responder = std::function<void(const hostlink::Request&, hostlink::Answer&)>;

  RecordingEditor() { InstallInProcessEditor(this); }
  ~RecordingEditor() override { InstallInProcessEditor(nullptr); }

  // The next request is answered by responder; without one, by the
  // fallback, and without that the answer is the request's own registers.
  void Then(Responder responder) { responders_.push_back(std::move(responder)); }
  void Otherwise(Responder responder) { fallback_ = std::move(responder); }

  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override {
    requests.push_back(request);
    answer.regs = request.regs;
    if (!responders_.empty()) {
      responders_.front()(request, answer);
      responders_.pop_front();
    } else if (fallback_) {
      fallback_(request, answer);
    }
    return true;
  }

  // The text that the request passed at ES:DX.
  static std::string TextAtEsDx(const hostlink::Request& request) {
    std::string text;
    hostlink::ReadProgramText(request, request.regs.es, request.regs.dx, text);
    return text;
  }

  // The service of a request, by group and function: "Msg", "FInfo Z" ...
  static std::string Service(const hostlink::Request& request);

  std::vector<hostlink::Request> requests;

 private:
  std::deque<Responder> responders_;
  Responder fallback_;
};
