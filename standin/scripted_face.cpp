/*
 * Answers from first-in, first-out queues without waiting; an empty queue gives no reply, or an
 * empty word.
 */
#include "standin/scripted_face.h"

#include "standin/key_list.h"

namespace standin {

std::optional<PromptReply> ScriptedFace::Prompt(const EditorState&, const PromptQuery&) {
  if (prompts_.empty()) return std::nullopt;
  PromptReply reply = prompts_.front();
  prompts_.pop_front();
  return reply;
}

std::optional<int> ScriptedFace::WaitKey(const EditorState&, const std::vector<std::string>& keys) {
  // Keys that do not match are used up for good, so a wait that finds nothing leaves the queue
  // empty.
  while (!keys_.empty()) {
    std::string key = keys_.front();
    keys_.pop_front();
    if (std::optional<int> index = MatchKey(key, keys)) return index;
    ignored_.push_back(key);
  }
  return std::nullopt;
}

std::string ScriptedFace::WordAtCursor(const EditorState&) {
  if (words_.empty()) return {};
  std::string word = words_.front();
  words_.pop_front();
  return word;
}

}  // namespace standin
