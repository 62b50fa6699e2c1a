#include "results/result_line.h"

#include <string.h>

#include "common/option_flags.h"
#include "results/token_scanner.h"

namespace {

// 15 characters and the NUL.
constexpr uint16_t kNumberSize = 16;

struct Tokens {
  char number[kNumberSize];
  bool nameCut;
  bool numberCut;
};

// The byte after the stop, or the stop itself when it is the line's end:
// there is nothing to pass over there.
const char* PastStop(const char* stop) { return *stop == '\0' ? stop : stop + 1; }

const char* ScanName(NameBuffer& name, const char* from, uint16_t tokenClass, Tokens& tokens) {
  return ScanToken(name, kNameSize, from, tokenClass, tokens.nameCut);
}

void ScanNumber(const char* from, uint16_t tokenClass, Tokens& tokens) {
  ScanToken(tokens.number, kNumberSize, from, tokenClass, tokens.numberCut);
}

// The test is by single bytes: the second byte of a double-byte character
// that equals 5Ch counts as a '\'.
bool HoldsPathSeparator(const char* line) {
  return strchr(line, '\\') != nullptr || strchr(line, '/') != nullptr;
}

void SplitSearchForm(NameBuffer& name, const char* line, Tokens& tokens) {
  if (HoldsPathSeparator(line)) {
    ScanNumber(ScanName(name, line, kBlankClass, tokens), kColonClass, tokens);
  } else if (ColonForm == 1) {
    ScanNumber(PastStop(ScanName(name, line, kColonClass, tokens)), kColonClass, tokens);
  } else {
    // A name that ended at ':' leaves the number scan on that ':', so the
    // number token is empty: "SUB.C:12:" needs ColonForm.
    ScanNumber(ScanName(name, line, kColonClass, tokens), kColonClass, tokens);
  }
}

void SplitParenthesisForm(NameBuffer& name, const char* line, Tokens& tokens) {
  ScanNumber(PastStop(ScanName(name, line, kParenthesisClass, tokens)), kParenthesisClass,
             tokens);
}

// Only the leading bytes count, case and all: " Error" and "error" are not
// Error lines, "Errors" is.
bool StartsAsErrorOrWarning(const char* line) {
  return strncmp(line, "Error", 5) == 0 || strncmp(line, "Warning", 7) == 0;
}

// The leading word goes through the name buffer and only its stop is used,
// so a word too long for the buffer does no harm: the stop is exact anyway.
void SplitErrorWarningForm(NameBuffer& name, const char* line, Tokens& tokens) {
  const char* wordStop = ScanName(name, line, kColonClass, tokens);
  ScanNumber(ScanName(name, wordStop, kBlankClass, tokens), kColonClass, tokens);
}

// Leading blanks, one optional sign, then digits up to the first non-digit;
// the arithmetic wraps at 16 bits, which is the modulo-65536 rule.
uint16_t LineNumberOf(const char* token) {
  while (*token == ' ' || *token == '\t') ++token;
  const bool negative = *token == '-';
  if (*token == '-' || *token == '+') ++token;
  uint16_t value = 0;
  for (; *token >= '0' && *token <= '9'; ++token)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*token - '0'));
  return negative ? static_cast<uint16_t>(0u - value) : value;
}

}  // namespace

uint16_t ParseResultLine(NameBuffer& name, uint16_t& lineNumber, const char* line) {
  Tokens tokens;
  tokens.number[0] = '\0';
  if (Mode == 1 || Mode == 2) {
    SplitParenthesisForm(name, line, tokens);
  } else if (Mode == 3 || Mode == 4) {
    if (!StartsAsErrorOrWarning(line)) return kNotResultLine;
    SplitErrorWarningForm(name, line, tokens);
  } else {
    SplitSearchForm(name, line, tokens);
  }
  // A cut name could name another file; none is better than a wrong one,
  // and the emptied buffer keeps the cut part out of every later message.
  if (tokens.nameCut) {
    name[0] = '\0';
    return kNotResultLine;
  }
  if (strchr(name, '.') == nullptr) return kNotResultLine;
  lineNumber = tokens.numberCut ? 0 : LineNumberOf(tokens.number);
  return lineNumber == 0 ? kNoLineNumber : kPlaceFound;
}
