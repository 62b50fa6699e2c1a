#include "platform/posix/shared_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/link_types.h"

namespace hostlink {

namespace {

// Long enough to cover a quick answer from a peer on another CPU (a few
// microseconds of work and the cache lines crossing), short enough that a
// slow one costs little more than the sleep it ends in anyway.
constexpr long kSpinNanoseconds = 50'000;
// A peer woken by this side's frame needs the scheduler to run it first,
// which on a virtual machine can take longer than the spin above. Sleeping
// then would make this side the one to be woken next, and the two would go
// on waking each other for every frame; so a woken peer is waited for this
// long, then the spin above starts.
constexpr long kWakeSpinNanoseconds = 1'000'000;

// A yield to a peer on this CPU comes back within the peer's work on one
// frame, a few microseconds, unless another task took the CPU: then a
// slice (a few ms) later. A peer that worked long on a frame makes the
// yield late too, but then the pair had the CPU to itself, which a late
// yield that came back with the frame is checked for (OthersHadTheCpu).
// After a late yield for another task, this side sleeps at once for a
// pause, then tries a yield again. The pause doubles with each late yield
// and halves with each prompt one, so that on a busy CPU a late yield
// costs about one slice a second, while a peer that once worked long on a
// frame costs no more than the first pause. (A first pause of 10 ms made a
// short pass on a busy CPU pay a slice every few milliseconds: 100 hits
// took as long as over the socket.)
constexpr long kLateYieldNanoseconds = 200'000;
constexpr long kFirstPauseNanoseconds = 100'000'000;
constexpr long kLongestPauseNanoseconds = 1'000'000'000;

constexpr std::size_t kCacheLine = 64;
// Most frames fit here: a name handed out, a message shown, and a batch of
// a hit's marking (the mark, the progress line and the next open) too; a
// line fetched only when the copy reaches it is another trip after the word.
constexpr std::size_t kFetchedBytes = 6 * kCacheLine;

constexpr uint32_t kStandardCapacity = static_cast<uint32_t>(kMaxFrameBytes);
constexpr std::size_t kStandardSize = region::kStandardAreaOffset + 2 * std::size_t{kStandardCapacity};

template <typename T>
std::atomic<T>* At(uint8_t* base, std::size_t offset) {
  static_assert(std::atomic<T>::is_always_lock_free);
  return reinterpret_cast<std::atomic<T>*>(base + offset);
}

uint32_t ReadWord(const uint8_t* base, std::size_t offset) {
  uint32_t value;
  std::memcpy(&value, base + offset, sizeof value);
  return value;
}

void WriteWord(uint8_t* base, std::size_t offset, uint32_t value) { std::memcpy(base + offset, &value, sizeof value); }

long FutexWait(std::atomic<uint32_t>* word, uint32_t expected, int timeout_ms) {
  timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, expected, &timeout, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

long Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// This thread's CPU time and the peer's process's, in ns; -1 when the
// peer's clock cannot be read (unknown, gone, or refused).
long PairCpuTime(pid_t peer) {
  clockid_t peer_clock;
  timespec own, theirs;
  if (peer <= 0 || clock_getcpuclockid(peer, &peer_clock) != 0 || clock_gettime(peer_clock, &theirs) != 0 ||
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own) != 0)
    return -1;
  return (own.tv_sec + theirs.tv_sec) * 1'000'000'000L + own.tv_nsec + theirs.tv_nsec;
}

// After a late yield that came back with the frame: whether another task
// had a share of the CPU, or only the peer's own long work made the yield
// late. Alone on one CPU, the pair's CPU time grows as fast as the clock;
// with another task there, by less. So the first such yield starts a
// count, and the next one tells: another task had the CPU when the pair
// got less than nine tenths of the time between. (A peer on another CPU
// in the meantime counts twice and hides another task: such a count
// errs towards yielding on, as before.) The clocks cost two system calls,
// paid only at late yields.
bool OthersHadTheCpu(const SharedRegion& region, SharedRegion::YieldPause& pause, long now) {
  long used = PairCpuTime(region.peer());
  if (used < 0) return true;
  bool others = pause.counted_since != 0 && (used - pause.pair_cpu) * 10 < (now - pause.counted_since) * 9;
  pause.counted_since = others ? 0 : now;
  pause.pair_cpu = used;
  return others;
}

// The peer reads this side's words as it spins; a store, even of the same
// value, would take the line away from it, so only a change is stored.
void NoteCpu(const Sides& sides, int32_t cpu) {
  if (sides.own_cpu->load(std::memory_order_relaxed) != cpu) sides.own_cpu->store(cpu, std::memory_order_relaxed);
}

// A peer that ends hangs up the socket, then wakes this side; but that
// wake-up changes no word, so it is lost when it comes before this side's
// FUTEX_WAIT, and the end would be seen only at the timeout. A look at the
// socket just before sleeping narrows that gap to a few instructions.
bool SocketStirred(int fd) {
  if (fd < 0) return false;
  pollfd watch{fd, POLLIN | POLLRDHUP, 0};
  return poll(&watch, 1, 0) > 0 && watch.revents != 0;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Two areas that lie inside the region, after the header, apart.
bool SoundAreas(std::size_t size, uint32_t a_offset, uint32_t a_capacity, uint32_t b_offset, uint32_t b_capacity) {
  auto inside = [&](uint32_t offset, uint32_t capacity) {
    return offset >= region::kHeaderBytes && capacity > 0 && uint64_t{offset} + capacity <= size;
  };
  bool apart = uint64_t{a_offset} + a_capacity <= b_offset || uint64_t{b_offset} + b_capacity <= a_offset;
  return inside(a_offset, a_capacity) && inside(b_offset, b_capacity) && apart;
}

}  // namespace

SharedRegion::~SharedRegion() {
  if (base_) munmap(base_, size_);
  CloseFd();
}

void SharedRegion::CloseFd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void SharedRegion::Layout(bool editor, uint32_t request_offset, uint32_t request_capacity, uint32_t answer_offset,
                          uint32_t answer_capacity) {
  Channel request{At<uint32_t>(base_, region::kRequestSeq), At<uint32_t>(base_, region::kRequestLength),
                  base_ + request_offset, request_capacity};
  Channel answer{At<uint32_t>(base_, region::kAnswerSeq), At<uint32_t>(base_, region::kAnswerLength),
                 base_ + answer_offset, answer_capacity};
  std::size_t own = editor ? region::kEditorSide : region::kProgramSide;
  std::size_t peer = editor ? region::kProgramSide : region::kEditorSide;
  sides_ = Sides{At<uint32_t>(base_, own), At<int32_t>(base_, own + 4), At<uint32_t>(base_, peer),
                 At<int32_t>(base_, peer + 4)};
  out_ = editor ? answer : request;
  in_ = editor ? request : answer;
}

bool SharedRegion::Create(uint32_t capabilities) {
  fd_ = memfd_create("korvo-link", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd_ < 0) return false;
  // Sealed at its size, so that the program can map it without fearing a
  // shrink that would turn its reads into SIGBUS.
  if (ftruncate(fd_, static_cast<off_t>(kStandardSize)) != 0 ||
      fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    CloseFd();
    return false;
  }
  void* mapped = mmap(nullptr, kStandardSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) {
    CloseFd();
    return false;
  }
  base_ = static_cast<uint8_t*>(mapped);
  size_ = kStandardSize;
  uint32_t request_offset = region::kStandardAreaOffset;
  uint32_t answer_offset = request_offset + kStandardCapacity;
  std::memcpy(base_ + region::kMagic, kRegionMagic, 4);
  WriteWord(base_, region::kVersion, kRegionVersion);
  WriteWord(base_, region::kSize, static_cast<uint32_t>(kStandardSize));
  WriteWord(base_, region::kRequestArea, request_offset);
  WriteWord(base_, region::kRequestArea + 4, kStandardCapacity);
  WriteWord(base_, region::kAnswerArea, answer_offset);
  WriteWord(base_, region::kAnswerArea + 4, kStandardCapacity);
  WriteWord(base_, region::kCapabilities, capabilities);
  capabilities_ = capabilities;
  Layout(true, request_offset, kStandardCapacity, answer_offset, kStandardCapacity);
  // Sleeping, not running, until the program has attached: till then the
  // editor waits in the kernel, and the first request must wake it.
  sides_.own_state->store(kSideSleeping);
  sides_.own_cpu->store(sched_getcpu());
  return true;
}

bool SharedRegion::Attach(int fd, std::string& why) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return why = "not a memory file", false;
  int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) return why = "not sealed against shrinking", false;
  if (info.st_size < static_cast<off_t>(region::kHeaderBytes) || info.st_size > (off_t{1} << 30))
    return why = "wrong size", false;
  auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return why = std::string("cannot map: ") + std::strerror(errno), false;
  auto* base = static_cast<uint8_t*>(mapped);
  // The layout is read once, here; whatever the editor writes into the
  // header later changes nothing on this side.
  uint32_t request_offset = ReadWord(base, region::kRequestArea), request_capacity = ReadWord(base, region::kRequestArea + 4);
  uint32_t answer_offset = ReadWord(base, region::kAnswerArea), answer_capacity = ReadWord(base, region::kAnswerArea + 4);
  if (std::memcmp(base + region::kMagic, kRegionMagic, 4) != 0) why = "wrong magic";
  else if (ReadWord(base, region::kVersion) != kRegionVersion) why = "unknown version";
  else if (ReadWord(base, region::kSize) != size) why = "size differs from the file's";
  else if (!SoundAreas(size, request_offset, request_capacity, answer_offset, answer_capacity) ||
           (request_offset | answer_offset) % 8 != 0)
    why = "areas out of place";
  else if (request_capacity < 64 || answer_capacity < 64) why = "areas too small";
  if (!why.empty()) {
    munmap(mapped, size);
    return false;
  }
  base_ = base;
  size_ = size;
  // Bits this side does not know are left alone: a later editor may offer
  // more than batches.
  capabilities_ = ReadWord(base, region::kCapabilities);
  Layout(false, request_offset, request_capacity, answer_offset, answer_capacity);
  sides_.own_state->store(kSideRunning);
  sides_.own_cpu->store(sched_getcpu());
  At<uint32_t>(base_, region::kAttached)->store(kRegionVersion);
  return true;
}

