/*
 * Covers the steps before korvo is started: ChooseKorvo picks a name or path, ResolveProgram turns
 * it into the path of an executable file, or into an empty string with the reason in error, and
 * ChildEnvironment builds the entries the child is given. All of them depend on the environment of
 * the test process, so the fixture saves three variables before each test and restores them after
 * it.
 */
#include "standin/terminal/korvo_launch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::terminal {
namespace {

namespace fs = std::filesystem;

// A directory of its own, with PATH, YUMO_KORVO and YMSVC_FD put back
// afterwards.
class KorvoLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/korvo-launch-test.XXXXXX";
    dir_ = mkdtemp(pattern);
    // Only variables that are set are saved; TearDown clears all three first, so one that was
    // unset before the test is unset again.
    for (const char* name : {"PATH", "YUMO_KORVO", "YMSVC_FD"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
  }
  void TearDown() override {
    for (const char* name : {"PATH", "YUMO_KORVO", "YMSVC_FD"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(dir_);
  }
  std::string Make(const std::string& name, mode_t mode) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its mode is set.
    std::ofstream(path) << "#!/bin/sh\n";
    // Sets the mode exactly, whatever the umask took away when the file was created.
    chmod(path.c_str(), mode);
    return path;
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(KorvoLaunchTest, AProgramWithoutASlashIsLookedUpOnPath) {
  std::string korvo = Make("korvo", 0755);
  // The missing directory comes first to show that the search goes on past it.
  setenv("PATH", ("/nonexistent:" + dir_).c_str(), 1);
  std::string error;
  EXPECT_EQ(ResolveProgram("korvo", error), korvo);
  EXPECT_EQ(ResolveProgram("no-such-program", error), "");
  EXPECT_NE(error.find("not found on PATH"), std::string::npos);
}

TEST_F(KorvoLaunchTest, AFileThatCannotBeRunIsRefusedBeforeAnythingStarts) {
  std::string plain = Make("plain", 0644);
  std::string error;
  EXPECT_EQ(ResolveProgram(plain, error), "");
  EXPECT_NE(error.find("not an executable file"), std::string::npos);
  // It has execute permission, so the permission alone must not be enough.
  EXPECT_EQ(ResolveProgram(dir_, error), "");  // a directory
  EXPECT_EQ(ResolveProgram(dir_ + "/missing", error), "");
}

TEST_F(KorvoLaunchTest, TheOptionComesFirstThenTheSetting) {
  setenv("YUMO_KORVO", "/from/the/setting", 1);
  EXPECT_EQ(ChooseKorvo("/given"), "/given");
  EXPECT_EQ(ChooseKorvo(""), "/from/the/setting");
  unsetenv("YUMO_KORVO");
  // What is chosen without option and setting is left open; only the cleared setting must no
  // longer count.
  EXPECT_NE(ChooseKorvo(""), "/from/the/setting");
}

TEST_F(KorvoLaunchTest, TheChildGetsNoLinkVariableOfOursAndKorvosDirectoryLastOnPath) {
  setenv("YMSVC_FD", "7", 1);
  setenv("PATH", "/usr/bin:/bin", 1);
  std::vector<std::string> environment = ChildEnvironment("/opt/korvo/bin/korvo");
  int paths = 0;
  for (const std::string& entry : environment) {
    EXPECT_NE(entry.rfind("YMSVC_FD=", 0), 0u) << entry;
    if (entry.rfind("PATH=", 0) == 0) {
      ++paths;
      // At the end, so that a program found in the earlier directories keeps its precedence.
      EXPECT_EQ(entry, "PATH=/usr/bin:/bin:/opt/korvo/bin");
    }
  }
  EXPECT_EQ(paths, 1);
}

}  // namespace
}  // namespace standin::terminal
