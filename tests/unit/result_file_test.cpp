// The run's result file against someone who can write to its directory:
// the path is swapped after every check, and what the run writes and reads
// must still be its own file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/system.h"
#include "tests/case_name.h"
#include "held_child.h"
#include "program_exit.h"

namespace {

namespace fs = std::filesystem;

class ResultFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name give each test its own directory; the slash in a parameterised
    // test's name adds a level to it.
    dir_ = fs::temp_directory_path() / ("korvo-result-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "_KORVO_.TMP").string();
    victim_ = (dir_ / "victim").string();
    // A file outside the run's business: tests point links at it and then check that it still
    // reads "keep".
    std::ofstream(victim_) << "keep\n";
  }
  void TearDown() override {
    // The claim and the held file belong to the process, not to the fixture, so they are given up
    // here before the directory goes and the next test starts.
    ReleaseResultFile(path_.c_str());
    fs::remove_all(dir_);
  }

  // The command text as the run builds it; only the part before ">>" is
  // the tool's.
  void Run(const std::string& tool) {
    std::string command = tool + " >> '" + path_ + "'";
    // The length marks where the tool's part ends: for "echo one" it is 8. The redirection after
    // it names the path, which a shell would open anew, through whatever lies there by then.
    RunResultCommand(command.c_str(), static_cast<uint16_t>(tool.size()));
  }

  // Reads through the run's own stream and not by opening the path directly. "(none)" keeps a
  // refused open apart from an empty file, which gives an empty string.
  std::string ReadBack() {
    TextStream* stream = OpenResultForReading(path_.c_str());
    if (!stream) return "(none)";
    std::string text;
    char line[256];
    while (ReadTextLine(line, sizeof line, stream) > 0) text += line;
    CloseText(stream);
    return text;
  }

  // Opens the path in the ordinary way and follows links, so it shows what any other program would
  // see there.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Another user's move: put something else at the path in one step.
  void SwapIn(const fs::path& replacement) { fs::rename(replacement, path_); }
  // The link is made under another name and renamed into place, because creating a link fails
  // where a file already exists, whereas a rename replaces it in one step.
  void SwapInLinkTo(const std::string& target) {
    fs::path link = dir_ / "planted";
    fs::create_symlink(target, link);
    SwapIn(link);
  }

  fs::path dir_;
  std::string path_;
  std::string victim_;
};

TEST_F(ResultFileTest, a_link_swapped_in_after_the_check_gets_nothing_of_the_command) {
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  // The second argument lets the hold create a file when nothing is there; with false, an absent
  // file gives false.
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  SwapInLinkTo(victim_);
  Run("printf 'src/a.c 1: hit\\n'");
  EXPECT_EQ(Contents(victim_), "keep\n");
  EXPECT_EQ(ReadBack(), "src/a.c 1: hit\n");
  ReleaseResultFile(path_.c_str());
  // Release deletes the path only while it is still the run's own file, so the link must survive
  // it.
  EXPECT_TRUE(fs::is_symlink(path_)) << "what was put there is not the run's to delete";
  EXPECT_EQ(Contents(victim_), "keep\n");
}

TEST_F(ResultFileTest, the_marking_pass_reads_the_file_the_commands_wrote_not_one_put_in_its_place) {
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  Run("printf 'src/a.c 1: own\\n'");
  fs::path theirs = dir_ / "theirs";
  std::ofstream(theirs) << "/etc/ATTACKER-CHOSEN.c 1: theirs\n";
  SwapIn(theirs);
  // Runs after the swap: its output must join the first line in the held file, although the path
  // now names another one.
  Run("printf 'src/a.c 2: own too\\n'");
  EXPECT_EQ(ReadBack(), "src/a.c 1: own\nsrc/a.c 2: own too\n");
  EXPECT_EQ(Contents(path_), "/etc/ATTACKER-CHOSEN.c 1: theirs\n");
}

