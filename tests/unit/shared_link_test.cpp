// The real korvo over the shared region against an editor that misbehaves
// in the ways only shared memory allows, or dies, or leaves the link idle.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "standin/link_server.h"
#include "standin/model.h"
#include "standin/scripted_face.h"
#include "standin_test_support.h"

namespace {

using standin::Fault;

// (The core's charset for these tests has no micro sign, which <chrono>
// needs; plain clock reads do.)
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

void SleepSeconds(double seconds) {
  timespec pause{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  while (nanosleep(&pause, &pause) != 0) {}
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SharedLinkTest : public testing::Test {
 protected:
  standin::ChildLaunch Launch(std::vector<std::string> args = {}) {
    standin::ChildLaunch launch;
    launch.program = KORVO_PROGRAM;
    launch.args = std::move(args);
    launch.environment = {"PATH=" + dir.path() + ":/usr/bin:/bin", "TMP=" + dir.path(), "LC_ALL=C.UTF-8"};
    launch.directory = dir.path();
    launch.stderr_fd = StderrFile();
    launch.transport = standin::Transport::kShared;
    launch.timeout_seconds = 20;
    return launch;
  }
  int StderrFile() {
    stderr_fd_ = open((dir.path() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return stderr_fd_;
  }
  void TearDown() override {
    if (stderr_fd_ >= 0) close(stderr_fd_);
  }

  standin_test::ScratchDir dir;
  standin::ScriptedFace face;
  standin::Model model{face};
  int stderr_fd_ = -1;
};

struct FaultCase {
  const char* name;
  Fault fault;
  const char* line;  // null: any "editor link broken" line
};

class SharedLinkFaults : public SharedLinkTest, public testing::WithParamInterface<FaultCase> {};

// The first request, the presence query, is the one broken; the program
// must end with one line and status 1, soon, whatever the region holds.
TEST_P(SharedLinkFaults, end_the_program_with_one_line_and_status_1) {
  standin::LinkServer server(model);
  server.InjectFault(standin::FaultPlan{GetParam().fault, 1, std::nullopt});
  double start = Now();
  standin::ServeResult result = server.Run(Launch());
  double took = Now() - start;

  EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "exit 1");
  EXPECT_FALSE(result.timed_out);
  // Generous for a loaded machine; a hang would meet the 20 s limit.
  EXPECT_LT(took, 10.0);
  std::vector<std::string> lines = Lines(dir.Read("stderr"));
  ASSERT_EQ(lines.size(), 1u) << dir.Read("stderr");
  if (GetParam().line) EXPECT_EQ(lines[0], std::string("korvo: editor link broken: ") + GetParam().line);
  else EXPECT_EQ(lines[0].rfind("korvo: editor link broken: ", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Region, SharedLinkFaults,
    testing::Values(
        // Closed without a wake-up, as when the editor dies: seen through
        // the socket after a timed sleep.
        FaultCase{"vanish", Fault::kVanish, "link closed by the other side"},
        FaultCase{"stall_then_vanish", Fault::kStall, "link closed by the other side"},
        FaultCase{"close_instead_of_answer", Fault::kCloseInsteadOfAnswer, "link closed by the other side"},
        FaultCase{"close_mid_frame", Fault::kCloseMidFrame, "link closed in the middle of a frame"},
        FaultCase{"garbage_in_region", Fault::kGarbageInRegion, "answer out of sequence in the shared region"},
        FaultCase{"wrong_magic", Fault::kWrongMagic, "wrong frame magic"},
        FaultCase{"block_outside_window", Fault::kBlockOutsideWindow,
                  "answer writes program memory outside every output window"},
        FaultCase{"oversize_frame", Fault::kOversizeFrame, "frame larger than 1 MiB"},
        // Rewritten while the program copies it: it either took a sound
        // copy (and then finds nothing queued at its prompt, so the link
        // closes) or a broken one. One line and status 1 either way.
        FaultCase{"rewrite_answer", Fault::kRewriteAnswer, nullptr}),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// On the socket the region's own faults do nothing: the run goes on to the
// prompt, where nothing is queued.
TEST_F(SharedLinkTest, region_faults_leave_the_socket_link_alone) {
  standin::LinkServer server(model);
  server.InjectFault(standin::FaultPlan{Fault::kGarbageInRegion, 1, std::nullopt});
  standin::ChildLaunch launch = Launch();
  launch.transport = standin::Transport::kSocket;
  standin::ServeResult result = server.Run(launch);
  EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "exit 1");
  EXPECT_GT(model.log().size(), 1u);
  EXPECT_EQ(Lines(dir.Read("stderr")), std::vector<std::string>{"korvo: editor link broken: link closed by the other side"});
}

// An editor killed while it holds a request: nobody wakes the program, the
// kernel only closes the socket. The editor runs in a process of its own,
// so that it can be killed; this process adopts the orphaned korvo.
TEST_F(SharedLinkTest, an_editor_killed_mid_request_ends_the_program_with_status_1) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  standin::ChildLaunch launch = Launch();
  pid_t editor = fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    standin::LinkServer server(model);
    server.InjectFault(standin::FaultPlan{Fault::kStall, 2, std::nullopt});
    server.Run(launch);
    _exit(0);
  }
  // The stall holds the second request for a second; the kill lands in it.
  SleepSeconds(0.5);
  kill(editor, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(editor, &status, 0), editor);
  // Now korvo is ours to wait for.
  double deadline = Now() + 10;
  pid_t done = 0;
  while ((done = waitpid(-1, &status, WNOHANG)) == 0 && Now() < deadline) SleepSeconds(0.01);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(done, 0) << "korvo did not end";
  EXPECT_EQ(standin::DescribeWaitStatus(status), "exit 1");
  EXPECT_EQ(Lines(dir.Read("stderr")), std::vector<std::string>{"korvo: editor link broken: link closed by the other side"});
}

// CPU time of a process, from /proc, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

double OwnCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits two seconds at the key wait, measuring korvo meanwhile; notes the
// editor's own CPU time at the last prompt, before korvo runs its command.
class SlowFace : public standin::ScriptedFace {
 public:
  std::optional<standin::PromptReply> Prompt(const standin::EditorState& state,
                                             const standin::PromptQuery& query) override {
    editor_cpu_at_prompt = OwnCpuSeconds();
    prompt_time = Now();
    return ScriptedFace::Prompt(state, query);
  }
  std::optional<int> WaitKey(const standin::EditorState& state, const std::vector<std::string>& keys) override {
    editor_cpu_during_command = OwnCpuSeconds() - editor_cpu_at_prompt;
    command_wall = Now() - prompt_time;
    pid_t korvo = OnlyChild();
    long before = CpuTicks(korvo);
    double start = Now();
    SleepSeconds(2);
    korvo_ticks_waiting = CpuTicks(korvo) - before;
    key_wall = Now() - start;
    return ScriptedFace::WaitKey(state, keys);
  }
  static pid_t OnlyChild() {
    std::ifstream in("/proc/self/task/" + std::to_string(gettid()) + "/children");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  double editor_cpu_at_prompt = 0, editor_cpu_during_command = -1, command_wall = 0, key_wall = 0;
  long korvo_ticks_waiting = -1;
  double prompt_time = 0;
};

// Neither side spins while the other has nothing to say: korvo waiting for
// a key, the editor waiting for korvo's two-second command.
TEST_F(SharedLinkTest, an_idle_link_costs_neither_side_cpu_time) {
  dir.Write("src/a.c", "int alpha;\n");
  std::string tool = dir.Write("slowhits", "#!/bin/sh\nsleep 2\nprintf 'src/a.c 1: int alpha;\\n'\n");
  chmod(tool.c_str(), 0755);
  SlowFace slow;
  standin::Model idle_model(slow);
  idle_model.SetDirectory(dir.path());
  slow.QueueText("alpha");
  slow.QueueText("src/*.c");
  slow.QueueKey("ESC");
  standin::LinkServer server(idle_model);
  standin::ChildLaunch launch = Launch({"t"});
  launch.environment.push_back("KORVO=slowhits");
  standin::ServeResult result = server.Run(launch);

  EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "exit 0") << dir.Read("stderr");
  ASSERT_EQ(idle_model.state().files.size(), 2u);
  EXPECT_EQ(idle_model.state().files[1].marks, std::set<int>{1});
  ASSERT_GE(slow.korvo_ticks_waiting, 0) << "korvo never waited for a key";
  // 1% of the time waited, plus one clock tick for the counters' grain.
  double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_LE(slow.korvo_ticks_waiting * tick, 0.01 * slow.key_wall + tick);
  EXPECT_GE(slow.command_wall, 2.0);
  EXPECT_LE(slow.editor_cpu_during_command, 0.01 * slow.command_wall + tick);
}

// Posted requests wait in the request area only until the next awaited
// one or the command: the tool reads the file as the editor saved it, the
// editor sees every request of the unbatched run in the same order, and a
// host that takes no batches gets one round trip a request.
TEST_F(SharedLinkTest, posted_requests_are_carried_out_before_the_command_in_the_order_of_an_unbatched_run) {
  dir.Write("src/a.c", "int alpha;\n");
  std::string tool = dir.Write("seehits", "#!/bin/sh\ncat src/a.c > seen.txt\nprintf 'src/a.c 1: int beta;\\n'\n");
  chmod(tool.c_str(), 0755);
  struct Outcome {
    std::vector<std::string> transcript;
    std::size_t requests = 0;
    int answers = 0;
  };
  auto run = [&](standin::Transport transport) {
    dir.Write("src/a.c", "int alpha;\n");
    standin::ScriptedFace script;
    standin::Model editor(script);
    editor.SetDirectory(dir.path());
    int slot = editor.OpenDiskFile("src/a.c");
    editor.file(slot).lines = {"int beta;"};
    editor.file(slot).changed = true;
    script.QueueText("beta");
    script.QueueText("src/*.c");
    standin::LinkServer server(editor);
    standin::ChildLaunch launch = Launch();
    launch.transport = transport;
    launch.environment.push_back("KORVO=seehits");
    standin::ServeResult result = server.Run(launch);
    EXPECT_EQ(standin::DescribeWaitStatus(result.wait_status), "exit 0") << dir.Read("stderr");
    EXPECT_EQ(dir.Read("seen.txt"), "int beta;\n") << "the tool ran before the editor saved the file";
    EXPECT_EQ(editor.state().files.at(0).marks, std::set<int>{1});
    return Outcome{editor.TranscriptLines(), editor.log().size(), result.answers};
  };
  Outcome batched = run(standin::Transport::kShared);
  Outcome unbatched = run(standin::Transport::kSharedWithoutBatches);
  EXPECT_EQ(batched.transcript, unbatched.transcript);
  EXPECT_EQ(unbatched.answers, static_cast<int>(unbatched.requests));
  EXPECT_LT(batched.answers, static_cast<int>(batched.requests));
}

}  // namespace
