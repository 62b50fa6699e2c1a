// The run's result file on a system where other users and other runs can
// reach its directory. The run claims the path with a lock on a file that
// only this user can open, holds the file by a descriptor it opened and
// checked itself,
// lets the commands write through that descriptor and reads it back
// through it, so that nobody who swaps the path in the meantime changes
// what the run writes or reads.
#include "platform/posix/result_file_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/command_child.h"
#include "platform/posix/posted_requests.h"
#include "platform/posix/test_hooks.h"
#include "platform/posix/typed_text.h"
#include "platform/system.h"

extern char** environ;

namespace {

struct ResultFileState {
  std::string path;        // the claimed path; empty: no claim
  int directory = -1;      // the claimed directory, while the claim lasts
  int lock = -1;           // the locked lock file in it
  int held = -1;           // the result file, from its first use on
  bool created = false;    // this run made the file
  dev_t device = 0;
  ino_t inode = 0;
};

ResultFileState state;
CommandHook command_hook = nullptr;

// Where the held file lies: its name in the claimed directory, which the
// lock keeps open, so that neither a check nor a delete resolves the
// directory again (the whole path where there is no claim). Plain data, so
// that a signal handler can use it; nothing changes it while the flag is set.
struct HeldName {
  char name[4096];
  int directory;  // AT_FDCWD: name is the whole path
  dev_t device;
  ino_t inode;
};
HeldName created;
volatile sig_atomic_t created_set = 0;
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Async-signal-safe: fstatat and unlinkat only. The name is deleted only
// while it names the held file: a file put in its place stays.
bool NamesHeld(const HeldName& held) {
  struct stat info;
  return fstatat(held.directory, held.name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == held.device &&
         info.st_ino == held.inode;
}

void DeleteIfHeld(const HeldName& held) {
  if (NamesHeld(held)) unlinkat(held.directory, held.name, 0);
}

// A hang-up, an interrupt or a termination ends the run before its last
// step as well: the file it created goes, and the signal then does what it
// would have done.
void EndOnSignal(int signal_number) {
  if (created_set) DeleteIfHeld(created);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// A signal that the program was started with ignored stays ignored.
void CatchEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kEndingSignals) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where other users can write to the directory, a file of the run's own is
// a regular file of this user that no other name reaches.
bool IsOwnPrivateFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// Where path lies for an open or a delete: when it is the claimed path,
// its name in the claimed directory, so that nothing resolves the way to
// that directory again (others may be able to change it); else the whole
// path.
struct NameIn {
  int directory;
  const char* name;
};
NameIn WhereIs(const char* path) {
  if (state.directory < 0 || state.path != path) return {AT_FDCWD, path};
  const char* slash = std::strrchr(path, '/');
  return {state.directory, slash ? slash + 1 : path};
}

// The held file's name as the checks and deletes use it; false when the
// run holds none or the name does not fit.
bool HeldFileName(HeldName& held) {
  if (state.held < 0) return false;
  NameIn where = WhereIs(state.path.c_str());
  std::size_t length = std::strlen(where.name);
  if (length >= sizeof held.name) return false;
  std::memcpy(held.name, where.name, length + 1);
  held.directory = where.directory;
  held.device = state.device;
  held.inode = state.inode;
  return true;
}

void NoteCreated() {
  created_set = 0;
  if (HeldFileName(created)) created_set = 1;
}

// The end of the run: the held file goes when the path still names it.
void DeleteHeld() {
  HeldName held;
  if (HeldFileName(held)) DeleteIfHeld(held);
}

// O_NONBLOCK: a FIFO planted under the name must not stall the run; it is
// refused by the check that follows anyway.
int OpenForAppending(const char* path, bool create, bool& made) {
  constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  NameIn where = WhereIs(path);
  made = false;
  if (create) {
    int fd = openat(where.directory, where.name, kFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 || errno != EEXIST) {
      made = fd >= 0;
      return fd;
    }
  }
  return openat(where.directory, where.name, kFlags);
}

// Writable by someone besides this user (the superuser can write anywhere
// anyway): another user can then put names of their own in it, or take
// the lock that claims it.
bool IsShared(const struct stat& info) {
  return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (info.st_uid != geteuid() && info.st_uid != 0);
}

// The claim is a lock on a file rather than on the directory: flock takes
// any descriptor, and anyone who may read a directory can open it. The
// lock file's directory is one only this user can write (the private one
// in a shared TMP, or one of this user's own), and the file is made 0600
// and taken only as a regular file of this user that nobody else can
// open. It is never deleted: a run that opened it just before another
// deleted it would lock a file that no later run opens.
constexpr char kLockFileName[] = "_KORVO_.LCK";

int OpenLockFile(int directory) {
  int fd = openat(directory, kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info;
  bool usable = fstat(fd, &info) == 0 && IsOwnPrivateFile(info) &&
                ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0 || fchmod(fd, 0600) == 0);
  if (usable) return fd;
  close(fd);
  return -1;
}

// Close-on-exec, so that the lock does not reach the commands' background
// processes: the claim ends with this run, not with the last child holding
// a copy.
bool LockDirectory(const std::string& path, int& directory, int& lock, bool& in_use) {
  in_use = false;
  directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The path was looked at before; where someone else could write on the
  // way to it, it may lead elsewhere now. What was opened is what counts:
  // a directory that others can write is no place for the claim.
  struct stat info;
  if (directory >= 0 && (fstat(directory, &info) != 0 || IsShared(info))) CloseIfOpen(directory);
  lock = directory < 0 ? -1 : OpenLockFile(directory);
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
  in_use = lock >= 0 && errno == EWOULDBLOCK;
  CloseIfOpen(lock);
  CloseIfOpen(directory);
  return false;
}

// A directory that only this user can change, as made (0700); anything
// at its name that another user made is theirs, whatever it is.
ResultPlace PrivateDirectoryPlace(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return ResultPlace::kUnsafe;
  if (info.st_uid != geteuid()) return ResultPlace::kOthers;
  bool own = S_ISDIR(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return own ? ResultPlace::kPlaced : ResultPlace::kUnsafe;
}

// Lets go of the descriptors and the claim, deleting nothing.
void Forget() {
  created_set = 0;
  CloseIfOpen(state.held);
  CloseIfOpen(state.lock);
  CloseIfOpen(state.directory);
  state = ResultFileState{};
}

// Korvo is no shell with job control: nobody could continue a command
// that stops, and waiting on would hold the run for good. A stopped
// command is ended, with SIGTERM first (and SIGCONT, so that it acts on
// it), with SIGKILL when it stops again; standard error says so.
int WaitFor(pid_t child) {
  int status = 0;
  bool ended = false;
  while (true) {
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (!WIFSTOPPED(status)) return status;
    std::fprintf(stderr, "korvo: the command stopped (signal %d) and was ended with %s\n", WSTOPSIG(status),
                 ended ? "SIGKILL" : "SIGTERM");
    if (ended) {
      kill(child, SIGKILL);
    } else {
      kill(child, SIGTERM);
      kill(child, SIGCONT);
      ended = true;
    }
  }
}

}  // namespace

void SetCommandHook(CommandHook hook) { command_hook = hook; }

ResultPlace PlaceResultFile(char* path, uint16_t capacity) {
  std::string given = path;
  std::size_t slash = given.rfind('/');
  std::string front = slash == std::string::npos ? "" : given.substr(0, slash + 1);
  struct stat info;
  if (stat(DirectoryOf(given).c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !IsShared(info))
    return ResultPlace::kPlaced;
  // The per-user directory, as careful tools keep their sockets in a shared
  // /tmp: made 0700, and used only when it is a real directory of this user
  // that nobody else can write, whoever made it first.
  std::string own = front + "korvo-" + std::to_string(geteuid());
  std::string placed = own + "/" + given.substr(front.size());
  if (placed.size() >= capacity) return ResultPlace::kTooLong;
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return ResultPlace::kUnsafe;
  ResultPlace place = PrivateDirectoryPlace(own.c_str());
  // The refusal then names the directory, which is what the person must
  // look at: the result file itself was never made.
  if (place == ResultPlace::kOthers) std::memcpy(path, own.c_str(), own.size() + 1);
  if (place == ResultPlace::kPlaced) std::memcpy(path, placed.c_str(), placed.size() + 1);
  return place;
}

ResultClaim ClaimResultFile(const char* path) {
  Forget();
  bool in_use = false;
  int directory = -1, lock = -1;
  if (LockDirectory(path, directory, lock, in_use)) {
    state.path = path;
    state.directory = directory;
    state.lock = lock;
    return ResultClaim::kClaimed;
  }
  // A directory that cannot be opened, a lock file that cannot be made or
  // is not this user's alone, or a file system without locks give no
  // claim, and an unclaimed run could mix its results with another's: the
  // run is refused.
  return in_use ? ResultClaim::kInUse : ResultClaim::kUnclaimable;
}

// The editor carries out what was posted before the result file changes
// on disk or a tool runs: it sees the disk as an unbatched run leaves it.
void DropResultFile(const char* path) {
  SendPostedRequests();
  NameIn where = WhereIs(path);
  struct stat info;
  if (fstatat(where.directory, where.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) unlinkat(where.directory, where.name, 0);
}

bool HoldResultFile(const char* path, bool create) {
  SendPostedRequests();
  if (state.held >= 0 && state.path == path) return true;
  bool created = false;
  int fd = OpenForAppending(path, create, created);
  if (fd < 0) return !create && errno == ENOENT;
  struct stat info;
  if (fstat(fd, &info) != 0 || !IsOwnPrivateFile(info)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, O_APPEND);  // blocking again: it is a regular file
  if (state.path != path) {
    Forget();
    state.path = path;
  }
  CloseIfOpen(state.held);
  state.held = fd;
  state.created = created;
  state.device = info.st_dev;
  state.inode = info.st_ino;
  if (created) {
    NoteCreated();
    CatchEndingSignals();
  }
  return true;
}

void RunResultCommand(const char* command, uint16_t toolLength) {
  SendPostedRequests();
  if (command_hook) return command_hook(command);
  if (state.held < 0) return;
  // Never past the text's end, whatever length the caller worked out.
  std::string tool = ProtectSecondBytes(std::string(command, strnlen(command, toolLength)), EditorEncoding());
  std::fflush(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, state.held, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetCommandSignals(attributes);
  std::vector<char*> environment = CommandEnvironment(environ);

  struct sigaction ignore {}, old_interrupt {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);
  char shell_name[] = "sh", option[] = "-c";
  char* arguments[] = {shell_name, option, tool.data(), nullptr};
  pid_t child = 0;
  // The shell's status is not the program's business: a failed or missing
  // tool shows up as a result file without hits.
  if (posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environment.data()) == 0) WaitFor(child);
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

bool ClaimedResultFile(const char* path, int& held) {
  held = state.held;
  return !state.path.empty() && state.path == path;
}

bool ResultFileIntact(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return errno == ENOENT && !(state.path == path && state.held >= 0);
  return state.path == path && state.held >= 0 && info.st_dev == state.device && info.st_ino == state.inode &&
         IsOwnPrivateFile(info);
}

void ReleaseResultFile(const char* path) {
  SendPostedRequests();
  if (state.path == path) DeleteHeld();
  Forget();
}

void DeleteCreatedResultFile() {
  if (state.created) DeleteHeld();
  Forget();
}
