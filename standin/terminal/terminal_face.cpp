#include "standin/terminal/terminal_face.h"

#include <algorithm>
#include <thread>

#include "standin/cp932.h"
#include "standin/terminal/command_output.h"
#include "standin/terminal/key_table.h"
#include "standin/terminal/line_editing.h"
#include "standin/terminal/message_meanings.h"
#include "standin/terminal/prompt_help.h"
#include "standin/terminal/view_timings.h"

namespace standin::terminal {

namespace {

constexpr std::chrono::microseconds kTick{kPauseTickMicroseconds};
constexpr uint16_t kMaxBells = 3;  // a count beyond that is noise, not news
constexpr uint16_t kSearchWordPrompt = 4;

// For a key that the walk does not take: what it does take.
// Within 60 columns, the narrowest screen the view is laid out for.
const char kWalkKeys[] = "Tag jump: ^N or F5 next, ^B or Shift-F5 back, ESC ends";

struct Piece {
  std::size_t start, end;
  bool word;
};

bool IsWordByte(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         byte == '_' || (byte >= 0xA1 && byte <= 0xDF);
}

std::vector<Piece> Pieces(const std::string& line) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t end = NextCharacter(line, at);
    pieces.push_back({at, end, end - at == 2 || IsWordByte(static_cast<unsigned char>(line[at]))});
    at = end;
  }
  return pieces;
}

}  // namespace

std::string WordAt(const std::string& line, std::size_t column) {
  std::vector<Piece> pieces = Pieces(line);
  auto at = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& piece) { return column < piece.end; });
  if ((at == pieces.end() || !at->word) && at != pieces.begin() && std::prev(at)->word) --at;
  if (at == pieces.end() || !at->word) return {};
  auto first = at, last = at;
  while (first != pieces.begin() && std::prev(first)->word) --first;
  while (std::next(last) != pieces.end() && std::next(last)->word) ++last;
  return line.substr(first->start, last->end - first->start);
}

void TerminalFace::TakeBack() {
  if (terminal_.handed_over()) terminal_.TakeBack();
}

std::optional<PromptReply> TerminalFace::Prompt(const EditorState& state, const PromptQuery& query) {
  KorvoTurnPaused paused(terminal_.watch());
  TakeBack();
  std::string word = WordAtCursor(state);
  std::optional<std::string> text;
  if (!view_.replay.empty()) {
    // A re-run: the answer given last time at this prompt.
    text = view_.replay.back();
    view_.replay.pop_back();
    view_.log.Add(query.prompt + *text + "   (the answer of the last run)", LogKind::kEditor);
  } else {
    const OpenFile* file = state.current_file();
    HelpForms help = KorvoPromptHelp(query.kind, Cp932ForDisplay(word),
                                     file ? Cp932ForDisplay(file->shown_name()) : std::string());
    // The first prompt of a run says what Korvo's saving wrote.
    if (std::string saved = SavedFilesLine(view_.saved, view_.unsaved); !saved.empty()) {
      if (help.empty()) help.emplace_back();
      for (std::vector<std::string>& form : help) form.insert(form.begin(), saved);
      view_.saved.clear();
      view_.unsaved.clear();
    }
    Question question{query.prompt, query.capacity, query.width ? query.width : 72, {},
                      "korvo-" + std::to_string(query.kind), help};
    text = reader_.Ask(question);
    if (terminal_.closed()) return std::nullopt;
    if (!text) return PromptReply{true, {}};
  }
  view_.answers.push_back(*text);
  if (query.kind == kSearchWordPrompt) view_.search_word = text->empty() ? word : *text;
  answer_given_ = true;
  return PromptReply{false, *text};
}

std::optional<int> TerminalFace::WaitKey(const EditorState& state, const std::vector<std::string>& keys) {
  KorvoTurnPaused paused(terminal_.watch());
  TakeBack();
  view_.walk = WalkPosition(state);
  struct Done {
    ViewState& view;
    ~Done() { view.walk.clear(); }
  } done{view_};
  while (true) {
    painter_.PaintNow();
    ViewTimings::Instance().KeyScreenDrawn();
    std::optional<Key> key = terminal_.ReadKey(-1);
    auto read = ViewTimings::Clock::now();
    if (!key) {
      if (terminal_.closed()) return std::nullopt;
      continue;
    }
    if (key->kind == KeyKind::kResize) continue;
    if (view_.covered()) {
      if (!view_.ScrollCover(*key, std::max(TextRows(terminal_.rows()) - 2, 1))) view_.Uncover();
      continue;
    }
    if (view_.message_failure) view_.message.clear();
    if (std::optional<std::string> code = KeyListCode(*key)) {
      auto found = std::find(keys.begin(), keys.end(), *code);
      if (found != keys.end()) {
        ViewTimings::Instance().KeyTaken(read);
        return static_cast<int>(found - keys.begin());
      }
    }
    std::optional<Action> action = ActionFor(*key);
    if (action == Action::kHelp) view_.help = true;
    else if (action == Action::kMessageLog) view_.log_shown = true;
    else if (action == Action::kRedraw) terminal_.Invalidate();
    else {
      terminal_.Beep();
      view_.message = kWalkKeys;
      view_.message_failure = false;
    }
  }
}

std::string TerminalFace::WalkPosition(const EditorState& state) const {
  if (view_.walk_slot < 0 || view_.walk_slot >= static_cast<int>(state.files.size())) return "no hits";
  // Every line up to the first empty one is a step of the walk.
  const std::vector<std::string>& lines = state.files[static_cast<std::size_t>(view_.walk_slot)].lines;
  auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); });
  return "hit " + std::to_string(view_.walk_line) + " of " + std::to_string(end - lines.begin());
}