bool SharedRegion::attached() const {
  return base_ && At<uint32_t>(base_, region::kAttached)->load() == kRegionVersion;
}

bool SharedRegion::Publish(const uint8_t* frame, std::size_t size, uint32_t seq) {
  if (size > out_.capacity) return false;
  std::memcpy(out_.area, frame, size);
  PublishLength(static_cast<uint32_t>(size), seq);
  return true;
}

void SharedRegion::PublishLength(uint32_t size, uint32_t seq) {
  out_.length->store(size, std::memory_order_relaxed);
  // Sequentially consistent on both sides: the peer stores its sleeping
  // state before it reads the word, this side stores the word before it
  // reads the state, so one of them always sees the other.
  out_.seq->store(seq);
  woke_peer_ = sides_.peer_state->load() == kSideSleeping;
  if (woke_peer_) FutexWake(out_.seq);
}

void SharedRegion::Nudge() { FutexWake(out_.seq); }

void MarkRunning(SharedRegion& region) {
  const Sides& sides = region.sides();
  NoteCpu(sides, sched_getcpu());
  if (sides.own_state->load(std::memory_order_relaxed) != kSideRunning) sides.own_state->store(kSideRunning);
}

WaitResult WaitForPeer(SharedRegion& region, uint32_t previous, uint32_t want, int timeout_ms, bool spin, int socket_fd) {
  const Channel& in = region.incoming();
  const Sides& sides = region.sides();
  // The first lines of the incoming frame are fetched along with the
  // sequence word on every look, so that the frame arrives with the word
  // rather than in a second trip between the CPUs after it. (A prefetch
  // reads nothing that the language could call a race.)
  std::size_t fetched = std::min<std::size_t>(in.capacity, kFetchedBytes);
  auto look = [&](uint32_t& seen, std::memory_order order = std::memory_order_acquire) {
    for (std::size_t at = 0; at < fetched; at += kCacheLine) __builtin_prefetch(in.area + at, 0, 3);
    seen = in.seq->load(order);
    if (seen == want) return WaitResult::kArrived;
    return seen == previous ? WaitResult::kCheckLink : WaitResult::kOutOfStep;
  };
  uint32_t seen = 0;
  WaitResult result = look(seen);
  if (result != WaitResult::kCheckLink) return result;

  // Spinning only pays while the peer is at work on another CPU. A peer on
  // this CPU runs only once this side stops. When nothing else wants the
  // CPU, a yield hands it straight to the peer, cheaper than a sleep and
  // a wake-up each way. When another task wants it too, the yield hands
  // that task the CPU for the rest of its slice, every frame; so a yield
  // that comes back late for another task makes this side sleep at once
  // for a while: the peer then has the CPU, and its wake-up of this side
  // preempts the other task, as a wake-up over the socket would.
  int own_cpu = sched_getcpu();
  NoteCpu(sides, own_cpu);
  long deadline = 0;
  bool peer_waking = region.woke_peer();
  SharedRegion::YieldPause& pause = region.yield_pause();
  for (unsigned round = 0; spin; ++round) {
    if (sides.peer_state->load(std::memory_order_relaxed) == kSideRunning) {
      if (peer_waking) deadline = 0;  // awake: the usual spin from now
      peer_waking = false;
    } else if (!peer_waking) {
      break;
    }
    bool same_cpu = sides.peer_cpu->load(std::memory_order_relaxed) == own_cpu;
    if (same_cpu || round % 64 == 0) {
      long now = Now();
      if (same_cpu && now < pause.quiet_until) break;
      if (deadline == 0) deadline = now + (peer_waking ? kWakeSpinNanoseconds : kSpinNanoseconds);
      else if (now >= deadline) break;
      if (same_cpu) {
        sched_yield();
        long back = Now();
        NoteCpu(sides, own_cpu = sched_getcpu());
        result = look(seen);
        // Alone with the peer on the CPU, the yield comes back once the
        // peer has answered, however long it worked: a late yield with the
        // frame counts only when other tasks had a share of the CPU.
        if (back - now <= kLateYieldNanoseconds) {
          pause.pause /= 2;
        } else if (result == WaitResult::kCheckLink || OthersHadTheCpu(region, pause, back)) {
          pause.pause = std::clamp(2 * pause.pause, kFirstPauseNanoseconds, kLongestPauseNanoseconds);
          pause.quiet_until = back + pause.pause;
          pause.counted_since = 0;
        }
        if (result != WaitResult::kCheckLink) return result;
        continue;
      }
    }
    if (!same_cpu) CpuRelax();
    if ((result = look(seen)) != WaitResult::kCheckLink) return result;
  }

  // Sequentially consistent, the store and the read after it alike: the
  // peer stores the word before it reads this state, so one of the two
  // always sees the other's store and no wake-up is lost.
  sides.own_state->store(kSideSleeping);
  if ((result = look(seen, std::memory_order_seq_cst)) == WaitResult::kCheckLink) {
    // A frame published before the socket stirred still comes first.
    if (!SocketStirred(socket_fd)) FutexWait(in.seq, seen, timeout_ms);
    result = look(seen);
  }
  NoteCpu(sides, sched_getcpu());
  sides.own_state->store(kSideRunning);
  return result;
}

bool WaitForAttach(SharedRegion& region, int timeout_ms) {
  const Channel& in = region.incoming();
  // The state word says sleeping all along (the region was made so), so
  // the program's first frame wakes this wait.
  if (in.seq->load() == 0) FutexWait(in.seq, 0, timeout_ms);
  if (!region.attached()) return false;
  MarkRunning(region);
  return true;
}

bool CopyIncoming(const SharedRegion& region, uint8_t* out, std::size_t capacity, std::size_t& size) {
  const Channel& in = region.incoming();
  // Read once: the peer may change it while this side copies.
  uint32_t length = in.length->load(std::memory_order_relaxed);
  size = length;
  if (length > in.capacity || length > capacity) return false;
  std::memcpy(out, in.area, length);
  return true;
}

}  // namespace hostlink
