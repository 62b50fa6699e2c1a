/*
 * Answers editor requests that arrive over the link and keeps the state they act on. Serve
 * classifies a request, lets a forced answer replace the work or hands it to a ServiceRunner, then
 * checks the answer's blocks, records the request and tells the face. The setup calls fill the
 * open files, the in-memory disk and the queues of forced behaviour that later requests use up.
 * File names are compared folded first and by canonical disk path second, and an in-memory file
 * hides a disk file of the same name. The remaining methods turn the log and the state into text
 * lines.
 */
#include "standin/model.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "standin/cp932.h"
#include "standin/disk_files.h"
#include "standin/service_runner.h"

namespace standin {

namespace {

// Indexed by slot: slot 0 is '1', slot 8 is '9', slot 9 is 'A' and slot 31 is 'W'. The service
// code searches a table of its own with the same letters; the two must stay equal, or a label
// shows a letter that selects another slot.
const char kSlotLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";

std::string Quoted(const std::string& cp932) { return "\"" + Cp932ForDisplay(cp932) + "\""; }

std::string SlotLabel(int slot) {
  char text[24];
  // The bound keeps the index within the 32 letters; a higher slot is shown by number alone. Slot
  // 9 gives: slot 9 'A'.
  if (slot >= 0 && slot < 32) std::snprintf(text, sizeof text, "slot %d '%c'", slot, kSlotLetters[slot]);
  else std::snprintf(text, sizeof text, "slot %d", slot);
  return text;
}

template <typename Number>
void AppendNumber(std::string& text, Number number) {
  char digits[24];
  // A 64-bit integer takes at most 20 characters, sign included, so 24 are enough. to_chars writes
  // no NUL; the pointer it returns marks the end.
  text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Appended number by number: a marking pass leaves a mark on every hit line.
std::string MarkList(const std::set<int>& marks) {
  if (marks.empty()) return "none";
  std::string text;
  for (int line : marks) {
    if (!text.empty()) text += ',';
    AppendNumber(text, line);
  }
  return text;
}

// FoldName(a) == FoldName(b), without building either: it runs for every
// open file on every open request.
bool SameFoldedName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Bytes that differ even folded differ however the characters fall, and
  // open files' names mostly share their directory and differ at the end:
  // looked for from there first, most slots are passed over in a few bytes.
  for (std::size_t i = a.size(); i-- > 0;)
    if (FoldNameByte(a[i]) != FoldNameByte(b[i])) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folding makes no byte a lead byte, so a's characters are b's.
    if (StartsCp932Character(a, i)) {
      // Both bytes of a double-byte character are compared unfolded, because the second may have
      // the value of an ASCII letter: 83h 41h and 83h 61h are different characters, though 41h and
      // 61h are 'A' and 'a'.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldNameByte(a[i]) != FoldNameByte(b[i])) {
      return false;
    }
  }
  return true;
}

bool Matches(const Override& candidate, Service service, Override::Mode mode, const RegisterBlock& regs) {
  if (candidate.service != service || candidate.mode != mode) return false;
  return !candidate.when || GetReg(regs, candidate.when->reg) == candidate.when->value;
}

}  // namespace

Model::Model(Face& face) : face_(face) {}

int Model::AddFile(OpenFile file) {
  // Tested before the push, so a refused file changes neither the list nor the current slot.
  if (static_cast<int>(state_.files.size()) >= kMaxOpenFiles) return -1;
  state_.files.push_back(std::move(file));
  state_.current = static_cast<int>(state_.files.size()) - 1;
  return state_.current;
}

int Model::OpenMemoryFile(const std::string& name, std::vector<std::string> lines) {
  OpenFile file;
  file.name = name;
  file.lines = std::move(lines);
  return AddFile(std::move(file));
}

int Model::OpenDiskFile(const std::string& name) {
  OpenFile file;
  if (!LoadFile(name, file)) return -1;
  return AddFile(std::move(file));
}

void Model::AddMemoryDiskFile(const std::string& path, std::vector<std::string> lines) {
  // A path that folds to the same key replaces the earlier lines. Files already open hold their
  // own copy and do not change.
  memory_disk_[FoldName(path)] = std::move(lines);
}

