// A stand-in that keeps no record of its requests (the counted runs) and
// reuses one answer's memory from request to request must answer exactly
// as one that records everything into fresh answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_regs.h"
#include "host/services.h"
#include "platform/posix/in_process_editor.h"
#include "standin/message_history.h"
#include "standin/model.h"
#include "standin/scripted_face.h"

namespace {

void SetUpEditor(standin::Model& model, standin::ScriptedFace& face) {
  model.OpenMemoryFile("A.C", {"alpha", "beta"});
  model.OpenMemoryFile("A-RATHER-LONG-NAME-OF-A-FILE.C", {std::string(300, 'x'), "", "gamma"});
  model.AddMemoryDiskFile("NEW.C", {"n"});
  model.SetCurrent(0);
  for (int i = 0; i < 3; ++i) face.QueueWord("word" + std::to_string(i));
}

bool SameRegisters(const RegisterBlock& a, const RegisterBlock& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si && a.di == b.di &&
         a.carry == b.carry && a.es == b.es && a.cs == b.cs && a.ss == b.ss && a.ds == b.ds;
}

// Serves every request twice: to a recording model with a fresh answer,
// and to a model that records nothing, into one answer kept throughout.
class TwoEditors : public hostlink::Editor {
 public:
  TwoEditors() {
    SetUpEditor(recording, recording_face);
    SetUpEditor(counting, counting_face);
    counting.RecordRequests(false);
  }
  bool Serve(const hostlink::Request& request, hostlink::Answer& answer) override {
    bool open = recording.Serve(request, answer);
    EXPECT_EQ(counting.Serve(request, reused), open);
    EXPECT_TRUE(SameRegisters(reused.regs, answer.regs)) << "request " << recording.served();
    EXPECT_EQ(reused.blocks.size(), answer.blocks.size());
    for (std::size_t i = 0; i < answer.blocks.size() && i < reused.blocks.size(); ++i) {
      EXPECT_EQ(reused.blocks[i].segment, answer.blocks[i].segment);
      EXPECT_EQ(reused.blocks[i].offset, answer.blocks[i].offset);
      EXPECT_EQ(reused.blocks[i].bytes, answer.blocks[i].bytes);
    }
    return open;
  }

  standin::ScriptedFace recording_face, counting_face;
  standin::Model recording{recording_face}, counting{counting_face};
  hostlink::Answer reused;
};

TEST(UnrecordedStandin, answers_as_a_recording_one_while_keeping_no_record) {
  HostRegs = RegisterBlock{};
  TwoEditors editors;
  InstallInProcessEditor(&editors);
  FileInfo info{};
  char word[64];
  static CurrentLine line;
  // Names of several lengths into the same blocks, none, then a text
  // written back: each answer must hold only its own bytes.
  for (char letter : {'2', '1', 'Z', '3', 'W', '2'}) YMSVC_FInfo(&info, letter);
  YMSVC_Word(word, sizeof word);
  YMSVC_Macro("$M16F!2.");
  YMSVC_GetLine(line, 0);
  YMSVC_Jump(3, 0);
  YMSVC_GetLine(line, 0);
  YMSVC_FInfo(&info, '1');
  YMSVC_Word(word, 3);
  YMSVC_FOpen("a.c", 0);
  YMSVC_FOpen("NEW.C", 0);
  YMSVC_FOpen("MISSING.C", 0);
  YMSVC_Mark(1, 5);
  YMSVC_Msg("marked", 1);
  YMSVC_Word(word, sizeof word);
  InstallInProcessEditor(nullptr);

  EXPECT_EQ(editors.counting.served(), editors.recording.served());
  EXPECT_EQ(editors.recording.log().size(), static_cast<std::size_t>(editors.recording.served()));
  EXPECT_TRUE(editors.counting.log().empty());
  EXPECT_EQ(editors.counting.StateLines(), editors.recording.StateLines());
}

TEST(MessageHistory, gives_back_every_text_and_kind_in_order) {
  const std::vector<standin::ShownMessage> shown = {
      {"", 1},
      {"short", 0},
      {std::string(2000, 'm'), 1},  // longer than a block of the history
      {std::string("nul\0inside", 10), 0},
      {"\x83\x7d\x81\x5b\x83\x4e", 1},
  };
  standin::MessageHistory history;
  EXPECT_TRUE(history.empty());
  for (int round = 0; round < 300; ++round)
    for (const standin::ShownMessage& message : shown) history.Add(message.text, message.kind);
  ASSERT_EQ(history.size(), 300 * shown.size());
  for (std::size_t i = 0; i < history.size(); ++i) {
    const standin::ShownMessage& expected = shown[i % shown.size()];
    ASSERT_EQ(history[i].text, expected.text) << "message " << i;
    ASSERT_EQ(history[i].kind, expected.kind) << "message " << i;
  }
  EXPECT_EQ(history.back().text, shown.back().text);
}

}  // namespace
