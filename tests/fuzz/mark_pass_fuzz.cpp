// The marking pass over a whole result file of the input's, against a
// plain editor in the program's own process, held against the reference
// reading of reference_marking.h: the same marks, in the same files and in
// the same order, the same "$M11J" commands, and the same result.
//
// Input: a byte of options (Mode, ColonForm, KeepCurrent, PrepareFiles,
// whether the file exists), four bytes of the editor's open policy, the
// files open before the pass and which is current, then the result file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "common/option_flags.h"
#include "editor_files.h"
#include "fuzz_input.h"
#include "host/host_regs.h"
#include "host/open_files.h"
#include "marks/mark_results.h"
#include "platform/posix/in_process_editor.h"
#include "platform/posix/link_types.h"
#include "platform/posix/test_hooks.h"
#include "reference_marking.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr char kSlotLetters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVW";

std::string TextAtEsDx(const hostlink::Request& request) {
  std::string text;
  Require(hostlink::ReadProgramText(request, request.regs.es, request.regs.dx, text));
  return text;
}

// Answers the services the marking pass uses, as a plain editor would, and
// writes down the marks and "$M11J" commands where they land.
class PlainEditor : public hostlink::Editor {
 public:
  explicit PlainEditor(const EditorFiles& files) : files_(files) {}

  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override {
    Require(request.regs.ax == 0x20CA);
    answer.regs = request.regs;
    switch (request.regs.bx) {
      case 0x0301: FileInfo(request, answer); break;
      case 0x0103: case 0x0603: break;  // screen restore, pause
      case 0x1004: Require(TextAtEsDx(request).size() <= 79); break;
      case 0x0504:
        events.push_back("mark " + files_.CurrentName() + " " + std::to_string(request.regs.dx));
        Require(request.regs.cx == 1);
        break;
      case 0x0804: Command(TextAtEsDx(request)); break;
      case 0x2004: Open(request, answer); break;
      default: Require(false);  // no other service belongs to the pass
    }
    return true;
  }

  std::vector<std::string> events;

 private:
  void FileInfo(const hostlink::Request& request, hostlink::Answer& answer) {
    const char letter = static_cast<char>(request.regs.dx & 0xFF);
    std::string name;
    int slot = -1;
    answer.regs.dx = static_cast<uint16_t>(files_.names.size());
    if (letter == 'Z') {
      slot = files_.current;
    } else {
      const char* at = strchr(kSlotLetters, letter);
      Require(at != nullptr && letter != '\0');
      size_t index = static_cast<size_t>(at - kSlotLetters);
      if (index < files_.names.size()) slot = static_cast<int>(index);
    }
    if (slot >= 0) name = files_.names[static_cast<size_t>(slot)];
    // CL: the slot named, FFh for none.
    answer.regs.cx = static_cast<uint16_t>(slot >= 0 ? slot : 0xFF);
    hostlink::Block block{0x1000, 0x0100, std::vector<uint8_t>(name.begin(), name.end())};
    block.bytes.push_back(0);
    answer.regs.es = block.segment;
    answer.regs.bx = block.offset;
    answer.blocks.push_back(std::move(block));
  }
  void Command(const std::string& text) {
    if (text == "$M11J") {
      events.push_back("prepare " + files_.CurrentName());
      return;
    }
    Require(text.size() == 8 && text.compare(0, 6, "$M16F!") == 0 && text[7] == '.');
    const char* at = strchr(kSlotLetters, text[6]);
    Require(at != nullptr && text[6] != '\0');
    files_.Select(static_cast<size_t>(at - kSlotLetters));
  }
  void Open(const hostlink::Request& request, hostlink::Answer& answer) {
    Require((request.regs.cx & 0xFF) == 0);
    const std::string name = TextAtEsDx(request);
    Require(name == UpperCase(name));
    switch (files_.OpenRequest(name)) {
      case EditorFiles::Open::kOpened: answer.regs.bx = 0; break;
      case EditorFiles::Open::kAlreadyOpen: answer.regs.bx = 1; break;
      case EditorFiles::Open::kRefused: answer.regs.bx = 2; break;
      case EditorFiles::Open::kFault: answer.regs.bx = 0xFFFF; break;
    }
  }

