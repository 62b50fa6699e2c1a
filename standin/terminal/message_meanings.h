// The English meaning of each fixed Japanese text that Korvo shows, for
// people who do not read Japanese: the view writes it beside the text on
// the message line, in the end line and in the message log. korvo(1)'s
// MESSAGES section begins each Japanese entry with the same words; a test
// holds both to the core's messages.
#pragma once

#include <cstddef>
#include <string>

namespace standin::terminal {

struct MessageMeaning {
  // The core's text as written there (UTF-8 here), printf conversions and
  // all; a line of its own for a text of several lines.
  const char* text;
  const char* meaning;  // English, as korvo(1) has it
};

const MessageMeaning* MessageMeanings(std::size_t& count);

// The meaning of a shown message (code page 932), or empty: an English
// message, or one of no fixed text.
std::string MeaningOf(const std::string& cp932);

// The message with its meaning beside it: "TEXT = MEANING", or the text
// alone when it has none.
std::string WithMeaning(const std::string& cp932);

}  // namespace standin::terminal