TEST_F(ResultFileTest, every_command_appends_to_the_one_file_the_run_holds) {
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  Run("echo one");
  // Holding again must neither truncate the file nor switch to a new one, or "one" would be
  // missing below.
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  Run("echo two; echo three");
  EXPECT_EQ(ReadBack(), "one\ntwo\nthree\n");
  struct stat info;
  ASSERT_EQ(lstat(path_.c_str(), &info), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ReleaseResultFile(path_.c_str());
  EXPECT_FALSE(fs::exists(path_));
}

// Nobody could continue a stopped command: the run ends it and goes on
// with what it wrote, whether SIGTERM ends it or it takes SIGKILL.
TEST_F(ResultFileTest, a_command_that_stops_itself_is_ended_and_the_run_goes_on) {
  const char* tools[] = {
      "echo before; kill -STOP $$; echo after",
      "trap '' TERM; echo before; kill -STOP $$; kill -STOP $$; echo after",
  };
  for (const char* tool : tools) {
    ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
    ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
    Run(tool);
    Run("echo next");
    EXPECT_EQ(ReadBack(), "before\nnext\n") << tool;
    ReleaseResultFile(path_.c_str());
  }
}

TEST_F(ResultFileTest, a_claimed_path_without_a_file_reads_as_absent_whatever_is_put_there) {
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), false));  // absent: nothing to hold
  // The file appears after the hold has found nothing. Reading must go by that earlier answer and
  // not look at the path again.
  std::ofstream(path_) << "planted 1: x\n";
  EXPECT_EQ(ReadBack(), "(none)");
}

// What may lie at the path when the run comes to it, and what becomes of it.
struct PlantCase {
  // Both the printed name of the case and the key that Plant() compares, so the two spellings must
  // agree exactly.
  const char* what;
  bool dropped;  // the drop step deletes it
};
void PrintTo(const PlantCase& plant, std::ostream* out) { *out << plant.what; }

class PlantedAtThePath : public ResultFileTest, public testing::WithParamInterface<PlantCase> {
 protected:
  // Returns void because the ASSERT macros can only be used in such a function.
  void Plant() {
    std::string what = GetParam().what;
    if (what == "a regular file") std::ofstream(path_) << "old 1: x\n";
    // The victim then has two names, so what is written through the path would change it too.
    if (what == "a second link to a file") fs::create_hard_link(victim_, path_);
    if (what == "a symbolic link") fs::create_symlink(victim_, path_);
    if (what == "a dangling symbolic link") fs::create_symlink(dir_ / "nowhere", path_);
    if (what == "a directory") fs::create_directory(path_);
    if (what == "a FIFO") {
      // Opening a FIFO for reading normally waits for a writer, so this case also shows that the
      // hold returns.
      ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    }
  }
};

TEST_P(PlantedAtThePath, is_used_only_when_it_is_a_private_regular_file) {
  Plant();
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  bool usable = std::string(GetParam().what) == "a regular file";
  // Tried both without and with leave to create. For the dangling link the second call matters: an
  // ordinary creating open would follow it and make the target.
  EXPECT_EQ(HoldResultFile(path_.c_str(), false), usable);
  EXPECT_EQ(HoldResultFile(path_.c_str(), true), usable);
  if (!usable) {
    EXPECT_EQ(ReadBack(), "(none)");
  }
  EXPECT_EQ(Contents(victim_), "keep\n");
}

TEST_P(PlantedAtThePath, is_deleted_by_the_drop_step_only_when_a_file_or_a_link) {
  Plant();
  DropResultFile(path_.c_str());
  // symlink_status looks at the link itself. A plain exists() follows it and would report a
  // dangling link as gone before anything was deleted.
  EXPECT_EQ(!fs::exists(fs::symlink_status(path_)), GetParam().dropped);
  EXPECT_EQ(Contents(victim_), "keep\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtThePath, testing::Values(
    PlantCase{"a regular file", true},
    PlantCase{"a second link to a file", true},
    PlantCase{"a symbolic link", true},
    PlantCase{"a dangling symbolic link", true},
    PlantCase{"a directory", false},
    PlantCase{"a FIFO", false}), ReadableCaseName());

// A signal set of /proc/self/status ("SigIgn:\t0000000000001000"), from
// the text that holds that line.
unsigned long long SignalSet(const std::string& text, const std::string& name) {
  std::size_t at = text.find(name + ":\t");
  return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + name.size() + 2, 16), nullptr, 16);
}
bool Holds(unsigned long long set, int signal_number) { return (set >> (signal_number - 1)) & 1; }

