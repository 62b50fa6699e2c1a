// The stand-in editor's model: it takes the editor's place on the link
// (hostlink::Editor), answering the presence query and the thirteen services
// and carrying out the command strings, as docs/standin.md describes. It
// knows no terminal: whatever a user would do or see goes through its Face.
//
// In-process use (the core's unit tests; see harness.h for the bundle):
//
//   standin::Harness editor;                      // model + scripted face,
//                                                 // installed on the link
//   editor.model.OpenMemoryFile("C:\\SRC\\FOO.C", {"int x;", "int y;"});
//   editor.model.AddMemoryDiskFile("SUB.C", {"a", "b"});  // what FOpen finds
//   editor.model.SetCurrent(0);
//   editor.face.QueueText("word");                // typed at the next prompt
//   editor.face.QueueCancel();                    // ESC at the one after
//   editor.face.QueueKey("^N");  editor.face.QueueKey("ESC");
//   editor.face.QueueWord("word");                // for YMSVC_Word
//   editor.model.ForceAnswers(standin::Service::kFOpen, {2, 2, 0});
//   editor.model.ForceOpenCount(33);              // next YMSVC_FInfo's DX
//   ... run the core ...
//   editor.model.log()          // structured requests (service, registers,
//                               // texts, answer, notes)
//   editor.model.TranscriptLines(), editor.model.StateLines()
//   editor.model.state()        // files, current slot, marks, cursor,
//                               // messages with their kinds
//
// All texts given and returned are code page 932 bytes. When a face has no
// answer (a prompt or key wait with nothing queued), Serve returns false and
// the link closes, so a test never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/link_types.h"
#include "standin/editor_state.h"
#include "standin/face.h"
#include "standin/override.h"
#include "standin/request_log.h"

namespace standin {

// Where the editor's own memory lives: slot i's file name at segment
// kNameSegment + i * kNameSegmentStep, offset 0 (1 KiB each, 20000h up to
// 30000h); an empty text at kEmptyTextSegment:0. Nothing of it touches the
// program's transfer area 80000h-8FFFFh.
constexpr uint16_t kNameSegment = 0x2000;
constexpr uint16_t kNameSegmentStep = 0x40;
constexpr std::size_t kNameRoom = 1024;  // a longer name is handed out cut
constexpr uint16_t kEmptyTextSegment = 0x3000;

// The version the presence query answers: 1.30.
constexpr uint8_t kVersionMajor = 1;
constexpr uint8_t kVersionMinor = 30;

class Model : public hostlink::Editor {
 public:
  explicit Model(Face& face);

  // ---- setting the editor up (before or between requests)

  // Opens a file whose lines live in memory only; returns its slot, or -1
  // when kMaxOpenFiles are open. It becomes the current file.
  int OpenMemoryFile(const std::string& name, std::vector<std::string> lines);
  // Opens a file from disk by name, resolved as YMSVC_FOpen resolves it;
  // returns its slot, or -1 when it cannot be read or no slot is free. It
  // becomes the current file.
  int OpenDiskFile(const std::string& name);
  // A file that YMSVC_FOpen and "$M15J" find by this path (compared without
  // regard to case, '\' and '/' alike) before they look at the disk.
  void AddMemoryDiskFile(const std::string& path, std::vector<std::string> lines);
  void SetCurrent(int slot);
  // Relative names resolve against dir; empty (the default) is the
  // process's working directory.
  void SetDirectory(const std::string& dir);
  OpenFile& file(int slot);  // to set marks, cursor or the changed flag

  // ---- forcing answers; each is used up in the order given

  void Force(const Override& override);
  // One request each, the service doing nothing: YMSVC_FOpen and YMSVC_Yumo
  // answer BX = value, YMSVC_SGetS and YMSVC_Fn16h DX = value.
  void ForceAnswers(Service service, const std::vector<int>& values);
  // The next `times` YMSVC_FInfo requests answer as usual but with DX =
  // count (0 times: all of them).
  void ForceOpenCount(int count, int times = 1);
  // The next presence query answers AX = ax, BL = bl, BH = bh.
  void ForcePresence(uint16_t ax, uint8_t bl, uint8_t bh);
  // The next `times` requests of service that write a text into the
  // program (YMSVC_SGetS, YMSVC_Word, YMSVC_GetLine) fill the output window
  // to its last byte and write no NUL, as a faulty editor might (0 times:
  // all of them).
  void ForceUnterminated(Service service, int times = 1);

  // ---- the link

  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override;

  // ---- what happened

  const EditorState& state() const { return state_; }
  // Every request served, unless a sink takes them.
  const std::vector<LoggedRequest>& log() const { return log_; }
  // From now on each request goes to sink as it is served and is not kept,
  // so that a long run holds no record of it (null: kept again).
  void StreamLog(std::function<void(const LoggedRequest&)> sink) { log_sink_ = std::move(sink); }
  // Off: requests are served with no record made at all (no texts, notes
  // or answers described, nothing kept or given to a sink), for runs that
  // only count them; served() still counts.
  void RecordRequests(bool on) { record_ = on; }
  // Off: messages still reach the face and the message line, but the
  // state's history of them (one per hit in a marking pass) is not kept,
  // for a face that keeps a bounded log of its own.
  void KeepMessageHistory(bool on) { keep_messages_ = on; }
  int served() const { return served_; }
  std::vector<std::string> TranscriptLines() const;
  // The final state: open files with their marks and cursor, the current
  // file, every message with its kind (texts as UTF-8).
  std::vector<std::string> StateLines() const;
  // The same lines one at a time, none of them kept: a long run's history
  // of messages makes as many lines as it has hits. Without every_message,
  // the history is given as its number only (a timed run's transcript).
  void ForEachStateLine(const std::function<void(std::string)>& line, bool every_message = true) const;

 private:
  friend class ServiceRunner;

  bool TakeOverride(const hostlink::Request& request, Service service, Override::Mode mode,
                    std::vector<RegSetting>& settings);
  bool TakeUnterminated(Service service);
  int AddFile(OpenFile file);
  // The slot of the open file that name names: one opened under the same
  // name (compared as FoldName does) is found without touching the disk;
  // else one read from where name lies on disk. -1: none.
  int FindOpen(const std::string& name) const;
  // Where name lies on disk (canonical), or empty: a memory file or none.
  std::string DiskPath(const std::string& name) const;
  bool LoadFile(const std::string& name, OpenFile& file) const;
  std::string Resolve(const std::string& name) const;

  Face& face_;
  EditorState state_;
  std::string directory_;
  std::map<std::string, std::vector<std::string>> memory_disk_;  // key: folded path
  std::deque<Override> overrides_;
  std::deque<std::pair<Service, int>> unterminated_;  // service, requests left (0: all)
  std::vector<LoggedRequest> log_;
  std::function<void(const LoggedRequest&)> log_sink_;
  bool record_ = true;
  bool keep_messages_ = true;
  int served_ = 0;
  // Reused from request to request for their memory: the record being made
  // and the answer blocks of the last answer, so that a request served
  // allocates nothing once the first few have been.
  LoggedRequest entry_;
  std::vector<hostlink::Block> spare_blocks_;
};

}  // namespace standin
