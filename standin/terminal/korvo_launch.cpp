/*
 * Finds the Korvo program, runs it as a child served over the link, and puts its ending into
 * words. ChooseKorvo settles which program is meant, and RunKorvo resolves that to an absolute
 * path, prepares arguments, environment and descriptors, and blocks in the link server until the
 * run is over. The wait status, the link's news and the watch's news then become one summary for
 * the view.
 */
#include "standin/terminal/korvo_launch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "standin/link_server.h"
#include "standin/terminal/korvo_watch.h"

extern char** environ;

namespace standin::terminal {

namespace fs = std::filesystem;

namespace {

// The regular-file test is needed because access also grants X_OK on a directory that may be
// searched.
bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// What the link reports besides the child's ending, when it is news: a
// broken frame, a time-out.
std::string LinkNews(const ServeResult& result) {
  std::string news;
  for (const std::string& event : result.events) {
    if (event == "the program closed the link") continue;
    news += (news.empty() ? "" : "; ") + event;
  }
  return news;
}

}  // namespace

// The first that applies wins: the name given, a non-empty YUMO_KORVO, an executable korvo beside
// the running program, and last the bare name, which ResolveProgram looks up on PATH.
std::string ChooseKorvo(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* setting = std::getenv("YUMO_KORVO"); setting && *setting) return setting;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutableFile((self.parent_path() / "korvo").string())) return (self.parent_path() / "korvo").string();
  return "korvo";
}

// A name with a slash is taken as a path and not searched for. On failure the result is empty and
// error says why.
std::string ResolveProgram(const std::string& program, std::string& error) {
  if (program.find('/') != std::string::npos) {
    if (IsExecutableFile(program)) return Absolute(program);
    error = program + ": " + (access(program.c_str(), F_OK) == 0 ? "not an executable file" : std::strerror(ENOENT));
    return {};
  }
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The <= lets an empty last entry count, which means the current directory: for "/bin:" the
  // second round starts at 5, the string's length, and tries "./" plus the name.
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(start, end - start);
    std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + program;
    if (IsExecutableFile(candidate)) return Absolute(candidate);
    start = end + 1;
  }
  error = program + ": not found on PATH";
  return {};
}

// PATH is held back and added last with Korvo's directory at its end, so programs found earlier on
// PATH still win: /usr/bin with Korvo in /opt/k gives /usr/bin:/opt/k. An inherited YMSVC_FD is
// not copied.
std::vector<std::string> ChildEnvironment(const std::string& korvo_path) {
  std::vector<std::string> environment;
  std::string path_entry;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    if (text.rfind("YMSVC_FD=", 0) == 0) continue;
    if (text.rfind("PATH=", 0) == 0) path_entry = text;
    else environment.push_back(text);
  }
  std::string own_directory = fs::path(korvo_path).parent_path().string();
  if (path_entry.empty()) path_entry = "PATH=" + own_directory;
  else if (!own_directory.empty()) path_entry += ":" + own_directory;
  environment.push_back(path_entry);
  return environment;
}

KorvoOutcome RunKorvo(Model& model, const std::string& program, const std::string& options, int output_fd,
                      KorvoWatch* watch) {
  std::string error;
  std::string resolved = ResolveProgram(program, error);
  if (resolved.empty()) return KorvoOutcome{false, "not started: " + error};
  ChildLaunch launch;
  launch.program = resolved;
  // With no options Korvo gets no argument at all, not an empty one.
  if (!options.empty()) launch.args.push_back(options);
  launch.environment = ChildEnvironment(resolved);
  launch.stdout_fd = output_fd;
  launch.stderr_fd = output_fd;
  launch.timeout_seconds = kKorvoTimeoutSeconds;
  launch.own_session = true;
  // Korvo reads from /dev/null, so it cannot take keys meant for the view from standard input.
  int no_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  launch.stdin_fd = no_input;
  if (watch) launch.started = [watch](pid_t child) { watch->Start(child); };
  LinkServer server(model);
  ServeResult result = server.Run(launch);
  if (no_input >= 0) close(no_input);
  std::string news = LinkNews(result);
  if (watch) {
    watch->Stop();
    for (const std::string& done : watch->TakeNews()) news += (news.empty() ? "" : "; ") + done;
  }
  std::string summary = DescribeWaitStatus(result.wait_status);
  if (!news.empty()) summary += " (" + news + ")";
  KorvoOutcome outcome{true, summary, std::nullopt};
  // Stays unset when a signal ended Korvo, so the end line looks up no exit meaning for it.
  if (WIFEXITED(result.wait_status)) outcome.exit_status = WEXITSTATUS(result.wait_status);
  return outcome;
}

}  // namespace standin::terminal