// Korvo may be started with job-control signals ignored or blocked (a view
// that keeps the terminal, a parent that ignores SIGPIPE) and with the
// editor's variables: its commands start as a shell's jobs do, without them.
TEST_F(ResultFileTest, commands_start_as_from_a_shell_without_the_editors_variables) {
  const char* editors[] = {"YMSVC_FD", "YMSVC_SHM", "YMSVC_ENCODING"};
  for (const char* name : editors) ::setenv(name, "5", 1);
  ::setenv("KORVO_TEST_KEPT", "yes", 1);
  const int ignored[] = {SIGTTIN, SIGTTOU, SIGTSTP, SIGPIPE, SIGHUP};
  struct sigaction ignore {}, before[5];
  ignore.sa_handler = SIG_IGN;
  for (int i = 0; i < 5; ++i) sigaction(ignored[i], &ignore, &before[i]);
  sigset_t blocked, mask_before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTTOU);
  sigaddset(&blocked, SIGCHLD);
  sigprocmask(SIG_BLOCK, &blocked, &mask_before);

  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  Run("env | grep -E '^(YMSVC_|KORVO_TEST_)'; grep -E '^Sig(Ign|Blk)' /proc/self/status");

  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  for (int i = 0; i < 5; ++i) sigaction(ignored[i], &before[i], nullptr);
  for (const char* name : editors) ::unsetenv(name);
  ::unsetenv("KORVO_TEST_KEPT");

  std::string text = ReadBack();
  EXPECT_EQ(text.find("YMSVC_"), std::string::npos) << text;
  EXPECT_NE(text.find("KORVO_TEST_KEPT=yes"), std::string::npos) << text;
  unsigned long long ignoring = SignalSet(text, "SigIgn");
  for (int signal_number : {SIGTTIN, SIGTTOU, SIGTSTP, SIGPIPE, SIGINT, SIGQUIT})
    EXPECT_FALSE(Holds(ignoring, signal_number)) << "signal " << signal_number << " ignored: " << text;
  EXPECT_TRUE(Holds(ignoring, SIGHUP)) << "a hang-up ignored from the start stays ignored, as under nohup";
  EXPECT_EQ(SignalSet(text, "SigBlk"), 0u) << text;
}

// The claim is another process's business: a child process stands in for
// the second run.
int ClaimInAnotherProcess(const std::string& path) {
  pid_t child = fork();
  // _exit ends the child without running the destructors and exit handlers copied from the parent.
  // 7 stands for a claim in use, 0 for any other result of the claim, and the function gives -1 if
  // the child ended abnormally.
  if (child == 0) _exit(ClaimResultFile(path.c_str()) == ResultClaim::kInUse ? 7 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ResultFileTest, a_second_run_on_the_path_is_turned_away_until_the_first_lets_go) {
  // The child's claim ends with the child, so the next line can take it.
  EXPECT_EQ(ClaimInAnotherProcess(path_), 0);
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  EXPECT_EQ(ClaimInAnotherProcess(path_), 7);
  EXPECT_TRUE(fs::exists(path_)) << "the second run touched nothing";
  ReleaseResultFile(path_.c_str());
  EXPECT_EQ(ClaimInAnotherProcess(path_), 0);
}

// Another user who can read the result directory (this user's own 0755
// TMP, or the project directory with TMP unset) tries to block every run:
// a child that has become nobody locks what it can reach and stays.
class OtherUsersLock {
 public:
  explicit OtherUsersLock(const fs::path& dir)
      : child_([&dir] {
          std::string locked = "00";
          if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            locked[0] = directory >= 0 && flock(directory, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            int lock = open((dir / "_KORVO_.LCK").c_str(), O_RDONLY);
            locked[1] = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
          }
          return locked;
        }) {}
  bool lockedTheDirectory() const { return child_.report().size() == 2 && child_.report()[0] == '1'; }
  bool lockedTheLockFile() const { return child_.report().size() == 2 && child_.report()[1] == '1'; }

 private:
  HeldChild child_;
};

TEST_F(ResultFileTest, another_user_who_can_read_the_directory_cannot_take_the_claim) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  struct BackInPlace {
    fs::path cwd = fs::current_path();
    ~BackInPlace() { fs::current_path(cwd); }
  } back;
  fs::current_path(dir_);
  // The result path as TMP gives it, and as the current directory does
  // when TMP is unset.
  for (const std::string& path : {path_, std::string("_KORVO_.TMP")}) {
    ASSERT_EQ(ClaimResultFile(path.c_str()), ResultClaim::kClaimed) << path;
    ReleaseResultFile(path.c_str());
    ASSERT_TRUE(fs::exists(dir_ / "_KORVO_.LCK")) << "the lock file stays after the run";
    {
      OtherUsersLock theirs(dir_);
      ASSERT_TRUE(theirs.lockedTheDirectory()) << "the other user can reach the directory, as in the attack";
      EXPECT_FALSE(theirs.lockedTheLockFile());
      EXPECT_EQ(ClaimResultFile(path.c_str()), ResultClaim::kClaimed) << path;
      ReleaseResultFile(path.c_str());
    }
    struct stat info {};
    ASSERT_EQ(lstat((dir_ / "_KORVO_.LCK").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

// What stands at the lock file's name is used only when it is a regular
// file of this user with one link; one that others could open is made
// private first.
TEST_F(ResultFileTest, the_lock_file_is_taken_only_as_this_users_private_file) {
  fs::path lock = dir_ / "_KORVO_.LCK";
  std::ofstream(lock) << "";
  fs::permissions(lock, fs::perms::all);
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ReleaseResultFile(path_.c_str());
  struct stat info {};
  ASSERT_EQ(lstat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "no longer open to others";
  fs::create_hard_link(lock, dir_ / "second-name");
  EXPECT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kUnclaimable) << "a second link";
  fs::remove(dir_ / "second-name");
  fs::remove(lock);
  fs::create_symlink(victim_, lock);
  EXPECT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kUnclaimable) << "a symbolic link";
  EXPECT_EQ(Contents(victim_), "keep\n");
}

TEST_F(ResultFileTest, an_early_end_deletes_the_file_this_run_created_and_keeps_a_left_over_one) {
  ExitCatcher exit_catcher;
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  // The catcher turns the end of the program into an exception, so the test lives on to see what
  // the exit cleaned up.
  EXPECT_EQ(ExitStatusOf([] { ExitProgram(1); }), 1);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(ClaimInAnotherProcess(path_), 0) << "the claim ends with the program";

  // Now the file is there before the claim. The run holds it but has not created it, so the same
  // exit must leave it.
  std::ofstream(path_) << "left by an earlier run 1: x\n";
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), false));
  EXPECT_EQ(ExitStatusOf([] { ExitProgram(1); }), 1);
  EXPECT_EQ(Contents(path_), "left by an earlier run 1: x\n");
}

