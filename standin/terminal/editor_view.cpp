/*
 * Reads one key at a time, turns it into an action or typed text, carries that out on the model
 * and paints the screen again. A cursor is held in two places: its line in the open file, its byte
 * column in the view state, and cursor moves by key or edit go through MoveTo, which keeps both in
 * range. Columns count code page 932 bytes, so vertical moves go through the display form to stay
 * in the same screen column. A Korvo run blocks this loop until Korvo has ended; before it the
 * per-run view state is reset, and after it the terminal is taken back and the ending reported.
 */
#include "standin/terminal/editor_view.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "standin/cp932.h"
#include "standin/disk_files.h"
#include "standin/terminal/command_output.h"
#include "standin/terminal/display_line.h"
#include "standin/terminal/end_line.h"
#include "standin/terminal/korvo_launch.h"
#include "standin/terminal/prompt_help.h"

namespace standin::terminal {

namespace {

// The cursor may stand one line past the last (line_count() + 1), where there is no text; that
// line and others out of range read as a shared empty string. The reference points into the file's
// own lines, so it must not be used after they change.
const std::string& LineText(const OpenFile& file, int line) {
  static const std::string kEndLine;
  return line >= 1 && line <= file.line_count() ? file.lines[static_cast<std::size_t>(line - 1)] : kEndLine;
}

// Empty when the path does not resolve, as for a missing file; a caller has to test for that
// before comparing, or two unresolved paths would look the same.
std::string Canonical(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? std::string() : canonical.string();
}

// What Korvo and its commands wrote while the editor had the screen and
// no one has seen yet, for the plain screen after the run; the
// pseudo-terminal has made each line end CR LF already.
std::string KeptOutputText(const std::string& kept, std::size_t dropped) {
  std::string text = "\r\n[yumo-standin] Korvo and its commands wrote this while the editor had the screen:\r\n";
  text += kept;
  if (dropped > 0) text += "\r\n[yumo-standin] ... and " + std::to_string(dropped) + " bytes more, not kept";
  return text;
}

// The last line of output for the end line, in code page 932: what the
// commands wrote is the terminal's UTF-8, or bytes of no character set.
std::string OutputLineForEndLine(const std::string& line) {
  if (std::optional<std::string> cp932 = Utf8ToCp932(line)) return *cp932;
  std::string text;
  for (char c : line) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return text;
}

}  // namespace

int EditorView::Run() {
  painter_.PaintNow();
  while (!quit_) {
    std::optional<Key> key = terminal_.ReadKey(-1);
    // No key does not have to mean the end: only a closed terminal ends the loop with 1, otherwise
    // it waits again.
    if (!key) {
      if (terminal_.closed()) return 1;
      continue;
    }
    // A resize is not handed on, so it neither wipes the message nor counts as an answer to the
    // quit question; the repaint below is all it needs.
    if (key->kind != KeyKind::kResize) Handle(*key);
    painter_.PaintNow();
  }
  return 0;
}

void EditorView::Say(const std::string& text, bool failure) {
  view_.message = text;
  view_.message_failure = failure;
}

void EditorView::Handle(const Key& key) {
  // While something covers the text, a key only scrolls it or takes it away; it is used up here
  // and never reaches the text underneath.
  if (view_.covered()) {
    if (!view_.ScrollCover(key, std::max(TextRows(terminal_.rows()) - 2, 1))) view_.Uncover();
    return;
  }
  // A message, a failure too, stands until the next key.
  Say({});
  // The quit question holds for the very next key only: the flag is cleared first and put back
  // just for kQuit. So ^Q, Up, ^Q asks a second time, while ^Q, ^Q leaves.
  bool quit_asked = quit_asked_;
  quit_asked_ = false;
  std::optional<Action> action = ActionFor(key);
  if (action == Action::kQuit) quit_asked_ = quit_asked;
  if (action) Do(*action);
  else if (key.kind == KeyKind::kText) Type(key.text);
}

void EditorView::Do(Action action) {
  switch (action) {
    case Action::kUp: return MoveLines(-1);
    case Action::kDown: return MoveLines(1);
    case Action::kLeft: {
      if (!Current()) return;
      Position at = Cursor();
      // Steps by whole characters, so a double-byte character is crossed in one press; at column 0
      // the cursor goes on to the end of the line before.
      if (at.column > 0) return MoveTo({at.line, PreviousCharacter(LineText(*Current(), at.line), at.column)});
      if (at.line > 1) MoveTo({at.line - 1, LineText(*Current(), at.line - 1).size()});
      return;
    }
    case Action::kRight: {
      if (!Current()) return;
      Position at = Cursor();
      const std::string& line = LineText(*Current(), at.line);
      if (at.column < line.size()) return MoveTo({at.line, NextCharacter(line, at.column)});
      // From the last line this still goes one further, to the empty line after the text; there
      // the test fails and the cursor stays.
      if (at.line <= Current()->line_count()) MoveTo({at.line + 1, 0});
      return;
    }
    case Action::kPageUp: return Page(-1);
    case Action::kPageDown: return Page(1);
    case Action::kLineStart: return MoveTo({Cursor().line, 0});
    case Action::kLineEnd:
      if (Current()) MoveTo({Cursor().line, LineText(*Current(), Cursor().line).size()});
      return;
    case Action::kGoToLine: return GoToLine();
    case Action::kNextFile: return SwitchFile(1);
    case Action::kPreviousFile: return SwitchFile(-1);
    case Action::kOpenFile: return OpenByName();
    case Action::kSave: return Save();
    case Action::kNewLine: return Edit(BreakLine);
    case Action::kDeleteBefore: return Edit(DeleteBefore);
    case Action::kDeleteAt: return Edit(DeleteAt);
    case Action::kInsertTab: return Type("\t");
    case Action::kRunKorvo: return RunKorvoNow();
    case Action::kRunKorvoAgain: return RunKorvoAgain();
    case Action::kClearFileMarks: return ClearMarks(false);
    case Action::kClearAllMarks: return ClearMarks(true);
    case Action::kMessageLog: view_.log_shown = true; return;
    case Action::kHelp: view_.help = true; return;
    case Action::kRedraw: terminal_.Invalidate(); return;
    case Action::kQuit: quit_ = ConfirmQuit(); return;
  }
}

OpenFile* EditorView::Current() {
  return model_.state().current_file() ? &model_.file(model_.state().current) : nullptr;
}

Position EditorView::Cursor() {
  OpenFile* file = Current();
  return file ? Position{file->cursor, view_.column} : Position{};
}

// The line is clamped first, because the column is then fitted to that line's text: CharacterStart
// keeps it off the second byte of a double-byte character. Unless keep_goal is set, the remembered
// goal column is dropped, so the next vertical move starts from the new place.
void EditorView::MoveTo(Position position, bool keep_goal) {
  OpenFile* file = Current();
  if (!file) return;
  file->cursor = std::clamp(position.line, 1, file->line_count() + 1);
  view_.column = CharacterStart(LineText(*file, file->cursor), position.column);
  view_.shown_cursor = file->cursor;
  if (!keep_goal) view_.goal_column = -1;
}

void EditorView::MoveLines(int delta) {
  OpenFile* file = Current();
  if (!file) return;
  int goal = view_.goal_column >= 0 ? view_.goal_column
                                    : ColumnOfByte(RenderCp932(LineText(*file, file->cursor)), view_.column);
  int line = std::clamp(file->cursor + delta, 1, file->line_count() + 1);
  const std::string& text = LineText(*file, line);
  MoveTo({line, ByteAtColumn(RenderCp932(text), goal, text.size())}, true);
  // Set after the move because the first of a series finds no goal stored and has just worked it
  // out.
  view_.goal_column = goal;
}

// Moves the top row and the cursor by the same amount, one row less than the screen shows, so that
// a row stays in sight: with 20 text rows, top 1 and cursor 5 become 20 and 24 in a long enough
// file.
void EditorView::Page(int direction) {
  OpenFile* file = Current();
  if (!file) return;
  int rows = std::max(TextRows(terminal_.rows()) - 1, 1);
  view_.top = std::clamp(view_.top + direction * rows, 1, std::max(file->line_count() + 1, 1));
  MoveLines(direction * rows);
}

// The edit function changes the file and returns where the cursor belongs afterwards; MoveTo then
// fits that position to the text as it now is.
void EditorView::Edit(Position (*edit)(OpenFile&, Position)) {
  OpenFile* file = Current();
  if (!file) return Say("No file is open", true);
  MoveTo(edit(*file, Cursor()));
}

void EditorView::Type(const std::string& utf8) {
  OpenFile* file = Current();
  if (!file) return Say("No file is open", true);
  // Lines hold code page 932 bytes, so the text is converted before it goes in; if that fails, the
  // file is left as it was.
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  if (!bytes) return Say("That character is not in code page 932", true);
  MoveTo(InsertText(*file, Cursor(), *bytes));
}

void EditorView::GoToLine() {
  if (!Current()) return;
  std::optional<std::string> answer = reader_.Ask({"Go to line: ", 12, 12, {}, "line"});
  if (!answer || answer->empty()) return;
  char* end = nullptr;
  long line = std::strtol(answer->c_str(), &end, 10);
  // The whole answer has to be a number: for "12a" strtol stops at the 'a' and the answer is
  // refused.
  if (!end || *end != '\0') return Say("Not a line number: " + *answer, true);
  MoveTo({static_cast<int>(std::clamp<long>(line, 1, 1000000000)), 0});
}

void EditorView::SwitchFile(int step) {
  int count = static_cast<int>(model_.state().files.size());
  if (count == 0) return Say("No file is open", true);
  int current = model_.state().current < 0 ? 0 : model_.state().current;
  // The remainder of a negative number is negative in C++, hence the second one: with 3 files, a
  // step of -1 from slot 0 gives -1, then 2, the last slot.
  int next = ((current + step) % count + count) % count;
  model_.SetCurrent(next);
  Say(SlotName(next) + ":" + model_.state().files[static_cast<std::size_t>(next)].shown_name());
}

void EditorView::OpenByName() {
  std::optional<std::string> name = reader_.Ask({"Open file: ", 256, 72, {}, "open"});
  if (!name || name->empty()) return;
  std::string wanted = FoldName(*name);
  std::string path = Canonical(ResolveWithoutCase({}, *name));
  const std::vector<OpenFile>& files = model_.state().files;
  for (std::size_t slot = 0; slot < files.size(); ++slot) {
    // A file counts as open if its folded name matches or its disk path is the same, which also
    // finds it under another spelling or through a link. An unresolved path is left out of the
    // comparison, since it would match files that have no disk path.
    if (FoldName(files[slot].name) != wanted && (path.empty() || files[slot].disk_path != path)) continue;
    model_.SetCurrent(static_cast<int>(slot));
    return Say(*name + " is open already, in slot " + SlotName(static_cast<int>(slot)));
  }
  int slot = model_.OpenDiskFile(*name);
  if (slot < 0) {
    bool full = static_cast<int>(files.size()) >= kMaxOpenFiles;
    return Say("Cannot open " + *name + (full ? ": no free slot" : ": no such file, or not readable"), true);
  }
  Say("Opened " + model_.state().files[static_cast<std::size_t>(slot)].shown_name() + " in slot " + SlotName(slot));
}

void EditorView::Save() {
  OpenFile* file = Current();
  if (!file) return Say("No file is open", true);
  if (file->disk_path.empty()) return Say(file->shown_name() + " has no file on disk to save to", true);
  if (!WriteLines(file->disk_path, file->lines, file->crlf)) return Say("Cannot write " + file->disk_path, true);
  // Cleared only once the write has succeeded, so that a file that failed to save still counts as
  // unsaved in ConfirmQuit.
  file->changed = false;
  Say("Saved " + file->shown_name());
}

void EditorView::ClearMarks(bool all_files) {
  if (!all_files && !Current()) return Say("No file is open", true);
  std::size_t cleared = 0;
  for (std::size_t slot = 0; slot < model_.state().files.size(); ++slot) {
    if (!all_files && static_cast<int>(slot) != model_.state().current) continue;
    OpenFile& file = model_.file(static_cast<int>(slot));
    cleared += file.marks.size();
    file.marks.clear();
  }
  std::string where = all_files ? "all files" : Current()->shown_name();
  Say("Cleared " + std::to_string(cleared) + " mark" + (cleared == 1 ? "" : "s") + " of " + where);
}

void EditorView::RunKorvoNow() {
  std::optional<std::string> options = reader_.Ask(
      {"Korvo option string (0-5 m d c o r t e): ", 64, 24, options_, "options", OptionStringHelp()});
  // A prompt given up keeps the former option string; an empty answer is a valid one and runs
  // Korvo without options.
  if (!options) return Say("Korvo not run");
  options_ = *options;
  ran_ = true;
  RunWith({});
}

void EditorView::RunKorvoAgain() {
  if (!ran_) return Say("No run to repeat yet: " + KeyFor(Action::kRunKorvo) + " runs Korvo", true);
  // Turned round because RunWith wants the first answer at the back: answers "a", "b" are passed
  // as "b", "a".
  std::vector<std::string> replay(last_answers_.rbegin(), last_answers_.rend());
  RunWith(std::move(replay));
}

void EditorView::RunWith(std::vector<std::string> replay) {
  view_.message.clear();
  view_.log.StartRun();
  // Has to come before replay is moved into the view below, as the text depends on whether it is
  // empty.
  view_.log.Add("Korvo started with the option string \"" + options_ + "\"" +
                    (replay.empty() ? "" : ", the answers of the last run again"),
                LogKind::kEditor);
  view_.replay = std::move(replay);
  view_.answers.clear();
  view_.search_word.clear();
  view_.walk_slot = -1;
  view_.saved.clear();
  view_.unsaved.clear();
  painter_.PaintNow();
  std::size_t marks_before = MarksInAllFiles(model_.state());
  std::string no_output;
  std::unique_ptr<CommandOutput> output =
      CommandOutput::Open(terminal_.fd(), terminal_.shell_modes(), view_.command_encoding, no_output);
  // Without a pseudo-terminal Korvo writes to the terminal itself, and
  // what it writes outside a hand-over is wiped by the next screen.
  terminal_.AttachOutput(output.get());
  KorvoOutcome outcome =
      RunKorvo(model_, korvo_, options_, output ? output->child_fd() : terminal_.fd(), terminal_.watch());
  if (terminal_.handed_over()) terminal_.TakeBack();
  else terminal_.ModesBack();  // whatever a command turned on meanwhile
  // Detached here because output is destroyed when this function returns.
  terminal_.AttachOutput(nullptr);
  std::string last_output;
  if (output) {
    output->Finish();
    if (std::string kept = output->TakeUnshown(); !kept.empty())
      terminal_.ShowUntilKey(KeptOutputText(kept, output->dropped()));
    last_output = OutputLineForEndLine(output->last_line());
  }
  // A re-run that did not come to every prompt keeps the answers it had.
  if (view_.replay.empty()) last_answers_ = view_.answers;
  view_.replay.clear();
  view_.walk.clear();
  terminal_.Invalidate();
  view_.prompt.reset();
  view_.Uncover();
  std::size_t marks_after = MarksInAllFiles(model_.state());
  // The counts are unsigned, so a run that leaves fewer marks than before is reported as 0 instead
  // of wrapping round.
  RunEnd end{outcome.started, outcome.summary, outcome.exit_status,
             marks_after > marks_before ? marks_after - marks_before : 0, view_.log.LastFailureOfRun(),
             last_output};
  std::string text = EndLine(end);
  view_.log.Add(text, LogKind::kEditor);
  // Compared with the whole summary: an exit 0 that has link news added in parentheses is shown as
  // a failure too.
  Say(text, outcome.summary != "exit 0" || end.last_failure.has_value());
}

// True when nothing is unsaved or the key just before was also a quit; otherwise it asks, and
// Handle carries the flag over to the next key.
bool EditorView::ConfirmQuit() {
  auto changed = std::count_if(model_.state().files.begin(), model_.state().files.end(),
                               [](const OpenFile& file) { return file.changed; });
  if (changed == 0 || quit_asked_) return true;
  quit_asked_ = true;
  Say(std::to_string(changed) + " changed file(s) not saved: " + KeyFor(Action::kQuit) + " again quits anyway, " +
          KeyFor(Action::kSave) + " saves the current one",
      true);
  return false;
}

}  // namespace standin::terminal
