// Lines as the marking pass reads them from a result file: at most the
// buffer's room, a CR LF taken as one LF wherever it falls, and the end of
// the file known only once a read has met it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "standin_test_support.h"

namespace {

// Each line read, and whether the stream said it was at its end after it.
using Reads = std::vector<std::pair<std::string, bool>>;

Reads ReadAll(const std::string& path, int capacity) {
  TextStream* stream = OpenTextForReading(path.c_str());
  EXPECT_NE(stream, nullptr);
  Reads reads;
  if (!stream) return reads;
  std::vector<char> buffer(capacity + 1, 'Z');
  while (true) {
    int length = ReadTextLine(buffer.data(), capacity, stream);
    EXPECT_EQ(buffer[length], '\0') << "terminated right after the bytes read";
    if (length == 0) break;
    reads.emplace_back(std::string(buffer.data(), length), TextAtEnd(stream));
  }
  EXPECT_TRUE(TextAtEnd(stream));
  CloseText(stream);
  return reads;
}

struct LineCase {
  const char* name;
  std::string bytes;
  int capacity;
  Reads reads;
};

class TextLines : public testing::TestWithParam<LineCase> {};

TEST_P(TextLines, are_read_as_fgets_would_with_cr_lf_as_lf) {
  standin_test::ScratchDir dir;
  EXPECT_EQ(ReadAll(dir.Write("lines.txt", GetParam().bytes), GetParam().capacity), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextLines,
    testing::Values(
        LineCase{"lf_and_cr_lf", "one\ntwo\r\nthree", 64, {{"one\n", false}, {"two\n", false}, {"three", true}}},
        LineCase{"last_line_ended", "a\n", 64, {{"a\n", false}}},
        LineCase{"lone_cr_kept", "a\rb\r\r\nc\r", 64, {{"a\rb\r\n", false}, {"c\r", true}}},
        LineCase{"cut_at_the_room", "abcdef\n", 4, {{"abc", false}, {"def", false}, {"\n", false}}},
        // A CR in the last byte of room with its LF behind: the LF takes it.
        LineCase{"cr_in_the_last_byte", "abc\r\nd", 5, {{"abc\n", false}, {"d", true}}},
        LineCase{"cr_lf_just_past_the_room", "abc\r\nd", 4, {{"abc", false}, {"\n", false}, {"d", true}}},
        LineCase{"cr_last_in_room_and_file", "abc\r", 5, {{"abc\r", true}}},
        LineCase{"nul_bytes_counted", std::string("a\0b\n\0\n", 6), 64,
                 {{std::string("a\0b\n", 4), false}, {std::string("\0\n", 2), false}}},
        LineCase{"room_for_one", "\r\nx", 2, {{"\n", false}, {"x", false}}}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(TextLines, read_nothing_from_an_empty_file) {
  standin_test::ScratchDir dir;
  EXPECT_EQ(ReadAll(dir.Write("empty.txt", ""), 64), Reads{});
}

// The end of the file, once met, stays: bytes appended after it are no
// more of the file than they would be to stdio.
TEST(TextLines, end_where_a_read_first_met_the_end) {
  standin_test::ScratchDir dir;
  std::string path = dir.Write("grows.txt", "a");
  TextStream* stream = OpenTextForReading(path.c_str());
  ASSERT_NE(stream, nullptr);
  char line[16];
  EXPECT_EQ(ReadTextLine(line, sizeof line, stream), 1);
  EXPECT_TRUE(TextAtEnd(stream));
  std::ofstream(path, std::ios::binary | std::ios::app) << "b\n";
  EXPECT_EQ(ReadTextLine(line, sizeof line, stream), 0);
  EXPECT_TRUE(TextAtEnd(stream));
  CloseText(stream);
}

// Lines of 512 bytes behind one of 513 put a CR LF across every boundary
// of 512 bytes, so one falls across the end of whatever block the stream
// reads at a time.
TEST(TextLines, join_a_cr_lf_split_across_reads) {
  std::string bytes = std::string(511, 'a') + "\r\n";
  Reads expected{{std::string(511, 'a') + "\n", false}};
  for (int i = 0; i < 400; ++i) {
    std::string text(510, static_cast<char>('b' + i % 20));
    bytes += text + "\r\n";
    expected.emplace_back(text + "\n", false);
  }
  standin_test::ScratchDir dir;
  EXPECT_EQ(ReadAll(dir.Write("long.txt", bytes), 1024), expected);
}

}  // namespace
