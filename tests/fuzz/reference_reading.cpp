/*
 * Turns one result line into a file name, a line number and a result code. ParseLine picks the
 * line's form from mode and scans the name, then starts the number scan where the name stopped or
 * one byte on; Finish judges both tokens.
 */
#include "reference_reading.h"

namespace reference {

namespace {

bool AlwaysEnds(char c) { return c == '\n' || c == '\r' || c == ';'; }
bool Blank(char c) { return c == ' ' || c == '\t'; }

bool ClassEnds(char c, uint16_t tokenClass) {
  return (tokenClass == 1 && c == ':') || (tokenClass == 2 && (c == '(' || c == ')'));
}

// One past the stop, unless the stop is the end of the line.
std::size_t Past(const std::string& text, std::size_t stop) {
  return stop < text.size() ? stop + 1 : stop;
}

uint16_t NumberOf(const std::string& token) {
  std::size_t i = 0;
  while (i < token.size() && Blank(token[i])) ++i;
  int sign = 1;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) sign = token[i++] == '-' ? -1 : 1;
  uint32_t value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
    value = (value * 10 + static_cast<uint32_t>(token[i] - '0')) % 65536;
  // The value wraps at 16 bits: "-1" gives 65535, while "65536" gives 0, which Finish reports as
  // 17.
  return static_cast<uint16_t>(sign < 0 ? (65536 - value) % 65536 : value);
}

Parse Finish(const Scan& name, const Scan& number) {
  if (name.token.size() > kNameLimit) return {16, "", 0};
  if (name.token.find('.') == std::string::npos) return {16, name.token, 0};
  uint16_t line = number.token.size() > kNumberLimit ? 0 : NumberOf(number.token);
  return {static_cast<uint16_t>(line == 0 ? 17 : 0), name.token, line};
}

}  // namespace

Scan ScanToken(const std::string& text, std::size_t start, uint16_t tokenClass) {
  std::string token;
  bool inQuotes = false, begun = false;
  std::size_t at = start;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (AlwaysEnds(c) || ClassEnds(c, tokenClass)) break;
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (Blank(c) && !inQuotes) {
      if (begun) break;
    } else {
      token += c;
      // A quoted blank is kept but does not begin the token, so in `" " x` the blank after the
      // quotes is still skipped and the token is " x".
      if (!Blank(c)) begun = true;
    }
  }
  return {token, at};
}

Parse ParseLine(const std::string& line, uint16_t mode, bool colonForm) {
  if (mode == 1 || mode == 2) {
    Scan name = ScanToken(line, 0, 2);
    return Finish(name, ScanToken(line, Past(line, name.stop), 2));
  }
  if (mode == 3 || mode == 4) {
    if (line.compare(0, 5, "Error") != 0 && line.compare(0, 7, "Warning") != 0) return {16, "", 0};
    Scan word = ScanToken(line, 0, 1);
    Scan name = ScanToken(line, word.stop, 0);
    return Finish(name, ScanToken(line, name.stop, 1));
  }
  // With a separator in the line, ':' does not end the name: "C:\X\A.C 12: text" keeps its drive
  // and gives 12.
  if (line.find_first_of("\\/") != std::string::npos) {
    Scan name = ScanToken(line, 0, 0);
    return Finish(name, ScanToken(line, name.stop, 1));
  }
  Scan name = ScanToken(line, 0, 1);
  // In "A.C:12:" the name stops on the colon; a number scan starting there would end at once,
  // empty, and give 17.
  return Finish(name, ScanToken(line, colonForm ? Past(line, name.stop) : name.stop, 1));
}

}  // namespace reference
