/*
 * Carries out one scenario and reports it as transcript lines. RunScenario makes a temporary
 * directory, puts files, links and open files in place, loads the face and the model, and has
 * LinkServer run the program with its output going to temporary files. Request lines are passed on
 * during the run; link events, editor state, disk, output and exit status follow. These lines
 * leave through emit, which turns real directories back into placeholders. Trouble in the setup
 * returns false with an error, while a program that ends badly is still a completed run.
 */
#include "standin/scripted_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/cp932.h"
#include "standin/disk_files.h"
#include "standin/link_server.h"
#include "standin/model.h"
#include "standin/scripted_face.h"

extern char** environ;

namespace standin {

namespace fs = std::filesystem;

namespace {

// The run's own directory, removed again unless asked to keep it.
class TempDir {
 public:
  // mkdtemp fills in the pattern in place, hence the array. The path is made canonical because a
  // program may report its directory with links resolved, and emit could not match that to an
  // unresolved name. On failure path_ stays empty, which RunScenario tests.
  TempDir() {
    char pattern[] = "/tmp/yumo-standin.XXXXXX";
    if (mkdtemp(pattern)) path_ = fs::canonical(pattern).string();
  }
  ~TempDir() {
    // The error_code form keeps remove_all from throwing on a file system error inside a
    // destructor.
    std::error_code error;
    if (!path_.empty() && !keep_) fs::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// Binds the directories of this run to ExpandPlaceholders, for one text or a list. RunScenario
// reads the same places to undo the expansion in its output.
struct Expander {
  Placeholders places;
  std::string operator()(const std::string& text) const { return ExpandPlaceholders(text, places); }
  std::vector<std::string> operator()(const std::vector<std::string>& texts) const {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back((*this)(text));
    return out;
  }
};

bool WriteDiskFiles(const Scenario& scenario, const Expander& expand, std::string& error) {
  for (const DiskFileSetup& file : scenario.disk_files) {
    fs::path path = expand(file.path);
    std::error_code ignored;
    // A failure here can be ignored: the write that follows fails too and reports the path.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    if (!WriteLines(path.string(), expand(file.lines), file.crlf)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

bool PlantSymlinks(const Scenario& scenario, const Expander& expand, std::string& error) {
  for (const SymlinkSetup& link : scenario.symlinks) {
    fs::path path = expand(link.path);
    std::error_code ignored;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    // The target is stored as text and need not exist, so dangling links can be planted. Something
    // already lying at path makes the call fail.
    if (symlink(expand(link.target).c_str(), path.c_str()) != 0) {
      error = "cannot make the link " + path.string();
      return false;
    }
  }
  return true;
}

bool OpenFiles(const Scenario& scenario, const Expander& expand, Model& model, std::string& error) {
  int current = -1;
  for (const OpenFileSetup& open : scenario.opens) {
    std::string name = expand(open.name);
    int slot = open.memory ? model.OpenMemoryFile(name, expand(open.lines)) : model.OpenDiskFile(name);
    if (slot < 0) {
      error = "cannot open " + name;
      return false;
    }
    OpenFile& file = model.file(slot);
    file.changed = open.changed;
    file.cursor = open.cursor;
    file.marks = open.marks;
    if (open.current) current = slot;
  }
  // Chosen after all files are open, so opening a later file cannot change it. If several are
  // marked current the last one wins; if none is, the model's own choice stands.
  if (current >= 0) model.SetCurrent(current);
  return true;
}

// The program's environment: PATH from ours and LC_ALL=C.UTF-8, so that a
// transcript never depends on who runs it, then the scenario's changes.
void BuildEnvironment(const Scenario& scenario, const Expander& expand, ChildLaunch& launch) {
  // A list keeps the order in which names were first set; setting a name again replaces its value
  // in place, so no name occurs twice.
  std::vector<std::pair<std::string, std::string>> env;
  auto set = [&](const std::string& name, const std::string& value) {
    for (auto& entry : env)
      if (entry.first == name) return void(entry.second = value);
    env.emplace_back(name, value);
  };
  auto unset = [&](const std::string& name) {
    std::erase_if(env, [&](const auto& entry) { return entry.first == name; });
  };
  if (const char* path = std::getenv("PATH")) set("PATH", path);
  set("LC_ALL", "C.UTF-8");
  // Changes apply in the order written, so the later of two for the same name wins.
  for (const EnvChange& change : scenario.env) {
    if (change.kind == EnvChange::Kind::kSet) set(change.name, expand(change.value));
    if (change.kind == EnvChange::Kind::kUnset) unset(change.name);
    if (change.kind == EnvChange::Kind::kInherit) {
      // Inheriting a variable that the driver lacks removes it, so a value set earlier in the
      // scenario does not linger.
      if (const char* value = std::getenv(change.name.c_str())) set(change.name, value);
      else unset(change.name);
    }
  }
  // YMSVC_FD is held back from the plain environment and handed to the launch in a field of its
  // own.
  for (const auto& [name, value] : env) {
    if (name == "YMSVC_FD") launch.fd_variable = value;
    else launch.environment.push_back(name + "=" + value);
  }
  // An unset variable leaves no entry in env, so the changes themselves are searched. The last one
  // naming YMSVC_FD decides: unset followed by env leaves the flag false.
  for (const EnvChange& change : scenario.env)
    if (change.name == "YMSVC_FD") launch.unset_fd_variable = change.kind == EnvChange::Kind::kUnset;
}

// Root may write where no user may (the root directory, other users'
// files), so a scenario about such places runs the program as nobody, in a
// {tmp} given to that user. Run by anyone else, the program keeps the
// driver's user, which is unprivileged already.
bool RunUnprivileged(const TempDir& temp, ChildLaunch& launch, std::string& error) {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  const char* setpriv = nullptr;
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"})
    if (!setpriv && access(candidate, X_OK) == 0) setpriv = candidate;
  // Only the directory itself changes owner; files that the setup has already written inside it
  // keep theirs.
  if (!nobody || !setpriv || chown(temp.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    error = "cannot run the program as the user nobody (it needs that user and setpriv)";
    return false;
  }
  // Builds the command "setpriv options program arguments". The program's name must be copied in
  // here, before launch.program is overwritten below. Clearing the groups drops root's
  // supplementary groups, which a change of user id alone would keep.
  std::vector<std::string> args{"--reuid=" + std::to_string(nobody->pw_uid),
                                "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  launch.program = setpriv;
  launch.args = std::move(args);
  return true;
}

// The program wrote through the same open file, which leaves the position at the end; without the
// rewind nothing would be read. Appending by count keeps NUL bytes.
std::string ReadAll(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  return bytes;
}

// The lines of bytes after "| ", each shown by display; a last line
// without a line feed ends in "(no newline at end)".
void AddLines(std::vector<std::string>& transcript, const std::string& bytes,
              std::string (*display)(const std::string&)) {
  // "a\nb" gives "| a" and "| b (no newline at end)", "a\n" gives just "| a", and empty input adds
  // no line.
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      transcript.push_back("| " + display(bytes.substr(start)) + " (no newline at end)");
      break;
    }
    transcript.push_back("| " + display(bytes.substr(start, end - start)));
    start = end + 1;
  }
}

// The heading is added even when the program wrote nothing, so the section is present either way.
void AddOutput(std::vector<std::string>& transcript, const char* heading, const std::string& bytes) {
  transcript.push_back(heading);
  AddLines(transcript, bytes, BytesForDisplay);
}

// What lies at path after the run: nothing, a link, a directory, or a
// file and its lines as the editor would show them.
void AddDiskState(std::vector<std::string>& transcript, const std::string& path) {
  std::string shown = Cp932ForDisplay(path) + ": ";
  // lstat does not follow a link at path, so a planted link is reported as a link even when its
  // target is missing.
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return transcript.push_back(shown + "absent");
  if (S_ISLNK(info.st_mode)) {
    std::error_code ignored;
    return transcript.push_back(shown + "symbolic link to " + Cp932ForDisplay(fs::read_symlink(path, ignored)));
  }
  if (S_ISDIR(info.st_mode)) return transcript.push_back(shown + "directory");
  if (!S_ISREG(info.st_mode)) return transcript.push_back(shown + "neither file, link nor directory");
  std::ifstream in(path, std::ios::binary);
  // Read in binary, so carriage returns reach the transcript. The extra parentheses keep the line
  // from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  transcript.push_back(shown + (bytes.empty() ? "empty file" : "file"));
  AddLines(transcript, bytes, Cp932ForDisplay);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // find matches an empty text everywhere. This case occurs: the program's directory is empty when
  // settings.korvo is a bare name.
  if (from.empty()) return text;
  // Goes on behind the inserted text, so a replacement that contains the searched text cannot
  // loop.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

bool RunScenario(const Scenario& scenario, const RunSettings& settings,
                 const std::function<void(const std::string&)>& line, std::string& error) {
  // Declared first and so destroyed last: the directory outlives the server and the model, and is
  // removed on the early returns as well.
  TempDir temp;
  if (temp.path().empty()) {
    error = "cannot make a temporary directory";
    return false;
  }
  if (settings.keep_temp) temp.Keep();
  Expander expand{{temp.path(), settings.scenario_dir, fs::path(settings.korvo).parent_path().string()}};

  ScriptedFace face;
  Model model(face);
  model.SetDirectory(expand(scenario.directory));
  // The order matters: links are planted once the files exist, and files are opened last so that
  // they can be found on disk, also through a link. The first failure stops the chain with its
  // error set.
  if (!WriteDiskFiles(scenario, expand, error) || !PlantSymlinks(scenario, expand, error) ||
      !OpenFiles(scenario, expand, model, error))
    return false;
  // Prompt texts and words are expanded here; keys are queued as written.
  for (const PromptStep& step : scenario.prompts) step.cancel ? face.QueueCancel() : face.QueueText(expand(step.text));
  for (const std::string& key : scenario.keys) face.QueueKey(key);
  for (const std::string& word : scenario.words) face.QueueWord(expand(word));
  for (const Override& override : scenario.overrides) model.Force(override);
  for (const auto& [service, times] : scenario.unterminated) model.ForceUnterminated(service, times);

  LinkServer server(model);
  for (const FaultPlan& plan : scenario.faults) server.InjectFault(plan);
  ChildLaunch launch;
  launch.program = settings.korvo;
  launch.args = expand(scenario.args);
  launch.directory = expand(scenario.directory);
  launch.link = scenario.link;
  launch.transport = settings.transport;
  launch.timeout_seconds = scenario.timeout_seconds;
  BuildEnvironment(scenario, expand, launch);
  // Must come after program and args are set, because it wraps them in another command.
  if (scenario.unprivileged && !RunUnprivileged(temp, launch, error)) return false;
  // Files instead of pipes: nobody reads the output during the run, and a full pipe would block
  // the program.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!out || !err) {
    error = "cannot capture the program's output";
    return false;
  }
  // The child takes them as its standard output and error; the commands
  // it runs must not inherit them a second time under their own numbers.
  fcntl(fileno(out), F_SETFD, FD_CLOEXEC);
  fcntl(fileno(err), F_SETFD, FD_CLOEXEC);
  launch.stdout_fd = fileno(out);
  launch.stderr_fd = fileno(err);

  // The run's own directory first: it is the most specific of the three.
  auto emit = [&](std::string text) {
    // Works on its own copy of the text, and each replacement sees the result of the one before.
    text = ReplaceAll(std::move(text), expand.places.tmp, "{tmp}");
    text = ReplaceAll(std::move(text), expand.places.here, "{here}");
    line(ReplaceAll(std::move(text), expand.places.bin, "{bin}"));
  };
  emit("== requests");
  // Counted runs make no record of a request at all: they time the link.
  if (settings.count_requests_only) model.RecordRequests(false);
  else model.StreamLog([&](const LoggedRequest& entry) { emit(FormatRequest(entry)); });
  // Request lines are emitted from within this call, so they come before the link events, which
  // are known only from its result.
  ServeResult result = server.Run(launch);
  // Takes back the callback, which refers to the local emit, and switches recording on again after
  // a counted run.
  model.StreamLog(nullptr);
  model.RecordRequests(true);
  if (settings.count_requests_only) emit(std::to_string(model.served()) + " requests");

  emit("== link");
  for (const std::string& event : result.events) emit(event);
  emit("== editor");
  model.ForEachStateLine(emit, !settings.count_requests_only);
  std::vector<std::string> lines;
  if (!scenario.shown.empty()) lines.push_back("== disk");
  // The paths are examined after the program has finished and while the temporary directory still
  // exists.
  for (const std::string& path : scenario.shown) AddDiskState(lines, expand(path));
  lines.push_back("== script");
  lines.push_back("left unused: " + std::to_string(face.prompts_left()) + " prompt answer(s), " +
                  std::to_string(face.keys_left()) + " key(s)");
  for (const std::string& key : face.ignored_keys()) lines.push_back("key passed over: " + key);
  AddOutput(lines, "== stdout", ReadAll(out));
  AddOutput(lines, "== stderr", ReadAll(err));
  // Closing a tmpfile also deletes it, so the output has to be read first.
  std::fclose(out);
  std::fclose(err);
  lines.push_back("== exit");
  lines.push_back(DescribeWaitStatus(result.wait_status));
  // Program output and disk contents pass through emit too, so a directory printed by the program
  // shows as its placeholder.
  for (std::string& text : lines) emit(std::move(text));
  return true;
}

}  // namespace standin
