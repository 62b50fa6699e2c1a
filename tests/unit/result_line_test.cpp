#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/case_name.h"
#include "common/option_flags.h"
#include "results/result_line.h"

namespace {

std::string Escaped(const char* text) {
  std::string shown;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c >= 0x20 && *c < 0x7F && *c != '\\') {
      shown += static_cast<char>(*c);
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", *c);
      shown += code;
    }
  }
  return shown;
}

// What one call must leave. A null name means the name buffer is not
// written; kUntouched means the line number is not written.
constexpr int32_t kUntouched = -1;
struct Yield {
  uint16_t result;
  const char* name;
  int32_t line;
};
constexpr Yield Hit(const char* name, uint16_t line) { return {kPlaceFound, name, line}; }
constexpr Yield NoLine(const char* name) { return {kNoLineNumber, name, 0}; }
constexpr Yield NotHit(const char* name) { return {kNotResultLine, name, kUntouched}; }
constexpr Yield kUntouchedNotHit = {kNotResultLine, nullptr, kUntouched};

// A line and what it yields in each line form: the search form (Modes 0
// and 5) with ColonForm off and on, the parenthesis form (Modes 1 and 2),
// and the Error/Warning form (Modes 3 and 4).
struct Row {
  const char* line;
  Yield searchOff;
  Yield searchOn;
  Yield parenthesis;
  Yield errorWarning;
};

void PrintTo(const Row& row, std::ostream* out) { *out << '"' << Escaped(row.line) << '"'; }

// Names of 63 characters fit the name buffer; 64 do not. LONG_WORD has 69.
#define NAME_63 "D23456789/D23456789/D23456789/D23456789/D23456789/D23456789/S.C"
#define NAME_64 "D23456789/D23456789/D23456789/D23456789/D23456789/D23456789/SU.C"
#define LONG_WORD "ErrorWordErrorWordErrorWordErrorWordErrorWordErrorWordErrorWordErrorW"

