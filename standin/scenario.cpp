/*
 * Turns the text of a scenario into a Scenario value, one line at a time. Parser sorts each line
 * into comment, content line or directive, and small parse functions build the parts it appends to
 * its lists. Editor and program texts pass through Cp932 on the way, while key names and variable
 * names stay as written. A fault is thrown as ParseFault from wherever it is found and caught in
 * ParseScenario, which adds the line number, so a half-parsed scenario never gets out.
 * ExpandPlaceholders stands apart and works on texts that are already parsed, once the directories
 * are known.
 */
#include "standin/scenario.h"

#include <cstdlib>
#include <sstream>

#include "standin/cp932.h"

namespace standin {

namespace {

// A fault in the scenario text, thrown within the parser only.
struct ParseFault {
  std::string why;
};

// Being noreturn, it can end a function such as ParseLink that has no value to return after the
// last test.
[[noreturn]] void Fail(const std::string& why) { throw ParseFault{why}; }

// A character without a code page 932 form fails the scenario; it is not replaced by a substitute.
std::string Cp932(const std::string& utf8) {
  std::optional<std::string> text = Utf8ToCp932(utf8);
  if (!text) Fail("text that code page 932 cannot hold: " + utf8);
  return *text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Words separated by blanks; a double-quoted word keeps its blanks, and in
// it \" and \\ stand for " and \ (any other backslash is itself).
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) return words;
    std::string word;
    bool quoted = false, any = false;
    for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at) {
      char c = line[at];
      any = true;
      // Quotes may open and close inside a word: A="b c" is the one word A=b c, and "" is an empty
      // word that still counts as an argument.
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) {
        // Takes the backslash and the character after it together, so an escaped quote never
        // reaches the toggle above.
        word += line[++at];
      } else {
        word += c;
      }
    }
    if (quoted) Fail("a quote that is never closed");
    if (any) words.push_back(word);
  }
}

// The rest of a line as one text: a quoted word as it is quoted, else the
// text trimmed.
std::string RestAsText(const std::string& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  if (rest[start] == '"') {
    std::vector<std::string> words = SplitWords(rest.substr(start));
    // Only a blank outside the quotes starts a second word: "a"b passes as ab, while "a" b fails.
    if (words.size() != 1) Fail("after a quoted text nothing more may follow");
    return words[0];
  }
  std::size_t end = rest.find_last_not_of(" \t");
  return rest.substr(start, end - start + 1);
}

// Reads 'Z' as its byte value 90, 1Fh as hexadecimal 31, and the rest by C prefixes, so 0x1F is 31
// and 010 is 8. The quoted form holds exactly one byte.
long ParseNumber(const std::string& text) {
  if (text.size() == 3 && text[0] == '\'' && text[2] == '\'') return static_cast<unsigned char>(text[1]);
  bool hex_suffix = text.size() > 1 && (text.back() == 'h' || text.back() == 'H');
  std::string digits = hex_suffix ? text.substr(0, text.size() - 1) : text;
  char* end = nullptr;
  long value = std::strtol(digits.c_str(), &end, hex_suffix ? 16 : 0);
  // strtol accepts a valid start and stops, so the rest must be empty too. An empty text also
  // stops at its end and needs its own test.
  if (digits.empty() || *end != '\0') Fail("not a number: " + text);
  return value;
}

RegSetting ParseSetting(const std::string& word) {
  std::size_t equals = word.find('=');
  if (equals == std::string::npos) Fail("expected REGISTER=VALUE, got " + word);
  std::optional<Reg> reg = RegByName(word.substr(0, equals));
  if (!reg) Fail("no such register: " + word.substr(0, equals));
  long value = ParseNumber(word.substr(equals + 1));
  // Signed and unsigned spellings of a 16-bit value are both taken: -1 is stored as FFFFh, the
  // same as 65535.
  if (value < -32768 || value > 65535) Fail("value out of range: " + word);
  return RegSetting{*reg, static_cast<uint16_t>(value)};
}

// After the service the words may come in any order: "answer SERVICE CL=0 when DL=2 always" gives
// one setting, one condition and times 0. Without a times word the override holds once.
Override ParseOverride(const std::vector<std::string>& words, Override::Mode mode) {
  if (words.size() < 3) Fail(words[0] + " needs a service and at least one REGISTER=VALUE");
  std::optional<Service> service = ServiceByName(words[1]);
  if (!service) Fail("no such service: " + words[1]);
  Override override{*service, mode, {}, std::nullopt, 1};
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "always") override.times = 0;
    else if (word.rfind("times=", 0) == 0) override.times = static_cast<int>(ParseNumber(word.substr(6)));
    else if (word == "when" && i + 1 < words.size()) override.when = ParseSetting(words[++i]);
    else override.settings.push_back(ParseSetting(word));
  }
  // The count test at the top is already met by "answer SERVICE always", so the settings need a
  // test of their own.
  if (override.settings.empty()) Fail(words[0] + " sets no register");
  if (override.times < 0) Fail("times must not be negative");
  return override;
}

