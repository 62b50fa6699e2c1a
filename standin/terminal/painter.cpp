/*
 * Draws the whole screen from the editor and view state into curses' stdscr and sends it out as
 * one update. PaintNow, PaintSoon and Flush lead to Paint, which divides the rows into text,
 * status and message and has each drawn in turn. Painting also changes the view: FollowCursor
 * adjusts scrolling and column to the model's cursor, and the help and log limit cover_scroll. The
 * text therefore comes before the status row and the cursor, which read those values. Lines are
 * addressed by byte but drawn by display column, and ColumnOfByte converts between the two.
 */
#include "standin/terminal/painter.h"

#include <algorithm>
#include <curses.h>

#include "standin/terminal/display_line.h"
#include "standin/terminal/key_table.h"
#include "standin/terminal/line_editing.h"
#include "standin/terminal/message_log.h"
#include "standin/terminal/status_line.h"

namespace standin::terminal {

namespace {

// The UTF-8 form of a code page 932 text, for the status and message lines.
std::string Shown(const std::string& cp932) {
  std::string text;
  for (const Glyph& glyph : RenderCp932(cp932).glyphs) text += glyph.text;
  return text;
}

int Digits(int number) {
  int digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// Draws the glyphs of line that fall into columns [left, left + width) at
// row, x. A wide character cut by either edge shows as blanks.
void DrawGlyphs(int row, int x, int width, const DisplayLine& line, int left, attr_t attributes) {
  for (const Glyph& glyph : line.glyphs) {
    // Columns relative to the window. With left 10 and width 20, a wide glyph at column 9 gives
    // start -1 and end 1 and blanks column 0; one at column 29 gives 19 and 21 and blanks column
    // 19.
    int start = glyph.column - left, end = start + glyph.width;
    if (end <= 0) continue;
    // Relies on the glyphs standing in column order: once one starts past the right edge, so do
    // the rest.
    if (start >= width) break;
    if (start < 0 || end > width) {
      wattrset(stdscr, attributes);
      for (int column = std::max(start, 0); column < std::min(end, width); ++column)
        mvwaddch(stdscr, row, x + column, ' ');
      continue;
    }
    wattrset(stdscr, attributes | (glyph.escaped ? A_BOLD : A_NORMAL));
    mvwaddstr(stdscr, row, x + start, glyph.text.c_str());
  }
  wattrset(stdscr, A_NORMAL);
}

// UTF-8 text drawn from x on, no further than width columns.
void DrawUtf8(int row, int x, int width, const std::string& utf8, attr_t attributes) {
  std::string fitting;
  int used = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    // Gathers a lead byte with its continuation bytes (10xxxxxx), so that the text is cut between
    // characters and not inside one.
    std::size_t length = 1;
    while (at + length < utf8.size() && (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80) ++length;
    std::string piece = utf8.substr(at, length);
    int piece_width = Utf8Width(piece);
    if (used + piece_width > width) break;
    fitting += piece;
    used += piece_width;
    at += length;
  }
  wattrset(stdscr, attributes);
  mvwaddstr(stdscr, row, x, fitting.c_str());
  wattrset(stdscr, A_NORMAL);
}

void FillRow(int row, int x, int width, attr_t attributes) {
  wattrset(stdscr, attributes);
  for (int column = 0; column < width; ++column) mvwaddch(stdscr, row, x + column, ' ');
  wattrset(stdscr, A_NORMAL);
}

// Where word first stands in line, at a character's start, letter case
// aside (the search tool may have matched without it); npos when nowhere.
std::size_t FindWord(const std::string& line, const std::string& word) {
  // An empty word would match at the start of any line, and the view would take that for a hit.
  if (word.empty() || word.size() > line.size()) return std::string::npos;
  auto same = [](char a, char b) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return fold(a) == fold(b);
  };
  // Steps by whole characters, because the second byte of a double-byte one can equal an ASCII
  // letter and would give a false match.
  for (std::size_t at = 0; at + word.size() <= line.size(); at = NextCharacter(line, at))
    if (std::equal(word.begin(), word.end(), line.begin() + static_cast<std::ptrdiff_t>(at), same)) return at;
  return std::string::npos;
}

const std::string& CursorLineText(const OpenFile& file) {
  // The end line has no entry in lines; a static empty string lets the function return a reference
  // for it as well.
  static const std::string kEndLine;
  return file.cursor <= file.line_count() ? file.lines[static_cast<std::size_t>(file.cursor - 1)] : kEndLine;
}

}  // namespace

// Slot 0 is "1", slot 9 is "A" and slot 31 is "W"; past the letters the number counts from 1, so
// slot 32 is "#33".
std::string SlotName(int slot) {
  static const char kSlotLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";
  if (slot >= 0 && slot < 32) return std::string(1, kSlotLetters[slot]);
  std::string name = "#";
  name += std::to_string(slot + 1);
  return name;
}

std::size_t MarksInAllFiles(const EditorState& state) {
  std::size_t marks = 0;
  for (const OpenFile& file : state.files) marks += file.marks.size();
  return marks;
}

std::string MarkCounts(std::size_t in_file, std::size_t in_all) {
  return "marks " + std::to_string(in_file) + " in file, " + std::to_string(in_all) + " in all";
}

// Sets aside the status row and one message row; the further rows of a wrapped message are taken
// off in Paint.
int TextRows(int screen_rows) { return std::max(screen_rows - 2, 0); }

// Room for the largest number, the mark sign and a blank. Up to 998 lines this gives 5 columns;
// 999 lines count the end line as 1000 and give 6.
int GutterWidth(int line_count) { return std::max(Digits(line_count + 1), 3) + 2; }

// Shrinks with the screen so that the margins at top and bottom leave a row between them: 5 rows
// allow 2 at most, 1 or 2 rows none.
static int ScrollMargin(int rows) { return std::clamp((rows - 1) / 2, 0, kScrollMargin); }

// shown_name and shown_cursor hold what the last call saw, and a difference means that the cursor
// was moved by something else. The column is then set anew, so code that moves the cursor and
// wants to keep its column has to update shown_cursor too.
void FollowCursor(ViewState& view, const OpenFile& file, int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  bool other_file = file.name != view.shown_name;
  bool moved_elsewhere = file.cursor != view.shown_cursor;
  if (other_file || moved_elsewhere) {
    // A jump to a hit stands on the searched word where the line holds it.
    std::size_t word = FindWord(CursorLineText(file), view.search_word);
    view.column = word == std::string::npos ? 0 : word;
    view.goal_column = -1;
  }
  if (other_file) view.left = 0;
  // The end line (line_count + 1) takes a row too; a file that fits with
  // it is shown whole, whatever scrolling happened before.
  int last_top = std::max(1, file.line_count() + 2 - rows);
  int margin = ScrollMargin(rows);
  if (last_top == 1) {
    view.top = 1;
  } else if (other_file || file.cursor < view.top - 1 || file.cursor > view.top + rows) {
    view.top = file.cursor - rows / 2;  // a jump: the cursor in the middle
  } else if (file.cursor < view.top + margin) {
    view.top = file.cursor - margin;  // a step: scroll just enough
  } else if (file.cursor > view.top + rows - 1 - margin) {
    view.top = file.cursor - (rows - 1 - margin);
  }
  view.top = std::clamp(view.top, 1, last_top);
  view.shown_name = file.name;
  view.shown_cursor = file.cursor;

  const std::string& line = CursorLineText(file);
  // The line may be another or shorter than when the column was set, so the offset is brought back
  // to a character start before it is converted.
  view.column = CharacterStart(line, view.column);
  int column = ColumnOfByte(RenderCp932(line), view.column);
  // Scrolls sideways no further than needed: with 80 columns and the cursor at column 100, left
  // becomes 21 and the cursor stands in the last column.
  if (column < view.left) view.left = column;
  if (column >= view.left + columns) view.left = column - columns + 1;
}

void Painter::PaintNow() { Paint(); }

// A request that comes within kFrameInterval of the last paint is only noted. The caller has to
// follow up with Flush, or the newest state stays off the screen until another paint.
void Painter::PaintSoon() {
  if (std::chrono::steady_clock::now() - last_ < kFrameInterval) {
    pending_ = true;
    return;
  }
  Paint();
}

void Painter::Flush() {
  if (pending_) Paint();
}

void Painter::Paint() {
  // Drawing while the terminal is handed over would write into another program's screen. The
  // request stays pending, so that a later Flush makes up for it.
  if (!state_ || terminal_.handed_over()) {
    pending_ = true;
    return;
  }
  pending_ = false;
  last_ = std::chrono::steady_clock::now();
  int rows = terminal_.rows(), columns = terminal_.columns();
  // The window is rebuilt from nothing each time; curses compares it with what the terminal
  // already shows and sends the differences.
  werase(stdscr);
  // A message longer than a row (an end line with its reasons) takes the
  // rows it needs, up to a third of the screen, from the text above.
  std::vector<int> message_starts{0};
  // A prompt takes a single row, for which the one start at 0 stands.
  if (!view_.prompt) message_starts = WrapColumns(RenderCp932(view_.message), columns, std::max(rows / 3, 1));
  int message_rows = static_cast<int>(message_starts.size());
  // TextRows has already counted one message row, so only the further ones come off: 24 rows with
  // a message of 3 leave 20 for text, and the status goes on row 20.
  int text_rows = std::max(TextRows(rows) - (message_rows - 1), 0);
  const OpenFile* file = state_->current_file();
  if (view_.help) PaintHelp(text_rows, columns);
  else if (view_.log_shown) PaintLog(text_rows, columns);
  else if (file) PaintText(*file, text_rows, columns);
  else DrawUtf8(0, 0, columns, "No file is open: " + KeyFor(Action::kOpenFile) + " opens one.", A_NORMAL);
  // Drawn after the text because it overwrites the text's last rows.
  if (view_.prompt && !view_.help && !view_.log_shown) PaintPromptHelp(view_.prompt->help, text_rows, columns);
  // On a screen too low for both, the message is kept and the status row left out.
  if (rows >= 1 + message_rows) PaintStatus(rows - 1 - message_rows, columns);
  PaintMessage(rows - message_rows, columns, message_starts);
  // Comes last, since each drawing call moves the curses cursor and the terminal shows it where
  // the final move put it.
  PlaceCursor(rows, text_rows, columns);
  wnoutrefresh(stdscr);
  doupdate();
}

void Painter::PaintText(const OpenFile& file, int rows, int columns) {
  int gutter = GutterWidth(file.line_count());
  int text_columns = std::max(columns - gutter, 1);
  // Settles view_.top and view_.left, which the rows below are drawn from.
  FollowCursor(view_, file, rows, text_columns);
  attr_t mark_attributes = terminal_.has_colors() ? COLOR_PAIR(kMarkColorPair) : A_REVERSE;
  for (int row = 0; row < rows; ++row) {
    int number = view_.top + row;
    if (number > file.line_count()) {
      DrawUtf8(row, gutter - 2, 1, "~", A_BOLD);
      continue;
    }
    bool marked = file.marks.count(number) > 0;
    std::string label = std::to_string(number);
    // Numbers end just before the mark's column: in a gutter of 5, "12" takes columns 1 and 2, the
    // mark column 3, and column 4 stays blank.
    DrawUtf8(row, gutter - 2 - static_cast<int>(label.size()), static_cast<int>(label.size()), label,
             number == file.cursor ? A_REVERSE | A_BOLD : A_NORMAL);
    if (marked) DrawUtf8(row, gutter - 2, 1, "*", A_BOLD);
    attr_t attributes = marked ? mark_attributes : A_NORMAL;
    // Glyphs colour just the cells they cover, so the row is filled first to carry the mark to the
    // right edge.
    if (marked) FillRow(row, gutter, text_columns, attributes);
    DrawGlyphs(row, gutter, text_columns, RenderCp932(file.lines[static_cast<std::size_t>(number - 1)]),
               view_.left, attributes);
  }
}

// The first row is a heading; the rows below show the body from
// view_.cover_scroll on, kept within what there is.
void Painter::PaintHelp(int rows, int columns) {
  if (rows <= 0) return;
  HelpText help = Help();
  auto widest = [](const std::vector<std::string>& lines) {
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, Utf8Width(line));
    return width;
  };
  int left_width = widest(help.editor) + 2;
  bool side_by_side = left_width + widest(help.elsewhere) <= columns;
  // Each body row: the editor's keys on the left, the others beside them
  // from the third row on, or below them where the screen is narrow.
  std::vector<std::pair<std::string, std::string>> body;
  // Starts at 1 because the first editor line is the heading, drawn apart from the body so that it
  // stays when the body scrolls.
  for (std::size_t at = 1; at < help.editor.size(); ++at) body.push_back({help.editor[at], {}});
  if (side_by_side) {
    for (std::size_t at = 0; at < help.elsewhere.size(); ++at) {
      if (at + 1 >= body.size()) body.push_back({});
      // Body row at + 1 is screen row at + 2, below the heading and the first row of editor keys.
      body[at + 1].second = help.elsewhere[at];
    }
  } else {
    body.push_back({});
    for (const std::string& line : help.elsewhere) body.push_back({line, {}});
  }
  int shown = rows - 1;
  int most = std::max(static_cast<int>(body.size()) - shown, 0);
  // The limit depends on the screen's size, known here. Writing the value back keeps a scroll past
  // the end from adding up.
  view_.cover_scroll = std::clamp(view_.cover_scroll, 0, most);
  std::string heading = help.editor.front();
  heading += most > 0 ? ", Up Down PgUp PgDn scroll)" : ")";
  DrawUtf8(0, 0, columns, heading, A_BOLD);
  for (int row = 0; row < shown && view_.cover_scroll + row < static_cast<int>(body.size()); ++row) {
    const auto& [left, right] = body[static_cast<std::size_t>(view_.cover_scroll + row)];
    DrawUtf8(row + 1, 0, columns, left, A_NORMAL);
    if (!right.empty()) DrawUtf8(row + 1, left_width, columns - left_width, right, A_NORMAL);
  }
}

