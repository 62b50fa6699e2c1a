/*
 * Checks which registers and memory a YMSVC call sends to the editor, and which parts of the
 * answer it hands back. A RecordingEditor stands in for the editor: it has to exist before the
 * call, keeps the requests it gets in order, and plays the answer scripted beforehand with Then.
 * The registers live in the global HostRegs, which outlasts a call, so one answer shows through in
 * the next request. The table-driven test relies on this by filling HostRegs with known values
 * first; the later tests cover answers, buffers and the presence query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "host/host_regs.h"
#include "host/services.h"
#include "recording_editor.h"

namespace {

// What a request must carry: every register not named here must still hold
// what the previous answer left.
struct Expected {
  uint16_t bx;
  // Unset means the register must still hold its kLeftOver value, which differs from a set 0:
  // GetLine's row demands CX 0, not 0x3333.
  std::optional<uint16_t> cx, dx;
  std::optional<std::string> text_at_es_dx;  // ES:DX staged, with this text
  bool window_at_es_dx = false;              // ES:DX is a buffer the editor writes
  bool block_at_es_dx = false;               // ES:DX is a block the editor reads
};

// One row of the table; call runs inside the test body, once the recorder exists and HostRegs is
// preset.
struct ServiceCase {
  const char* name;
  std::function<void()> call;
  Expected expected;
};

// The values differ from one another, so a register that was overwritten or filled from another
// one shows up in the comparison.
constexpr RegisterBlock kLeftOver{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666,
                                  0x0001, 0x7777, 0x8888, 0x9999, 0xAAAA};

// Namespace scope lets the captureless lambdas of the table name these buffers. They are shared
// between tests, so a test that depends on their contents must set them itself.
FileInfo file_info;
InputRequest input_request;
char word[128];
CurrentLine line;

class ServiceRegisters : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceRegisters, sets_exactly_the_registers_of_its_row) {
  RecordingEditor editor;
  HostRegs = kLeftOver;
  GetParam().call();
  // Stops the test here if nothing was recorded, since the lines below index requests[0].
  ASSERT_EQ(editor.requests.size(), 1u);
  const RegisterBlock& sent = editor.requests[0].regs;
  const Expected& want = GetParam().expected;

  EXPECT_EQ(sent.ax, 0x20CA);
  EXPECT_EQ(sent.bx, want.bx);
  EXPECT_EQ(sent.cx, want.cx.value_or(kLeftOver.cx));
  EXPECT_EQ(sent.si, kLeftOver.si);
  EXPECT_EQ(sent.di, kLeftOver.di);
  EXPECT_EQ(sent.carry, kLeftOver.carry);
  EXPECT_EQ(sent.cs, kLeftOver.cs);
  EXPECT_EQ(sent.ss, kLeftOver.ss);
  EXPECT_EQ(sent.ds, kLeftOver.ds);
  // At most one of the ES:DX kinds is checked, in this order, and a row that sets one has its dx
  // value ignored. Only the last branch demands that ES was left alone.
  if (want.text_at_es_dx) {
    EXPECT_EQ(sent.es, 0x8000);
    EXPECT_EQ(RecordingEditor::TextAtEsDx(editor.requests[0]), *want.text_at_es_dx);
  } else if (want.window_at_es_dx) {
    EXPECT_EQ(sent.es, 0x8000);
    EXPECT_NE(hostlink::FindWindow(editor.requests[0], sent.es, sent.dx), nullptr);
  } else if (want.block_at_es_dx) {
    std::vector<uint8_t> bytes;
    // Reading one byte only proves that the request carries memory at ES:DX; the block's contents
    // are checked in the SGetS test.
    EXPECT_TRUE(hostlink::ReadProgramBytes(editor.requests[0], sent.es, sent.dx, 1, bytes));
  } else {
    EXPECT_EQ(sent.es, kLeftOver.es);
    EXPECT_EQ(sent.dx, want.dx.value_or(kLeftOver.dx));
  }
}

// Initializers follow the field order of Expected: bx, cx, dx, text, window, block. An argument
// may be packed into half a register: Screen(1) and Screen(4) differ only in BH, giving 0x0103 and
// 0x0403, and FInfo's letter 'Z' (0x5A) lands in DL.
INSTANTIATE_TEST_SUITE_P(
    EveryService, ServiceRegisters,
    testing::Values(
        ServiceCase{"FInfo", [] { YMSVC_FInfo(&file_info, 'Z'); }, {0x0301, {}, 0x495A}},
        ServiceCase{"FInfoSlot", [] { YMSVC_FInfo(&file_info, 'A'); }, {0x0301, {}, 0x4941}},
        ServiceCase{"Screen1", [] { YMSVC_Screen(1); }, {0x0103}},
        ServiceCase{"Screen4", [] { YMSVC_Screen(4); }, {0x0403}},
        ServiceCase{"Pause", [] { YMSVC_Pause(30); }, {0x0603, {}, 30}},
        ServiceCase{"Mark", [] { YMSVC_Mark(12, 1); }, {0x0504, 1, 12}},
        ServiceCase{"SGetS", [] { YMSVC_SGetS(&input_request); }, {0x0704, {}, {}, {}, false, true}},
        ServiceCase{"Macro", [] { YMSVC_Macro("$M06F"); }, {0x0804, {}, {}, "$M06F"}},
        ServiceCase{"Word", [] { YMSVC_Word(word, 128); }, {0x0904, {}, {}, {}, true}},
        ServiceCase{"Msg", [] { YMSVC_Msg("hello", 1); }, {0x1004, 1, {}, "hello"}},
        ServiceCase{"Yumo", [] { YMSVC_Yumo("^N.^B.\\Ec\\F5#F5"); }, {0x1204, {}, {}, "^N.^B.\\Ec\\F5#F5"}},
        ServiceCase{"Jump", [] { YMSVC_Jump(0xFFFF, 1); }, {0x1404, 1, 0xFFFF}},
        ServiceCase{"Fn16h", [] { uint16_t bx; YMSVC_Fn16h(&bx, 1); }, {0x1604, 1}},
        ServiceCase{"GetLine", [] { YMSVC_GetLine(line, 0); }, {0x1D04, 0, {}, {}, true}},
        // CL alone carries the mode: CH keeps the 33h that was left there.
        ServiceCase{"FOpen", [] { YMSVC_FOpen("SUB.C", 2); }, {0x2004, 0x3302, {}, "SUB.C"}}),
    [](const testing::TestParamInfo<ServiceCase>& param) { return std::string(param.param.name); });

TEST(SGetS, hands_the_editor_the_fourteen_byte_block_at_es_dx) {
  RecordingEditor editor;
  input_request = InputRequest{0x0102, 0x0304, 0x0506, 0x0708, 128, 72, 4};
  YMSVC_SGetS(&input_request);
  const hostlink::Request& sent = editor.requests.at(0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(hostlink::ReadProgramBytes(sent, sent.regs.es, sent.regs.dx, 14, bytes));
  // Seven values of two bytes each, low byte first: 0x0102 becomes 2, 1 and 128 becomes 128, 0.
  const std::vector<uint8_t> little_endian{2, 1, 4, 3, 6, 5, 8, 7, 128, 0, 72, 0, 4, 0};
  EXPECT_EQ(bytes, little_endian);
}

TEST(Answers, are_taken_from_the_registers_each_service_names) {
  RecordingEditor editor;
  // DX holds a decoy: a result of 5 instead of -1 would mean the wrong register was read.
  editor.Then([](auto&, hostlink::Answer& a) { a.regs.bx = 0xFFFF; a.regs.dx = 5; });
  EXPECT_EQ(YMSVC_FOpen("X.C", 0), -1);
  editor.Then([](auto&, hostlink::Answer& a) { a.regs.dx = 0xFFFF; });
  EXPECT_EQ(YMSVC_SGetS(&input_request), -1);
  editor.Then([](auto&, hostlink::Answer& a) { a.regs.bx = 4; });
  EXPECT_EQ(YMSVC_Yumo("k"), 4);
  editor.Then([](auto&, hostlink::Answer& a) { a.regs.bx = 7; a.regs.dx = 9; });
  uint16_t bx = 0;
  EXPECT_EQ(YMSVC_Fn16h(&bx, 1), 9);
  EXPECT_EQ(bx, 7);
  editor.Then([](auto&, hostlink::Answer& a) {
    // CX splits into two bytes, CL 1 for first and CH 2 for second, while DX is read as signed, so
    // 0xFFFE becomes -2.
    a.regs.cx = 0x0201; a.regs.dx = 0xFFFE; a.regs.es = 0x1234; a.regs.bx = 0x0010;
  });
  YMSVC_FInfo(&file_info, 'Z');
  EXPECT_EQ(file_info.first, 1);
  EXPECT_EQ(file_info.second, 2);
  EXPECT_EQ(file_info.openCount, -2);
  EXPECT_EQ(file_info.name.segment, 0x1234);
  EXPECT_EQ(file_info.name.offset, 0x0010);
}

TEST(Answers, leave_their_registers_for_the_next_request) {
  RecordingEditor editor;
  // Neither Screen nor Pause sets SI or CX, so both values must reach the second request
  // untouched.
  editor.Then([](auto&, hostlink::Answer& a) { a.regs.si = 0xBEEF; a.regs.cx = 0x5A5A; });
  YMSVC_Screen(1);
  YMSVC_Pause(1);
  EXPECT_EQ(editor.requests.at(1).regs.si, 0xBEEF);
  EXPECT_EQ(editor.requests.at(1).regs.cx, 0x5A5A);
}

TEST(Buffers, hold_what_the_editor_wrote_and_stay_terminated) {
  RecordingEditor editor;
  editor.Then([](const hostlink::Request& r, hostlink::Answer& a) {
    a.blocks.push_back({r.regs.es, r.regs.dx, {'f', 'o', 'o', 0}});
  });
  // Filling with 'x' removes any old NUL, so the string can only end at "foo" if a terminator was
  // written by this call.
  std::memset(word, 'x', sizeof word);
  EXPECT_STREQ(YMSVC_Word(word, sizeof word), "foo");

  // An editor that fills the whole window without a NUL.
  editor.Then([](const hostlink::Request& r, hostlink::Answer& a) {
    a.blocks.push_back({r.regs.es, r.regs.dx, std::vector<uint8_t>(kCurrentLineSize, 'y')});
  });
  YMSVC_GetLine(line, 0);
  // The last of the kCurrentLineSize bytes must be a NUL even though the editor sent 'y' for it,
  // which leaves one character less.
  EXPECT_EQ(std::strlen(line), kCurrentLineSize - 1u);
}

TEST(Presence, answer_with_the_signature_gives_bl_times_100_plus_bh) {
  // AX must be exactly 0x594D, and rows with either byte off by one give 0. With BX 0x1E01, BL 1
  // and BH 30 make 130; BH is not limited to two digits, so 0xC801 gives 100 + 200 = 300. A
  // matching AX with BX 0 also yields 0, the same result as no editor.
  struct Case { uint16_t ax, bx, version; } cases[] = {
      {0x594D, 0x1E01, 130}, {0x594D, 0x0000, 0},    {0x594E, 0x1E01, 0},
      {0x584D, 0x1E01, 0},   {0x594D, 0xC801, 300},  {0x594D, 0xFFFF, 25755},
      {0x20CA, 0x1E01, 0},
  };
  for (const Case& c : cases) {
    RecordingEditor editor;
    // Answers stay in HostRegs, so without this reset each case would start from the registers of
    // the one before.
    HostRegs = RegisterBlock{};
    editor.Then([&](auto&, hostlink::Answer& a) { a.regs.ax = c.ax; a.regs.bx = c.bx; });
    EXPECT_EQ(YMSVC_Check(), c.version) << std::hex << c.ax << ' ' << c.bx;
    const RegisterBlock& sent = editor.requests.at(0).regs;
    EXPECT_EQ(sent.ax, 0x20CA);
    EXPECT_EQ(sent.cx, 0x594D);
    EXPECT_EQ(sent.bx, 0);
  }
}

// No RecordingEditor is created here. AX therefore still holds the 0x20CA that was sent, which is
// not the signature, and the result is 0.
TEST(Presence, without_an_editor_the_block_comes_back_unchanged_and_gives_zero) {
  HostRegs = RegisterBlock{};
  EXPECT_EQ(YMSVC_Check(), 0);
  EXPECT_EQ(HostRegs.ax, 0x20CA);
}

}  // namespace
