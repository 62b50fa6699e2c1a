// The walk through a tree that someone else changes while it is walked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/izgrep/file_walk.h"

namespace {

namespace fs = std::filesystem;

class Recorder : public izgrep::FileVisitor {
 public:
  std::function<void(const std::string&)> on_visit;
  std::vector<std::string> visited;
  void VisitFile(const std::string& path) override {
    visited.push_back(path);
    if (on_visit) on_visit(path);
  }
};

class FileWalk : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/izgrep-walk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = pattern;
  }
  void TearDown() override { fs::remove_all(top_); }
  void Write(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x\n";
  }
  fs::path top_;
};

// The directory being walked is swapped, after its first file, for a link
// to a directory outside the tree that holds a subdirectory of the same
// name as the one still to come: that one is not walked through the link.
TEST_F(FileWalk, goes_on_in_no_directory_that_a_link_swapped_in_leads_to) {
  Write(top_ / "tree/sub/a.c");
  Write(top_ / "tree/sub/z/inside.c");
  Write(top_ / "outside/z/secret.c");
  Recorder recorder;
  recorder.on_visit = [&](const std::string& path) {
    if (path != (top_ / "tree/sub/a.c").string()) return;
    fs::rename(top_ / "tree/sub", top_ / "sub-moved");
    fs::create_directory_symlink(top_ / "outside", top_ / "tree/sub");
  };
  testing::internal::CaptureStderr();
  izgrep::WalkArguments({(top_ / "tree").string()}, false, recorder);
  std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(recorder.visited, std::vector<std::string>{(top_ / "tree/sub/a.c").string()});
  EXPECT_NE(notes.find("tree/sub/z: was replaced while the tree was searched; skipped"), std::string::npos) << notes;
}

// A link named as an argument is followed, as asked, and so is the way to
// a directory that nobody changes.
TEST_F(FileWalk, follows_a_link_named_as_an_argument) {
  Write(top_ / "real/d/a.c");
  fs::create_directory_symlink(top_ / "real", top_ / "link");
  Recorder recorder;
  izgrep::WalkArguments({(top_ / "link").string()}, false, recorder);
  EXPECT_EQ(recorder.visited, std::vector<std::string>{(top_ / "link/d/a.c").string()});
}

}  // namespace
