/*
 * Checks how an option string changes the global flags and Mode. Each case resets the globals,
 * parses one string and compares a snapshot of all eight values, so a letter that touches a flag
 * it should not is caught too.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "run/options.h"

namespace {

struct OptionState {
  uint16_t mark_lines, drop_old, keep_current, each_file, prepare_files, tag_jump, colon_form, mode;
  bool operator==(const OptionState&) const = default;
};

// Filled by position: the order must match the fields of OptionState and the columns of the case
// table.
OptionState Current() {
  return {MarkLines, DropOld, KeepCurrent, EachFile, PrepareFiles, TagJump, ColonForm, Mode};
}

void ResetOptions() {
  MarkLines = DropOld = 1;
  KeepCurrent = EachFile = PrepareFiles = TagJump = ColonForm = Mode = 0;
}

struct OptionCase {
  const char* text;
  OptionState expected;
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << (*c.text ? c.text : "empty"); }

class ParseOptionsTest : public testing::TestWithParam<OptionCase> {};

// Letters toggle, so "ddd" turns DropOld from 1 to 0, while "tt" changes nothing. In "15" the
// later digit wins, and "9" leaves Mode at 0.
TEST_P(ParseOptionsTest, sets_flags_and_mode_as_the_letters_say) {
  ResetOptions();
  ParseOptions(GetParam().text);
  EXPECT_EQ(Current(), GetParam().expected) << "option string \"" << GetParam().text << '"';
}

//                                 m  d  c  o  r  t  e  Mode
INSTANTIATE_TEST_SUITE_P(Cases, ParseOptionsTest, testing::Values(
    OptionCase{"",          {1, 1, 0, 0, 0, 0, 0, 0}},
    OptionCase{"md",        {0, 0, 0, 0, 0, 0, 0, 0}},
    OptionCase{"tt",        {1, 1, 0, 0, 0, 0, 0, 0}},
    OptionCase{"ddd",       {1, 0, 0, 0, 0, 0, 0, 0}},
    OptionCase{"15",        {1, 1, 0, 0, 0, 0, 0, 5}},
    OptionCase{"9",         {1, 1, 0, 0, 0, 0, 0, 0}},
    OptionCase{"TOM",       {1, 1, 0, 0, 0, 0, 0, 0}},
    OptionCase{"3ot",       {1, 1, 0, 1, 0, 1, 0, 3}},
    OptionCase{"cre",       {1, 1, 1, 0, 1, 0, 1, 0}},
    OptionCase{" t-\x81\xff", {1, 1, 0, 0, 0, 1, 0, 0}}), ReadableCaseName());

TEST(ParseOptions, toggles_a_flag_holding_any_value_but_one_to_one) {
  ResetOptions();
  // Neither a logical not, giving 0, nor flipping the low bit, giving 6, would pass.
  TagJump = 7;
  ParseOptions("t");
  EXPECT_EQ(TagJump, 1);
}

TEST(OptionTable, lists_the_letters_in_order_and_ends_with_key_zero) {
  const char letters[] = "mdcorte";
  for (int i = 0; i < 7; ++i) EXPECT_EQ(OptionTable[i].key, letters[i]);
  EXPECT_EQ(OptionTable[7].key, 0);
}

}  // namespace