void Model::SetCurrent(int slot) {
  // A slot out of range leaves no current file instead of keeping the old one: with two files
  // open, 1 selects the second, while 2 and -1 both give -1.
  state_.current = slot >= 0 && slot < static_cast<int>(state_.files.size()) ? slot : -1;
}

void Model::SetDirectory(const std::string& dir) { directory_ = dir; }

OpenFile& Model::file(int slot) { return state_.files.at(static_cast<std::size_t>(slot)); }

std::string Model::Resolve(const std::string& name) const { return ResolveWithoutCase(directory_, name); }

std::string Model::DiskPath(const std::string& name) const {
  if (memory_disk_.count(FoldName(name))) return {};
  std::string path = Resolve(name);
  if (path.empty()) return {};
  // With the error_code overload a failure does not throw; the resolved path is then used as it
  // is.
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

bool Model::LoadFile(const std::string& name, OpenFile& file) const {
  file = OpenFile{};
  file.name = name;
  auto memory = memory_disk_.find(FoldName(name));
  if (memory != memory_disk_.end()) {
    // The lines are copied, so edits in the slot do not reach the memory disk. disk_path stays
    // empty, which is how saving knows there is nothing to write.
    file.lines = memory->second;
    return true;
  }
  file.disk_path = DiskPath(name);
  if (file.disk_path.empty()) return false;
  file.disk_name = DiskSpelling(directory_, name);
  // Korvo's result file lies where others may write (a shared TMP), so it is
  // read as hosting.md asks of an editor: the name itself, never through a
  // symbolic link, and only a regular file of this user with one link.
  if (IsResultFileName(name)) return ReadLines(Resolve(name), file.lines, file.crlf, true);
  return ReadLines(file.disk_path, file.lines, file.crlf);
}

int Model::FindOpen(const std::string& name) const {
  for (std::size_t slot = 0; slot < state_.files.size(); ++slot)
    if (SameFoldedName(state_.files[slot].name, name)) return static_cast<int>(slot);
  std::string disk_path = DiskPath(name);
  // Without this return, a name found nowhere on disk would equal the empty disk_path of an
  // in-memory file and be taken for it.
  if (disk_path.empty()) return -1;
  for (std::size_t slot = 0; slot < state_.files.size(); ++slot)
    if (state_.files[slot].disk_path == disk_path) return static_cast<int>(slot);
  return -1;
}

void Model::Force(const Override& override) { overrides_.push_back(override); }

void Model::ForceAnswers(Service service, const std::vector<int>& values) {
  Reg reg = service == Service::kSGetS || service == Service::kFn16h ? Reg::DX : Reg::BX;
  // One single-use override per value, so {2, 2, 0} covers three requests in that order. The cast
  // keeps 16 bits: -1 goes out as FFFFh.
  for (int value : values)
    Force(Override{service, Override::Mode::kInstead, {{reg, static_cast<uint16_t>(value)}}, std::nullopt, 1});
}

void Model::ForceOpenCount(int count, int times) {
  Force(Override{Service::kFInfo, Override::Mode::kAfter, {{Reg::DX, static_cast<uint16_t>(count)}}, std::nullopt,
                 times});
}

void Model::ForcePresence(uint16_t ax, uint8_t bl, uint8_t bh) {
  Force(Override{Service::kPresence, Override::Mode::kInstead, {{Reg::AX, ax}, {Reg::BL, bl}, {Reg::BH, bh}},
                 std::nullopt, 1});
}

void Model::ForceUnterminated(Service service, int times) { unterminated_.emplace_back(service, times); }

bool Model::TakeUnterminated(Service service) {
  for (auto it = unterminated_.begin(); it != unterminated_.end(); ++it) {
    if (it->first != service) continue;
    // A count of 0 is not decremented and stays for good, hiding later entries for the same
    // service. A count of 2 serves two calls and is then erased; the return that follows means the
    // invalidated iterator is not used again.
    if (it->second > 0 && --it->second == 0) unterminated_.erase(it);
    return true;
  }
  return false;
}

bool Model::TakeOverride(const hostlink::Request& request, Service service, Override::Mode mode,
                         std::vector<RegSetting>& settings) {
  for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
    // The first match wins. Entries for other services, or whose register condition fails, are
    // passed over and keep their place.
    if (!Matches(*it, service, mode, request.regs)) continue;
    // Copied out before the erase below can destroy the override.
    settings = it->settings;
    if (it->times > 0 && --it->times == 0) overrides_.erase(it);
    return true;
  }
  return false;
}

