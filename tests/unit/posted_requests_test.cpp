// Which requests the link client may hold back in a batch: exactly those
// whose answers the program never reads, and no pause a person waits out.
#include <gtest/gtest.h>

#include "platform/posix/posted_requests.h"

namespace {

// One request, cut down to the three registers set for the check, with the verdict expected for
// it.
struct PostedCase {
  // Becomes the end of the generated test's name, so it must be unique in the list and hold just
  // letters, digits and underscores.
  const char* name;
  // BX alone does not settle a verdict: 0x0504 is posted with AX 0x20CA but not with AX 0, and
  // 0x0603 is posted with DX 0 or 1 but not with 2.
  uint16_t ax, bx, dx;
  bool posted;
};

class PostedRequests : public testing::TestWithParam<PostedCase> {};

TEST_P(PostedRequests, are_the_services_whose_answers_are_never_read) {
  // The braces initialise the whole block, so registers that a case leaves out hold no stray stack
  // values.
  RegisterBlock regs{};
  regs.ax = GetParam().ax;
  regs.bx = GetParam().bx;
  regs.dx = GetParam().dx;
  // Comparing for equality catches both mistakes: holding back a request whose answer is needed,
  // and waiting for one nobody reads.
  EXPECT_EQ(AnswerNeverRead(regs), GetParam().posted);
}

// BX: BH = function, BL = group.
INSTANTIATE_TEST_SUITE_P(
    Services, PostedRequests,
    testing::Values(PostedCase{"mark", 0x20CA, 0x0504, 0, true},
                    PostedCase{"command_string", 0x20CA, 0x0804, 0, true},
                    PostedCase{"message", 0x20CA, 0x1004, 0, true},
                    PostedCase{"cursor_move", 0x20CA, 0x1404, 0, true},
                    PostedCase{"screen_handed_over", 0x20CA, 0x0403, 0, true},
                    PostedCase{"screen_taken_back", 0x20CA, 0x0103, 0, true},
                    PostedCase{"pause_of_one_tick", 0x20CA, 0x0603, 1, true},
                    PostedCase{"pause_of_no_tick", 0x20CA, 0x0603, 0, true},
                    PostedCase{"pause_a_person_reads", 0x20CA, 0x0603, 2, false},
                    PostedCase{"file_information", 0x20CA, 0x0301, 'Z', false},
                    PostedCase{"string_input", 0x20CA, 0x0704, 0, false},
                    PostedCase{"word_at_the_cursor", 0x20CA, 0x0904, 0, false},
                    PostedCase{"key_wait", 0x20CA, 0x1204, 0, false},
                    PostedCase{"bell", 0x20CA, 0x1604, 0, false},
                    PostedCase{"cursor_line", 0x20CA, 0x1D04, 0, false},
                    PostedCase{"open", 0x20CA, 0x2004, 0, false},
                    PostedCase{"presence_query", 0x20CA, 0x0000, 0, false},
                    PostedCase{"mark_without_the_service_word", 0x0000, 0x0504, 0, false}),
    [](const testing::TestParamInfo<PostedCase>& param) { return std::string(param.param.name); });

}  // namespace
