#include "standin/link_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/link_frame.h"
#include "standin/link_faults.h"

namespace standin {

namespace {

// How long the editor sleeps on the shared region before it looks at the
// socket again: a program that has ended is noticed within this time.
constexpr int kHangUpCheckMs = 50;

// The two descriptors of a link: the server's and the child's (-1 when
// that kind of link has none).
struct LinkEnds {
  int server = -1;
  int child = -1;
};

bool MakeLink(LinkKind kind, LinkEnds& ends) {
  int fds[2];
  switch (kind) {
    case LinkKind::kNone: return true;
    case LinkKind::kSocket:
    case LinkKind::kDatagram:
      if (socketpair(AF_UNIX, (kind == LinkKind::kSocket ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
      break;
    case LinkKind::kPipe:
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      break;
    case LinkKind::kUnconnected:
      ends.child = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      return ends.child >= 0;
  }
  ends.server = fds[0];
  ends.child = fds[1];
  return true;
}

void SetTimeouts(int fd, int seconds) {
  timeval limit{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Everything the child needs, built before fork so that the child only
// calls what is safe there.
struct Exec {
  std::vector<std::string> argv_text, envp_text;
  std::vector<char*> argv, envp;

  void Finish() {
    for (std::string& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : envp_text) envp.push_back(text.data());
    envp.push_back(nullptr);
  }
};

Exec BuildExec(const ChildLaunch& launch, int child_fd, int region_fd) {
  Exec exec;
  exec.argv_text.push_back(launch.program);
  exec.argv_text.insert(exec.argv_text.end(), launch.args.begin(), launch.args.end());
  exec.envp_text = launch.environment;
  if (!launch.unset_fd_variable) {
    if (launch.fd_variable) exec.envp_text.push_back("YMSVC_FD=" + *launch.fd_variable);
    else if (child_fd >= 0) exec.envp_text.push_back("YMSVC_FD=" + std::to_string(child_fd));
  }
  if (region_fd >= 0) {
    // Only the region offered here may be named.
    std::erase_if(exec.envp_text, [](const std::string& entry) { return entry.rfind("YMSVC_SHM=", 0) == 0; });
    exec.envp_text.push_back("YMSVC_SHM=" + std::to_string(region_fd));
  }
  exec.Finish();
  return exec;
}

[[noreturn]] void StartChild(const ChildLaunch& launch, Exec& exec, int child_fd, int region_fd) {
  if (launch.own_session) setsid();
  if (launch.stdin_fd >= 0) dup2(launch.stdin_fd, STDIN_FILENO);
  if (launch.stdout_fd >= 0) dup2(launch.stdout_fd, STDOUT_FILENO);
  if (launch.stderr_fd >= 0) dup2(launch.stderr_fd, STDERR_FILENO);
  // The child's end and the region must survive exec; every other
  // descriptor of ours is close-on-exec already.
  if (child_fd >= 0) fcntl(child_fd, F_SETFD, 0);
  if (region_fd >= 0) fcntl(region_fd, F_SETFD, 0);
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
  execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  const char message[] = "yumo-standin: cannot start the program\n";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(127);
}

// Waits for the child, killing it once the time is up. A descriptor for the
// process turns readable the moment it ends, so a short run costs what it
// does, not the rest of a polling interval; a kernel without one is polled.
int WaitForChild(pid_t child, int seconds, bool& timed_out) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  int process_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  while (true) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (process_fd >= 0) SocketReadable(process_fd, static_cast<int>(std::clamp<long long>(left.count(), 0, 1000)));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (process_fd >= 0) close(process_fd);
  return status;
}

// The program stages everything in the transfer segment; a request that
// names other memory breaks the link contract.
std::string CheckRequest(const hostlink::Request& request) {
  for (const hostlink::Block& block : request.inputs)
    if (block.segment != hostlink::kTransferSegment) return "input block outside the transfer segment";
  for (const hostlink::Window& window : request.outputs)
    if (window.segment != hostlink::kTransferSegment) return "output window outside the transfer segment";
  return {};
}


}  // namespace


std::string DescribeWaitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "killed by signal " + std::to_string(WTERMSIG(wait_status));
  return "status " + std::to_string(wait_status);
}

std::optional<Fault> LinkServer::TakeFault(int number, const hostlink::Request& request) {
  if (faults_.empty()) return std::nullopt;
  Service service = ClassifyRequest(request.regs);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    bool due = it->service ? *it->service == service : it->request == number;
    if (!due) continue;
    Fault fault = it->fault;
    faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

bool SocketReadable(int fd, int timeout_ms) {
  pollfd watch{fd, POLLIN, 0};
  while (true) {
    int ready = poll(&watch, 1, timeout_ms);
    if (ready >= 0 || errno != EINTR) return ready > 0;
  }
}

namespace {

// Where the next request is to be read, or why none will come.
struct Arrival {
  enum class Kind { kSocket, kRegion, kGone } kind = Kind::kGone;
  std::string why;
};

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// What the program does with the region offered: not yet known, taken, or
// left (no region offered, or a request came over the socket first: the
// program takes the region before its first request, if at all).
enum class RegionUse { kUndecided, kTaken, kLeft };

// Waits for request number seq over the region (once the program has taken
// it) or for bytes on the socket: a request from a program that kept to
// the socket, or its end.
Arrival AwaitRequest(int fd, hostlink::SharedRegion* region, RegionUse& use, uint32_t seq, int timeout_seconds) {
  using Kind = Arrival::Kind;
  // Read only once a wait has come back empty: nearly every request is
  // there by the end of the first, and the clock costs more than it.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  auto time_left = [&] {
    if (!deadline) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    return MillisecondsLeft(*deadline);
  };
  int pause_ms = 1;  // the program takes the region before its first request
  for (bool spin = true;; spin = false) {
    if (use == RegionUse::kUndecided) {
      // Asleep on the region, where the program's first request wakes this
      // side at once; the socket is looked at after each wake-up.
      if (hostlink::WaitForAttach(*region, std::min(pause_ms, time_left()))) use = RegionUse::kTaken;
      else if (SocketReadable(fd, 0)) return {Kind::kSocket, {}};
      pause_ms = std::min(pause_ms * 2, kHangUpCheckMs);
    }
    if (use == RegionUse::kTaken) {
      hostlink::WaitResult result = hostlink::WaitForPeer(*region, seq - 1, seq, kHangUpCheckMs, spin, fd);
      if (result == hostlink::WaitResult::kArrived) return {Kind::kRegion, {}};
      if (result == hostlink::WaitResult::kOutOfStep)
        return {Kind::kGone, "broken request frame: request out of sequence in the shared region; link closed"};
      if (SocketReadable(fd, 0)) return {Kind::kSocket, {}};
    } else if (use == RegionUse::kLeft && SocketReadable(fd, time_left())) {
      return {Kind::kSocket, {}};
    }
    if (time_left() == 0) return {Kind::kGone, "no request came in time; link closed"};
  }
}

}  // namespace


// Serves requests until the link is done; returns whether the program is
// to be woken to find it so (an editor that dies wakes nobody).
bool LinkServer::Serve(int fd, hostlink::SharedRegion* region, int timeout_seconds, ServeResult& result) {
  uint32_t region_seq = 0;
  RegionUse use = region ? RegionUse::kUndecided : RegionUse::kLeft;
  int number = 0;
  while (true) {
    Arrival arrival = AwaitRequest(fd, region, use, region_seq + 1, timeout_seconds);
    if (arrival.kind == Arrival::Kind::kGone) return result.events.push_back(arrival.why), true;
    bool by_region = arrival.kind == Arrival::Kind::kRegion;
    if (!by_region && use == RegionUse::kUndecided) use = RegionUse::kLeft;
    if (!by_region) {
      hostlink::FdSource source(fd);
      std::string error = hostlink::DecodeRequest(source, request_);
      // A program that ends without reading the whole of an answer (as
      // after a broken one) resets the link rather than closing it; how
      // much it read first is a matter of timing, so both read the same.
      if (!error.empty() && source.ended_before_frame())
        return result.events.push_back("the program closed the link"), true;
      if (!error.empty() && source.timed_out_before_frame())
        return result.events.push_back("no request came in time; link closed"), true;
      Outcome outcome = ServeOne(++number, error, true, fd, nullptr, 0, result);
      if (outcome != Outcome::kNext && outcome != Outcome::kAnswered) return outcome == Outcome::kClosedWake;
      continue;
    }
    ++region_seq;
    // Copied out first: the program may go on writing into the region.
    std::size_t size = 0;
    if (!hostlink::CopyIncoming(*region, region_copy_.get(), hostlink::kMaxFrameBytes, size)) {
      result.events.push_back("broken request frame: frame larger than 1 MiB; link closed");
      return true;
    }
    // A batch: frames back to back, served in order; only the last one's
    // answer goes back. Without batches offered, one frame fills the length.
    hostlink::BufferSource source(region_copy_.get(), size);
    bool batches = region->takes_batches();
    Outcome outcome = Outcome::kNext;
    do {
      std::string error = hostlink::DecodeRequest(source, request_);
      if (error.empty() && !batches && source.left() != 0) error = "request longer than its frame";
      outcome = ServeOne(++number, error, source.left() == 0, fd, region, region_seq, result);
    } while (outcome == Outcome::kNext && source.left() != 0);
    if (outcome != Outcome::kNext && outcome != Outcome::kAnswered) return outcome == Outcome::kClosedWake;
  }
}

// Serves request_ (decoded with error), request number number; last says
// whether its answer is the one to send.
LinkServer::Outcome LinkServer::ServeOne(int number, std::string error, bool last, int fd,
                                         hostlink::SharedRegion* region, uint32_t region_seq,
                                         ServeResult& result) {
  hostlink::Request& request = request_;
  if (error.empty()) error = CheckRequest(request);
  if (!error.empty()) {
    result.events.push_back("broken request frame: " + error + "; link closed");
    return Outcome::kClosedWake;
  }
  hostlink::Answer& answer = answer_;
  if (!editor_.Serve(request, answer)) {
    result.events.push_back("the editor closed the link instead of answering #" + std::to_string(number));
    return Outcome::kClosedWake;
  }
  if (std::optional<Fault> fault = TakeFault(number, request)) {
    result.events.push_back(std::string("fault ") + FaultName(*fault) + " in the answer to #" +
                            std::to_string(number));
    // In a batch the broken answer goes back at once, in place of the last
    // frame's: the program ends on it, as it would have at this request.
    ++result.answers;
    if (!SendFault(*fault, request, answer, fd, region, region_seq))
      return *fault != Fault::kVanish && *fault != Fault::kStall ? Outcome::kClosedWake : Outcome::kClosed;
    return Outcome::kAnswered;
  }
  // A posted request's answer is never read: the next frame goes on.
  if (!last) return Outcome::kNext;
  ++result.answers;
  // Grown, never shrunk: a resize up would clear the bytes for every answer.
  if (std::size_t needed = hostlink::AnswerFrameSize(answer); frame_.size() < needed) frame_.resize(needed);
  std::size_t size = 0;
  hostlink::EncodeAnswerInto(answer, frame_.data(), frame_.size(), size);
  if (region) {
    // Encoded here and copied over in one go, not written field by field
    // into lines that the program reads as it waits.
    if (region->Publish(frame_.data(), size, region_seq)) return Outcome::kNext;
    error = "answer larger than the shared area";
  } else {
    error = hostlink::WriteFrame(fd, frame_.data(), size);
    if (error.empty()) return Outcome::kNext;
  }
  result.events.push_back(error + "; link closed");
  return Outcome::kClosedWake;
}

ServeResult LinkServer::Run(const ChildLaunch& launch) {
  ServeResult result;
  LinkEnds ends;
  if (!MakeLink(launch.link, ends)) {
    result.events.push_back(std::string("cannot make the link: ") + std::strerror(errno));
    result.wait_status = 127 << 8;
    return result;
  }
  hostlink::SharedRegion region;
  bool offer = launch.link == LinkKind::kSocket && launch.transport != Transport::kSocket;
  uint32_t capabilities = launch.transport == Transport::kShared ? hostlink::kTakesBatches : 0;
  // An editor that cannot make the region still serves the socket.
  if (offer && !region.Create(capabilities)) offer = false;
  Exec exec = BuildExec(launch, ends.child, offer ? region.fd() : -1);
  pid_t child = fork();
  if (child == 0) StartChild(launch, exec, ends.child, offer ? region.fd() : -1);
  if (child > 0 && launch.started) launch.started(child);
  if (child > 0) region.set_peer(child);
  if (ends.child >= 0) close(ends.child);
  region.CloseFd();
  if (child < 0) {
    result.events.push_back(std::string("cannot start the program: ") + std::strerror(errno));
    if (ends.server >= 0) close(ends.server);
    result.wait_status = 127 << 8;
    return result;
  }
  bool wake = false;
  if (launch.link == LinkKind::kSocket) {
    SetTimeouts(ends.server, launch.timeout_seconds);
    wake = Serve(ends.server, offer ? &region : nullptr, launch.timeout_seconds, result);
  }
  if (ends.server >= 0) close(ends.server);
  // A program that waits on the region looks at the socket when woken.
  if (offer && wake) region.Nudge();
  result.wait_status = WaitForChild(child, launch.timeout_seconds, result.timed_out);
  if (result.timed_out) result.events.push_back("the program did not end in time and was killed");
  return result;
}

}  // namespace standin