void Painter::PaintLog(int rows, int columns) {
  if (rows <= 0) return;
  const std::vector<LogEntry>& entries = view_.log.entries();
  if (entries.empty()) {
    DrawUtf8(0, 0, columns, "Messages of this session (any key closes this)", A_BOLD);
    if (rows > 1) DrawUtf8(1, 0, columns, "  none yet: " + KeyFor(Action::kRunKorvo) + " runs Korvo", A_NORMAL);
    return;
  }
  // Every entry wrapped into the rows it needs, oldest first; the screen
  // shows the newest rows, or older ones as far as the log is scrolled back.
  struct Row {
    const LogEntry* entry;
    int start, end;  // display columns of the entry's line
  };
  std::vector<DisplayLine> lines;
  lines.reserve(entries.size());
  std::vector<Row> body;
  for (const LogEntry& entry : entries) {
    lines.push_back(RenderCp932(LogLine(entry)));
    std::vector<int> starts = WrapColumns(lines.back(), columns, rows);
    // A row ends where the next one starts; the last row of an entry has no next and is given the
    // full width.
    for (std::size_t at = 0; at < starts.size(); ++at)
      body.push_back({&entry, starts[at], at + 1 < starts.size() ? starts[at + 1] : starts[at] + columns});
  }
  int shown = rows - 1;
  int most = std::max(static_cast<int>(body.size()) - shown, 0);
  view_.cover_scroll = std::clamp(view_.cover_scroll, 0, most);
  std::string heading = most > 0 ? "Messages, newest last (Up Down PgUp PgDn scroll, any other key closes)"
                                 : "Messages of this session, newest last (any key closes this)";
  DrawUtf8(0, 0, columns, heading, A_BOLD);
  // Here cover_scroll counts back from the newest row, unlike in the help. With 50 body rows and
  // 20 shown, 0 starts at row 30 and the most, 30, at row 0.
  int first = std::max(static_cast<int>(body.size()) - shown - view_.cover_scroll, 0);
  int top = 1 + std::max(shown - static_cast<int>(body.size()), 0);  // a short log sits at the bottom
  for (int at = first; at < static_cast<int>(body.size()) && top < rows; ++at, ++top) {
    const Row& row = body[static_cast<std::size_t>(at)];
    // lines has one element for each entry in the same order, so an entry's distance from the
    // start of entries is its index in both.
    const DisplayLine& line = lines[static_cast<std::size_t>(row.entry - entries.data())];
    DrawGlyphs(top, 0, std::min(row.end - row.start, columns), line, row.start,
               row.entry->kind == LogKind::kFailure ? A_BOLD : A_NORMAL);
  }
}