// Gives the service and how often it applies: once by default, 0 for always.
std::pair<Service, int> ParseUnterminated(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3) Fail("expected: unterminated SERVICE [times=N | always]");
  std::optional<Service> service = ServiceByName(words[1]);
  if (!service || (*service != Service::kSGetS && *service != Service::kWord && *service != Service::kGetLine))
    Fail("unterminated takes YMSVC_SGetS, YMSVC_Word or YMSVC_GetLine");
  int times = 1;
  if (words.size() == 3) {
    if (words[2] == "always") times = 0;
    else if (words[2].rfind("times=", 0) == 0) times = static_cast<int>(ParseNumber(words[2].substr(6)));
    else Fail("expected times=N or always, not " + words[2]);
    if (times < 0) Fail("times must not be negative");
  }
  return {*service, times};
}

FaultPlan ParseFaultPlan(const std::vector<std::string>& words) {
  if (words.size() != 2 && !(words.size() == 4 && words[2] == "at")) Fail("expected: fault KIND [at N|at SERVICE]");
  std::optional<Fault> fault = FaultByName(words[1]);
  if (!fault) Fail("no such fault: " + words[1]);
  FaultPlan plan{*fault, 1, std::nullopt};
  if (words.size() == 4) {
    // A service name is tried before a number. "at 3" sets request to 3; "at SERVICE" sets service
    // and leaves request at 1, as does a fault without "at".
    if (std::optional<Service> service = ServiceByName(words[3])) plan.service = service;
    else plan.request = static_cast<int>(ParseNumber(words[3]));
  }
  return plan;
}

LinkKind ParseLink(const std::string& word) {
  if (word == "socket") return LinkKind::kSocket;
  if (word == "none") return LinkKind::kNone;
  if (word == "pipe") return LinkKind::kPipe;
  if (word == "datagram") return LinkKind::kDatagram;
  if (word == "unconnected") return LinkKind::kUnconnected;
  Fail("no such link: " + word);
}

// Serves both "open" and "buffer", told apart by the first word. The lines of a buffer are not
// read here; they arrive later through content_.
OpenFileSetup ParseOpen(const std::vector<std::string>& words) {
  if (words.size() < 2) Fail(words[0] + " needs a file name");
  OpenFileSetup open;
  open.name = Cp932(words[1]);
  open.memory = words[0] == "buffer";
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "current") open.current = true;
    else if (word == "changed") open.changed = true;
    else if (word.rfind("cursor=", 0) == 0) open.cursor = static_cast<int>(ParseNumber(word.substr(7)));
    else if (word.rfind("marks=", 0) == 0) {
      std::stringstream list(word.substr(6));
      for (std::string item; std::getline(list, item, ',');) open.marks.insert(static_cast<int>(ParseNumber(item)));
    } else Fail("unknown word after the file name: " + word);
  }
  return open;
}