bool Model::Serve(const hostlink::Request& request, hostlink::Answer& answer) {
  LoggedRequest& entry = entry_;
  entry.Reset();
  entry.number = ++served_;
  entry.service = ClassifyRequest(request.regs);
  entry.request = request.regs;
  // The answer starts as a copy of the request's registers, so a service sets only those it
  // changes.
  answer.regs = request.regs;
  // Blocks left from the last answer go to the spare list, where NewBlock picks them up again with
  // their buffers.
  for (hostlink::Block& block : answer.blocks) spare_blocks_.push_back(std::move(block));
  answer.blocks.clear();

  ServiceRunner runner(*this, request, answer, entry);
  // Must come before Run, since string input works from what is read here. A request with a forced
  // answer is described as well.
  runner.DescribeRequest();
  std::vector<RegSetting> settings;
  bool open = true;
  if (!overrides_.empty() && TakeOverride(request, entry.service, Override::Mode::kInstead, settings)) {
    entry.forced = true;
  } else {
    open = runner.Run();
    // A request that closes the link uses up no kAfter override; it waits for the next match.
    entry.forced =
        open && !overrides_.empty() && TakeOverride(request, entry.service, Override::Mode::kAfter, settings);
  }
  if (entry.forced)
    for (const RegSetting& setting : settings) SetReg(answer.regs, setting.reg, setting.value);
  // The editor never writes outside the windows it was given; a fault here
  // is the stand-in's own and must not reach the program as a broken link.
  std::string fault = hostlink::CheckAnswer(request, answer);
  if (!fault.empty()) {
    entry.notes.push_back("stand-in fault, blocks dropped: " + fault);
    answer.blocks.clear();
  }
  entry.answer = answer.regs;
  entry.closed = !open;
  if (record_) {
    if (log_sink_) log_sink_(entry);
    else log_.push_back(entry);
  }
  // Told after forced answers and requests that changed nothing too, but not when the link closes.
  if (open) face_.StateChanged(state_);
  return open;
}

std::vector<std::string> Model::TranscriptLines() const {
  std::vector<std::string> lines;
  for (const LoggedRequest& entry : log_) lines.push_back(FormatRequest(entry));
  return lines;
}

std::vector<std::string> Model::StateLines() const {
  std::vector<std::string> lines;
  ForEachStateLine([&](std::string text) { lines.push_back(std::move(text)); });
  return lines;
}

void Model::ForEachStateLine(const std::function<void(std::string)>& line, bool every_message) const {
  line("open files: " + std::to_string(state_.files.size()));
  for (std::size_t slot = 0; slot < state_.files.size(); ++slot) {
    const OpenFile& file = state_.files[slot];
    std::string text = SlotLabel(static_cast<int>(slot)) + " " + Quoted(file.name) +
                       " lines=" + std::to_string(file.lines.size()) + " cursor=" + std::to_string(file.cursor) +
                       " marks=" + MarkList(file.marks);
    if (file.changed) text += " changed";
    if (file.prepared) text += " prepared";
    line(std::move(text));
  }
  line("current: " + (state_.current_file() ? SlotLabel(state_.current) : std::string("none")));
  line("message line: " + Quoted(state_.message_line));
  if (!every_message) return line("messages: " + std::to_string(state_.messages.size()));
  for (std::size_t i = 0; i < state_.messages.size(); ++i) {
    ShownMessage message = state_.messages[i];
    std::string text;
    // The extra 48 bytes cover the fixed words and both numbers; a text that grows in UTF-8 only
    // makes the string reallocate.
    text.reserve(message.text.size() + 48);
    text += "message ";
    AppendNumber(text, i + 1);
    text += " kind ";
    AppendNumber(text, message.kind);
    text += ": \"";
    text += Cp932ForDisplay(message.text);
    text += '"';
    line(std::move(text));
  }
}

}  // namespace standin