const Row kRows[] = {
    // The accepted shapes, one line each.
    {"C:\\SRC\\SUB.C 12: text",
     Hit("C:\\SRC\\SUB.C", 12), Hit("C:\\SRC\\SUB.C", 12), Hit("C:\\SRC\\SUB.C", 12), kUntouchedNotHit},
    {"SUB.C 12: text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C:12:text",
     NoLine("SUB.C"), Hit("SUB.C", 12), NoLine("SUB.C:12:text"), kUntouchedNotHit},
    {"SUB.C(12) : text",
     NoLine("SUB.C(12)"), NoLine("SUB.C(12)"), Hit("SUB.C", 12), kUntouchedNotHit},
    {"Error SUB.C 12: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error"), Hit("SUB.C", 12)},
    {"Warning SUB.C 7: text",
     NotHit("Warning"), NotHit("Warning"), NotHit("Warning"), Hit("SUB.C", 7)},

    // Search form: a '/' anywhere, the message text included, makes the
    // name run to the first blank.
    {"SUB.C:12: see a/b",
     NoLine("SUB.C:12:"), NoLine("SUB.C:12:"), NoLine("SUB.C:12:"), kUntouchedNotHit},
    {"SUB.C:12: text",
     NoLine("SUB.C"), Hit("SUB.C", 12), NoLine("SUB.C:12:"), kUntouchedNotHit},
    {"C:SUB.C 12: text",
     NotHit("C"), NotHit("C"), Hit("C:SUB.C", 12), kUntouchedNotHit},
    {"MAKEFILE 12: text",
     NotHit("MAKEFILE"), NotHit("MAKEFILE"), NotHit("MAKEFILE"), kUntouchedNotHit},
    {"C:\\SRC.D\\MAKEFILE 12: text",
     Hit("C:\\SRC.D\\MAKEFILE", 12), Hit("C:\\SRC.D\\MAKEFILE", 12), Hit("C:\\SRC.D\\MAKEFILE", 12),
     kUntouchedNotHit},
    {"\"MY FILE.C\" 12: text",
     Hit("MY FILE.C", 12), Hit("MY FILE.C", 12), Hit("MY FILE.C", 12), kUntouchedNotHit},
    {"SUB.C\t12: text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    // ';' ends the name like ':' does, so ColonForm passes it over too.
    {"SUB.C;12",
     NoLine("SUB.C"), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C 12\r\n",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    // Single bytes: 95h 5Ch is one double-byte character, but its 5Ch
    // counts as a '\'; 88h 9Fh holds no separator byte.
    {"\x95\x5c.C:12:text",
     NoLine("\x95\x5c.C:12:text"), NoLine("\x95\x5c.C:12:text"), NoLine("\x95\x5c.C:12:text"), kUntouchedNotHit},
    {"\x88\x9f.C:12:text",
     NoLine("\x88\x9f.C"), Hit("\x88\x9f.C", 12), NoLine("\x88\x9f.C:12:text"), kUntouchedNotHit},

    // Parenthesis form.
    {"SUB.C (12) : text",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    {"SUB.C(12,5) : text",
     NoLine("SUB.C(12,5)"), NoLine("SUB.C(12,5)"), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C\n",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    {"SUB.C",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},

    // Error/Warning form: the first 5 or 7 bytes, as they stand.
    {" Error SUB.C 12: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error"), kUntouchedNotHit},
    {"error SUB.C 12: text",
     NotHit("error"), NotHit("error"), NotHit("error"), kUntouchedNotHit},
    {"Errors SUB.C 12: text",
     NotHit("Errors"), NotHit("Errors"), NotHit("Errors"), Hit("SUB.C", 12)},
    {"Error: SUB.C 12: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error:"), NotHit(":")},
    {"Erro",
     NotHit("Erro"), NotHit("Erro"), NotHit("Erro"), kUntouchedNotHit},

    // Number conversion: sign, digits up to the first non-digit, modulo
    // 65536; a number token of 15 characters fits, one of 16 does not.
    {"SUB.C 70000: text",
     Hit("SUB.C", 4464), Hit("SUB.C", 4464), Hit("SUB.C", 4464), kUntouchedNotHit},
    {"SUB.C 65536: text",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    {"SUB.C 65537: text",
     Hit("SUB.C", 1), Hit("SUB.C", 1), Hit("SUB.C", 1), kUntouchedNotHit},
    {"SUB.C -5: text",
     Hit("SUB.C", 65531), Hit("SUB.C", 65531), Hit("SUB.C", 65531), kUntouchedNotHit},
    {"SUB.C -65535: text",
     Hit("SUB.C", 1), Hit("SUB.C", 1), Hit("SUB.C", 1), kUntouchedNotHit},
    {"SUB.C +12: text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C 012: text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C 12abc: text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C \"12\": text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C \" \t12\": text",
     Hit("SUB.C", 12), Hit("SUB.C", 12), Hit("SUB.C", 12), kUntouchedNotHit},
    {"SUB.C -: text",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    {"SUB.C +-3: text",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    // In class 2 the ':' belongs to the number token, which makes it 16.
    {"SUB.C 999999999999999: text",
     Hit("SUB.C", 32767), Hit("SUB.C", 32767), NoLine("SUB.C"), kUntouchedNotHit},
    {"SUB.C 0000000000000012: text",
     NoLine("SUB.C"), NoLine("SUB.C"), NoLine("SUB.C"), kUntouchedNotHit},
    {"Error SUB.C 0000000000000012: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error"), NoLine("SUB.C")},

    // Names that do not fit the buffer are no hit and leave it empty; the
    // Error/Warning leading word only needs its stop, so its length is
    // harmless.
    {NAME_63 " 12: text",
     Hit(NAME_63, 12), Hit(NAME_63, 12), Hit(NAME_63, 12), kUntouchedNotHit},
    {NAME_64 " 12: text",
     NotHit(""), NotHit(""), NotHit(""), kUntouchedNotHit},
    {"Error " NAME_63 " 12: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error"), Hit(NAME_63, 12)},
    {"Error " NAME_64 " 12: text",
     NotHit("Error"), NotHit("Error"), NotHit("Error"), NotHit("")},
    {LONG_WORD " SUB.C 12: text",
     NotHit(""), NotHit(""), NotHit(""), Hit("SUB.C", 12)},

    // An empty line holds no name in any form.
    {"", NotHit(""), NotHit(""), NotHit(""), kUntouchedNotHit},
    {"\n", NotHit(""), NotHit(""), NotHit(""), kUntouchedNotHit},

    // Real tool output, verbatim, as the result file would hold it. Made on
    // this machine in a directory holding main.c (a call of sub), src/sub.c
    // (its definition), a Makefile, broken.c (a missing expression, an
    // undeclared function, int to pointer), bad.h (an undeclared name) and
    // incl.c (includes bad.h, calls malloc undeclared):
    //   grep -n sub main.c; grep -n sub main.c src/sub.c; grep -rn sub .;
    //   grep -rn twice .; grep -Hn main Makefile main.c
    {"1:int sub(int x);\n",
     NotHit("1"), NotHit("1"), NotHit("1:int"), kUntouchedNotHit},
    {"main.c:4:  int total = sub(21);\n",
     NoLine("main.c"), Hit("main.c", 4), NoLine("main.c:4:"), kUntouchedNotHit},
    {"src/sub.c:3:int sub(int x) {\n",
     NoLine("src/sub.c:3:int"), NoLine("src/sub.c:3:int"), NoLine("src/sub.c:3:int"), kUntouchedNotHit},
    {"./main.c:1:int sub(int x);\n",
     NoLine("./main.c:1:int"), NoLine("./main.c:1:int"), NoLine("./main.c:1:int"), kUntouchedNotHit},
    {"./src/sub.c:4:  return x * 2; /* twice */\n",
     NoLine("./src/sub.c:4:"), NoLine("./src/sub.c:4:"), NoLine("./src/sub.c:4:"), kUntouchedNotHit},
    {"Makefile:1:all: main.o\n",
     NotHit("Makefile"), NotHit("Makefile"), NotHit("Makefile:1:all:"), kUntouchedNotHit},
    {"Makefile:2:\tcc -c main.c\n",
     NotHit("Makefile"), NotHit("Makefile"), NotHit("Makefile:2:"), kUntouchedNotHit},
    {"main.c:3:int main(void) {\n",
     NoLine("main.c"), Hit("main.c", 3), NoLine("main.c:3:int"), kUntouchedNotHit},
    //   LC_ALL=C gcc -c broken.c; LC_ALL=C gcc -c src/broken.c (a copy);
    //   LC_ALL=C gcc -c /tmp/rl-samples/broken.c; LC_ALL=C gcc -c incl.c;
    //   LC_ALL=C gcc -c nothere.c   (gcc 12.2, 2>&1)
    {"broken.c: In function 'main':\n",
     NoLine("broken.c"), NoLine("broken.c"), NoLine("broken.c:"), kUntouchedNotHit},
    {"broken.c:3:13: error: expected expression before ';' token\n",
     NoLine("broken.c"), Hit("broken.c", 3), NoLine("broken.c:3:13:"), kUntouchedNotHit},
    {"    3 |     int x = ;\n",
     NotHit("3"), NotHit("3"), NotHit("3"), kUntouchedNotHit},
    {"      |             ^\n",
     NotHit("|"), NotHit("|"), NotHit("|"), kUntouchedNotHit},
    {"broken.c:4:5: warning: implicit declaration of function 'undeclared_thing' "
     "[-Wimplicit-function-declaration]\n",
     NoLine("broken.c"), Hit("broken.c", 4), NoLine("broken.c:4:5:"), kUntouchedNotHit},
    {"src/broken.c:3:13: error: expected expression before ';' token\n",
     NoLine("src/broken.c:3:13:"), NoLine("src/broken.c:3:13:"), NoLine("src/broken.c:3:13:"),
     kUntouchedNotHit},
    {"/tmp/rl-samples/broken.c:3:13: error: expected expression before ';' token\n",
     NoLine("/tmp/rl-samples/broken.c:3:13:"), NoLine("/tmp/rl-samples/broken.c:3:13:"),
     NoLine("/tmp/rl-samples/broken.c:3:13:"), kUntouchedNotHit},
    {"In file included from incl.c:1:\n",
     NotHit("In"), NotHit("In"), NotHit("In"), kUntouchedNotHit},
    {"bad.h: In function 'f':\n",
     NoLine("bad.h"), NoLine("bad.h"), NoLine("bad.h:"), kUntouchedNotHit},
    {"bad.h:1:22: error: 'q' undeclared (first use in this function)\n",
     NoLine("bad.h"), Hit("bad.h", 1), NoLine("bad.h:1:22:"), kUntouchedNotHit},
    {"bad.h:1:22: note: each undeclared identifier is reported only once for each function it "
     "appears in\n",
     NoLine("bad.h"), Hit("bad.h", 1), NoLine("bad.h:1:22:"), kUntouchedNotHit},
    {"incl.c:2:1: note: include '<stdlib.h>' or provide a declaration of 'malloc'\n",
     NoLine("incl.c"), Hit("incl.c", 2), NoLine("incl.c:2:1:"), kUntouchedNotHit},
    {"  +++ |+#include <stdlib.h>\n",
     NotHit("+++"), NotHit("+++"), NotHit("+++"), kUntouchedNotHit},
    {"    2 | void *g(void) { return malloc(4); }\n",
     NotHit("2"), NotHit("2"), NotHit("2"), kUntouchedNotHit},
    {"cc1: fatal error: nothere.c: No such file or directory\n",
     NotHit("cc1"), NotHit("cc1"), NotHit("cc1:"), kUntouchedNotHit},
    {"compilation terminated.\n",
     NotHit("compilation"), NotHit("compilation"), NotHit("compilation"), kUntouchedNotHit},
};

class ResultLineTable : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    savedMode_ = Mode;
    savedColonForm_ = ColonForm;
  }
  void TearDown() override {
    Mode = savedMode_;
    ColonForm = savedColonForm_;
  }

  static const Yield& ExpectedIn(const Row& row, uint16_t mode, uint16_t colonForm) {
    if (mode == 1 || mode == 2) return row.parenthesis;
    if (mode == 3 || mode == 4) return row.errorWarning;
    return colonForm ? row.searchOn : row.searchOff;
  }

 private:
  uint16_t savedMode_ = 0;
  uint16_t savedColonForm_ = 0;
};