TEST_F(ResultFileTest, a_run_ended_by_a_signal_deletes_the_file_it_created_and_keeps_a_left_over_one) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    for (bool left_over : {false, true}) {
      if (left_over) std::ofstream(path_) << "left by an earlier run 1: x\n";
      pid_t child = fork();
      if (child == 0) {
        ClaimResultFile(path_.c_str());
        // The same call creates the file in one round and takes the left-over one in the other;
        // only the first may be deleted.
        HoldResultFile(path_.c_str(), true);
        raise(signal_number);
        // Reached only if the signal did not end the child, and the check for a signalled end then
        // fails.
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "the signal still ends the run";
      EXPECT_EQ(fs::exists(path_), left_over) << signal_number;
      // Clears a left-over file, so that the next signal starts with an empty path.
      fs::remove(path_);
    }
  }
}

// A file put in the created file's place before the signal is not the
// run's own: the handler deletes the path only while it names the file.
TEST_F(ResultFileTest, a_signal_after_the_file_was_replaced_leaves_the_replacement) {
  pid_t child = fork();
  if (child == 0) {
    ClaimResultFile(path_.c_str());
    HoldResultFile(path_.c_str(), true);
    std::ofstream(path_ + ".theirs") << "theirs\n";
    // The rename puts a different file under the same name while the child still holds its own, so
    // a handler going by the name alone would delete the wrong one.
    fs::rename(path_ + ".theirs", path_);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(Contents(path_), "theirs\n");
}

// The path that goes to the editor must still name the file the commands
// wrote; with no file held, nothing may be there at all.
TEST_F(ResultFileTest, the_path_is_intact_only_while_it_names_the_held_file) {
  ASSERT_EQ(ClaimResultFile(path_.c_str()), ResultClaim::kClaimed);
  EXPECT_TRUE(ResultFileIntact(path_.c_str())) << "nothing held and nothing there";
  // Nothing is held yet, so any file at the path counts as foreign.
  std::ofstream(path_) << "planted 1: x\n";
  EXPECT_FALSE(ResultFileIntact(path_.c_str())) << "a file that the run does not hold";
  fs::remove(path_);
  ASSERT_TRUE(HoldResultFile(path_.c_str(), true));
  Run("echo 'a.c 1: x'");
  EXPECT_TRUE(ResultFileIntact(path_.c_str()));
  fs::path theirs = dir_ / "theirs";
  std::ofstream(theirs) << "b.c 1: y\n";
  fs::path mine = dir_ / "mine";
  // The held file keeps its identity under the new name, which lets the later steps bring it back.
  fs::rename(path_, mine);
  SwapIn(theirs);
  EXPECT_FALSE(ResultFileIntact(path_.c_str())) << "another file at the path";
  fs::remove(path_);
  EXPECT_FALSE(ResultFileIntact(path_.c_str())) << "the held file moved away";
  // The path names the held file again, but the file now has two links, and that alone is enough
  // for a no. Removing the other name brings the count back to one.
  fs::create_hard_link(mine, path_);
  EXPECT_FALSE(ResultFileIntact(path_.c_str())) << "the held file under a second name";
  fs::remove(mine);
  EXPECT_TRUE(ResultFileIntact(path_.c_str())) << "back with one link";
  SwapInLinkTo(path_ + ".x");
  EXPECT_FALSE(ResultFileIntact(path_.c_str())) << "a symbolic link";
}

TEST_F(ResultFileTest, a_directory_that_cannot_be_locked_refuses_the_claim) {
  fs::path unreadable = dir_ / "unreadable";
  fs::create_directory(unreadable);
  // Write and search without read: files can be made inside, but the directory itself cannot be
  // opened for reading, which the lock needs.
  fs::permissions(unreadable, fs::perms::owner_write | fs::perms::owner_exec);
  std::string path = (unreadable / "_KORVO_.TMP").string();
  // Root reads any directory: then the claim is taken, as for anyone who can.
  ResultClaim expected = ::geteuid() == 0 ? ResultClaim::kClaimed : ResultClaim::kUnclaimable;
  EXPECT_EQ(ClaimResultFile(path.c_str()), expected);
  ReleaseResultFile(path.c_str());
  EXPECT_EQ(ClaimResultFile((dir_ / "absent" / "_KORVO_.TMP").string().c_str()), ResultClaim::kUnclaimable);
  // Gives the rights back so that TearDown can list and remove the directory.
  fs::permissions(unreadable, fs::perms::owner_all);
}

// A TMP that others can write gets a directory of this user's own: made
// 0700, and taken only when it is a real directory of this user that
// nobody else can write.
class SharedTmp : public ResultFileTest {
 protected:
  void SetUp() override {
    // Must come first, since it sets dir_, on which the paths below are built.
    ResultFileTest::SetUp();
    shared_ = dir_ / "shared";
    fs::create_directory(shared_);
    // Mode 1777, the usual mode of a shared temporary directory.
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit);
    // Only the expected name, such as korvo-1000 for user id 1000. Nothing is created here, so the
    // tests can see whether PlaceResultFile does it.
    own_ = shared_ / ("korvo-" + std::to_string(::geteuid()));
  }
  ResultPlace Place(std::string& placed, uint16_t capacity = 64) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/_KORVO_.TMP", shared_.c_str());
    // The path is rewritten in place, so it is copied out after the call. The capacity must not
    // exceed the buffer's 256 bytes.
    ResultPlace place = PlaceResultFile(path, capacity);
    placed = path;
    return place;
  }
  fs::path shared_, own_;
};

