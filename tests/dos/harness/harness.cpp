// The DOS-side editor of the test suite. It redirects the program's
// standard output and error into files of its own drive, installs the
// editor's INT 21h hook (unless /N says there is no editor), EXECs
// KORVO.COM with the rest of its command tail, and relays every request
// over COM1 to the stand-in outside the emulator, which answers it (see
// relay_wire.h). The program's exit status ends up in KSTATUS.TXT and is
// the harness's own.
//
//   HARNESS.COM [/N] [KORVO'S ARGUMENTS]
#include <string.h>

#include "tests/dos/harness/relay_wire.h"
#include "tests/dos/harness/serial_port.h"
#include "platform/dos/dos.h"
#include "tests/dos/runtime/dos_io.h"

extern "C" {
uint16_t RequestRegs[relay_wire::kRegisterWords];
uint16_t OldInt21[2];  // offset, segment
void Int21Hook();
}

namespace {

constexpr const char* kProgram = "D:\\KORVO.COM";
constexpr const char* kStdoutFile = "D:\\KOUT.TXT";
constexpr const char* kStderrFile = "D:\\KERR.TXT";
constexpr const char* kStatusFile = "D:\\KSTATUS.TXT";

// Where the relay puts what an answer hands out (file names): 4 KiB, far
// more than one answer's names need.
char EditorMemory[4096];

uint16_t Near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

void SetVector(uint16_t offset, uint16_t segment) {
  RegisterBlock regs = DosRequest(0x2521);  // DS:DX names the handler
  regs.dx = offset;
  regs.ds = segment;
  CallDos(regs);
}

void InstallHook() {
  RegisterBlock regs = DosRequest(0x3521);
  CallDos(regs);
  OldInt21[0] = regs.bx;
  OldInt21[1] = regs.es;
  SetVector(Near(reinterpret_cast<const void*>(&Int21Hook)), ProgramSegment());
}

void RemoveHook() { SetVector(OldInt21[0], OldInt21[1]); }

// Puts handle onto a new file; returns the saved original, or -1.
int Redirect(uint16_t handle, const char* file) {
  int target = dos::Create(file);
  if (target < 0) return -1;
  int saved = dos::Duplicate(handle);
  dos::ForceDuplicate(target, handle);
  dos::Close(target);
  return saved;
}

void Restore(uint16_t handle, int saved) {
  if (saved < 0) return;
  dos::ForceDuplicate(saved, handle);
  dos::Close(saved);
}

void WriteStatus(int status) {
  int file = dos::Create(kStatusFile);
  if (file < 0) return;
  dos::PrintNumber(file, status);
  dos::Close(file);
}

}  // namespace

extern "C" void RelayRequest() {
  serial::Send(relay_wire::kRequest);
  for (uint16_t reg : RequestRegs) serial::SendWord(reg);
  for (;;) {
    uint8_t command = serial::Receive();
    if (command == relay_wire::kAnswer) {
      for (uint16_t& reg : RequestRegs) reg = serial::ReceiveWord();
      return;
    }
    uint16_t segment = serial::ReceiveWord();
    uint16_t offset = serial::ReceiveWord();
    uint16_t length = serial::ReceiveWord();
    if (command == relay_wire::kRead) {
      for (uint16_t i = 0; i < length; ++i) serial::Send(ReadFarByte(segment, static_cast<uint16_t>(offset + i)));
    } else if (command == relay_wire::kWrite) {
      for (uint16_t i = 0; i < length; ++i) dos::PokeByte(segment, static_cast<uint16_t>(offset + i), serial::Receive());
    }
  }
}

int main(int argc, char** argv) {
  int first = 1;
  bool editor = !(argc > 1 && (strncmp(argv[1], "/N", 3) == 0 || strncmp(argv[1], "/n", 3) == 0));
  if (!editor) ++first;

  // The child's tail: a blank before each argument, then CR, as COMMAND.COM
  // builds it; what does not fit is left out.
  static char child_tail[128];
  uint16_t length = 0;
  for (int i = first; i < argc; ++i) {
    uint16_t word = static_cast<uint16_t>(strlen(argv[i]));
    if (length + 1 + word > 126) break;
    child_tail[1 + length++] = ' ';
    memcpy(child_tail + 1 + length, argv[i], word);
    length = static_cast<uint16_t>(length + word);
  }
  child_tail[0] = static_cast<char>(length);
  child_tail[1 + length] = '\r';

  int saved_out = Redirect(dos::kStdout, kStdoutFile);
  int saved_err = Redirect(dos::kStderr, kStderrFile);
  if (editor) {
    serial::Open();
    serial::Send(relay_wire::kHello);
    serial::SendWord(ProgramSegment());
    serial::SendWord(Near(EditorMemory));
    serial::SendWord(sizeof EditorMemory);
    InstallHook();
  }

  uint16_t segment = ProgramSegment();
  ExecBlock block{0, Near(child_tail), segment, 0x5C, segment, 0x6C, segment};
  int status = DosExec(kProgram, &block) != 0 ? -1 : 0;
  if (status == 0) {
    RegisterBlock regs = DosRequest(0x4D00);
    CallDos(regs);
    status = regs.ax & 0xFF;
  }

  if (editor) {
    RemoveHook();
    serial::Send(relay_wire::kEnded);
    serial::SendWord(static_cast<uint16_t>(status));
    while (serial::Receive() != relay_wire::kEndSeen) {
    }
  }
  Restore(dos::kStdout, saved_out);
  Restore(dos::kStderr, saved_err);
  if (status < 0) dos::Print(dos::kStderr, "HARNESS: cannot run D:\\KORVO.COM\r\n");
  WriteStatus(status);
  return status < 0 ? 255 : status;
}
