// Every test starts as a run of the program does, knowing no slot name:
// the names that FindOpenFile keeps would otherwise carry over from one
// test's editor into the next one's.
#include <gtest/gtest.h>

#include "host/open_files.h"

namespace {

class FreshSlots : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ForgetSlotNames(); }
};

const bool installed = (testing::UnitTest::GetInstance()->listeners().Append(new FreshSlots), true);

}  // namespace
