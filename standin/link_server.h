// The editor's side of the link: starts the program as a child exactly as
// the link contract says (a connected stream socket pair, the child's end
// not close-on-exec and named in YMSVC_FD), serves its requests with an
// Editor until it exits, and returns how it ended. For tests of the
// program's link client it can break its own answers on purpose.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/posix/link_types.h"
#include "platform/posix/shared_link.h"
#include "standin/service.h"

namespace standin {

// How the answers travel when the link is a socket: the editor offers the
// shared region of docs/hosting.md beside it (the program takes it or
// keeps to the socket), or offers nothing.
enum class Transport {
  kShared,
  kSharedWithoutBatches,  // the region with a capability word of 0: one frame a request
  kSocket,
};

// What the child finds behind YMSVC_FD.
enum class LinkKind {
  kSocket,       // the link: a connected stream socket pair
  kNone,         // no descriptor at all
  kPipe,         // a pipe's end: no socket
  kDatagram,     // a connected datagram socket pair: no stream
  kUnconnected,  // a stream socket connected to nothing
};

// Ways to break an answer frame (or not to answer at all).
enum class Fault {
  kWrongMagic,          // "KB" in place of "KA"
  kWrongVersion,        // frame version 2
  kBlockOutOfBounds,    // a block whose offset + length passes 65536
  kBlockOutsideWindow,  // a block in the transfer area outside every window
  kOversizeFrame,       // more than 1 MiB of blocks
  kCloseMidFrame,       // half the answer, then the link closes
  kCloseInsteadOfAnswer,
  // The link closed without an answer and without waking the program, as
  // a dying editor leaves it.
  kVanish,
  // The request held for a second, then kVanish: an editor that stops
  // answering and goes.
  kStall,
  // Over the shared region only (on the socket they answer as usual):
  kGarbageInRegion,  // random bytes over the whole region instead of an answer
  kRewriteAnswer,    // the answer published, then written over again and again
};

const char* FaultName(Fault fault);  // "wrong-magic", ...
std::optional<Fault> FaultByName(const std::string& name);

struct FaultPlan {
  Fault fault = Fault::kWrongMagic;
  int request = 0;                 // the n-th request (from 1); 0: see service
  std::optional<Service> service;  // the first request of this service
};

struct ChildLaunch {
  std::string program;
  std::vector<std::string> args;         // after the program's own name
  std::vector<std::string> environment;  // NAME=value, YMSVC_FD excepted
  // YMSVC_FD as the child sees it: the link descriptor's number when
  // fd_variable is empty and the link has a descriptor; else this text;
  // unset_fd_variable leaves it out altogether.
  std::optional<std::string> fd_variable;
  bool unset_fd_variable = false;
  std::string directory;                 // empty: the server's own
  int stdout_fd = -1;                    // -1: the server's own
  int stderr_fd = -1;
  LinkKind link = LinkKind::kSocket;
  Transport transport = Transport::kShared;  // with LinkKind::kSocket only
  int timeout_seconds = 30;              // then the child is killed
  int stdin_fd = -1;                     // -1: the server's own
  // The child leads a session of its own, without a controlling terminal,
  // and with it a process group that holds it and its commands alone.
  bool own_session = false;
  // Called in the parent as soon as the child exists.
  std::function<void(pid_t)> started;
};

struct ServeResult {
  int wait_status = 0;              // as waitpid gives it
  std::vector<std::string> events;  // what happened on the link, in order
  int answers = 0;                  // answers sent: one a batch where batches are taken
  bool timed_out = false;
};

// "exit 1", "killed by signal 9".
std::string DescribeWaitStatus(int wait_status);

class LinkServer {
 public:
  explicit LinkServer(hostlink::Editor& editor) : editor_(editor) {}
  void InjectFault(const FaultPlan& plan) { faults_.push_back(plan); }
  // Starts the child and serves it until it has exited. Failing to start it
  // gives exit status 127 with an event saying why.
  ServeResult Run(const ChildLaunch& launch);

 private:
  std::optional<Fault> TakeFault(int number, const hostlink::Request& request);
  bool Serve(int fd, hostlink::SharedRegion* region, int timeout_seconds, ServeResult& result);
  // How one request of a batch (or the only one) went: the next may be
  // served; its answer (a broken one) went back and the rest of its batch
  // is dropped; or the link is done, the program to be woken or not.
  enum class Outcome { kNext, kAnswered, kClosedWake, kClosed };
  Outcome ServeOne(int number, std::string error, bool last, int fd, hostlink::SharedRegion* region,
                   uint32_t region_seq, ServeResult& result);

  hostlink::Editor& editor_;
  std::vector<FaultPlan> faults_;
  // Kept between requests for their memory: a frame copied out of the
  // region, one encoded for the socket, the request decoded, the answer
  // (whose blocks the editor may take back for the next one).
  // Left uninitialised: zeroing a megabyte would touch every page of it in
  // every run, where a frame touches only as many as it is long.
  std::unique_ptr<uint8_t[]> region_copy_{new uint8_t[hostlink::kMaxFrameBytes]};
  std::vector<uint8_t> frame_;
  hostlink::Request request_;
  hostlink::Answer answer_;
};

}  // namespace standin