// Over the last rows of the text, so that the cursor line above stays in
// sight while the user reads what the prompt wants: the first form of the
// help that fits, each line wrapped at its blanks.
void Painter::PaintPromptHelp(const std::vector<std::vector<std::string>>& forms, int rows, int columns) {
  std::vector<std::string> help;
  // When no form fits, the loop ends with the last one in help, and count below cuts it to the
  // rows there are.
  for (const std::vector<std::string>& form : forms) {
    help.clear();
    for (const std::string& line : form)
      for (std::string& part : WrapText(line, columns)) help.push_back(std::move(part));
    if (static_cast<int>(help.size()) <= rows - 1) break;
  }
  int count = std::min(static_cast<int>(help.size()), rows - 1);
  if (count <= 0) return;
  // One row goes to the ruled line: with 20 rows and 5 lines of help the rule is on row 14 and the
  // help on rows 15 to 19.
  int top = rows - count - 1;
  FillRow(top, 0, columns, A_NORMAL);
  for (int column = 0; column < columns; ++column) mvwaddch(stdscr, top, column, ACS_HLINE);
  for (int line = 0; line < count; ++line) {
    FillRow(top + 1 + line, 0, columns, A_NORMAL);
    DrawUtf8(top + 1 + line, 0, columns, help[static_cast<std::size_t>(line)], A_NORMAL);
  }
}

