// Typed text in a double-byte encoding through the real /bin/sh: each
// character must reach the command whole, in whatever quoting the person
// put it, while the person's own quotes, escapes and pipes keep working.
// The literals are code page 932 bytes (the tests are built that way).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/test_hooks.h"
#include "platform/posix/typed_text.h"
#include "platform/system.h"
#include "tests/case_name.h"

namespace {

// What the shell prints for printf '<%s>' followed by the protected text.
std::string ShellWords(const std::string& typed, TextEncoding encoding) {
  std::string command = "printf '<%s>' " + ProtectSecondBytes(typed, encoding);
  FILE* shell = popen(command.c_str(), "r");
  if (!shell) return "(no shell)";
  std::string out;
  char chunk[256];
  std::size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, shell)) > 0) out.append(chunk, got);
  pclose(shell);
  return out;
}

struct TypedCase {
  const char* what;
  std::string typed;
  std::string words;  // as printf '<%s>' prints them
  TextEncoding encoding = TextEncoding::kCodePage932;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.what; }

class TypedThroughTheShell : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedThroughTheShell, keeps_every_character_whole_and_the_persons_syntax_working) {
  EXPECT_EQ(ShellWords(GetParam().typed, GetParam().encoding), GetParam().words);
}

// Second bytes: 表 ソ 5Ch, ポ 7Ch, ー 5Bh, ～ 60h, ア 41h (a letter).
INSTANTIATE_TEST_SUITE_P(Cases, TypedThroughTheShell, testing::Values(
    TypedCase{"outside quotes", "表 ソ ポ ー ～ ア", "<表><ソ><ポ><ー><～><ア>"},
    TypedCase{"outside quotes in one word with ASCII", "a=表ポ-ソ.ー～x", "<a=表ポ-ソ.ー～x>"},
    TypedCase{"inside double quotes", "\"表 ソ\" \"ポ ー ～\"", "<表 ソ><ポ ー ～>"},
    TypedCase{"inside single quotes", "'表 ソ' 'ポ ー ～'", "<表 ソ><ポ ー ～>"},
    TypedCase{"quotes that change within a word", "'ポ'\"表\"ソ'～'\"ー\"", "<ポ表ソ～ー>"},
    TypedCase{"an escaped quote keeps double quotes open", "\"\\\"表\" ソ", "<\"表><ソ>"},
    TypedCase{"the quoting that a name from the editor gets", "'a'\\''表ポ'", "<a'表ポ>"},
    TypedCase{"a backslash before a character takes its first byte", "\\表 \\ポ \"\\表\"", "<表><ポ><\\表>"},
    TypedCase{"the person's own pipe still pipes", "ポ a|tr a b", "<ポ><b>"},
    TypedCase{"a single-byte kana before a pipe", "ｱa|tr a b", "<ｱb>"},
    TypedCase{"a first byte without its second", "\x83 a|tr a b", "<\x83><b>"},
    // A substitution is a command of its own, with quoting of its own, and
    // a backquoted one is read twice, once to take its backslashes off.
    TypedCase{"a substitution inside double quotes", "\"$(printf %s ポ表)\"", "<ポ表>"},
    TypedCase{"quotes inside a substitution", "\"$(printf %s \"(表)\" 'ポ' ～)\"", "<(表)ポ～>"},
    TypedCase{"parentheses inside a substitution", "$( (printf %s ポ) )表", "<ポ表>"},
    TypedCase{"backquotes", "`printf %s ポ～表`", "<ポ～表>"},
    TypedCase{"backquotes inside double quotes", "\"`printf %s ポ表`\"", "<ポ表>"},
    TypedCase{"quotes inside backquotes", "`printf %s '表ポ' \"ソ～\"`", "<表ポソ～>"},
    TypedCase{"backquotes inside backquotes", "`printf %s \\`printf %s ポ表～\\``", "<ポ表～>"},
    TypedCase{"the person's own substitutions still run", "$(printf a|tr a b)表\"`printf %s ソa|tr a Z`\"", "<b表ソZ>"},
    // In UTF-8 no byte after the first is ASCII: a byte 9Dh before '|' is
    // the end of ポ there, and the '|' the person's pipe.
    TypedCase{"UTF-8 is handed on as it is", "\xE3\x83\x9D|tr '\\235' Z", "<\xE3\x83Z>", TextEncoding::kUtf8}),
    ReadableCaseName());

struct EncodingCase {
  const char* value;  // null: YMSVC_ENCODING unset
  TextEncoding encoding;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << (c.value ? c.value : "unset"); }

class EncodingNames : public testing::TestWithParam<EncodingCase> {
 protected:
  void TearDown() override { SetProgramEnvironment(nullptr); }
};

TEST_P(EncodingNames, name_the_editors_encoding_code_page_932_when_none_is_named) {
  std::string entry = std::string("YMSVC_ENCODING=") + (GetParam().value ? GetParam().value : "");
  std::vector<const char*> entries{"PATH=/bin"};
  if (GetParam().value) entries.push_back(entry.c_str());
  entries.push_back(nullptr);
  SetProgramEnvironment(entries.data());
  EXPECT_EQ(EditorEncoding(), GetParam().encoding);
  // An encoding Korvo does not know cannot have its characters kept whole:
  // typed text with such bytes is refused, plain ASCII goes on.
  bool known = GetParam().encoding != TextEncoding::kUnknown;
  EXPECT_EQ(CommandCanCarryTyped("表"), known);
  EXPECT_TRUE(CommandCanCarryTyped("foo|bar *.c"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingNames, testing::Values(
    EncodingCase{nullptr, TextEncoding::kCodePage932},
    EncodingCase{"", TextEncoding::kCodePage932},
    EncodingCase{"cp932", TextEncoding::kCodePage932},
    EncodingCase{"UTF-8", TextEncoding::kUtf8},
    EncodingCase{"utf-8", TextEncoding::kUtf8},
    EncodingCase{"UTF8X", TextEncoding::kUnknown},
    EncodingCase{"EUC-JP", TextEncoding::kUnknown}), ReadableCaseName());

}  // namespace
