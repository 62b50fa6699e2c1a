/*
 * Checks EnvLookup against environments installed through SetProgramEnvironment. Each case passes
 * a small prefilled buffer and compares the return value, the buffer afterwards and the flag that
 * tells whether the value fitted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"
#include "platform/posix/test_hooks.h"
#include "run/environment.h"

namespace {

struct LookupCase {
  std::vector<const char*> environment;
  const char* name;
  int found;
  const char* value;  // what the destination holds afterwards
  bool whole;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
  *out << c.name << " in";
  for (const char* entry : c.environment) *out << ' ' << entry;
}

class EnvLookupCases : public testing::TestWithParam<LookupCase> {
 protected:
  // The installed list belongs to a vector local to the test body, so it must not stay in place
  // for later tests.
  void TearDown() override { SetProgramEnvironment(nullptr); }
};

TEST_P(EnvLookupCases, finds_the_first_entry_with_exactly_that_name) {
  std::vector<const char*> entries = GetParam().environment;
  // The null pointer ends the list, as in environ.
  entries.push_back(nullptr);
  SetProgramEnvironment(entries.data());
  // Room for seven characters and the NUL, so "/1234567890" is cut to "/123456". The old content
  // "keep" has to survive when the name is not found.
  char value[8] = "keep";
  bool whole = true;
  const char* name = GetParam().name;
  EXPECT_EQ(EnvLookup(value, sizeof value, name, static_cast<uint16_t>(std::char_traits<char>::length(name)), &whole),
            GetParam().found);
  EXPECT_STREQ(value, GetParam().value);
  EXPECT_EQ(whole, GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvLookupCases, testing::Values(
    LookupCase{{"TMPDIR=/x"}, "TMP", 0, "keep", true},
    LookupCase{{"tmp=/x"}, "TMP", 0, "keep", true},
    LookupCase{{"TMP="}, "TMP", 1, "", true},
    LookupCase{{"PATH=/bin", "TMP=/a", "TMP=/b"}, "TMP", 1, "/a", true},
    LookupCase{{"TM=/x", "T=/y"}, "TMP", 0, "keep", true},
    LookupCase{{"KORVO=a=b"}, "KORVO", 1, "a=b", true},
    // A value that does not fit is cut to the buffer and said to be cut.
    LookupCase{{"TMP=/1234567890"}, "TMP", 1, "/123456", false}), ReadableCaseName());

}  // namespace
