// The stand-in's notations: key lists, name resolution on disk, and the
// scenario format.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/case_name.h"
#include "standin/disk_files.h"
#include "standin/harness.h"
#include "standin/key_list.h"
#include "standin/scenario.h"
#include "standin_test_support.h"

namespace {

// The list has no separators: it is cut every three bytes, so these 15 characters give five codes.
// The dot in "^N." only fills the code up to three and is left out of the readable name.
TEST(KeyList, splits_into_three_character_codes_with_readable_names) {
  std::vector<std::string> codes = standin::SplitKeyList("^N.^B.\\Ec\\F5#F5");
  ASSERT_EQ(codes, (std::vector<std::string>{"^N.", "^B.", "\\Ec", "\\F5", "#F5"}));
  std::vector<std::string> names;
  for (const std::string& code : codes) names.push_back(standin::KeyName(code));
  EXPECT_EQ(names, (std::vector<std::string>{"^N", "^B", "ESC", "F5", "Shift-F5"}));
  // Four characters hold one whole code; the single one left over is dropped.
  EXPECT_EQ(standin::SplitKeyList("^N.^"), (std::vector<std::string>{"^N."})) << "a short tail is no key";
  // The code has room for one digit, so 0 stands for the tenth function key.
  EXPECT_EQ(standin::KeyName("\\F0"), "F10");
}

// The result is an index into the list, counted from 0, while a number typed as "#4" counts from 1
// and so gives index 3. With five codes, "#0" and "#6" both fall outside and match nothing, as
// does a key that is not in the list.
TEST(KeyList, matches_a_key_by_code_name_any_case_or_number) {
  std::vector<std::string> codes = standin::SplitKeyList("^N.^B.\\Ec\\F5#F5");
  EXPECT_EQ(standin::MatchKey("^B.", codes), 1);
  EXPECT_EQ(standin::MatchKey("esc", codes), 2);
  EXPECT_EQ(standin::MatchKey("shift-f5", codes), 4);
  EXPECT_EQ(standin::MatchKey("#4", codes), 3);
  EXPECT_EQ(standin::MatchKey("#6", codes), std::nullopt);
  EXPECT_EQ(standin::MatchKey("#0", codes), std::nullopt);
  EXPECT_EQ(standin::MatchKey("^X", codes), std::nullopt);
}

// Resolve returns the contents of the file found, not its path, so files whose names differ only
// in case are told apart by what was written into them. An empty result means no file was found,
// which is why the tests give each file some text.
class ResolveWithoutCase : public testing::Test {
 protected:
  standin_test::ScratchDir dir;
  std::string Resolve(const std::string& name) {
    // Cutting off the root and its slash relies on the resolved path starting with dir.path()
    // exactly as spelled there.
    std::string path = standin::ResolveWithoutCase(dir.path(), name);
    return path.empty() ? "" : dir.Read(path.substr(dir.path().size() + 1));
  }
};

TEST_F(ResolveWithoutCase, finds_each_part_without_regard_to_case_and_takes_backslashes_as_separators) {
  dir.Write("Src/Deep/File.Txt", "deep");
  EXPECT_EQ(Resolve("SRC/DEEP/FILE.TXT"), "deep");
  EXPECT_EQ(Resolve("src\\deep\\file.txt"), "deep");
  EXPECT_EQ(Resolve("Src/Deep/File.Txt"), "deep");
  EXPECT_EQ(Resolve("SRC/NONE/FILE.TXT"), "");
  // An empty name finds nothing; it does not stand for the directory itself.
  EXPECT_EQ(standin::ResolveWithoutCase(dir.path(), ""), "");
}

// Needs a file system that tells case apart, since "a.c" and "A.C" must exist side by side.
TEST_F(ResolveWithoutCase, prefers_the_exact_name_and_otherwise_the_first_in_byte_order) {
  dir.Write("a.c", "small");
  dir.Write("A.C", "capital");
  dir.Write("b.C", "b-low");
  dir.Write("B.c", "b-up");
  EXPECT_EQ(Resolve("a.c"), "small");
  EXPECT_EQ(Resolve("A.C"), "capital");
  // Neither file is spelled "b.c", so byte order decides: B is 42h and b is 62h.
  EXPECT_EQ(Resolve("b.c"), "b-up") << "\"B.c\" sorts before \"b.C\"";
}

// The directory argument has no part in an absolute name: one that does not hold the file and an
// empty one both work. The name is still matched without regard to case, so ABS.txt finds Abs.TXT.
TEST_F(ResolveWithoutCase, takes_an_absolute_name_as_it_is) {
  std::string path = dir.Write("Abs.TXT", "abs");
  std::string upper = dir.path() + "/ABS.txt";
  EXPECT_EQ(standin::ResolveWithoutCase("/elsewhere", path), path);
  EXPECT_EQ(standin::ResolveWithoutCase("", upper), path);
}

TEST_F(ResolveWithoutCase, spells_a_name_as_the_disk_does_keeping_its_separators) {
  dir.Write("generic/tclDecls.h", "decls");
  struct Case {
    const char* name;
    const char* spelled;
  };
  // Only the letters of the parts may change: backslashes, a leading "./" and a doubled slash come
  // back as given. If one part is not found, the whole name is returned untouched, even GENERIC,
  // which by itself would match.
  const Case cases[] = {
      {"GENERIC\\TCLDECLS.H", "generic\\tclDecls.h"},
      {"GENERIC/TCLDECLS.H", "generic/tclDecls.h"},
      {"generic/tclDecls.h", "generic/tclDecls.h"},
      {"./GENERIC//TCLDECLS.H", "./generic//tclDecls.h"},
      {"GENERIC/NONE.H", "GENERIC/NONE.H"},  // nothing there: as given
  };
  for (const Case& row : cases) EXPECT_EQ(standin::DiskSpelling(dir.path(), row.name), row.spelled) << row.name;
  std::string absolute = dir.path() + "/GENERIC/TCLDECLS.H";
  EXPECT_EQ(standin::DiskSpelling("", absolute), dir.path() + "/generic/tclDecls.h");
}

// A DOS of code page 932 reads a 5Ch that ends a double-byte character as
// part of the name, not as a separator (ソ is 83h 5Ch, 表 95h 5Ch).
TEST_F(ResolveWithoutCase, takes_no_second_byte_of_a_character_for_a_separator) {
  // The second bytes here are 5Ch, 5Bh, 58h and again 5Ch, that is a backslash, "[", "X" and a
  // backslash when read as single bytes. Only the slash between the two names divides them.
  dir.Write("\x83\x5C\x81\x5B\x83\x58/\x95\x5C.txt", "kana");
  EXPECT_EQ(Resolve("\x83\x5C\x81\x5B\x83\x58/\x95\x5C.TXT"), "kana");
  EXPECT_EQ(Resolve("\x83\x5C\x81\x5B\x83\x58\\\x95\x5C.TXT"), "kana");
  // The backslash kept here is the one between the names; only the extension, made of single
  // bytes, changes its case.
  EXPECT_EQ(standin::DiskSpelling(dir.path(), "\x83\x5C\x81\x5B\x83\x58\\\x95\x5C.TXT"),
            "\x83\x5C\x81\x5B\x83\x58\\\x95\x5C.txt");
  EXPECT_EQ(Resolve("\x83\x5C\x81\x5B\x83\x58/\x95"), "") << "a lead byte alone at the end";
}

// Nor is a second byte a letter: ヂ (83h 61h) is not ア (83h 41h), which
// upper-casing its second byte would make of it.
TEST_F(ResolveWithoutCase, takes_no_second_byte_of_a_character_for_a_letter) {
  dir.Write("\x83\x41.c", "a");
  EXPECT_EQ(Resolve("\x83\x61.c"), "");
  EXPECT_EQ(Resolve("\x83\x41.C"), "a");
  // Going through the bytes: the pair 83h 61h stays, x becomes X, the pair 95h 5Ch stays, the
  // backslash after it is a real separator and becomes a slash, and y becomes Y.
  EXPECT_EQ(standin::FoldName("\x83\x61x\x95\x5C\\y"), "\x83\x61X\x95\x5C/Y");
  EXPECT_EQ(standin::FoldName("a\x83"), "A\x83") << "a lead byte alone at the end";
}

// The same vector and flag serve every call, so each one must replace the lines and set the flag
// anew; a leftover "c" or a crlf still true would fail the second read.
TEST(ReadLines, drops_line_ends_and_adds_no_line_for_a_final_line_feed) {
  standin_test::ScratchDir dir;
  std::vector<std::string> lines;
  bool crlf = false;
  // One CR LF is enough to set the flag though the other ends are bare line feeds, and the last
  // line counts without any line end.
  ASSERT_TRUE(standin::ReadLines(dir.Write("x", "a\r\nb\n\nc"), lines, crlf));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_TRUE(crlf);
  ASSERT_TRUE(standin::ReadLines(dir.Write("y", "a\n"), lines, crlf));
  EXPECT_EQ(lines, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(crlf);
  ASSERT_TRUE(standin::ReadLines(dir.Write("z", ""), lines, crlf));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(standin::ReadLines(dir.path(), lines, crlf)) << "a directory is no file";
  // Opening a FIFO to read would wait for a writer that never comes.
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(standin::ReadLines(fifo, lines, crlf)) << "a FIFO is no file";
  // Lines of every length, and far more than one read takes.
  std::string many;
  std::vector<std::string> expected;
  // Lengths run from 0 to 96 and start over, so line ends fall at shifting offsets. With the line
  // feeds that makes 979,289 bytes.
  for (int i = 0; i < 20000; ++i) expected.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
  for (const std::string& line : expected) many += line + "\n";
  ASSERT_TRUE(standin::ReadLines(dir.Write("many", many), lines, crlf));
  EXPECT_EQ(lines, expected);
}

// Korvo's result file lies where others may write, so the editor opens it
// only as the file itself: a regular file of this user with one link.
TEST(ResultFileOpen, takes_only_a_plain_file_of_this_user_under_that_name) {
  standin_test::ScratchDir dir;
  std::string secret = dir.Write("secret.txt", "root only\n");
  // Write makes the directory it needs; symlink and link do not, so b, c and d are created by
  // hand.
  std::string plain = dir.Write("a/_KORVO_.TMP", "src/a.c 1: x\n");
  std::string linked = dir.path() + "/b/_KORVO_.TMP";
  std::filesystem::create_directories(dir.path() + "/b");
  ASSERT_EQ(symlink(secret.c_str(), linked.c_str()), 0);
  std::string second_link = dir.path() + "/c/_korvo_.tmp";
  std::filesystem::create_directories(dir.path() + "/c");
  // From here on secret.txt has two links, and this name is a regular file, not a symbolic link:
  // only the link count can give it away. Its lower-case spelling must still be recognised as the
  // result file's name.
  ASSERT_EQ(link(secret.c_str(), second_link.c_str()), 0);
  std::string other_name = dir.path() + "/d/notes.txt";
  std::filesystem::create_directories(dir.path() + "/d");
  // A symbolic link adds nothing to the link count of its target, so the plain file keeps its one
  // link and must still open.
  ASSERT_EQ(symlink(plain.c_str(), other_name.c_str()), 0);

  standin::Harness editor;
  EXPECT_GE(editor.model.OpenDiskFile(plain), 0);
  EXPECT_EQ(editor.model.OpenDiskFile(linked), -1) << "a symbolic link is not followed";
  EXPECT_EQ(editor.model.OpenDiskFile(second_link), -1) << "a second hard link is not the result file";
  // The strict rules go by the name asked for, not by what the link leads to: this one ends at a
  // file called _KORVO_.TMP.
  EXPECT_GE(editor.model.OpenDiskFile(other_name), 0) << "any other file opens through a link as before";
}

TEST(Scenario, reads_every_directive) {
  std::string error;
  std::optional<standin::Scenario> scenario = standin::ParseScenario(R"(# comment
args t "two words"
env TMP={tmp}
unset KORVO
inherit HOME
cwd {tmp}/work
link socket
timeout 5
disk {tmp}/sub.c crlf
| int x;
|
|   indented
open {tmp}/sub.c changed cursor=2 marks=1,3
buffer C:\WORK\FOO.C current
| line
type  hello world
type ""
type "  padded "
cancel
key ^N ESC
word  foo
answer YMSVC_FOpen BX=2 times=2
patch YMSVC_FInfo DX=33 when DL='Z' always
answer presence AX=594Eh BL=0x01 BH=-1
fault wrong-magic at 3
fault close-mid-frame at YMSVC_Msg
)", error);
  ASSERT_TRUE(scenario) << error;
  EXPECT_EQ(scenario->args, (std::vector<std::string>{"t", "two words"}));
  // env, unset and inherit go into one list in the order written, so the unset is entry 1.
  ASSERT_EQ(scenario->env.size(), 3u);
  EXPECT_EQ(scenario->env[0].value, "{tmp}");
  EXPECT_EQ(scenario->env[1].kind, standin::EnvChange::Kind::kUnset);
  EXPECT_EQ(scenario->directory, "{tmp}/work");
  EXPECT_EQ(scenario->timeout_seconds, 5);
  ASSERT_EQ(scenario->disk_files.size(), 1u);
  // One space after the bar belongs to the notation and the rest to the line: three spaces before
  // "indented" leave two. A bare bar is an empty line.
  EXPECT_EQ(scenario->disk_files[0].lines, (std::vector<std::string>{"int x;", "", "  indented"}));
  EXPECT_TRUE(scenario->disk_files[0].crlf);
  // open and buffer share this list in order; the memory flag marks the entry that came from
  // buffer.
  ASSERT_EQ(scenario->opens.size(), 2u);
  EXPECT_TRUE(scenario->opens[0].changed);
  EXPECT_EQ(scenario->opens[0].cursor, 2);
  EXPECT_EQ(scenario->opens[0].marks, (std::set<int>{1, 3}));
  EXPECT_TRUE(scenario->opens[1].memory);
  EXPECT_TRUE(scenario->opens[1].current);
  EXPECT_EQ(scenario->opens[1].name, "C:\\WORK\\FOO.C");
  EXPECT_EQ(scenario->opens[1].lines, (std::vector<std::string>{"line"}));
  // A cancel takes its place in the same queue as the typed texts. Unquoted text loses the spaces
  // in front of it, while quotes keep them and make an empty answer possible.
  ASSERT_EQ(scenario->prompts.size(), 4u);
  EXPECT_EQ(scenario->prompts[0].text, "hello world");
  EXPECT_EQ(scenario->prompts[1].text, "");
  EXPECT_EQ(scenario->prompts[2].text, "  padded ");
  EXPECT_TRUE(scenario->prompts[3].cancel);
  EXPECT_EQ(scenario->keys, (std::vector<std::string>{"^N", "ESC"}));
  EXPECT_EQ(scenario->words, (std::vector<std::string>{"foo"}));
  ASSERT_EQ(scenario->overrides.size(), 3u);
  EXPECT_EQ(scenario->overrides[0].times, 2);
  EXPECT_EQ(scenario->overrides[1].mode, standin::Override::Mode::kAfter);
  // "always" is stored as 0 times, so a count of 0 means no limit, not an override that is never
  // used.
  EXPECT_EQ(scenario->overrides[1].times, 0);
  ASSERT_TRUE(scenario->overrides[1].when);
  EXPECT_EQ(scenario->overrides[1].when->value, 'Z');
  // Hex is read with a trailing h as well as with 0x. A negative value is kept as 16 bits, so -1
  // becomes FFFFh even for the byte register BH.
  EXPECT_EQ(scenario->overrides[2].settings[0].value, 0x594E);
  EXPECT_EQ(scenario->overrides[2].settings[2].value, 0xFFFF);
  ASSERT_EQ(scenario->faults.size(), 2u);
  // A fault is placed either by the number of the request or by the service asked for.
  EXPECT_EQ(scenario->faults[0].request, 3);
  EXPECT_EQ(scenario->faults[1].service, standin::Service::kMsg);
}

// Each three-byte UTF-8 character becomes a two-byte one: E6h A4h 9Ch turns into 8Ch 9Fh, and E7h
// B4h A2h into 8Dh F5h.
TEST(Scenario, turns_utf8_text_into_code_page_932) {
  std::string error;
  auto scenario = standin::ParseScenario("type \xE6\xA4\x9C\xE7\xB4\xA2\n", error);  // "検索"
  ASSERT_TRUE(scenario) << error;
  EXPECT_EQ(scenario->prompts[0].text, "\x8C\x9F\x8D\xF5");
}

struct BadScenario {
  const char* text;
  const char* error;
};

// The fault is named by what it says.
void PrintTo(const BadScenario& c, std::ostream* out) { *out << c.error; }

class ScenarioFaults : public testing::TestWithParam<BadScenario> {};

// The whole text is compared, line number included, so rewording a message in the parser means
// changing its row here.
TEST_P(ScenarioFaults, are_named_with_their_line) {
  std::string error;
  EXPECT_FALSE(standin::ParseScenario(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenarioFaults, testing::Values(
    BadScenario{"# one\nfrobnicate\n", "line 2: unknown directive: frobnicate"},
    BadScenario{"| stray\n", "line 1: a | line belongs after disk or buffer"},
    BadScenario{"answer YMSVC_Nothing BX=1\n", "line 1: no such service: YMSVC_Nothing"},
    BadScenario{"answer YMSVC_FOpen QX=1\n", "line 1: no such register: QX"},
    BadScenario{"patch YMSVC_FOpen BX=70000\n", "line 1: value out of range: BX=70000"},
    BadScenario{"fault wrong-colour\n", "line 1: no such fault: wrong-colour"},
    BadScenario{"link carrier-pigeon\n", "line 1: no such link: carrier-pigeon"},
    BadScenario{"args \"open\n", "line 1: a quote that is never closed"},
    BadScenario{"type \xE2\x82\xAC\n", "line 1: text that code page 932 cannot hold: \xE2\x82\xAC"}), ReadableCaseName());

// The three values stand for tmp, here and bin in that order. An unknown name in braces and a
// brace that is never closed are copied as they are, without an error.
TEST(Scenario, expands_the_placeholders_and_leaves_other_braces) {
  EXPECT_EQ(standin::ExpandPlaceholders("{tmp}/a:{here}/b:{bin}:{other}{tmp", {"/t", "/h", "/b"}),
            "/t/a:/h/b:/b:{other}{tmp");
}

}  // namespace
