// What each service does in the stand-in, seen through the program's own
// service calls.
#include <gtest/gtest.h>

#include <string.h>

#include "host/host_regs.h"
#include "host/services.h"
#include "standin/harness.h"
#include "standin_test_support.h"

namespace {

using standin::Service;

class StandinSemantics : public testing::Test {
 protected:
  void SetUp() override { HostRegs = RegisterBlock{}; }
  const standin::EditorState& state() { return editor.model.state(); }
  // Asks for the file behind a slot letter, or Z for the current file. The name comes back as a
  // far address, so it is copied into a local buffer before it becomes a string. The count is
  // optional, because many tests need just the name.
  std::string NameAt(char letter, int16_t* count = nullptr) {
    FileInfo info{};
    YMSVC_FInfo(&info, letter);
    if (count) *count = info.openCount;
    char name[1100];
    CopyFarText(name, sizeof name, info.name);
    return name;
  }
  std::string CursorLine() {
    // The buffer is static and each call overwrites it, so the text is returned as a copy.
    static CurrentLine line;
    return YMSVC_GetLine(line, 0);
  }
  standin::Harness editor;
};

TEST_F(StandinSemantics, file_info_with_no_file_open_gives_an_empty_name_and_count_zero) {
  int16_t count = -1;
  EXPECT_EQ(NameAt('Z', &count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(NameAt('1'), "");
  EXPECT_EQ(NameAt('a'), "") << "only the slot letters and Z name files";
}

TEST_F(StandinSemantics, more_than_32_files_are_counted_and_letters_reach_the_first_32) {
  for (int i = 0; i < 40; ++i) editor.model.OpenMemoryFile("F" + std::to_string(i) + ".C", {});
  int16_t count = 0;
  // W is the last letter that reaches a file here: 9 digits and 23 letters make 32 slots, and the
  // 32nd file is F31.C. The count still includes the files beyond it.
  EXPECT_EQ(NameAt('W', &count), "F31.C");
  EXPECT_EQ(count, 40);
  EXPECT_EQ(NameAt('Z'), "F39.C") << "the last one opened is current";
}

TEST_F(StandinSemantics, file_open_answers_2_when_all_64_slots_are_taken) {
  for (int i = 0; i < standin::kMaxOpenFiles; ++i) ASSERT_GE(editor.model.OpenMemoryFile(std::to_string(i), {}), 0);
  EXPECT_EQ(editor.model.OpenMemoryFile("more", {}), -1);
  // The file has to be findable, or the answer would be -1 for a missing file and not 2 for a full
  // table.
  editor.model.AddMemoryDiskFile("NEW.C", {"x"});
  EXPECT_EQ(YMSVC_FOpen("NEW.C", 0), 2);
  YMSVC_Macro("$M04F");
  EXPECT_EQ(YMSVC_FOpen("NEW.C", 0), 0) << "closing one makes room";
  EXPECT_EQ(state().files.size(), 64u);
}

TEST_F(StandinSemantics, file_open_of_an_open_file_makes_it_current_and_mode_2_reads_it_again) {
  standin_test::ScratchDir dir;
  std::string path = dir.Write("res.tmp", "old\n");
  ASSERT_EQ(YMSVC_FOpen(path.c_str(), 2), 0);
  // Opening a second file takes the current place away from the first, so the next call has
  // something to change back.
  editor.model.OpenMemoryFile("OTHER.C", {});
  editor.model.file(0).marks = {1};
  dir.Write("res.tmp", "new\nlines\n");

  // The answer is 1 when the file was already open and 0 when the call opened it. The disk now
  // holds two lines, so a single old line proves that mode 0 did not read it again.
  EXPECT_EQ(YMSVC_FOpen(path.c_str(), 0), 1);
  EXPECT_EQ(state().current, 0);
  EXPECT_EQ(state().files[0].lines, (std::vector<std::string>{"old"})) << "mode 0 keeps the editor's copy";

  EXPECT_EQ(YMSVC_FOpen(path.c_str(), 2), 1);
  EXPECT_EQ(state().files[0].lines, (std::vector<std::string>{"new", "lines"}));
  // The marks belonged to lines that have been replaced, so reading the file again drops them.
  EXPECT_TRUE(state().files[0].marks.empty());
  EXPECT_EQ(state().files[0].name, path);
}

TEST_F(StandinSemantics, file_open_of_a_missing_file_or_an_empty_name_answers_minus_one) {
  EXPECT_EQ(YMSVC_FOpen("/nonexistent/standin/NOPE.C", 0), -1);
  EXPECT_EQ(YMSVC_FOpen("", 0), -1);
  EXPECT_TRUE(state().files.empty());
}

TEST_F(StandinSemantics, file_open_keeps_the_name_as_given_and_reads_lines_as_bytes) {
  standin_test::ScratchDir dir;
  dir.Write("Sub.c", "one\r\ntwo\r\n\x82\xa0 three");
  editor.model.SetDirectory(dir.path());
  // The program gets back the spelling it passed in, while the disk's spelling is kept beside it
  // for display. Names are matched without regard to case, so a third spelling finds the open file
  // and no second copy appears.
  ASSERT_EQ(YMSVC_FOpen("SUB.C", 0), 0);
  EXPECT_EQ(NameAt('Z'), "SUB.C");
  EXPECT_EQ(state().files[0].shown_name(), "Sub.c") << "people are shown the disk's spelling";
  // The two bytes of the double-byte character stay as they are; nothing is converted on reading.
  EXPECT_EQ(state().files[0].lines, (std::vector<std::string>{"one", "two", "\x82\xa0 three"}));
  EXPECT_EQ(YMSVC_FOpen("sub.C", 0), 1) << "the same file under another case";
  EXPECT_EQ(state().files.size(), 1u);
}

TEST_F(StandinSemantics, mark_marks_lines_of_the_current_file_only_inside_it) {
  editor.model.OpenMemoryFile("A.C", {"1", "2", "3"});
  editor.model.OpenMemoryFile("B.C", {"1"});
  editor.model.SetCurrent(0);
  YMSVC_Mark(2, 1);
  YMSVC_Mark(3, 5);
  YMSVC_Mark(0, 1);
  YMSVC_Mark(70, 1);
  EXPECT_EQ(state().files[0].marks, (std::set<int>{2, 3}));
  EXPECT_TRUE(state().files[1].marks.empty());
}

TEST_F(StandinSemantics, jump_keeps_the_cursor_within_the_file_and_its_end_line) {
  editor.model.OpenMemoryFile("R.TMP", {"first", "second"});
  YMSVC_Jump(2, 1);
  EXPECT_EQ(CursorLine(), "second");
  YMSVC_Jump(3, 1);
  EXPECT_EQ(state().files[0].cursor, 3);
  EXPECT_EQ(CursorLine(), "") << "the end line past the last reads empty";
  // Two lines of text allow cursor positions 1 to 3, so 9 is brought back to 3.
  YMSVC_Jump(9, 1);
  EXPECT_EQ(state().files[0].cursor, 3);
  YMSVC_Jump(static_cast<uint16_t>(-4), 1);
  EXPECT_EQ(state().files[0].cursor, 1);
  EXPECT_EQ(CursorLine(), "first");
}

TEST_F(StandinSemantics, get_line_with_no_current_file_gives_an_empty_text) {
  EXPECT_EQ(CursorLine(), "");
}

TEST_F(StandinSemantics, get_line_cuts_a_long_line_to_the_buffer_with_its_nul) {
  editor.model.OpenMemoryFile("LONG", {std::string(3000, 'x')});
  std::string line = CursorLine();
  // The window is 2048 bytes and the last one holds the NUL, which leaves 2047 of the 3000
  // characters.
  EXPECT_EQ(line.size(), 2047u);
  EXPECT_EQ(editor.model.log().back().window_length, 2048);
}

TEST_F(StandinSemantics, word_fits_the_window_without_splitting_a_double_byte_character) {
  editor.face.QueueWord("\x82\xa0\x82\xa2\x82\xa4");
  // Four bytes leave three for text. The first character takes two, and the third byte would hold
  // half of the next one, so it stays unused. The old content shows that the call really writes.
  char buffer[4] = "zzz";
  YMSVC_Word(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "\x82\xa0");
  YMSVC_Word(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "") << "no word queued: the editor has none";
}

TEST_F(StandinSemantics, string_input_cut_to_capacity_answers_1) {
  editor.face.QueueText("abcdefgh");
  char destination[4] = {};
  char prompt[] = "?";
  FarAddress prompt_at = FarForEditorRead(prompt, sizeof prompt);
  FarAddress destination_at = FarForEditorWrite(destination, sizeof destination);
  // The fields are the prompt's offset and segment, the destination's offset and segment, then
  // capacity, width and kind. A capacity of 4 cuts eight typed characters to three.
  InputRequest request{prompt_at.offset, prompt_at.segment, destination_at.offset, destination_at.segment, 4, 72, 1};
  EXPECT_EQ(YMSVC_SGetS(&request), 1);
  EXPECT_STREQ(destination, "abc") << "the capacity counts the NUL";
}

TEST_F(StandinSemantics, messages_are_logged_with_their_kind_and_a_redraw_drops_only_a_notice) {
  YMSVC_Msg("failed", 0);
  // A message of kind 0 stays through the redraw, while the notice of kind 1 below is gone after
  // it. The list of messages keeps both, since it records what was shown and not what is visible
  // now.
  YMSVC_Screen(1);
  EXPECT_EQ(state().message_line, "failed");
  YMSVC_Msg("notice", 1);
  YMSVC_Screen(1);
  EXPECT_EQ(state().message_line, "");
  ASSERT_EQ(state().messages.size(), 2u);
  EXPECT_EQ(state().messages[0].text, "failed");
  EXPECT_EQ(state().messages[0].kind, 0);
  EXPECT_EQ(state().messages[1].kind, 1);
}

TEST_F(StandinSemantics, key_wait_answers_the_1_based_number_of_the_key_and_passes_over_others) {
  const char keys[] = "^N.^B.\\Ec\\F5#F5";
  editor.face.QueueKey("ESC");
  editor.face.QueueKey("^X");
  editor.face.QueueKey("Shift-F5");
  editor.face.QueueKey("\\F5");
  editor.face.QueueKey("#2");
  // Keys are taken from the queue in order. ESC is third in the list. The second call skips ^X,
  // which is not in the list, and takes Shift-F5 as 5. Then a key given as its code yields 4, and
  // "#2" yields 2.
  EXPECT_EQ(YMSVC_Yumo(keys), 3);
  EXPECT_EQ(YMSVC_Yumo(keys), 5);
  EXPECT_EQ(YMSVC_Yumo(keys), 4);
  EXPECT_EQ(YMSVC_Yumo(keys), 2);
  EXPECT_EQ(editor.face.ignored_keys(), (std::deque<std::string>{"^X"}));
}

TEST_F(StandinSemantics, fn16h_answers_zero_in_both_registers) {
  // Starts at a value other than zero, so the zero afterwards must come from the call.
  uint16_t bx = 99;
  EXPECT_EQ(YMSVC_Fn16h(&bx, 1), 0);
  EXPECT_EQ(bx, 0);
}

TEST_F(StandinSemantics, an_override_with_a_condition_waits_for_a_matching_request) {
  editor.model.OpenMemoryFile("A.C", {});
  // kAfter lets the service do its work first and then changes DX, so the name A.C still arrives
  // while the count reads 33. The request for Z does not meet the condition and gets the true
  // count of 1.
  editor.model.Force(standin::Override{Service::kFInfo, standin::Override::Mode::kAfter,
                                       {{standin::Reg::DX, 33}}, standin::RegSetting{standin::Reg::DL, '1'}, 0});
  int16_t count = 0;
  NameAt('Z', &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(NameAt('1', &count), "A.C");
  EXPECT_EQ(count, 33);
  NameAt('1', &count);
  EXPECT_EQ(count, 33) << "times 0 applies to every matching request";
  EXPECT_TRUE(editor.model.log().back().forced);
}

TEST_F(StandinSemantics, forced_string_input_and_key_answers_skip_the_face) {
  // The key stays in the queue after the forced 7, which proves the face was never asked. No text
  // is queued at all, so the string input would otherwise have nothing to answer with.
  editor.face.QueueKey("^N");
  editor.model.ForceAnswers(Service::kYumo, {7});
  editor.model.ForceAnswers(Service::kSGetS, {2});
  EXPECT_EQ(YMSVC_Yumo("^N."), 7);
  EXPECT_EQ(editor.face.keys_left(), 1u);
  InputRequest request{};
  EXPECT_EQ(YMSVC_SGetS(&request), 2);
}

// Requests the program would not make: the face has run dry, or the
// request points at nothing. Served directly, since a closed link ends the
// program.
TEST(StandinModel, closes_the_link_when_the_script_has_no_key_or_text_left) {
  standin::ScriptedFace face;
  standin::Model model(face);
  hostlink::Answer answer;
  // Serve returns false when the link is to be closed, and the entry in the log is marked as well.
  EXPECT_FALSE(model.Serve(standin_test::TextRequest(4, 0x12, "^N."), answer));
  EXPECT_TRUE(model.log().back().closed);

  hostlink::Request input = standin_test::TextRequest(4, 0x07, "");
  // Seven words, low byte first: prompt at 8000:000E, destination at 8000:0020, capacity 16, width
  // 72, kind 4. They fill 14 bytes, so the prompt begins at offset 14, where the final zero makes
  // it empty. The output window must cover the same destination.
  input.inputs[0].bytes = {14, 0, 0x00, 0x80, 32, 0, 0x00, 0x80, 16, 0, 72, 0, 4, 0, 0};
  input.outputs.push_back(hostlink::Window{0x8000, 32, 16});
  EXPECT_FALSE(model.Serve(input, answer));
  EXPECT_EQ(FormatRequest(model.log().back()),
            "#2 YMSVC_SGetS prompt=\"\" dest=8000:0020/16 capacity=16 width=72 kind=4 => link closed"
            " ; nothing to type at the prompt: link closed");
}

TEST(StandinModel, unknown_functions_answer_the_request_unchanged) {
  standin::ScriptedFace face;
  standin::Model model(face);
  hostlink::Request request = standin_test::TextRequest(4, 0x30, "");
  request.regs.cx = 0x1234;
  hostlink::Answer answer;
  // An unknown function is no reason to close the link: Serve returns true and the registers go
  // back as they came.
  EXPECT_TRUE(model.Serve(request, answer));
  EXPECT_EQ(answer.regs.cx, 0x1234);
  EXPECT_EQ(model.log().back().service, Service::kUnknown);
}

}  // namespace
