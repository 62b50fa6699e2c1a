// One round trip of the link between two processes: the program's side
// here, an echoing editor in a forked child, over the shared region (as
// the stand-in offers it) and over the socket alone. The request is the
// empty one (registers only), the answer its registers back. Reports the
// median and the 99th percentile per round trip; pinning both processes
// to one CPU shows what a small machine gets:
//   taskset -c 0 link_round_trip_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/link_frame.h"
#include "platform/posix/shared_link.h"

namespace {

constexpr int kWaitMs = 50;

// (Built with the core's charset, which has no micro sign for <chrono>.)
double NowMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

std::vector<uint8_t> EmptyRequest() {
  hostlink::Request request;
  request.regs.ax = 0x20CA;
  return hostlink::EncodeRequest(request);
}

// The editor's side: answers every request with its registers until the
// socket closes.
[[noreturn]] void Echo(int fd, hostlink::SharedRegion* region) {
  std::vector<uint8_t> frame(hostlink::kMaxFrameBytes);
  // The program attaches before the first round trip: serving, this side
  // runs (the region is made with it sleeping).
  if (region) hostlink::MarkRunning(*region);
  for (uint32_t seq = 1;; ++seq) {
    hostlink::Request request;
    if (region) {
      bool spin = true;
      while (hostlink::WaitForPeer(*region, seq - 1, seq, kWaitMs, spin) != hostlink::WaitResult::kArrived) {
        spin = false;
        char byte;
        if (recv(fd, &byte, 1, MSG_DONTWAIT) == 0) _exit(0);
      }
      std::size_t size = 0;
      hostlink::CopyIncoming(*region, frame.data(), frame.size(), size);
      hostlink::BufferSource source(frame.data(), size);
      if (!hostlink::DecodeRequest(source, request).empty()) _exit(1);
    } else {
      hostlink::FdSource source(fd);
      if (!hostlink::DecodeRequest(source, request).empty()) _exit(0);
    }
    hostlink::Answer answer;
    answer.regs = request.regs;
    std::size_t size = 0;
    if (region) {
      const hostlink::Channel& out = region->outgoing();
      hostlink::EncodeAnswerInto(answer, out.area, out.capacity, size);
      region->PublishLength(static_cast<uint32_t>(size), seq);
    } else {
      hostlink::EncodeAnswerInto(answer, frame.data(), frame.size(), size);
      if (!hostlink::WriteFrame(fd, frame.data(), size).empty()) _exit(0);
    }
  }
}

void RoundTrip(benchmark::State& state, bool shared) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return state.SkipWithError("socketpair");
  hostlink::SharedRegion editor_region;
  if (shared && !editor_region.Create()) return state.SkipWithError("memfd");
  pid_t child = fork();
  if (child == 0) {
    close(fds[1]);
    Echo(fds[0], shared ? &editor_region : nullptr);
  }
  close(fds[0]);
  hostlink::SharedRegion region;
  std::string why;
  if (shared && !region.Attach(editor_region.fd(), why)) return state.SkipWithError(why.c_str());

  std::vector<uint8_t> request = EmptyRequest();
  std::vector<uint8_t> answer(hostlink::kMaxFrameBytes);
  std::vector<double> times;
  times.reserve(1 << 20);
  uint32_t seq = 0;
  for (auto _ : state) {
    double start = NowMicroseconds();
    std::size_t size = 0;
    if (shared) {
      ++seq;
      hostlink::MarkRunning(region);
      region.Publish(request.data(), request.size(), seq);
      for (bool spin = true; hostlink::WaitForPeer(region, seq - 1, seq, kWaitMs, spin) != hostlink::WaitResult::kArrived;)
        spin = false;
      hostlink::CopyIncoming(region, answer.data(), answer.size(), size);
    } else {
      hostlink::WriteFrame(fds[1], request.data(), request.size());
      hostlink::FdSource source(fds[1]);
      if (!hostlink::ReadAnswerFrame(source, answer.data(), size).empty()) {
        state.SkipWithError("broken answer");
        break;
      }
    }
    hostlink::AnswerView view;
    if (hostlink::DecodeAnswer(answer.data(), size, nullptr, 0, view)) {
      state.SkipWithError("broken answer");
      break;
    }
    benchmark::DoNotOptimize(view.regs.ax);
    times.push_back(NowMicroseconds() - start);
  }
  close(fds[1]);
  waitpid(child, nullptr, 0);
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters["p50_us"] = times[times.size() / 2];
  state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_RoundTripShared(benchmark::State& state) { RoundTrip(state, true); }
void BM_RoundTripSocket(benchmark::State& state) { RoundTrip(state, false); }

BENCHMARK(BM_RoundTripShared)->Iterations(200000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTripSocket)->Iterations(200000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
