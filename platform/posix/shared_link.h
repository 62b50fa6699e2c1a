// The shared-memory transport of the editor link (docs/hosting.md, "The
// shared-region transport"): the same frames as the socket, passed through
// a sealed memfd that the editor offers in YMSVC_SHM. Both sides use this
// file: the editor creates and serves the region, the program attaches to
// it. Neither side trusts what the other writes there: a frame is copied
// out before it is read, and the layout is taken once, when attaching.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace hostlink {

constexpr uint32_t kRegionVersion = 1;
constexpr char kRegionMagic[4] = {'K', 'L', 'S', 'R'};

// Where everything lies, as offsets from the region's start. Native byte
// order: both sides run on one machine.
namespace region {
constexpr std::size_t kMagic = 0;             // 4 bytes
constexpr std::size_t kVersion = 4;           // uint32
constexpr std::size_t kSize = 8;              // uint32: the whole region
constexpr std::size_t kRequestArea = 12;      // uint32 offset, uint32 capacity
constexpr std::size_t kAnswerArea = 20;       // uint32 offset, uint32 capacity
constexpr std::size_t kAttached = 28;         // uint32: the version the program took, 0: none
constexpr std::size_t kCapabilities = 32;     // uint32, written by the editor: what it takes beyond one frame
constexpr std::size_t kRequestSeq = 64;       // uint32, written by the program
constexpr std::size_t kRequestLength = 68;    // uint32
constexpr std::size_t kAnswerSeq = 128;       // uint32, written by the editor
constexpr std::size_t kAnswerLength = 132;    // uint32
constexpr std::size_t kEditorSide = 192;      // uint32 state, int32 cpu
constexpr std::size_t kProgramSide = 256;     // uint32 state, int32 cpu
constexpr std::size_t kHeaderBytes = 320;
// The layout the stand-in offers: a page of header, then one maximal frame
// each way.
constexpr std::size_t kStandardAreaOffset = 4096;
}  // namespace region

// Bits of the capability word. kTakesBatches: the request area may hold
// several request frames back to back, served in order and answered once.
constexpr uint32_t kTakesBatches = 1;

// A side's state word: kRunning while it works or spins (worth spinning
// for, when it runs on another CPU), kSleeping while it waits in the kernel.
constexpr uint32_t kSideSleeping = 0;
constexpr uint32_t kSideRunning = 1;

// One direction of the region: a sequence word, a length and the frame.
struct Channel {
  std::atomic<uint32_t>* seq = nullptr;
  std::atomic<uint32_t>* length = nullptr;
  uint8_t* area = nullptr;
  uint32_t capacity = 0;
};

// One side's published state, and where it reads its peer's.
struct Sides {
  std::atomic<uint32_t>* own_state = nullptr;
  std::atomic<int32_t>* own_cpu = nullptr;
  std::atomic<uint32_t>* peer_state = nullptr;
  std::atomic<int32_t>* peer_cpu = nullptr;
};

class SharedRegion {
 public:
  SharedRegion() = default;
  ~SharedRegion();
  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;

  // Editor: makes a sealed memfd with the standard layout and the
  // capability word given; fd() is then its descriptor (close-on-exec), to
  // hand to the child. False with errno set.
  bool Create(uint32_t capabilities = kTakesBatches);
  // Program: maps the region behind fd and checks it. Any fault leaves the
  // region unused (the socket link then serves), with the reason in why.
  bool Attach(int fd, std::string& why);

  bool ok() const { return base_ != nullptr; }
  // The whole region, for an editor's tests that break it on purpose.
  uint8_t* base() const { return base_; }
  std::size_t size() const { return size_; }
  int fd() const { return fd_; }
  void CloseFd();
  bool attached() const;  // editor: the program has taken the region
  // Program: the editor's capability word said it takes batches.
  bool takes_batches() const { return (capabilities_ & kTakesBatches) != 0; }

  // The direction this side writes into and the one it reads from.
  const Channel& outgoing() const { return out_; }
  const Channel& incoming() const { return in_; }
  const Sides& sides() const { return sides_; }

  // Writes frame into the outgoing area and publishes it as number seq,
  // waking the peer when it sleeps. False when it does not fit.
  bool Publish(const uint8_t* frame, std::size_t size, uint32_t seq);
  // Sets the outgoing length to size without writing a frame (a frame too
  // large for the area is announced so, and the peer refuses it).
  void PublishLength(uint32_t size, uint32_t seq);
  // Wakes the peer without publishing anything (the link is closing).
  void Nudge();
  // Whether the last frame published found the peer asleep and woke it.
  bool woke_peer() const { return woke_peer_; }
  // When a yield to a peer on this side's CPU came back late and without
  // the frame awaited (the CPU has other work), this side sleeps at once instead until quiet_until
  // (CLOCK_MONOTONIC, ns), for a pause that doubles while yields stay late.
  struct YieldPause {
    long quiet_until = 0;
    long pause = 0;
    // Since when (CLOCK_MONOTONIC, ns; 0: not counting) and from what CPU
    // time of the pair (ns) this side counts whether the pair had its CPU
    // to itself; see OthersHadTheCpu in shared_link.cpp.
    long counted_since = 0;
    long pair_cpu = 0;
  };
  YieldPause& yield_pause() { return yield_pause_; }
  // The peer's process, whose CPU time tells its own long work from
  // another task's (0: unknown, and every late yield counts).
  void set_peer(pid_t peer) { peer_ = peer; }
  pid_t peer() const { return peer_; }

 private:
  void Layout(bool editor, uint32_t request_offset, uint32_t request_capacity, uint32_t answer_offset,
              uint32_t answer_capacity);

  uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  Channel out_, in_;
  Sides sides_;
  bool woke_peer_ = false;
  YieldPause yield_pause_;
  pid_t peer_ = 0;
  uint32_t capabilities_ = 0;
};

// How a wait for the peer's next frame ended.
enum class WaitResult {
  kArrived,    // the incoming sequence word reached the number waited for
  kCheckLink,  // woken or timed out without it: look at the socket
  kOutOfStep,  // the sequence word holds a number that is neither
};

// Waits until incoming's sequence word equals want, for at most timeout_ms
// in the kernel. With spin, it spins first, for a bounded time, but only
// while the peer says it runs (or was just woken by this side) and runs on
// another CPU (on this CPU it yields instead, while yields come back
// promptly); then it sleeps on the futex, unless socket_fd (the link's
// socket, or -1) has turned readable or hung up: then kCheckLink at once.
// previous is the value the word held before the peer's frame.
WaitResult WaitForPeer(SharedRegion& region, uint32_t previous, uint32_t want, int timeout_ms, bool spin,
                       int socket_fd = -1);

// Editor: sleeps on the request sequence word until the program's first
// request wakes it, or for at most timeout_ms; true once the program has
// taken the region (this side is then marked running).
bool WaitForAttach(SharedRegion& region, int timeout_ms);

// Marks this side as running, on the CPU it is on now.
void MarkRunning(SharedRegion& region);

// Copies the incoming frame into out (capacity bytes); size is what was
// copied. False when its announced length passes capacity or the area;
// size is then that length, as read (once: the peer may change it).
bool CopyIncoming(const SharedRegion& region, uint8_t* out, std::size_t capacity, std::size_t& size);

}  // namespace hostlink