constexpr char kNameFill = '#';
constexpr uint16_t kLineFill = 0xBEEF;

TEST_P(ResultLineTable, yields_what_the_row_says_in_every_mode_and_colon_form) {
  const Row& row = GetParam();
  for (uint16_t mode = 0; mode <= 5; ++mode) {
    for (uint16_t colonForm = 0; colonForm <= 1; ++colonForm) {
      SCOPED_TRACE(testing::Message() << "Mode " << mode << ", ColonForm " << colonForm);
      const Yield& expected = ExpectedIn(row, mode, colonForm);
      Mode = mode;
      ColonForm = colonForm;
      NameBuffer name;
      memset(name, kNameFill, sizeof name);
      uint16_t lineNumber = kLineFill;

      EXPECT_EQ(ParseResultLine(name, lineNumber, row.line), expected.result);

      if (expected.name == nullptr) {
        NameBuffer untouched;
        memset(untouched, kNameFill, sizeof untouched);
        EXPECT_EQ(memcmp(name, untouched, sizeof name), 0) << "the name buffer was written";
      } else {
        ASSERT_NE(memchr(name, '\0', sizeof name), nullptr) << "the name is not terminated";
        EXPECT_EQ(Escaped(name), Escaped(expected.name));
      }
      if (expected.line == kUntouched)
        EXPECT_EQ(lineNumber, kLineFill) << "the line number was written";
      else
        EXPECT_EQ(lineNumber, expected.line);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ResultLineTable, testing::ValuesIn(kRows), ReadableCaseName());

class ResultLineOptions : public testing::Test {
 protected:
  void SetUp() override {
    savedMode_ = Mode;
    savedColonForm_ = ColonForm;
  }
  void TearDown() override {
    Mode = savedMode_;
    ColonForm = savedColonForm_;
  }

  // The result, with the name and number appended as "NAME:NUMBER".
  static std::string Parse(const char* line) {
    NameBuffer name = "";
    uint16_t lineNumber = kLineFill;
    const uint16_t result = ParseResultLine(name, lineNumber, line);
    return std::to_string(result) + " " + name + ":" + std::to_string(lineNumber);
  }

 private:
  uint16_t savedMode_ = 0;
  uint16_t savedColonForm_ = 0;
};

TEST_F(ResultLineOptions, reads_a_mode_outside_zero_to_five_as_the_search_form) {
  const char* lines[] = {"SUB.C:12:text", "SUB.C(12) : text", "Error SUB.C 12: text", "a/b.c 3"};
  for (uint16_t colonForm = 0; colonForm <= 1; ++colonForm) {
    for (const char* line : lines) {
      ColonForm = colonForm;
      Mode = 0;
      const std::string searchForm = Parse(line);
      for (uint16_t mode : {6, 9, 0xFFFF}) {
        Mode = mode;
        EXPECT_EQ(Parse(line), searchForm) << "Mode " << mode << ", line " << line;
      }
    }
  }
}

TEST_F(ResultLineOptions, counts_colon_form_as_on_only_when_it_holds_one) {
  Mode = 0;
  ColonForm = 2;
  EXPECT_EQ(Parse("SUB.C:12:text"), "17 SUB.C:0");
  ColonForm = 1;
  EXPECT_EQ(Parse("SUB.C:12:text"), "0 SUB.C:12");
}

// A scanner that read a 2048-byte copy of its input would lose the ends of
// these lines; they are read whole.
TEST_F(ResultLineOptions, finds_a_path_separator_two_thousand_bytes_into_the_line) {
  Mode = 0;
  ColonForm = 1;
  const std::string line = "SUB.C:12: " + std::string(2500, 'x') + " a/b\n";
  EXPECT_EQ(Parse(line.c_str()), "17 SUB.C:12::0");
}

TEST_F(ResultLineOptions, takes_a_place_from_a_line_of_three_thousand_bytes) {
  Mode = 0;
  ColonForm = 0;
  const std::string line = "SUB.C 12: " + std::string(3000, 'x') + "\n";
  EXPECT_EQ(Parse(line.c_str()), "0 SUB.C:12");
  const std::string indented = std::string(3000, ' ') + "SUB.C 12: text\n";
  EXPECT_EQ(Parse(indented.c_str()), "0 SUB.C:12");
}

}  // namespace