void TerminalFace::TagJumpFrom(const EditorState& /*state*/, int slot, int line) {
  view_.walk_slot = slot;
  view_.walk_line = line;
}

void TerminalFace::FilesSaved(const std::vector<std::string>& saved, const std::vector<std::string>& failed) {
  KorvoTurnPaused paused(terminal_.watch());
  view_.saved.clear();
  view_.unsaved.clear();
  for (const std::string& name : saved) view_.saved.push_back(Cp932ForDisplay(name));
  for (const std::string& name : failed) view_.unsaved.push_back(Cp932ForDisplay(name));
  std::string line = SavedFilesLine(view_.saved, view_.unsaved);
  view_.log.Add(Utf8ToCp932(line).value_or(line), failed.empty() ? LogKind::kEditor : LogKind::kFailure);
  // Beside Korvo's "Changed file saving..." while it stands.
  view_.message += (view_.message.empty() ? "" : "  ") + Utf8ToCp932(line).value_or(line);
  painter_.PaintSoon();
}

std::string TerminalFace::WordAtCursor(const EditorState& state) {
  KorvoTurnPaused paused(terminal_.watch());
  const OpenFile* file = state.current_file();
  if (!file || file->cursor > file->line_count()) return {};
  return WordAt(file->lines[static_cast<std::size_t>(file->cursor - 1)], view_.column);
}

void TerminalFace::ShowMessage(const EditorState& /*state*/, const std::string& text, uint16_t kind) {
  KorvoTurnPaused paused(terminal_.watch());
  OwnTime own;
  ViewTimings::Instance().MessageArrived(kind == 0);
  view_.message = WithMeaning(text);
  view_.message_failure = kind == 0;
  view_.log.Add(text, kind == 0 ? LogKind::kFailure : LogKind::kNotice);
  if (kind == 0) painter_.PaintNow();
  else painter_.PaintSoon();
}

void TerminalFace::Pause(uint16_t ticks) {
  KorvoTurnPaused paused(terminal_.watch());
  if (ticks == 0) return;
  ViewTimings::Instance().PauseStarted(ticks);
  if (ticks == 1) {
    // The frame drawn stays until the next one: nothing to wait for.
    OwnTime own;
    painter_.PaintSoon();
    return;
  }
  if (terminal_.handed_over()) {
    std::this_thread::sleep_for(std::chrono::microseconds(ticks * kTick));
    return;
  }
  painter_.PaintNow();
  auto deadline = std::chrono::steady_clock::now() + ticks * kTick;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    std::optional<Key> key = terminal_.ReadKey(static_cast<int>(std::max<long long>(left, 1)));
    if (!key) {
      if (terminal_.closed()) return;
      continue;
    }
    if (key->kind == KeyKind::kResize) {
      painter_.PaintNow();
      continue;
    }
    terminal_.PutBack(*key);
    return;
  }
}

void TerminalFace::HandOverScreen() {
  KorvoTurnPaused paused(terminal_.watch());
  painter_.Flush();
  terminal_.HandOver("\r\n[yumo-standin] Korvo's commands have the terminal; the editor returns when they end.\r\n");
}

void TerminalFace::RestoreScreen(const EditorState& state) {
  KorvoTurnPaused paused(terminal_.watch());
  // The model has dropped a notice from the message line; a failure stays,
  // and so does the word of what the run's saving wrote until a prompt.
  view_.message = WithMeaning(state.message_line);
  view_.message_failure = !state.message_line.empty() && state.message_kind == 0;
  if (view_.message.empty() && (!view_.saved.empty() || !view_.unsaved.empty())) {
    std::string saved = SavedFilesLine(view_.saved, view_.unsaved);
    view_.message = Utf8ToCp932(saved).value_or(saved);
    view_.message_failure = !view_.unsaved.empty();
  }
  if (terminal_.handed_over()) {
    terminal_.TakeBack();
    painter_.PaintNow();
  } else {
    // Not drawn yet: the next frame comes with the next message or pause,
    // so a progress line is on screen whenever a frame is drawn.
    painter_.Defer();
  }
}

void TerminalFace::Bell(uint16_t count) {
  KorvoTurnPaused paused(terminal_.watch());
  for (uint16_t i = 0; i < std::min(count, kMaxBells); ++i) terminal_.Beep();
}

void TerminalFace::StateChanged(const EditorState& /*state*/) {
  KorvoTurnPaused paused(terminal_.watch());
  painter_.Defer();
  // The request that carried an answer ends before any command it leads
  // to has begun, so only a later one can find that command's words. Its
  // relay may not have read them yet, which is why the next request asks
  // the pseudo-terminal itself rather than relying on has_unshown().
  if (answer_given_) {
    answer_given_ = false;
    command_may_have_run_ = true;
    return;
  }
  // Korvo asks again once its command has ended: what the command wrote
  // is shown now, before the marking pass and the walk, not after them.
  CommandOutput* output = terminal_.output();
  if (!output || terminal_.handed_over() || !(command_may_have_run_ || output->has_unshown())) return;
  command_may_have_run_ = false;
  ShowCommandOutput();
}

void TerminalFace::ShowCommandOutput() {
  std::string text = terminal_.output()->TakeUnshown();
  if (text.empty()) return;
  painter_.Flush();
  terminal_.ShowUntilKey("\r\n[yumo-standin] The command wrote this; Korvo goes on after a key:\r\n" + text);
  painter_.PaintNow();
}

}  // namespace standin::terminal
