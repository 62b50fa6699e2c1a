#include "standin/terminal/terminal_view.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <langinfo.h>

#include "standin/model.h"
#include "standin/terminal/editor_view.h"
#include "standin/terminal/korvo_launch.h"
#include "standin/terminal/terminal_face.h"
#include "standin/terminal/view_timings.h"

namespace standin::terminal {

namespace {

// The display form is UTF-8; curses measures and writes it by the locale.
// A locale of another character set gets C.UTF-8 for its characters, as
// terminals of today speak UTF-8 whatever the locale says. Korvo and its
// commands keep the locale they are given, whose encoding this returns.
TextEncoding UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  TextEncoding given = EncodingOfCodeset(codeset);
  if (given != TextEncoding::kUtf8) std::setlocale(LC_CTYPE, "C.UTF-8");
  return given;
}

std::string StartMessage(const std::vector<std::string>& unopened) {
  if (!unopened.empty()) {
    std::string text = "Cannot open:";
    for (const std::string& name : unopened) text += " " + name;
    return text;
  }
  return KeyFor(Action::kRunKorvo) + " runs Korvo (option string t: search and tag jump)   " +
         KeyFor(Action::kHelp) + " lists the keys   " + KeyFor(Action::kQuit) + " quits";
}

int RunView(Terminal& terminal, const std::vector<std::string>& files, const std::string& korvo,
            TextEncoding command_encoding) {
  ViewState view;
  view.command_encoding = command_encoding;
  Painter painter(terminal, view);
  LineReader reader(terminal, view, painter);
  TerminalFace face(terminal, view, painter, reader);
  Model model(face);  // after the face it holds on to
  // Nothing of the view reads a record of the requests or the model's
  // history of messages (its own log is bounded): a marking pass makes a
  // dozen requests and a message per hit, which would only pile up.
  model.RecordRequests(false);
  model.KeepMessageHistory(false);
  painter.Attach(model.state());
  std::vector<std::string> unopened;
  for (const std::string& name : files)
    if (model.OpenDiskFile(name) < 0) unopened.push_back(name);
  if (!model.state().files.empty()) model.SetCurrent(0);
  view.message = StartMessage(unopened);
  view.message_failure = !unopened.empty();
  EditorView editor(model, terminal, view, painter, reader, ChooseKorvo(korvo));
  int status = editor.Run();
  ViewTimings::Instance().Write();
  return status;
}

}  // namespace

int RunTerminalView(const std::vector<std::string>& files, const std::string& korvo) {
  TextEncoding command_encoding = UseUtf8Locale();
  std::string error;
  std::unique_ptr<Terminal> terminal = Terminal::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "yumo-standin: %s\n", error.c_str());
    return 2;
  }
  std::string failure;
  int status = 1;
  try {
    status = RunView(*terminal, files, korvo, command_encoding);
  } catch (const std::exception& fault) {
    failure = fault.what();
  }
  terminal.reset();  // the terminal as it was, before anything is written
  if (!failure.empty()) std::fprintf(stderr, "yumo-standin: %s\n", failure.c_str());
  return status;
}

}  // namespace standin::terminal
