// korvo.1 lists every message the program can show. The texts are taken
// from the core's sources as written (the literals handed to ShowMessage,
// YMSVC_Msg and RefuseResultFile, the tag-jump banner, the usage text and
// the prompts), so a message added to the code without its entry in the
// man page fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/core_messages.h"

namespace {

using namespace core_messages;

TEST(MessagesSection, finds_the_messages_of_every_form_in_the_sources) {
  std::set<std::string> texts;
  for (const Message& message : CoreMessages()) texts.insert(message.text);
  for (const char* expected : {"Complete mark.", "Changed file saving...", "Result file cannot be used safely",
                               "Korvo Tagjump - ^N:Next / ^B:Back / ESC:End",
                               " Search Word? -> "})
    EXPECT_EQ(texts.count(expected), 1u) << expected;
  // This file is compiled to code page 932; the sources are read as UTF-8.
  EXPECT_EQ(texts.count(reinterpret_cast<const char*>(u8"タグファイルがオープンできません[%s]")), 1u);
}

TEST(MessagesSection, of_korvo_1_holds_every_message_of_the_core) {
  std::string messages = ManMessagesSection();
  ASSERT_FALSE(messages.empty());
  for (const Message& message : CoreMessages())
    for (const std::string& piece : FixedPieces(message.text))
      EXPECT_NE(messages.find(piece), std::string::npos)
          << "korvo.1's MESSAGES lacks \"" << piece << "\" of \"" << message.text << "\" (" << message.where << ")";
}

}  // namespace
