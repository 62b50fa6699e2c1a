// The DOS build's own C library, compiled for Linux with its functions
// renamed dos_*, against the host's C library: the same results, the same
// bytes written and none written past the given size.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
size_t dos_strlen(const char*);
char* dos_strcpy(char*, const char*);
char* dos_strcat(char*, const char*);
int dos_strncmp(const char*, const char*, size_t);
char* dos_strchr(const char*, int);
char* dos_strstr(const char*, const char*);
void* dos_memcpy(void*, const void*, size_t);
int dos_memcmp(const void*, const void*, size_t);
void* dos_memset(void*, int, size_t);
int dos_snprintf(char*, size_t, const char*, ...);
int dos_vsnprintf(char*, size_t, const char*, va_list);
}

namespace {

// The C standard fixes only the sign of a comparison result, not its size, so both libraries'
// answers are reduced to -1, 0 or 1 before they are compared.
int Sign(int value) { return (value > 0) - (value < 0); }

// Shared prefixes and the empty text test where a comparison stops. The bytes from 80h up test
// that characters compare as unsigned: "a\x80" must sort after "abc", which a signed comparison
// would reverse.
const char* const kTexts[] = {"", "a", "abc", "abd", "ab", "hello world", "\x82\xa0\x82\xa2", "\xff", "a\x80"};

TEST(DosLibc, StrlenStrcpyStrcatMatchTheHost) {
  for (const char* left : kTexts) {
    EXPECT_EQ(dos_strlen(left), std::strlen(left)) << left;
    for (const char* right : kTexts) {
      char ours[64] = "", theirs[64] = "";
      EXPECT_EQ(dos_strcpy(ours, left), ours);
      std::strcpy(theirs, left);
      EXPECT_EQ(dos_strcat(ours, right), ours);
      std::strcat(theirs, right);
      // Both buffers start zeroed and are compared over all 64 bytes, so a stray byte after the
      // terminator fails as well as a wrong text. The longest pair needs 11 + 11 + 1 = 23 bytes.
      EXPECT_EQ(0, std::memcmp(ours, theirs, sizeof ours)) << left << "+" << right;
    }
  }
}

TEST(DosLibc, ComparisonsMatchTheHostIncludingHighBytes) {
  for (const char* left : kTexts)
    for (const char* right : kTexts)
      for (size_t count : {0u, 1u, 2u, 3u, 20u}) {
        // Count 20 is longer than any of the texts, so equal texts pass only if the comparison
        // stops at the NUL.
        EXPECT_EQ(Sign(dos_strncmp(left, right, count)), Sign(std::strncmp(left, right, count)))
            << left << " " << right << " " << count;
        // Unlike strncmp, memcmp does not stop at a NUL, so the count is cut to the shorter text
        // with its terminator: "a" against "abc" with count 20 compares 2 bytes.
        size_t bytes = std::min({count, std::strlen(left) + 1, std::strlen(right) + 1});
        EXPECT_EQ(Sign(dos_memcmp(left, right, bytes)), Sign(std::memcmp(left, right, bytes)));
      }
}

TEST(DosLibc, SearchesMatchTheHost) {
  const char* text = "abcabd_x.tmp\x82\xa0";
  // Searching for 0 must find the terminator, and 'a' + 256 must find 'a', since strchr converts
  // its argument to char first.
  for (int c : {int{'a'}, int{'d'}, int{'z'}, 0, 0x82, 0xa0, 'a' + 256})
    EXPECT_EQ(dos_strchr(text, c), std::strchr(text, c)) << c;
  // "abd" is found only by starting again after the partial match "ab" at the front. The last part
  // is the whole text plus one character, so the search must stop at the end of the text instead
  // of reading on.
  for (const char* part : {"", "a", "abd", "abx", "tmp\x82", "\xa0", "abcabd_x.tmp\x82\xa0!"})
    EXPECT_EQ(dos_strstr(text, part), std::strstr(text, part)) << part;
  EXPECT_EQ(dos_strstr("", ""), std::strstr("", ""));
  EXPECT_EQ(dos_strstr("", "a"), nullptr);
  // After matching the first 'a' and failing on the second, the search must go on one character
  // later, not after the characters already looked at.
  EXPECT_EQ(dos_strstr("aab", "ab"), std::strstr("aab", "ab"));
}

// The bytes around the written ranges keep 11h, so the comparison of the whole arrays at the end
// shows any write outside them. The copied bytes hold a zero in the middle, which must not end the
// copy; 1FFh must be stored as FFh; a copy of 0 bytes must change nothing and still return its
// target.
TEST(DosLibc, MemcpyAndMemsetTouchOnlyTheirBytes) {
  unsigned char ours[16], theirs[16];
  std::memset(ours, 0x11, sizeof ours);
  std::memset(theirs, 0x11, sizeof theirs);
  EXPECT_EQ(dos_memcpy(ours + 2, "\x01\x02\x00\x03", 4), ours + 2);
  std::memcpy(theirs + 2, "\x01\x02\x00\x03", 4);
  EXPECT_EQ(dos_memset(ours + 8, 0x1ff, 3), ours + 8);
  std::memset(theirs + 8, 0x1ff, 3);
  EXPECT_EQ(dos_memcpy(ours, "zz", 0), ours);
  EXPECT_EQ(0, std::memcmp(ours, theirs, sizeof ours));
}

// One formatting case, run through both libraries at every buffer size.
using Printer = int (*)(char*, size_t, const char*, ...);
// Holds the call rather than its arguments: print receives the library function to use, so both
// libraries get exactly the same format and values.
struct FormatCase {
  const char* label;
  int (*print)(Printer, char*, size_t);
};
// The label is the source text of the arguments. The lambda captures nothing, which is what lets
// it convert to the plain function pointer in FormatCase.
#define FORMAT_CASE(...) {#__VA_ARGS__, [](Printer p, char* b, size_t n) { return p(b, n, __VA_ARGS__); }}

const FormatCase kFormatCases[] = {
    FORMAT_CASE("plain text"),
    FORMAT_CASE(""),
    FORMAT_CASE("%s|%s", "abc", ""),
    FORMAT_CASE("[%5s][%-5s][%2s]", "ab", "ab", "abcd"),
    FORMAT_CASE("[%.2s][%.0s][%.9s][%6.2s][%-6.2s]", "abcd", "abcd", "ab", "abcd", "abcd"),
    FORMAT_CASE("[%*s][%-*s][%.*s][%*s]", 4, "x", 4, "x", 2, "xyz", -4, "x"),
    FORMAT_CASE("%-12s|", "_KORVO_.TMP"),
    FORMAT_CASE("%s", "\x82\xb1\x82\xcc\x83\x76\x83\x8d"),
    FORMAT_CASE("%d %d %d %d", 0, 7, -7, 123456),
    FORMAT_CASE("%d %d", 2147483647, -2147483647 - 1),
    FORMAT_CASE("[%5d][%-5d][%1d][%5d]", 42, 42, 42, -42),
    FORMAT_CASE("[%.5d][%.5d][%.5d][%.0d][%.0d][%8.5d][%-8.5d]", 7, -7, 123456, 0, 3, -12, 12),
    FORMAT_CASE("%u %u %u", 0u, 65535u, 4294967295u),
    FORMAT_CASE("[%6u][%-6u][%.3u]", 33u, 33u, 5u),
    FORMAT_CASE("[%c][%3c][%-3c]", 'a', 'b', 'c'),
    FORMAT_CASE("%c", 0x82),
    FORMAT_CASE("100%% %s%%", "done"),
    FORMAT_CASE("YMSVC_FOpen()%d[%s]", -1, "C:\\SRC\\MAIN.C"),
    FORMAT_CASE("$M16F!%c.", 'A'),
};

TEST(DosLibc, SnprintfMatchesTheHostAtEverySize) {
  for (const FormatCase& c : kFormatCases) {
    char full[256];
    int length = c.print(reinterpret_cast<Printer>(&std::snprintf), full, sizeof full);
    // The host's length sets the range, from size 0 to one byte more than needed. "plain text" has
    // length 10 and runs at sizes 0 to 12: size 10 loses the last character to the NUL, and 11 is
    // the exact fit.
    for (size_t size = 0; size <= static_cast<size_t>(length) + 2; ++size) {
      char ours[260], theirs[260];
      std::memset(ours, '#', sizeof ours);
      std::memset(theirs, '#', sizeof theirs);
      EXPECT_EQ(c.print(dos_snprintf, ours, size), c.print(reinterpret_cast<Printer>(&std::snprintf), theirs, size))
          << c.label << " size " << size;
      // The whole arrays are compared, '#' filling included, so a byte written at or past size
      // fails the case. At size 0 nothing may be written at all, though the full length is still
      // returned.
      EXPECT_EQ(0, std::memcmp(ours, theirs, sizeof ours)) << c.label << " size " << size << ": ["
                                                            << std::string(ours, size) << "]";
    }
  }
}

int ThroughVsnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = dos_vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

TEST(DosLibc, VsnprintfTakesAVaList) {
  char buffer[32];
  EXPECT_EQ(ThroughVsnprintf(buffer, sizeof buffer, "%s=%d %u%c", "n", -3, 4u, '!'), 7);
  EXPECT_STREQ(buffer, "n=-3 4!");
}

// Outside the conversions the program uses the host's behaviour is not the
// model: such a conversion shows as written and takes no argument.
TEST(DosLibc, AConversionOutsideTheSetIsCopiedAndReadsNoArgument) {
  char buffer[32];
  // Only %s takes an argument here. If %x took one, it would use up "next" and leave %s with
  // nothing valid to read. The length is 3 for "%x|", 5 for "next|" and 4 for "%-3q".
  EXPECT_EQ(dos_snprintf(buffer, sizeof buffer, "%x|%s|%-3q", "next"), 12);
  EXPECT_STREQ(buffer, "%x|next|%-3q");
  EXPECT_EQ(dos_snprintf(buffer, sizeof buffer, "end %"), 5);
  EXPECT_STREQ(buffer, "end %");
}

}  // namespace
