// The view's own loop: keys read from the terminal, looked up in the key
// table and carried out on the model (moving, switching files, opening,
// editing, saving), and Korvo run on request.
#pragma once

#include <string>
#include <vector>

#include "standin/model.h"
#include "standin/terminal/key_table.h"
#include "standin/terminal/line_editing.h"
#include "standin/terminal/line_reader.h"
#include "standin/terminal/painter.h"
#include "standin/terminal/terminal.h"
#include "standin/terminal/view_state.h"

namespace standin::terminal {

class EditorView {
 public:
  EditorView(Model& model, Terminal& terminal, ViewState& view, Painter& painter, LineReader& reader,
             std::string korvo)
      : model_(model), terminal_(terminal), view_(view), painter_(painter), reader_(reader),
        korvo_(std::move(korvo)) {}

  // Until the user quits (0) or the terminal goes away (1).
  int Run();

 private:
  void Handle(const Key& key);
  void Do(Action action);
  void Say(const std::string& text, bool failure = false);

  OpenFile* Current();
  Position Cursor();
  void MoveTo(Position position, bool keep_goal = false);
  void MoveLines(int delta);
  void Page(int direction);
  void Edit(Position (*edit)(OpenFile&, Position));
  void Type(const std::string& utf8);

  void GoToLine();
  void SwitchFile(int step);
  void OpenByName();
  void Save();
  void ClearMarks(bool all_files);
  void RunKorvoNow();
  // The last option string, and the last run's answers at Korvo's prompts.
  void RunKorvoAgain();
  // replay: answers for the run's prompts, the first at the back.
  void RunWith(std::vector<std::string> replay);
  bool ConfirmQuit();

  Model& model_;
  Terminal& terminal_;
  ViewState& view_;
  Painter& painter_;
  LineReader& reader_;
  std::string korvo_;
  std::string options_;      // the option string Korvo was run with last
  bool ran_ = false;         // Korvo has been run in this session
  std::vector<std::string> last_answers_;  // given at its prompts then
  bool quit_asked_ = false;  // ^Q once with unsaved files
  bool quit_ = false;
};

}  // namespace standin::terminal
