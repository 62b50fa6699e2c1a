// What the program accepts as a shared region: only a sealed memory file
// with a sound header; anything else leaves it on the socket.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/shared_link.h"

namespace {

namespace region = hostlink::region;

void PutWord(uint8_t* base, std::size_t offset, uint32_t value) { std::memcpy(base + offset, &value, 4); }

struct Offer {
  const char* name;
  std::function<void(uint8_t* base)> damage;  // on a sound header
  bool seal = true;
  const char* why;  // empty: taken
};

class RegionOffers : public testing::TestWithParam<Offer> {};

TEST_P(RegionOffers, are_taken_only_when_sound) {
  constexpr std::size_t kSize = 8192;
  int fd = memfd_create("offer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSize), 0);
  auto* base = static_cast<uint8_t*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(base, MAP_FAILED);
  std::memcpy(base + region::kMagic, hostlink::kRegionMagic, 4);
  PutWord(base, region::kVersion, hostlink::kRegionVersion);
  PutWord(base, region::kSize, kSize);
  PutWord(base, region::kRequestArea, 1024);
  PutWord(base, region::kRequestArea + 4, 2048);
  PutWord(base, region::kAnswerArea, 4096);
  PutWord(base, region::kAnswerArea + 4, 4096);
  GetParam().damage(base);
  if (GetParam().seal) {
    ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
  }

  hostlink::SharedRegion shared;
  std::string why;
  bool taken = shared.Attach(fd, why);
  EXPECT_EQ(why, GetParam().why);
  EXPECT_EQ(taken, why.empty());
  uint32_t attached = 0;
  std::memcpy(&attached, base + region::kAttached, 4);
  EXPECT_EQ(attached, taken ? hostlink::kRegionVersion : 0u);
  munmap(base, kSize);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Header, RegionOffers,
    testing::Values(
        Offer{"sound", [](uint8_t*) {}, true, ""},
        // Unsealed, it could shrink under the program: reads past its end
        // would then be a fault signal, not a broken link.
        Offer{"unsealed", [](uint8_t*) {}, false, "not sealed against shrinking"},
        Offer{"magic", [](uint8_t* b) { b[0] = 'X'; }, true, "wrong magic"},
        Offer{"version", [](uint8_t* b) { PutWord(b, region::kVersion, 2); }, true, "unknown version"},
        Offer{"size", [](uint8_t* b) { PutWord(b, region::kSize, 1 << 20); }, true, "size differs from the file's"},
        Offer{"area_past_end", [](uint8_t* b) { PutWord(b, region::kAnswerArea + 4, 4097); }, true,
              "areas out of place"},
        Offer{"areas_overlap", [](uint8_t* b) { PutWord(b, region::kAnswerArea, 2048); }, true, "areas out of place"},
        Offer{"area_in_header", [](uint8_t* b) { PutWord(b, region::kRequestArea, 64); }, true,
              "areas out of place"},
        Offer{"area_unaligned", [](uint8_t* b) { PutWord(b, region::kRequestArea, 1028); }, true,
              "areas out of place"},
        Offer{"area_tiny", [](uint8_t* b) { PutWord(b, region::kRequestArea + 4, 32); }, true, "areas too small"}),
    [](const testing::TestParamInfo<Offer>& param) { return std::string(param.param.name); });

TEST(RegionOffers, of_a_descriptor_that_is_no_memory_file_are_refused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  hostlink::SharedRegion shared;
  std::string why;
  EXPECT_FALSE(shared.Attach(fds[0], why));
  EXPECT_EQ(why, "not a memory file");
  close(fds[0]);
  close(fds[1]);
}

// The announced length is read once: a refused frame reports the length it
// was refused for, so the program names the fault by what it checked, not
// by whatever the peer has written there since.
TEST(RegionFrames, are_copied_only_within_both_capacities_and_report_the_length_read) {
  hostlink::SharedRegion region;
  ASSERT_TRUE(region.Create());
  const hostlink::Channel& in = region.incoming();
  std::memcpy(in.area, "frame", 5);
  uint8_t copy[8] = {};
  std::size_t size = 0;

  in.length->store(5);
  ASSERT_TRUE(hostlink::CopyIncoming(region, copy, sizeof copy, size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(copy, "frame", 5), 0);

  for (uint32_t announced : {uint32_t{sizeof copy + 1}, in.capacity + 1, uint32_t{0xFFFFFFFF}}) {
    std::memset(copy, 0, sizeof copy);
    in.length->store(announced);
    EXPECT_FALSE(hostlink::CopyIncoming(region, copy, sizeof copy, size)) << announced;
    EXPECT_EQ(size, announced);
    EXPECT_EQ(copy[0], 0) << "nothing is copied from a refused frame";
  }
}

// Until the program attaches, the editor waits in the kernel, and says so:
// the program's first request must wake it rather than wait for the end of
// whatever the editor sleeps in. Once attached, the editor says it runs, so
// that requests from then on are spun for, not woken.
TEST(RegionStates, say_the_editor_sleeps_until_the_program_attaches_and_its_first_request_wakes_it) {
  hostlink::SharedRegion editor;
  ASSERT_TRUE(editor.Create());
  EXPECT_EQ(editor.sides().own_state->load(), hostlink::kSideSleeping);
  EXPECT_FALSE(hostlink::WaitForAttach(editor, 1)) << "no program has attached";

  hostlink::SharedRegion program;
  std::string why;
  ASSERT_TRUE(program.Attach(editor.fd(), why)) << why;
  bool attached = false;
  std::time_t start = std::time(nullptr);
  // A minute: far past any wake-up, so that only a lost one runs it out.
  std::thread waiter([&] { attached = hostlink::WaitForAttach(editor, 60'000); });
  const uint8_t frame[] = {'f', 'r', 'a', 'm', 'e'};
  ASSERT_TRUE(program.Publish(frame, sizeof frame, 1));
  EXPECT_TRUE(program.woke_peer()) << "the first request found the editor sleeping and woke it";
  waiter.join();
  EXPECT_TRUE(attached);
  EXPECT_LT(std::time(nullptr) - start, 30) << "woken, not timed out";
  EXPECT_EQ(editor.sides().own_state->load(), hostlink::kSideRunning);
  EXPECT_EQ(hostlink::WaitForPeer(editor, 0, 1, 50, true), hostlink::WaitResult::kArrived);
}

}  // namespace
