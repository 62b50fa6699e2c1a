/*
 * Checks the binary frames that carry requests and answers between program and editor, and what
 * the program does with the memory blocks of an answer. Frames are encoded, in the fault cases
 * damaged at fixed byte positions, and decoded again, either through a byte source or in place; a
 * fault comes back as text, a sound frame as an empty string or a null pointer. The later tests
 * put an in-process editor behind the service calls, make a call, and look at far text, at the
 * caller's buffer or at the exit status. Addresses count as segment * 16 + offset, so several
 * segments can name one byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/services.h"
#include "platform/far_memory.h"
#include "platform/posix/link_frame.h"
#include "recording_editor.h"

namespace {

using hostlink::Answer;
using hostlink::Block;
using hostlink::Request;

// The register values all differ, so ds, the last one, cannot pass for another. Encoded, the frame
// is 38 bytes: 4 of magic and version, 22 of registers, 2 of block count, 6 of block header and 4
// of data. The damage done to answers below counts on the block header starting at byte 28.
Answer SampleAnswer() {
  Answer answer;
  answer.regs = RegisterBlock{0x594D, 0x1E01, 3, 4, 5, 6, 1, 8, 9, 10, 11};
  answer.blocks.push_back(Block{0x1000, 0x0010, {'A', '.', 'C', 0}});
  return answer;
}

// Encodes, checks the two magic bytes in the raw frame, then decodes into a fresh object and
// compares one field from each part of it. The ASSERTs come first because the at(0) calls would
// throw on a decoder that gave no blocks.
TEST(Frames, round_trip_requests_and_answers) {
  Request request;
  request.regs = RegisterBlock{0x20CA, 0x0804, 0, 2, 0, 0, 0, 0x8000, 0, 0, 0};
  request.inputs.push_back(Block{0x8000, 2, {'$', 'M', 0}});
  request.outputs.push_back(hostlink::Window{0x8000, 16, 128});
  std::vector<uint8_t> bytes = hostlink::EncodeRequest(request);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "KQ");

  hostlink::BufferSource source(bytes.data(), bytes.size());
  Request decoded;
  ASSERT_EQ(hostlink::DecodeRequest(source, decoded), "");
  EXPECT_EQ(decoded.regs.bx, 0x0804);
  EXPECT_EQ(decoded.inputs.at(0).bytes, request.inputs[0].bytes);
  EXPECT_EQ(decoded.outputs.at(0).length, 128);

  std::vector<uint8_t> answer_bytes = hostlink::EncodeAnswer(SampleAnswer());
  hostlink::BufferSource answer_source(answer_bytes.data(), answer_bytes.size());
  Answer answer;
  ASSERT_EQ(hostlink::DecodeAnswer(answer_source, answer), "");
  EXPECT_EQ(answer.regs.ds, 11);
  EXPECT_EQ(answer.blocks.at(0).offset, 0x0010);
}

// An editor decodes every request into the same one, which keeps the
// memory of blocks that a shorter request left over: none of their old
// bytes, places or counts may show through in a later request.
TEST(Frames, decoded_into_a_request_kept_from_before_hold_only_the_new_frame) {
  // The two blocks have different lengths, 4 and 7 bytes, so that the one-block request that
  // follows meets a longer leftover list as well as old text in the block it reuses.
  Request first;
  first.inputs.push_back(Block{0x8000, 0, {'o', 'l', 'd', 0}});
  first.inputs.push_back(Block{0x8000, 4, {'l', 'o', 'n', 'g', 'e', 'r', 0}});
  first.outputs.push_back(hostlink::Window{0x8000, 16, 128});
  Request second;
  second.inputs.push_back(Block{0x8000, 0, {'n', 'e', 'w', 0}});
  Request none;
  Request third;
  // Three blocks, one more than any request before, so the kept list must grow here; the last one
  // has no bytes and must come out empty.
  third.inputs.push_back(Block{0x8000, 2, {'a', 0}});
  third.inputs.push_back(Block{0x8000, 9, {'b', 0}});
  third.inputs.push_back(Block{0x8000, 12, {}});
  third.outputs.push_back(hostlink::Window{0x8000, 32, 8});
  Request decoded;
  int step = 0;
  // The input counts run 2, 1, 0, 3, 1, 2, so the one decoded object shrinks to nothing, grows
  // past its earlier size and shrinks again. The order matters: each step leaves different remains
  // for the next one.
  for (const Request& request : {first, second, none, third, second, first}) {
    SCOPED_TRACE(++step);
    std::vector<uint8_t> bytes = hostlink::EncodeRequest(request);
    hostlink::BufferSource source(bytes.data(), bytes.size());
    ASSERT_EQ(hostlink::DecodeRequest(source, decoded), "");
    // Nothing left over shows that the decoder used up exactly one frame; on a stream, a wrong
    // count would shift the start of the next.
    EXPECT_EQ(source.left(), 0u);
    ASSERT_EQ(decoded.inputs.size(), request.inputs.size());
    for (std::size_t i = 0; i < request.inputs.size(); ++i) {
      EXPECT_EQ(decoded.inputs[i].offset, request.inputs[i].offset);
      EXPECT_EQ(decoded.inputs[i].bytes, request.inputs[i].bytes);
    }
    ASSERT_EQ(decoded.outputs.size(), request.outputs.size());
    for (std::size_t i = 0; i < request.outputs.size(); ++i)
      EXPECT_EQ(decoded.outputs[i].length, request.outputs[i].length);
  }
}

// One way to spoil a sound frame. The fault text also becomes the last part of the test's name, so
// it may hold only letters, digits and underscores; the reason must match the decoder's text
// exactly.
struct BrokenFrame {
  const char* fault;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* reason;
};

class BrokenAnswerFrames : public testing::TestWithParam<BrokenFrame> {};

TEST_P(BrokenAnswerFrames, are_refused_with_their_reason) {
  std::vector<uint8_t> bytes = hostlink::EncodeAnswer(SampleAnswer());
  GetParam().damage(bytes);
  hostlink::BufferSource source(bytes.data(), bytes.size());
  Answer answer;
  EXPECT_EQ(hostlink::DecodeAnswer(source, answer), GetParam().reason);
  // The program's decoder, which checks its copy in place, names the same.
  hostlink::AnswerView view;
  // No output windows are passed. The sample's block lies at linear 0x10010, which is editor
  // memory, so the missing windows add no fault of their own.
  const char* fault = hostlink::DecodeAnswer(bytes.data(), bytes.size(), nullptr, 0, view);
  EXPECT_STREQ(fault ? fault : "", GetParam().reason);
}

// Layout: magic 0-1, version 2-3, registers 4-25, block count 26-27, then
// the block's segment 28-29, offset 30-31, length 32-33, bytes.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenAnswerFrames,
    testing::Values(
        BrokenFrame{"magic", [](auto& b) { b[1] = 'Q'; }, "wrong frame magic"},
        BrokenFrame{"version", [](auto& b) { b[2] = 2; }, "wrong frame version"},
        BrokenFrame{"segment_end", [](auto& b) { b[30] = 0xFE; b[31] = 0xFF; },
                    "block crosses the end of its segment"},
        BrokenFrame{"truncated", [](auto& b) { b.resize(b.size() - 1); }, "frame ends early"},
        BrokenFrame{"oversized", [](auto& b) {
                      // Sixteen blocks of 65535 bytes each: past 1 MiB.
                      b.resize(26);
                      b.push_back(16), b.push_back(0);
                      // The data of sixteen blocks is 16 * 65535 = 1048560 bytes, 16 short of 1
                      // MiB; it is the 6-byte headers that carry the frame over. The loop appends
                      // one block more than the count names, so the bytes do not run out before
                      // the limit is met.
                      for (int i = 0; i < 17; ++i) {
                        for (uint8_t v : {0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF}) b.push_back(v);
                        b.insert(b.end(), 0xFFFF, 'x');
                      }
                    }, "frame larger than 1 MiB"}),
    [](const testing::TestParamInfo<BrokenFrame>& param) { return std::string(param.param.fault); });

class BrokenRequestFrames : public testing::TestWithParam<BrokenFrame> {};

// The editor decodes the region's requests in place and the socket's field
// by field; the two must name the same fault, as the first field to break
// it shows.
TEST_P(BrokenRequestFrames, are_refused_with_the_same_reason_both_ways) {
  // The frame is 45 bytes: 30 up to the end of the counts, 9 for the block with its header, 6 for
  // the window. The offsets in the damage functions below depend on the block having three bytes,
  // as the window starts right after it at byte 39.
  Request request;
  request.regs = RegisterBlock{0x20CA, 0x0804, 0, 2, 0, 0, 0, 0x8000, 0, 0, 0};
  request.inputs.push_back(Block{0x8000, 2, {'$', 'M', 0}});
  request.outputs.push_back(hostlink::Window{0x8000, 16, 128});
  std::vector<uint8_t> bytes = hostlink::EncodeRequest(request);
  GetParam().damage(bytes);
  hostlink::BufferSource in_place(bytes.data(), bytes.size());
  Request decoded;
  EXPECT_EQ(hostlink::DecodeRequest(in_place, decoded), GetParam().reason);
  // A second source is needed, because the first decoding has already moved through the other one.
  hostlink::BufferSource buffer(bytes.data(), bytes.size());
  // The static type picks the overload: the reference to the base class leads to the decoder that
  // reads field by field, though the bytes are the same.
  hostlink::ByteSource& by_field = buffer;
  EXPECT_EQ(hostlink::DecodeRequest(by_field, decoded), GetParam().reason);
}

// Layout: magic 0-1, version 2-3, registers 4-25, counts 26-29, then the
// block's segment 30-31, offset 32-33, length 34-35, bytes 36-38, and the
// window's segment 39-40, offset 41-42, length 43-44.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenRequestFrames,
    testing::Values(
        BrokenFrame{"magic", [](auto& b) { b[0] = 'X'; }, "wrong frame magic"},
        BrokenFrame{"magic_of_a_short_frame", [](auto& b) { b.resize(3); b[0] = 'X'; }, "wrong frame magic"},
        BrokenFrame{"version", [](auto& b) { b[3] = 1; }, "wrong frame version"},
        BrokenFrame{"header_cut", [](auto& b) { b.resize(20); }, "frame ends early"},
        BrokenFrame{"block_past_its_segment", [](auto& b) { b[32] = 0xFF; b[33] = 0xFF; },
                    "block crosses the end of its segment"},
        BrokenFrame{"block_cut", [](auto& b) { b.resize(37); }, "frame ends early"},
        BrokenFrame{"window_past_its_segment", [](auto& b) { b[41] = 0xF0; b[42] = 0xFF; },
                    "block crosses the end of its segment"},
        BrokenFrame{"window_cut", [](auto& b) { b.resize(b.size() - 1); }, "frame ends early"},
        BrokenFrame{"oversized", [](auto& b) {
                      // Seventeen blocks of 65535 bytes each: past 1 MiB.
                      b.resize(26);
                      b.push_back(17), b.push_back(0), b.push_back(0), b.push_back(0);
                      for (int i = 0; i < 17; ++i) {
                        // Offset 0 and length 0xFFFF stay within one segment, so the size of the
                        // frame is the only fault to be named.
                        for (uint8_t v : {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}) b.push_back(v);
                        b.insert(b.end(), 0xFFFF, 'x');
                      }
                    }, "frame larger than 1 MiB"}),
    [](const testing::TestParamInfo<BrokenFrame>& param) { return std::string(param.param.fault); });

// Counts in a frame are the editor's word, not its bytes: a 30-byte answer
// that claims 65535 blocks once made the decoder set up all of them (2 MiB)
// before it found that none was there.
TEST(Frames, take_room_only_for_the_blocks_that_arrive) {
  std::vector<uint8_t> answer_bytes = hostlink::EncodeAnswer(SampleAnswer());
  // Cut right behind the block count, the frame holds a claim of 65535 blocks and not one byte of
  // them. The bound on the capacity below is what shows that the decoder did not reserve by the
  // claim.
  answer_bytes.resize(28);
  answer_bytes[26] = answer_bytes[27] = 0xFF;
  hostlink::BufferSource answer_source(answer_bytes.data(), answer_bytes.size());
  Answer answer;
  EXPECT_EQ(hostlink::DecodeAnswer(answer_source, answer), "frame ends early");
  EXPECT_LE(answer.blocks.capacity(), 16u);

  Request claim;
  std::vector<uint8_t> request_bytes = hostlink::EncodeRequest(claim);
  // Bytes 26-27 count the blocks and 28-29 the windows. An empty request ends there at 30 bytes,
  // so both claims are without any data behind them.
  request_bytes[26] = request_bytes[27] = request_bytes[28] = request_bytes[29] = 0xFF;
  hostlink::BufferSource request_source(request_bytes.data(), request_bytes.size());
  Request request;
  EXPECT_EQ(hostlink::DecodeRequest(request_source, request), "frame ends early");
  EXPECT_LE(request.inputs.capacity(), 16u);
  EXPECT_LE(request.outputs.capacity(), 16u);
}

// The in-place decoder takes the request's windows and checks the blocks
// against them in the same pass as the layout; a fault in the layout is
// still the one named, wherever it lies.
struct InPlaceCase {
  const char* name;
  std::vector<Block> blocks;
  std::size_t extra_bytes;  // appended after the frame
  std::size_t cut_bytes;    // taken off its end
  const char* fault;        // null: sound
};

class InPlaceAnswers : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceAnswers, are_checked_against_the_output_windows) {
  // In linear addresses the windows are 0x80040 to 0x80047 and 0x80100 to 0x8010F; the cases below
  // are placed around these edges.
  const hostlink::Window windows[] = {{0x8000, 0x0040, 8}, {0x8000, 0x0100, 16}};
  Answer answer;
  answer.regs = RegisterBlock{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  answer.blocks = GetParam().blocks;
  std::vector<uint8_t> bytes = hostlink::EncodeAnswer(answer);
  // Grows or shrinks the frame after encoding, so the counts and lengths inside it still describe
  // the original. With 'z' as filler, 3 extra bytes lengthen the buffer without changing any
  // field.
  bytes.resize(bytes.size() + GetParam().extra_bytes - GetParam().cut_bytes, 'z');
  hostlink::AnswerView view;
  const char* fault = hostlink::DecodeAnswer(bytes.data(), bytes.size(), windows, 2, view);
  if (GetParam().fault) {
    // A case with a fault ends here, as the view has nothing more to prove once the decoder has
    // refused the frame.
    EXPECT_STREQ(fault, GetParam().fault);
    return;
  }
  ASSERT_EQ(fault, nullptr) << fault;
  EXPECT_EQ(std::memcmp(&view.regs, &answer.regs, sizeof view.regs), 0);
  // Counts the visited blocks, which also gives the block to compare with; at() throws if the view
  // visits more blocks than were sent, and the check after the loop catches fewer.
  std::size_t seen = 0;
  view.ForEachBlock([&](const hostlink::BlockView& block) {
    const Block& sent = answer.blocks.at(seen++);
    EXPECT_EQ(block.start(), sent.start());
    EXPECT_EQ(std::vector<uint8_t>(block.bytes, block.bytes + block.length), sent.bytes);
    return true;
  });
  EXPECT_EQ(seen, answer.blocks.size());
}

const char kOutside[] = "answer writes program memory outside every output window";
const std::vector<uint8_t> kEight(8, 'w');
const std::vector<uint8_t> kSixteen(16, 'w');

// A lower segment can name a window: 0x7C00:0x4104 is 0x7C000 + 0x4104 = 0x80104, inside the
// second one. One block over both windows, 0x80040 to 0x8010F, is still refused for the gap
// between them. The block from 0x7FFF8 starts in editor memory but runs 8 bytes into the program's
// area. Two cases put a layout fault after a block outside the windows, and the layout fault is
// the one named.
INSTANTIATE_TEST_SUITE_P(
    Windows, InPlaceAnswers,
    testing::Values(
        InPlaceCase{"editor_memory_and_both_windows",
                    {Block{0x1000, 0, {'a', 0}}, Block{0x8000, 0x40, kEight}, Block{0x8000, 0x100, kSixteen}}, 0, 0,
                    nullptr},
        InPlaceCase{"a_window_named_from_a_lower_segment", {Block{0x7C00, 0x4104, {'x', 'y'}}}, 0, 0, nullptr},
        InPlaceCase{"an_empty_block_anywhere", {Block{0x8000, 0x8000, {}}}, 0, 0, nullptr},
        InPlaceCase{"one_byte_past_a_window", {Block{0x8000, 0x41, kEight}}, 0, 0, kOutside},
        InPlaceCase{"across_both_windows", {Block{0x8000, 0x40, std::vector<uint8_t>(0xD0, 'w')}}, 0, 0, kOutside},
        InPlaceCase{"over_the_area_from_below", {Block{0x7FF0, 0x00F8, std::vector<uint8_t>(16, 'w')}}, 0, 0,
                    kOutside},
        InPlaceCase{"outside_then_sound", {Block{0x8000, 0x200, {'x'}}, Block{0x8000, 0x40, kEight}}, 0, 0, kOutside},
        InPlaceCase{"outside_then_cut_short", {Block{0x8000, 0x200, {'x'}}, Block{0x1000, 0, {'a', 'b'}}}, 0, 1,
                    "frame ends early"},
        InPlaceCase{"outside_then_bytes_past_the_frame", {Block{0x8000, 0x200, {'x'}}}, 1, 0,
                    "answer longer than its frame"},
        InPlaceCase{"sound_then_bytes_past_the_frame", {Block{0x8000, 0x40, kEight}}, 3, 0,
                    "answer longer than its frame"}),
    [](const testing::TestParamInfo<InPlaceCase>& param) { return std::string(param.param.name); });

// The same window rule for an answer decoded into an object, where an empty string means accepted.
// The window covers linear 0x80100 to 0x8010F, so 16 bytes fill it and a 17th is refused.
TEST(AnswerCheck, allows_program_memory_only_inside_an_output_window) {
  Request request;
  request.outputs.push_back(hostlink::Window{0x8000, 0x100, 16});
  Answer answer;
  answer.blocks.push_back(Block{0x8000, 0x100, std::vector<uint8_t>(16, 'a')});
  EXPECT_EQ(hostlink::CheckAnswer(request, answer), "");
  answer.blocks[0].bytes.push_back('b');  // one byte past the window
  EXPECT_NE(hostlink::CheckAnswer(request, answer), "");
  // The same program memory named through another segment.
  answer.blocks[0] = Block{0x7FF0, 0x100, {'a'}};
  // 0x7FF0:0x0100 is linear 0x80000, the first byte of the program's area and 0x100 below the
  // window.
  EXPECT_NE(hostlink::CheckAnswer(request, answer), "");
  // Editor memory below and above the transfer area is the editor's own.
  answer.blocks[0] = Block{0x7000, 0xFFF0, std::vector<uint8_t>(16, 'a')};
  // These 16 bytes are 0x7FFF0 to 0x7FFFF and end just short of the program's area at 0x80000; the
  // next block starts at 0x90000, just past it.
  EXPECT_EQ(hostlink::CheckAnswer(request, answer), "");
  answer.blocks[0] = Block{0x9000, 0, {'a'}};
  EXPECT_EQ(hostlink::CheckAnswer(request, answer), "");
}

// The name in FileInfo is a far address into the blocks of the answer, not a copy, so a caller
// must copy the text out before its next request.
TEST(FarText, is_readable_from_the_last_answer_only) {
  RecordingEditor editor;
  editor.Then([](auto&, Answer& a) {
    a.regs.es = 0x1000;
    a.regs.bx = 0x0010;
    a.blocks.push_back(Block{0x1000, 0x0010, {'C', ':', '\\', 'A', '.', 'C', 0}});
  });
  FileInfo info;
  YMSVC_FInfo(&info, 'Z');
  char name[8];
  EXPECT_EQ(CopyFarText(name, sizeof name, info.name), 6);
  EXPECT_STREQ(name, "C:\\A.C");
  char small[4];
  // The result is the length of the whole text, 5 for ":\A.C", while the buffer of 4 takes three
  // characters and the NUL. A result not below the buffer size therefore means that the text was
  // cut.
  EXPECT_EQ(CopyFarText(small, sizeof small, FarAdvance(info.name, 1)), 5);
  EXPECT_STREQ(small, ":\\A");

  YMSVC_Screen(1);
  // The answer to the Screen request has replaced the blocks, so the old address finds nothing:
  // length 0 and an empty string instead of stale bytes.
  EXPECT_EQ(CopyFarText(name, sizeof name, info.name), 0);
  EXPECT_STREQ(name, "");
}

// The editor's block ends after "ab" with no NUL. The end of the block must then end the text, and
// the copy still gets its own NUL.
TEST(FarText, without_a_nul_ends_at_its_block) {
  RecordingEditor editor;
  editor.Then([](auto&, Answer& a) { a.blocks.push_back(Block{0x2000, 0, {'a', 'b'}}); });
  YMSVC_Screen(1);
  char text[8];
  EXPECT_EQ(CopyFarText(text, sizeof text, FarAddress{0x2000, 0}), 2);
  EXPECT_STREQ(text, "ab");
}

// The window spans the 8 bytes of the buffer, but the answer covers only the first two. The other
// six, with the closing NUL, must keep what the caller had put there.
TEST(OutputWindows, keep_the_bytes_that_no_block_covers) {
  RecordingEditor editor;
  editor.Then([](const Request& r, Answer& a) { a.blocks.push_back(Block{r.regs.es, r.regs.dx, {'x', 'y'}}); });
  char word[8] = "abcdefg";
  YMSVC_Word(word, sizeof word);
  EXPECT_STREQ(word, "xycdefg");
}

TEST(OutputWindows, take_a_write_by_its_linear_address_whatever_segment_names_it) {
  RecordingEditor editor;
  // The window's second byte, named from a segment 400h paragraphs lower.
  editor.Then([](const Request& r, Answer& a) {
    // Lowering the segment by 0x400 takes 0x4000 off the linear address and the offset puts it
    // back; the 1 on top moves to the second byte, so 'b' becomes 'x'.
    uint16_t offset = static_cast<uint16_t>(r.regs.dx + 0x4000 + 1);
    a.blocks.push_back(Block{static_cast<uint16_t>(r.regs.es - 0x400), offset, {'x'}});
  });
  char word[8] = "abcdefg";
  YMSVC_Word(word, sizeof word);
  EXPECT_STREQ(word, "axcdefg");
}

// The statement runs in a child process, so the exit and the editor made there do not touch the
// other tests. The anchors in the pattern demand that this one line is the whole error output.
TEST(BrokenLinkDeathTest, an_answer_outside_every_window_ends_the_program_with_status_1) {
  EXPECT_EXIT(
      {
        RecordingEditor editor;
        editor.Then([](auto&, Answer& a) { a.blocks.push_back(Block{0x8000, 0x4000, {'x'}}); });
        YMSVC_Screen(1);
      },
      testing::ExitedWithCode(1), "^korvo: editor link broken: answer writes program memory outside every output window\n$");
}

// Serve returning false is how an in-process editor reports a closed link. No answer reaches the
// program, which must end with a message rather than go on with empty registers.
TEST(BrokenLinkDeathTest, an_editor_that_closes_the_link_ends_the_program_with_status_1) {
  struct Closing : hostlink::Editor {
    bool Serve(const Request&, Answer&) override { return false; }
  };
  EXPECT_EXIT(
      {
        Closing editor;
        InstallInProcessEditor(&editor);
        YMSVC_Screen(1);
      },
      testing::ExitedWithCode(1), "^korvo: editor link broken: link closed by the other side\n$");
}

}  // namespace
