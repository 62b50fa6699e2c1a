/*
 * Checks the helpers that show messages, prompt for text, open files and build slot macros,
 * against a scripted editor instead of a real one. A test queues one-off replies with Then, or a
 * standing reply with Otherwise, then calls the helper and compares its result with the requests
 * that editor_ recorded. Replies are raw register values and memory blocks, so the tests also pin
 * down the layout of what the helpers send. Replies must be queued before the call, in the order
 * the helper will ask.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "host/host_regs.h"
#include "host/services.h"
#include "host/utilities.h"
#include "program_exit.h"
#include "recording_editor.h"

namespace {

using Services = std::vector<std::string>;

class Utilities : public testing::Test {
 protected:
  // Answers every file-information request from names: 'Z' with the count
  // (the number of names unless given) and the current file's name.
  void ServeSlots(std::vector<std::string> names, int current = 0, int count = -1) {
    // Kept in the fixture because the handler below reads it at each request, long after this call
    // has returned.
    slots_ = std::move(names);
    editor_.Otherwise([this, current, count](const hostlink::Request& r, hostlink::Answer& a) {
      if (r.regs.bx != 0x0301) return;
      char letter = static_cast<char>(r.regs.dx & 0xFF);
      const char* found = std::strchr(SlotLetters, letter);
      // strchr also finds the NUL that ends SlotLetters, so a zero letter is ruled out separately.
      // An unknown letter gives -1, and like a slot past the last name it is answered with an
      // empty name.
      int slot = letter == 'Z' ? current : found && letter ? static_cast<int>(found - SlotLetters) : -1;
      std::string name = slot >= 0 && slot < static_cast<int>(slots_.size()) ? slots_[slot] : "";
      a.regs.dx = static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(slots_.size()));
      a.regs.es = 0x1000;
      a.regs.bx = 0x0100;
      a.blocks.push_back({0x1000, 0x0100, std::vector<uint8_t>(name.begin(), name.end())});
      a.blocks.back().bytes.push_back(0);
    });
  }

  // Queues the reply to one prompt: text goes to the destination that the request block names, and
  // answer goes back in DX. An empty text still writes its NUL, so the destination then holds an
  // empty string.
  void AnswerPromptWith(int16_t answer, std::string text = "") {
    editor_.Then([=](const hostlink::Request& r, hostlink::Answer& a) {
      std::vector<uint8_t> block;
      // A failed ASSERT returns from the handler, so the indexing below never meets a short block.
      ASSERT_TRUE(hostlink::ReadProgramBytes(r, r.regs.es, r.regs.dx, 14, block));
      // Words in the block are stored low byte first: 34h 12h is offset 1234h.
      uint16_t offset = static_cast<uint16_t>(block[4] | block[5] << 8);
      a.blocks.push_back({0x8000, offset, std::vector<uint8_t>(text.begin(), text.end())});
      a.blocks.back().bytes.push_back(0);
      a.regs.dx = static_cast<uint16_t>(answer);
    });
  }

  Services Requests() const {
    Services services;
    for (const hostlink::Request& request : editor_.requests)
      services.push_back(RecordingEditor::Service(request));
    return services;
  }

  // The InputRequest block of request n.
  std::vector<uint8_t> InputBlock(size_t n) const {
    // As the tests below read it, the block holds the prompt's offset in bytes 0-1 and its segment
    // in 2-3, the destination's offset in 4-5 and the capacity in 8-9.
    const hostlink::Request& r = editor_.requests.at(n);
    std::vector<uint8_t> bytes;
    hostlink::ReadProgramBytes(r, r.regs.es, r.regs.dx, 14, bytes);
    return bytes;
  }

  RecordingEditor editor_;
  ExitCatcher exit_catcher_;
  std::vector<std::string> slots_;
};

// Of the three calls only the last is both a notice and has a pause, so only it is followed by
// Pause and Screen; the failure's 30 is ignored.
TEST_F(Utilities, show_message_holds_a_notice_with_a_pause_and_nothing_else) {
  ShowMessage(kFailure, 30, "lost %d", 1);
  ShowMessage(kNotice, 0, "quick");
  ShowMessage(kNotice, 30, "Complete mark.");
  EXPECT_EQ(Requests(), (Services{"Msg 0 lost 1", "Msg 1 quick", "Msg 1 Complete mark.", "Pause 30",
                                  "Screen 1"}));
}

TEST_F(Utilities, show_message_cuts_a_long_text_at_79_bytes) {
  ShowMessage(kFailure, 0, "%s", std::string(200, 'x').c_str());
  EXPECT_EQ(RecordingEditor::TextAtEsDx(editor_.requests.at(0)), std::string(79, 'x'));
}

TEST_F(Utilities, ask_string_caps_the_capacity_at_128) {
  char buffer[256];
  for (uint16_t capacity : {200, 128, 64}) {
    AnswerPromptWith(0, "x");
    EXPECT_EQ(AskString(buffer, capacity, "P? ", 4), 0);
    std::vector<uint8_t> block = InputBlock(editor_.requests.size() - 1);
    uint16_t sent = static_cast<uint16_t>(block[8] | block[9] << 8);
    EXPECT_EQ(sent, capacity > 128 ? 128 : capacity);
    EXPECT_EQ(block[10], 72);
    EXPECT_EQ(block[12], 4);
    const hostlink::Request& r = editor_.requests.back();
    uint16_t destination = static_cast<uint16_t>(block[4] | block[5] << 8);
    // Must be an ASSERT, since the next line dereferences the window. The editor may write exactly
    // as many bytes as the block announces.
    ASSERT_NE(hostlink::FindWindow(r, 0x8000, destination), nullptr);
    EXPECT_EQ(hostlink::FindWindow(r, 0x8000, destination)->length, sent);
    std::string prompt;
    hostlink::ReadProgramText(r, static_cast<uint16_t>(block[2] | block[3] << 8),
                              static_cast<uint16_t>(block[0] | block[1] << 8), prompt);
    EXPECT_EQ(prompt, "P? ");
  }
}

TEST_F(Utilities, ask_string_ends_a_text_that_fills_its_window_inside_the_window) {
  // An editor that writes the whole window and no NUL, whatever it answers.
  for (int16_t answer : {0, 1, -1}) {
    for (uint16_t capacity : {200, 128, 64}) {
      char buffer[256];
      // The filler makes an overrun visible. With capacity 200 the window is 128, so bytes 0-126
      // must become 'y', byte 127 NUL, and byte 128 must still be 'x'.
      std::memset(buffer, 'x', sizeof buffer);
      uint16_t window = capacity > 128 ? 128 : capacity;
      editor_.Then([=](const hostlink::Request& r, hostlink::Answer& a) {
        std::vector<uint8_t> block;
        ASSERT_TRUE(hostlink::ReadProgramBytes(r, r.regs.es, r.regs.dx, 14, block));
        uint16_t offset = static_cast<uint16_t>(block[4] | block[5] << 8);
        a.blocks.push_back({0x8000, offset, std::vector<uint8_t>(window, 'y')});
        a.regs.dx = static_cast<uint16_t>(answer);
      });
      EXPECT_EQ(AskString(buffer, capacity, "P? ", 4), answer);
      EXPECT_EQ(std::string(buffer, window), std::string(window - 1u, 'y') + '\0') << capacity;
      EXPECT_EQ(buffer[window], 'x') << "nothing past the window is touched";
    }
  }
}

// Answers from -1 to 1 are accepted, as the test above shows; 2 and -2 are the nearest values
// outside that range on either side.
TEST_F(Utilities, ask_string_ends_the_program_with_33_on_an_answer_it_cannot_use) {
  char buffer[64];
  for (int16_t answer : {2, -2}) {
    AnswerPromptWith(answer);
    EXPECT_EQ(ExitStatusOf([&] { AskString(buffer, 64, "P", 1); }), 33);
    EXPECT_EQ(Requests().back(), "Msg 0 YMSVC_SGetS()不正戻り値(" + std::to_string(answer) + ")");
  }
}

TEST_F(Utilities, search_word_comes_from_the_user_or_else_from_the_editor) {
  char word[128];
  AnswerPromptWith(1, "needle");
  AskSearchWord(word, 128);
  EXPECT_STREQ(word, "needle");
  std::vector<uint8_t> block = InputBlock(0);
  std::string prompt;
  hostlink::ReadProgramText(editor_.requests[0], static_cast<uint16_t>(block[2] | block[3] << 8),
                            static_cast<uint16_t>(block[0] | block[1] << 8), prompt);
  EXPECT_EQ(prompt, " Korvo 0.6c Search Word? -> ");

  // An empty answer makes AskSearchWord ask again with a Word request, so two replies are queued:
  // the prompt's first, then the word, written straight to ES:DX.
  AnswerPromptWith(0, "");
  editor_.Then([](const hostlink::Request& r, hostlink::Answer& a) {
    a.blocks.push_back({r.regs.es, r.regs.dx, {'h', 'a', 'y', 0}});
  });
  AskSearchWord(word, 128);
  EXPECT_STREQ(word, "hay");
  EXPECT_EQ(Requests(), (Services{"SGetS", "SGetS", "Word"}));
}

TEST_F(Utilities, search_word_ends_the_program_with_0_when_cancelled_or_empty) {
  char word[128];
  AnswerPromptWith(-1);
  EXPECT_EQ(ExitStatusOf([&] { AskSearchWord(word, 128); }), 0);
  EXPECT_EQ(Requests(), (Services{"SGetS"}));

  // Cancelling ends silently, while an empty answer first tries the editor's word and reports that
  // there is none. Requests pile up over both halves, so the list below starts with the cancelled
  // prompt.
  AnswerPromptWith(0, "");
  EXPECT_EQ(ExitStatusOf([&] { AskSearchWord(word, 128); }), 0);
  EXPECT_EQ(Requests(), (Services{"SGetS", "SGetS", "Word", "Msg 0 検索文字列を取得できませんでした"}));
}

TEST_F(Utilities, search_files_takes_the_current_file_when_the_answer_is_empty) {
  ServeSlots({"c:\\work\\Main.c", "c:\\work\\sub.c"}, 1);
  char files[64];
  AnswerPromptWith(0, "*.c");
  AskSearchFiles(files, 64);
  EXPECT_STREQ(files, "*.c");
  // Slot 1 is current, so the 'Z' request yields sub.c. A non-empty answer, as above, sends no
  // such request.
  AnswerPromptWith(1, "");
  AskSearchFiles(files, 64);
  EXPECT_STREQ(files, "c:\\work\\sub.c");
  AnswerPromptWith(-1);
  EXPECT_EQ(ExitStatusOf([&] { AskSearchFiles(files, 64); }), 0);
  EXPECT_EQ(Requests(), (Services{"SGetS", "SGetS", "FInfo Z", "SGetS"}));
}

TEST_F(Utilities, search_files_refuses_a_current_name_too_long_for_its_buffer) {
  // 64 characters need 65 bytes with their NUL, one more than files has.
  ServeSlots({std::string(64, 'n')});
  char files[64];
  AnswerPromptWith(0, "");
  EXPECT_EQ(ExitStatusOf([&] { AskSearchFiles(files, 64); }), 0);
  EXPECT_EQ(Requests().back().substr(0, 5), "Msg 0");
}

TEST_F(Utilities, open_in_host_retries_on_2_only_when_asked) {
  // One answer for each FOpen in the test, taken from the front. The first call uses 2, 2, 0 and
  // the other two use 2 and 1; another open added here needs another answer. Macro requests return
  // early and use none up.
  std::vector<int16_t> answers{2, 2, 0, 2, 1};
  editor_.Otherwise([&answers](const hostlink::Request& r, hostlink::Answer& a) {
    if (r.regs.bx != 0x2004) return;
    a.regs.bx = static_cast<uint16_t>(answers.front());
    answers.erase(answers.begin());
  });
  EXPECT_EQ(OpenInHost(2, 1, "T.TMP"), kOpened);
  EXPECT_EQ(Requests(), (Services{"FOpen 2 T.TMP", "Macro $M04F", "FOpen 2 T.TMP", "Macro $M04F",
                                  "FOpen 2 T.TMP"}));
  editor_.requests.clear();
  // The same answer 2 that made the call above run the macro and retry is here returned at once as
  // kNotOpened.
  EXPECT_EQ(OpenInHost(0, 2, "A.C"), kNotOpened);
  EXPECT_EQ(OpenInHost(0, 2, "A.C"), kOpened);
  EXPECT_EQ(Requests(), (Services{"FOpen 0 A.C", "FOpen 0 A.C"}));
}

TEST_F(Utilities, open_in_host_reports_any_other_answer_with_the_path) {
  for (int16_t bad : {-1, 3}) {
    editor_.requests.clear();
    editor_.Then([bad](auto&, hostlink::Answer& a) { a.regs.bx = static_cast<uint16_t>(bad); });
    EXPECT_EQ(OpenInHost(0, 2, "A.C"), kOpenFault);
    EXPECT_EQ(Requests().back(),
              "Msg 0 YMSVC_FOpen()不正戻り値(" + std::to_string(bad) + ")又はファイル名不正[A.C]");
  }
}

TEST_F(Utilities, open_in_host_gives_up_on_an_editor_stuck_on_2) {
  editor_.Otherwise([](auto&, hostlink::Answer& a) { a.regs.bx = 2; });
  EXPECT_EQ(OpenInHost(2, 1, "T.TMP"), kOpenFault);
  Services sent = Requests();
  // The retries are bounded: after 32 macro runs the last answer is reported as a fault, so a
  // stuck editor cannot hang the program.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Macro $M04F"), 32);
  EXPECT_EQ(sent.back(), "Msg 0 YMSVC_FOpen()不正戻り値(2)又はファイル名不正[T.TMP]");
}

TEST_F(Utilities, select_slot_names_the_slot_by_its_letter) {
  EXPECT_STREQ(SelectSlot(0), "$M16F!1.");
  // Slots 0-8 take the digits 1-9 and the letters follow, so slot 9 is A and slot 31, 22 further
  // on, is W.
  EXPECT_STREQ(SelectSlot(9), "$M16F!A.");
  EXPECT_STREQ(SelectSlot(31), "$M16F!W.");
  // Compares addresses, not text: the result is MacroText itself, so it should be used before
  // MacroText is written again.
  EXPECT_EQ(SelectSlot(3), MacroText);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
