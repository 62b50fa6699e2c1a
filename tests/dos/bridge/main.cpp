// korvo-dos: takes korvo's place as the editor's child on Linux and runs
// KORVO.COM in DOSBox instead, so that the stand-in's scripted driver can
// serve the DOS program as it serves the Linux one:
//
//   yumo-standin --script CASE --korvo build/bin/korvo-dos
//
// The program's working directory becomes C:, a copy of the DOS programs
// (from the build's dos/) D:, and a directory that the environment names (TMP)
// another drive. The harness in the emulator relays each request over COM1
// (a null-modem link to a TCP port here), and this program carries it over
// the editor link of YMSVC_FD. KORVO.COM's output and status become ours.
// Without a link, the harness runs KORVO.COM with no editor hooked in.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dosbox_run.h"
#include "drive_map.h"
#include "harness/relay_wire.h"
#include "request_relay.h"
#include "serial_link.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace dosbridge;

namespace {

// Seconds: the emulator's start, one request's silence, the emulator's end.
constexpr int kConnectSeconds = 20;
constexpr int kSilenceSeconds = 20;
constexpr int kEndSeconds = 15;

// Thrown so that the emulator and the run's directory are cleaned up.
struct Failure {
  std::string why;
};
[[noreturn]] void Fail(const std::string& why) { throw Failure{why}; }

// The editor link as the program's link client finds it, or -1.
int LinkDescriptor() {
  const char* value = std::getenv("YMSVC_FD");
  if (!value || !*value || std::strlen(value) > 9 || std::strspn(value, "0123456789") != std::strlen(value))
    return -1;
  int fd = std::atoi(value);
  struct stat info;
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer;
  socklen_t peer_size = sizeof peer;
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
    return -1;
  return fd;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes as they are where they do not convert.
std::string Utf8FromCp932(const std::string& text) {
  iconv_t convert = iconv_open("UTF-8", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(text.data());
  char* put = out.data();
  std::size_t in_left = text.size(), out_left = out.size();
  std::size_t done = iconv(convert, &in, &in_left, &put, &out_left);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
}

// A DOS text file as a Linux program would have written it: CR LF as LF,
// code page 932 shown in UTF-8 as the terminal of the Linux run shows it.
void Pass(const std::string& path, std::FILE* to) {
  std::string bytes = ReadFile(path), text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  std::string shown = Utf8FromCp932(text);
  std::fwrite(shown.data(), 1, shown.size(), to);
  std::fflush(to);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

int ListenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    Fail("cannot listen on 127.0.0.1");
  port = ntohs(address.sin_port);
  return fd;
}

int AcceptWithin(int listener, int seconds) {
  pollfd wait{listener, POLLIN, 0};
  if (poll(&wait, 1, seconds * 1000) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

class RunDir {
 public:
  RunDir() {
    char pattern[] = "/tmp/korvo-dos.XXXXXX";
    if (!mkdtemp(pattern)) Fail("cannot make a temporary directory");
    path_ = pattern;
  }
  ~RunDir() {
    std::error_code ignored;
    if (!std::getenv("KORVO_DOS_KEEP")) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int Run(int argc, char** argv) {
  RunDir run;
  std::string drive_d = run.path() + "/d";
  fs::create_directory(drive_d);
  std::string names = KORVO_DOS_PROGRAMS;
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = std::min(names.find(',', start), names.size());
    std::string file = names.substr(start, end - start) + ".COM";
    std::error_code error;
    fs::copy_file(fs::path(KORVO_DOS_PROGRAMS_DIR) / file, drive_d + "/" + file, error);
    if (error) Fail("no " + file + " in " KORVO_DOS_PROGRAMS_DIR);
    start = end + 1;
  }

  DriveMap drives(fs::current_path().string(), drive_d);
  std::vector<std::string> sets;
  for (char** entry = environ; *entry; ++entry) {
    std::string line = *entry;
    std::size_t equals = line.find('=');
    std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "PATH" || name == "LC_ALL" || name == "YMSVC_FD") continue;
    if (!value.empty() && value[0] == '/') {
      if (!drives.Mount(fs::is_directory(value) ? value : fs::path(value).parent_path().string()))
        Fail("no drive letter left for " + value);
      value = drives.ToDos(value);
    }
    sets.push_back("set " + name + "=" + value);
  }

  DosboxSettings settings;
  settings.run_dir = run.path();
  for (const DriveMap::Drive& drive : drives.drives())
    settings.autoexec.push_back(std::string("mount ") + drive.letter + " " + Quoted(drive.dir));
  settings.autoexec.insert(settings.autoexec.end(), sets.begin(), sets.end());
  settings.autoexec.push_back("set PATH=D:\\");
  settings.autoexec.push_back("c:");
  int link = LinkDescriptor();
  std::string command = link < 0 ? "D:\\HARNESS.COM /N" : "D:\\HARNESS.COM";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  settings.autoexec.push_back(command);
  settings.autoexec.push_back("exit");

  int listener = -1;
  if (link >= 0) listener = ListenOnLoopback(settings.serial_port);
  DosboxRun dosbox;
  std::string why;
  if (!dosbox.Start(settings, why)) Fail(why);

  int status = -1;
  if (link >= 0) {
    int connection = AcceptWithin(listener, kConnectSeconds);
    close(listener);
    if (connection < 0) Fail("the emulator did not connect COM1");
    SerialLink serial(connection, kSilenceSeconds);
    EditorMemory memory;
    for (bool ended = false; !ended;) {
      char kind;
      if (!serial.Read(&kind, 1, why)) Fail(why);
      switch (kind) {
        case relay_wire::kHello:
          if (!serial.ReadWord(memory.segment, why) || !serial.ReadWord(memory.offset, why) ||
              !serial.ReadWord(memory.length, why))
            Fail(why);
          break;
        case relay_wire::kRequest: {
          uint16_t words[relay_wire::kRegisterWords];
          for (uint16_t& word : words)
            if (!serial.ReadWord(word, why)) Fail(why);
          RegisterBlock regs;
          std::memcpy(&regs, words, sizeof regs);
          RequestRelay relay(serial, link, drives, memory);
          if (!relay.Relay(regs, why)) Fail(why);
          break;
        }
        case relay_wire::kEnded: {
          uint16_t word;
          if (!serial.ReadWord(word, why)) Fail(why);
          status = word;
          ended = true;
          char seen = relay_wire::kEndSeen;
          serial.Write(&seen, 1);
          serial.Flush();
          break;
        }
        default:
          Fail("the harness sent " + std::to_string(static_cast<unsigned char>(kind)) + " on COM1");
      }
    }
    close(link);  // the program has ended: the editor sees the link close
  }
  if (!dosbox.Wait(kEndSeconds)) Fail("the emulator did not end");

  Pass(drive_d + "/KOUT.TXT", stdout);
  Pass(drive_d + "/KERR.TXT", stderr);
  if (status < 0) {
    std::string text = ReadFile(drive_d + "/KSTATUS.TXT");
    if (text.empty()) Fail("the harness left no exit status");
    status = std::atoi(text.c_str());
  }
  return status;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "korvo-dos: %s\n", failure.why.c_str());
    return 1;
  }
}