void Painter::PaintStatus(int row, int columns) {
  StatusFields fields;
  if (const OpenFile* file = state_->current_file()) {
    fields.has_file = true;
    fields.name = SlotName(state_->current) + ":" + Shown(file->shown_name());
    fields.changed = file->changed;
    fields.line = file->cursor;
    fields.lines = file->line_count();
    // The byte offset becomes a display column, counted from 1 for the reader, so a wide character
    // before the cursor counts as two.
    fields.column = ColumnOfByte(RenderCp932(CursorLineText(*file)), view_.column) + 1;
    fields.marks_in_file = file->marks.size();
    fields.marks_in_all = MarksInAllFiles(*state_);
  }
  fields.files = state_->files.size();
  fields.walk = view_.walk;
  fields.hints = {{KeyFor(Action::kHelp), "help"}, {KeyFor(Action::kRunKorvo), "Korvo"},
                  {KeyFor(Action::kRunKorvoAgain), "again"}};
  FillRow(row, 0, columns, A_REVERSE);
  DrawUtf8(row, 0, columns, StatusLine(fields, columns), A_REVERSE);
}

void Painter::PaintMessage(int row, int columns, const std::vector<int>& starts) {
  if (!view_.prompt) {
    DisplayLine message = RenderCp932(view_.message);
    for (std::size_t at = 0; at < starts.size(); ++at) {
      int end = at + 1 < starts.size() ? starts[at + 1] : starts[at] + columns;
      DrawGlyphs(row + static_cast<int>(at), 0, std::min(end - starts[at], columns), message, starts[at],
                 view_.message_failure ? A_BOLD : A_NORMAL);
    }
    return;
  }
  const PromptLine& prompt = *view_.prompt;
  DisplayLine shown_prompt = RenderCp932(prompt.prompt);
  // A long prompt is cut to leave ten columns: of 80 it gets 70, the field at most 9, and one
  // stays free.
  int prompt_width = std::min(shown_prompt.width, std::max(columns - 10, 0));
  DrawGlyphs(row, 0, prompt_width, shown_prompt, 0, A_BOLD);
  int field_width = std::max(std::min(prompt.width, columns - prompt_width - 1), 1);
  DisplayLine field = RenderCp932(prompt.field.text());
  int cursor = ColumnOfByte(field, prompt.field.cursor());
  // The field scrolls once the cursor would leave it: with width 9 and the cursor at column 12 it
  // starts at 4, which puts the cursor in its last cell.
  int field_left = std::max(0, cursor - field_width + 1);
  DrawGlyphs(row, prompt_width, field_width, field, field_left, prompt.fresh ? A_REVERSE : A_UNDERLINE);
}

