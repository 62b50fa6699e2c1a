// Paths crossing between Linux and the emulator's drives: what KORVO.COM
// opens must reach the file that the stand-in has, and what the stand-in
// hands out must name that file again on DOS.
#include <gtest/gtest.h>

#include "bridge/drive_map.h"

namespace dosbridge {
namespace {

struct PathCase {
  const char* given;
  const char* expected;
};

DriveMap TestDrives() {
  DriveMap drives("/work/case", "/run/harness");
  EXPECT_TRUE(drives.Mount("/tmp/result"));   // E:
  EXPECT_TRUE(drives.Mount("/work/case/sub"));  // on C: already: no new letter
  return drives;
}

TEST(DriveMap, gives_each_linux_tree_its_drive_and_the_longest_match_wins) {
  DriveMap drives = TestDrives();
  ASSERT_EQ(drives.drives().size(), 3u);
  EXPECT_EQ(drives.drives()[2].letter, 'E');
  for (PathCase c : std::initializer_list<PathCase>{
           {"/work/case", "C:\\"},
           {"/work/case/src/main.c", "C:\\src\\main.c"},
           {"/work/case/sub/x.c", "C:\\sub\\x.c"},
           {"/run/harness/KOUT.TXT", "D:\\KOUT.TXT"},
           {"/tmp/result/_KORVO_.TMP", "E:\\_KORVO_.TMP"},
           {"/work/casefile.c", "/work/casefile.c"},  // a sibling, not inside C:
           {"/elsewhere/a.c", "/elsewhere/a.c"},
           {"src/main.c", "src/main.c"},              // relative: left to the editor
           {"", ""},
       })
    EXPECT_EQ(drives.ToDos(c.given), c.expected) << c.given;
}

TEST(DriveMap, takes_a_dos_path_back_to_the_linux_file_with_either_separator) {
  DriveMap drives = TestDrives();
  for (PathCase c : std::initializer_list<PathCase>{
           {"C:\\", "/work/case"},
           {"C:", "/work/case"},
           {"c:\\SRC\\MAIN.C", "/work/case/SRC/MAIN.C"},
           {"C:/src/main.c", "/work/case/src/main.c"},
           {"E:\\_KORVO_.TMP", "/tmp/result/_KORVO_.TMP"},
           {"Z:\\COMMAND.COM", "Z:\\COMMAND.COM"},  // no such drive: unchanged
           {"SRC\\MAIN.C", "SRC\\MAIN.C"},
           {"1:2", "1:2"},
       })
    EXPECT_EQ(drives.ToLinux(c.given), c.expected) << c.given;
}

TEST(DriveMap, runs_out_of_letters_after_y) {
  DriveMap drives("/c", "/d");
  int mounted = 0;
  for (char name = 'a'; name <= 'z'; ++name)
    if (drives.Mount(std::string("/m/") + name)) ++mounted;
  EXPECT_EQ(mounted, 'Y' - 'E' + 1);
  EXPECT_EQ(drives.drives().back().letter, 'Y');
}

}  // namespace
}  // namespace dosbridge