// Good for one Parse call, since that moves the scenario out. The line number stays in the object
// so that it can be read after a fault has ended the parse.
class Parser {
 public:
  Scenario Parse(const std::string& text) {
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // Counted before the line is handled, so a fault names its own line, from 1.
      ++line_number_;
      // getline leaves the carriage return of a CRLF text, which would otherwise end up in the
      // last word.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Line(line);
    }
    // A member is not moved implicitly on return; without the move the whole scenario would be
    // copied.
    return std::move(scenario_);
  }
  int line_number() const { return line_number_; }

 private:
  void Line(const std::string& line) {
    std::size_t start = line.find_first_not_of(" \t");
    // Returns before content_ is cleared, so blank lines and comments may stand between the |
    // lines of one file.
    if (start == std::string::npos || line[start] == '#') return;
    if (line[start] == '|') return ContentLine(line.substr(start + 1));
    // Any directive ends the block before it; a | line after "key", for instance, is a fault.
    content_ = nullptr;
    std::size_t end = line.find_first_of(" \t", start);
    std::string directive = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? "" : line.substr(end);
    // "type" and "word" take the raw rest of the line, so blanks inside an unquoted text survive;
    // splitting it into words would lose them.
    if (directive == "type") return scenario_.prompts.push_back(PromptStep{false, Cp932(RestAsText(rest))});
    if (directive == "word") return scenario_.words.push_back(Cp932(RestAsText(rest)));
    Words(directive, SplitWords(line.substr(start)));
  }

  void Words(const std::string& directive, std::vector<std::string> words) {
    // The count leaves out the directive itself, which is words[0].
    auto need = [&](std::size_t count) {
      if (words.size() != count + 1) Fail(directive + " takes " + std::to_string(count) + " argument(s)");
    };
    if (directive == "args") {
      for (std::size_t i = 1; i < words.size(); ++i) scenario_.args.push_back(Cp932(words[i]));
    } else if (directive == "env") {
      need(1);
      // Splits at the first equals sign, so A=b=c sets A to b=c. An empty value is allowed, an
      // empty name is not.
      std::size_t equals = words[1].find('=');
      if (equals == std::string::npos || equals == 0) Fail("expected env NAME=VALUE");
      scenario_.env.push_back({EnvChange::Kind::kSet, words[1].substr(0, equals), Cp932(words[1].substr(equals + 1))});
    } else if (directive == "unset" || directive == "inherit") {
      need(1);
      scenario_.env.push_back(
          {directive == "unset" ? EnvChange::Kind::kUnset : EnvChange::Kind::kInherit, words[1], {}});
    } else if (directive == "cwd") {
      need(1);
      scenario_.directory = Cp932(words[1]);
    } else if (directive == "link") {
      need(1);
      scenario_.link = ParseLink(words[1]);
    } else if (directive == "timeout") {
      need(1);
      scenario_.timeout_seconds = static_cast<int>(ParseNumber(words[1]));
    } else if (directive == "disk") {
      if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "crlf"))
        Fail("expected: disk PATH [crlf]");
      scenario_.disk_files.push_back({Cp932(words[1]), {}, words.size() == 3});
      // Points into a vector element, which a later push_back could move. That is harmless because
      // Line clears content_ before another directive can append.
      content_ = &scenario_.disk_files.back().lines;
    } else if (directive == "symlink") {
      need(2);
      scenario_.symlinks.push_back({Cp932(words[1]), Cp932(words[2])});
    } else if (directive == "show") {
      need(1);
      scenario_.shown.push_back(Cp932(words[1]));
    } else if (directive == "unprivileged") {
      need(0);
      scenario_.unprivileged = true;
    } else if (directive == "open" || directive == "buffer") {
      scenario_.opens.push_back(ParseOpen(words));
      // A file opened from disk gets no content pointer, so | lines after "open" are refused.
      if (directive == "buffer") content_ = &scenario_.opens.back().lines;
    } else if (directive == "cancel") {
      need(0);
      scenario_.prompts.push_back(PromptStep{true, {}});
    } else if (directive == "key") {
      if (words.size() < 2) Fail("key needs at least one key");
      // Keys are neither converted nor checked here; a name that matches nothing shows up only at
      // a wait.
      for (std::size_t i = 1; i < words.size(); ++i) scenario_.keys.push_back(words[i]);
    } else if (directive == "answer" || directive == "patch") {
      scenario_.overrides.push_back(
          ParseOverride(words, directive == "answer" ? Override::Mode::kInstead : Override::Mode::kAfter));
    } else if (directive == "unterminated") {
      scenario_.unterminated.push_back(ParseUnterminated(words));
    } else if (directive == "fault") {
      scenario_.faults.push_back(ParseFaultPlan(words));
    } else {
      Fail("unknown directive: " + directive);
    }
  }

  // "| text": one line of the disk file or buffer above; one blank after
  // the bar is the separator, the rest is the line.
  void ContentLine(const std::string& after_bar) {
    if (!content_) Fail("a | line belongs after disk or buffer");
    // "|x" and "| x" both give x, "|  x" keeps one blank, and a bare bar gives an empty line.
    // Trailing blanks are kept.
    content_->push_back(Cp932(!after_bar.empty() && after_bar[0] == ' ' ? after_bar.substr(1) : after_bar));
  }

  Scenario scenario_;
  // Where the next | line goes; null when no disk file or buffer is open for lines.
  std::vector<std::string>* content_ = nullptr;
  int line_number_ = 0;
};

}  // namespace

// The parser is declared outside the try block because the handler still asks it for the line
// number.
std::optional<Scenario> ParseScenario(const std::string& text, std::string& error) {
  Parser parser;
  try {
    return parser.Parse(text);
  } catch (const ParseFault& fault) {
    error = "line " + std::to_string(parser.line_number()) + ": " + fault.why;
    return std::nullopt;
  }
}

// One pass from left to right. Inserted values are not searched again, so a directory whose own
// name contains "{bin}" comes through unchanged.
std::string ExpandPlaceholders(const std::string& text, const Placeholders& places) {
  const std::pair<std::string, const std::string*> names[] = {
      {"{tmp}", &places.tmp}, {"{here}", &places.here}, {"{bin}", &places.bin}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [name, value] : names) {
      if (text.compare(at, name.size(), name) != 0) continue;
      out += *value;
      at += name.size();
      replaced = true;
      break;
    }
    // A brace that starts no known placeholder is copied like other text.
    if (!replaced) out += text[at++];
  }
  return out;
}

}  // namespace standin