void Painter::PlaceCursor(int rows, int text_rows, int columns) {
  if (view_.prompt) {
    const PromptLine& prompt = *view_.prompt;
    // These four values repeat the sums in PaintMessage. A change there has to be made here too,
    // or the cursor stands beside its character.
    int prompt_width = std::min(RenderCp932(prompt.prompt).width, std::max(columns - 10, 0));
    int field_width = std::max(std::min(prompt.width, columns - prompt_width - 1), 1);
    int cursor = ColumnOfByte(RenderCp932(prompt.field.text()), prompt.field.cursor());
    int field_left = std::max(0, cursor - field_width + 1);
    curs_set(1);
    wmove(stdscr, rows - 1, std::min(prompt_width + cursor - field_left, columns - 1));
    return;
  }
  const OpenFile* file = state_->current_file();
  // Without text rows, or with a cover over them, there is no place for the cursor, so it is
  // hidden.
  if (view_.covered() || !file || text_rows == 0) {
    curs_set(0);
    return;
  }
  int gutter = GutterWidth(file->line_count());
  int column = ColumnOfByte(RenderCp932(CursorLineText(*file)), view_.column) - view_.left;
  curs_set(1);
  // FollowCursor has run for this paint, so the difference is a row of the text area. The column
  // is held to the screen's last one where the gutter leaves too little room.
  wmove(stdscr, file->cursor - view_.top, std::min(gutter + column, columns - 1));
}

}  // namespace standin::terminal
