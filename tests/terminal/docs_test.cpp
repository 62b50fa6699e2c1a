// The key table is the one list of the view's keys; the help screen is
// drawn from it, and the two documents that list the keys by hand must not
// drift from it.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "standin/terminal/key_table.h"

namespace standin::terminal {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Man pages escape '-' and '^' here and there; compare without them.
std::string Plain(std::string text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '-' || text[at + 1] == '(')) {
      if (text[at + 1] == '(' && text.compare(at + 2, 2, "ha") == 0) {
        plain += '^';
        at += 3;
      } else {
        plain += '-';
        ++at;
      }
      continue;
    }
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '&') {
      ++at;
      continue;
    }
    plain += text[at];
  }
  return plain;
}

TEST(KeyDocsTest, EveryBoundKeyIsDocumentedWithWhatItDoes) {
  for (const char* path : {KORVO_SOURCE_DIR "/docs/standin-keys.md", KORVO_SOURCE_DIR "/standin/terminal/yumo-standin.1"}) {
    std::string text = Plain(Read(path));
    ASSERT_FALSE(text.empty()) << path;
    for (const Binding& binding : KeyBindings()) {
      EXPECT_NE(text.find(KeyLabel(binding.key)), std::string::npos) << path << " lacks the key " << KeyLabel(binding.key);
      EXPECT_NE(text.find(binding.help), std::string::npos) << path << " lacks \"" << binding.help << "\"";
    }
  }
}

}  // namespace
}  // namespace standin::terminal
