#include "standin/link_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/link_frame.h"

namespace standin {

namespace {

struct FaultRow {
  Fault fault;
  const char* name;
};

constexpr FaultRow kFaults[] = {
    {Fault::kWrongMagic, "wrong-magic"},
    {Fault::kWrongVersion, "wrong-version"},
    {Fault::kBlockOutOfBounds, "block-out-of-bounds"},
    {Fault::kBlockOutsideWindow, "block-outside-window"},
    {Fault::kOversizeFrame, "oversize-frame"},
    {Fault::kCloseMidFrame, "close-mid-frame"},
    {Fault::kCloseInsteadOfAnswer, "close-instead-of-answer"},
};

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

Exec BuildExec(const ChildLaunch& launch, int child_fd) {
  Exec exec;
  exec.argv_text.push_back(launch.program);
  exec.argv_text.insert(exec.argv_text.end(), launch.args.begin(), launch.args.end());
  exec.envp_text = launch.environment;
  if (!launch.unset_fd_variable) {
    if (launch.fd_variable) exec.envp_text.push_back("YMSVC_FD=" + *launch.fd_variable);
    else if (child_fd >= 0) exec.envp_text.push_back("YMSVC_FD=" + std::to_string(child_fd));
  }
  exec.Finish();
  return exec;
}

[[noreturn]] void StartChild(const ChildLaunch& launch, Exec& exec, int child_fd) {
  if (launch.stdout_fd >= 0) dup2(launch.stdout_fd, STDOUT_FILENO);
  if (launch.stderr_fd >= 0) dup2(launch.stderr_fd, STDERR_FILENO);
  // The child's end must survive exec; every other descriptor of ours is
  // close-on-exec already.
  if (child_fd >= 0) fcntl(child_fd, F_SETFD, 0);
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
  execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  const char message[] = "yumo-standin: cannot start the program\n";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(127);
}

// Waits for the child, killing it once the time is up.
int WaitForChild(pid_t child, int seconds, bool& timed_out) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (true) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return status;
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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

// An offset in the transfer segment that no window of request covers.
uint16_t UncoveredOffset(const hostlink::Request& request) {
  uint32_t end = 0;
  for (const hostlink::Window& window : request.outputs) end = std::max(end, uint32_t{window.offset} + window.length);
  return static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFF0));
}

std::vector<uint8_t> BrokenAnswer(Fault fault, const hostlink::Request& request, hostlink::Answer answer) {
  switch (fault) {
    case Fault::kBlockOutOfBounds:
      answer.blocks.push_back(hostlink::Block{0x2000, 0xFFF0, std::vector<uint8_t>(0x20, 'x')});
      break;
    case Fault::kBlockOutsideWindow:
      answer.blocks.push_back(hostlink::Block{hostlink::kTransferSegment, UncoveredOffset(request), {'x', 0}});
      break;
    case Fault::kOversizeFrame:
      for (int i = 0; i < 17; ++i)
        answer.blocks.push_back(hostlink::Block{static_cast<uint16_t>(0x1000 + i * 0x1000), 0,
                                                std::vector<uint8_t>(0xFFFF, 0)});
      break;
    default:
      break;
  }
  std::vector<uint8_t> frame = hostlink::EncodeAnswer(answer);
  if (fault == Fault::kWrongMagic) frame[1] = 'B';
  if (fault == Fault::kWrongVersion) frame[2] = 2;
  if (fault == Fault::kCloseMidFrame) frame.resize(frame.size() / 2);
  return frame;
}

}  // namespace

const char* FaultName(Fault fault) {
  for (const FaultRow& row : kFaults)
    if (row.fault == fault) return row.name;
  return "?";
}

std::optional<Fault> FaultByName(const std::string& name) {
  for (const FaultRow& row : kFaults)
    if (name == row.name) return row.fault;
  return std::nullopt;
}

std::string DescribeWaitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "killed by signal " + std::to_string(WTERMSIG(wait_status));
  return "status " + std::to_string(wait_status);
}

std::optional<Fault> LinkServer::TakeFault(int number, const hostlink::Request& request) {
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

// Why no request will come, or empty when one is on its way. A program that
// ends without reading the whole of an answer (as after a broken one)
// resets the link rather than closing it; how much it read first is a
// matter of timing, so both read as the same event.
static std::string WaitForRequest(int fd) {
  char byte;
  while (true) {
    ssize_t got = recv(fd, &byte, 1, MSG_PEEK);
    if (got > 0) return {};
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return "the program closed the link";
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return "no request came in time; link closed";
    return std::string("link read failed: ") + std::strerror(errno);
  }
}

void LinkServer::Serve(int fd, ServeResult& result) {
  for (int number = 1;; ++number) {
    if (std::string gone = WaitForRequest(fd); !gone.empty()) return result.events.push_back(gone);
    hostlink::FdSource source(fd);
    hostlink::Request request;
    std::string error = hostlink::DecodeRequest(source, request);
    if (error.empty()) error = CheckRequest(request);
    if (!error.empty()) {
      result.events.push_back("broken request frame: " + error + "; link closed");
      return;
    }
    hostlink::Answer answer;
    if (!editor_.Serve(request, answer)) {
      result.events.push_back("the editor closed the link instead of answering #" + std::to_string(number));
      return;
    }
    std::optional<Fault> fault = TakeFault(number, request);
    std::vector<uint8_t> frame = fault ? BrokenAnswer(*fault, request, answer) : hostlink::EncodeAnswer(answer);
    if (fault) result.events.push_back(std::string("fault ") + FaultName(*fault) + " in the answer to #" +
                                       std::to_string(number));
    if (fault == Fault::kCloseInsteadOfAnswer) return;
    error = hostlink::WriteFrame(fd, frame);
    if (fault == Fault::kCloseMidFrame) return;
    // The program may give up on a broken frame before it has all of it.
    if (!error.empty() && !fault) {
      result.events.push_back(error + "; link closed");
      return;
    }
  }
}

ServeResult LinkServer::Run(const ChildLaunch& launch) {
  ServeResult result;
  LinkEnds ends;
  if (!MakeLink(launch.link, ends)) {
    result.events.push_back(std::string("cannot make the link: ") + std::strerror(errno));
    result.wait_status = 127 << 8;
    return result;
  }
  Exec exec = BuildExec(launch, ends.child);
  pid_t child = fork();
  if (child == 0) StartChild(launch, exec, ends.child);
  if (ends.child >= 0) close(ends.child);
  if (child < 0) {
    result.events.push_back(std::string("cannot start the program: ") + std::strerror(errno));
    if (ends.server >= 0) close(ends.server);
    result.wait_status = 127 << 8;
    return result;
  }
  if (launch.link == LinkKind::kSocket) {
    SetTimeouts(ends.server, launch.timeout_seconds);
    Serve(ends.server, result);
  }
  if (ends.server >= 0) close(ends.server);
  result.wait_status = WaitForChild(child, launch.timeout_seconds, result.timed_out);
  if (result.timed_out) result.events.push_back("the program did not end in time and was killed");
  return result;
}

}  // namespace standin