  EditorFiles files_;
};

std::string ResultPath;

void Setup() {
  char pattern[] = "/tmp/korvo-mark-pass-XXXXXX";
  Require(mkdtemp(pattern) != nullptr);
  ResultPath = std::string(pattern) + "/_KORVO_.TMP";
  // libFuzzer ends a run with exit: the folder goes with it.
  static std::string folder = pattern;
  atexit([] {
    unlink(ResultPath.c_str());
    rmdir(folder.c_str());
  });
}

EditorFiles OpenFiles(FuzzInput& input) {
  static const char* const kNames[] = {"MAIN.C",  "C:\\SRC\\UTIL.C", "UTIL.C", "LIB/UTIL.C",
                                       "lib/util.c", "SUB.C", "C:\\X\\A.C", "_KORVO_.TMP",
                                       // 表 and ヂ: second bytes 5Ch and 61h
                                       "\x95\x5CUTIL.C", "\x83\x61.C"};
  EditorFiles files;
  for (int i = 0; i < 4; ++i) files.policy[i] = input.Byte();
  // Now and then more files than the program can name.
  const unsigned count = input.Pick(8) == 0 ? 30 + input.Pick(6) : input.Pick(6);
  for (unsigned i = 0; i < count; ++i) {
    unsigned pick = input.Pick(sizeof kNames / sizeof kNames[0] + 1);
    files.names.push_back(pick < sizeof kNames / sizeof kNames[0] ? kNames[pick]
                                                                   : "F" + std::to_string(i) + ".C");
  }
  if (count > 0) files.current = static_cast<int>(input.Pick(count));
  return files;
}

// KORVO_FUZZ_EXPLAIN=1 and an input: what the pass did beside what it
// should have done.
void Explain(uint16_t result, const std::vector<std::string>& events,
             const reference::MarkOutcome& expected) {
  fprintf(stderr, "result %u, expected %u\n", result, expected.result);
  for (size_t i = 0; i < events.size() || i < expected.events.size(); ++i)
    fprintf(stderr, "%-40s | %s\n", i < events.size() ? events[i].c_str() : "",
            i < expected.events.size() ? expected.events[i].c_str() : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  FuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const reference::MarkOptions marking{static_cast<uint16_t>((options & 7) % 6), (options & 8) != 0,
                                       (options & 16) != 0, (options & 32) != 0};
  const bool exists = (options & 0xC0) != 0xC0;
  EditorFiles files = OpenFiles(input);
  std::string content;
  while (!input.Exhausted()) {
    uint8_t byte = input.Byte();
    if (!input.Exhausted()) content += static_cast<char>(byte);
  }

  unlink(ResultPath.c_str());
  if (exists) {
    int fd = open(ResultPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    close(fd);
  }

  MarkLines = DropOld = 1;
  EachFile = TagJump = 0;
  Mode = marking.mode;
  ColonForm = marking.colonForm;
  KeepCurrent = marking.keepCurrent;
  PrepareFiles = marking.prepareFiles;
  HostRegs = RegisterBlock{};
  ForgetSlotNames();  // each input is a run of its own
  PlainEditor editor(files);
  InstallInProcessEditor(&editor);
  const uint16_t result = MarkResults(ResultPath.c_str());
  InstallInProcessEditor(nullptr);

  const reference::MarkOutcome expected = reference::ExpectedMarks(content, exists, marking, files);
  if (getenv("KORVO_FUZZ_EXPLAIN")) Explain(result, editor.events, expected);
  Require(result == expected.result);
  Require(editor.events == expected.events);
  return 0;
}
