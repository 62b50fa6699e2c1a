// The face of tests and scenarios: it answers prompts, key waits and the
// word at the cursor from queues, records nothing itself (the model's log
// has every request) and never sleeps.
#pragma once

#include <deque>
#include <string>

#include "standin/face.h"

namespace standin {

class ScriptedFace : public Face {
 public:
  // Texts are code page 932.
  void QueueText(const std::string& text) { prompts_.push_back({false, text}); }
  void QueueCancel() { prompts_.push_back({true, {}}); }
  // A key by its code ("^N."), its name ("^N", "ESC", "F5", "Shift-F5"),
  // or its place in the list ("#3"). At a wait, queued keys that the list
  // does not hold are passed over, as an editor ignores keys it is not
  // waiting for.
  void QueueKey(const std::string& key) { keys_.push_back(key); }
  // Used up one per YMSVC_Word; with none queued the editor has no word.
  void QueueWord(const std::string& word) { words_.push_back(word); }

  std::size_t prompts_left() const { return prompts_.size(); }
  std::size_t keys_left() const { return keys_.size(); }
  // Keys passed over at a wait, for the transcript.
  const std::deque<std::string>& ignored_keys() const { return ignored_; }

  std::optional<PromptReply> Prompt(const EditorState& state, const PromptQuery& query) override;
  std::optional<int> WaitKey(const EditorState& state, const std::vector<std::string>& keys) override;
  std::string WordAtCursor(const EditorState& state) override;
  void ShowMessage(const EditorState&, const std::string&, uint16_t) override {}
  void Pause(uint16_t) override {}
  void HandOverScreen() override {}
  void RestoreScreen(const EditorState&) override {}
  void Bell(uint16_t) override {}

 private:
  std::deque<PromptReply> prompts_;
  std::deque<std::string> keys_;
  std::deque<std::string> words_;
  std::deque<std::string> ignored_;
};

}  // namespace standin