TEST_F(SharedTmp, puts_the_result_file_in_a_private_directory_of_this_user) {
  std::string placed;
  ASSERT_EQ(Place(placed, 256), ResultPlace::kPlaced);
  EXPECT_EQ(placed, (own_ / "_KORVO_.TMP").string());
  struct stat info {};
  ASSERT_EQ(lstat(own_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(Place(placed, 256), ResultPlace::kPlaced) << "the directory made before is taken again";
  // The claim locks the private directory, which no other user can open.
  EXPECT_EQ(ClaimResultFile(placed.c_str()), ResultClaim::kClaimed);
  ReleaseResultFile(placed.c_str());
}

// Where the way to the private directory can be changed by others (a TMP
// that others can write without the sticky bit), it may be swapped after
// the check for a link to a directory that anyone can write.
TEST_F(SharedTmp, claims_no_directory_that_others_can_write_whatever_the_path_led_to_before) {
  fs::permissions(shared_, fs::perms::all);
  std::string placed;
  ASSERT_EQ(Place(placed, 256), ResultPlace::kPlaced);
  fs::path open_to_all = dir_ / "open-to-all";
  fs::create_directory(open_to_all);
  fs::permissions(open_to_all, fs::perms::all);
  fs::rename(own_, dir_ / "moved-away");
  fs::create_directory_symlink(open_to_all, own_);
  EXPECT_EQ(ClaimResultFile(placed.c_str()), ResultClaim::kUnclaimable);
  EXPECT_FALSE(fs::exists(open_to_all / "_KORVO_.LCK")) << "no lock file made there either";
  ReleaseResultFile(placed.c_str());
}

// ... and once the claim is taken, the drop step and the result file go by
// the claimed directory, not by the way to it, which may lead elsewhere.
TEST_F(SharedTmp, drops_and_makes_the_result_file_in_the_claimed_directory_only) {
  fs::permissions(shared_, fs::perms::all);
  std::string placed;
  ASSERT_EQ(Place(placed, 256), ResultPlace::kPlaced);
  ASSERT_EQ(ClaimResultFile(placed.c_str()), ResultClaim::kClaimed);
  fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "_KORVO_.TMP") << "a file of the user's\n";
  fs::rename(own_, dir_ / "claimed");
  fs::create_directory_symlink(elsewhere, own_);
  DropResultFile(placed.c_str());
  EXPECT_TRUE(fs::exists(elsewhere / "_KORVO_.TMP")) << "deleted through the link";
  fs::remove(elsewhere / "_KORVO_.TMP");
  ASSERT_TRUE(HoldResultFile(placed.c_str(), true));
  EXPECT_TRUE(fs::exists(dir_ / "claimed" / "_KORVO_.TMP"));
  EXPECT_FALSE(fs::exists(elsewhere / "_KORVO_.TMP")) << "made through the link";
  EXPECT_FALSE(ResultFileIntact(placed.c_str())) << "the path no longer names the held file";
  ReleaseResultFile(placed.c_str());
  EXPECT_FALSE(fs::exists(dir_ / "claimed" / "_KORVO_.TMP"));
}

TEST_F(SharedTmp, leaves_a_directory_of_this_user_alone) {
  // With mode 0700 no other user can write there, so the path must come back unchanged and no
  // private directory may appear.
  fs::permissions(shared_, fs::perms::owner_all);
  std::string placed;
  ASSERT_EQ(Place(placed, 256), ResultPlace::kPlaced);
  EXPECT_EQ(placed, (shared_ / "_KORVO_.TMP").string());
  EXPECT_FALSE(fs::exists(own_));
}

TEST_F(SharedTmp, refuses_a_private_directory_that_is_not_this_users_alone) {
  std::string placed;
  // The link leads to a directory that this user owns, so a check that followed it would accept
  // it.
  fs::create_directory_symlink(dir_, own_);
  EXPECT_EQ(Place(placed, 256), ResultPlace::kUnsafe) << "a symbolic link in its place";
  fs::remove(own_);
  fs::create_directory(own_);
  // Mode 0703: the owner is right and it is a real directory, so only the write bit for others can
  // cause the refusal.
  fs::permissions(own_, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  EXPECT_EQ(Place(placed, 256), ResultPlace::kUnsafe) << "writable by others";
  fs::remove(own_);
  std::ofstream(own_) << "a file\n";
  EXPECT_EQ(Place(placed, 256), ResultPlace::kUnsafe) << "not a directory";
  fs::remove(own_);
  // The capacity equals the length of the finished path, which leaves no byte for the terminating
  // NUL.
  EXPECT_EQ(Place(placed, static_cast<uint16_t>((own_ / "_KORVO_.TMP").string().size())), ResultPlace::kTooLong);
}

// Whatever another user made at the private directory's name is theirs:
// the refusal says so and names that directory, not the result file.
TEST_F(SharedTmp, names_a_private_directory_that_another_user_made) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  const std::function<void()> makes[] = {
      [&] { fs::create_directory(own_); fs::permissions(own_, fs::perms::owner_all); },
      [&] { fs::create_directory_symlink(dir_, own_); },
      [&] { std::ofstream(own_) << "a file\n"; },
  };
  for (const auto& make : makes) {
    make();
    ASSERT_EQ(lchown(own_.c_str(), 65534, 65534), 0);
    std::string placed;
    EXPECT_EQ(Place(placed, 256), ResultPlace::kOthers);
    EXPECT_EQ(placed, own_.string());
    fs::remove(own_);
  }
}

}  // namespace
