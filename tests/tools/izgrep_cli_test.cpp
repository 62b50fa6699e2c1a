// End-to-end runs of the built izgrep through /bin/sh, the way Korvo runs
// it: "izgrep -t  WORD FILES >> RESULTFILE", izgrep found through PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Outcome {
  int status;
  std::string out;  // the result file
  std::string err;
};

// A file that cannot be opened reads as an empty string, not as a failure. Binary mode keeps CR
// and NUL bytes as they are.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class IzgrepRun : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the new directory's name over the six X in this string, which is why root_ is
    // set from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "izgrep-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    tree_ = root_ / "tree";
    fs::create_directory(tree_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& relative, const std::string& bytes) {
    fs::path path = tree_ / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before izgrep starts. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Runs "izgrep ARGUMENTS >> RESULT" in the tree; the result file is
  // outside it unless result names one inside. izgrep runs in the locale
  // that locale_ sets, through the command launcher_ (if any).
  Outcome Run(const std::string& arguments, const std::string& result = "../result") {
    std::string command = "cd '" + tree_.string() + "' && PATH='" IZGREP_BINARY_DIR "':\"$PATH\" " + locale_ + " " +
                          launcher_ + " izgrep " + arguments + " >> " + result + " 2> ../err";
    int status = std::system(command.c_str());
    // A device such as /dev/full is written to, never read back.
    std::string out = result.starts_with("/dev/") ? "" : ReadAll(tree_ / result);
    return {WEXITSTATUS(status), out, ReadAll(root_ / "err")};
  }

  fs::path root_, tree_;
  std::string locale_ = "LC_ALL=C.UTF-8";
  std::string launcher_;
};

TEST_F(IzgrepRun, appends_tagged_lines_to_the_result_file_in_korvos_command_form) {
  Write("b.c", "int foo;\nint bar;\nfoo();\n");
  Write("a.c", "nothing\n");
  Write("z.h", "#define FOO foo\n");
  std::ofstream(root_ / "result") << "earlier run\n";
  Outcome run = Run("-t  foo b.c a.c z.h");
  EXPECT_EQ(run.out, "earlier run\nb.c 1: int foo;\nb.c 3: foo();\nz.h 1: #define FOO foo\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST_F(IzgrepRun, expands_patterns_that_the_shell_passed_unexpanded_in_sorted_order) {
  for (const char* name : {"b.c", "a.c", "a.h", "x.txt", "y.txt", "z.txt", ".hidden.c"}) Write(name, "foo\n");
  Write("sub/s.c", "foo\n");
  // Each pattern's files are sorted but the patterns keep their order, so a.h follows b.c. As in
  // the shell, *.c leaves out .hidden.c. The second run lets the shell expand the same patterns
  // and must give the same bytes.
  Outcome quoted = Run("-t  foo '*.c' '?.h' '[xz].txt' 'sub/*'");
  EXPECT_EQ(quoted.out, "a.c 1: foo\nb.c 1: foo\na.h 1: foo\nx.txt 1: foo\nz.txt 1: foo\nsub/s.c 1: foo\n");
  EXPECT_EQ(quoted.err, "");
  fs::remove(root_ / "result");
  EXPECT_EQ(Run("-t  foo *.c ?.h [xz].txt sub/*").out, quoted.out);
}

TEST_F(IzgrepRun, searches_an_existing_file_whose_name_looks_like_a_pattern_as_itself) {
  Write("*.c", "foo in the star file\n");
  Write("a.c", "foo in a.c\n");
  EXPECT_EQ(Run("foo '*.c'").out, "*.c 1: foo in the star file\n");
}

TEST_F(IzgrepRun, notes_a_pattern_that_matches_nothing_and_still_exits_0) {
  Outcome run = Run("-t  foo '*.none'");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "izgrep: *.none: no file matches\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(IzgrepRun, skips_binary_files_by_a_nul_in_the_first_32_kib) {
  Write("object.o", "foo\0\x01\x02\n"s);
  // The 32768 x and the LF put the NUL at offset 32769, past the part that is tested, so this file
  // is searched and its NUL printed. The s suffix keeps the NUL in the literal.
  std::string late_nul = std::string(32 * 1024, 'x') + "\n\0foo\n"s;
  Write("late.txt", late_nul);
  Outcome run = Run("foo object.o late.txt");
  EXPECT_EQ(run.out, "late.txt 2: \0foo\n"s);
  EXPECT_EQ(run.err, "");
}

TEST_F(IzgrepRun, prints_cr_lf_lines_without_their_cr) {
  Write("dos.c", "int a;\r\nfoo();\r\n\r\nfoo\r");
  EXPECT_EQ(Run("foo dos.c").out, "dos.c 2: foo();\ndos.c 4: foo\n");
}

TEST_F(IzgrepRun, never_reads_the_file_its_output_is_appended_to) {
  Write("a.c", "foo\n");
  Write("result.txt", "old.c 1: foo\n");
  // A second name for the result file, which only the file's identity can give away, not its name.
  // Its old line holds foo and would be a hit if it were read.
  ASSERT_EQ(link((tree_ / "result.txt").c_str(), (tree_ / "hardlink.txt").c_str()), 0);
  Outcome first = Run("-t  foo '*'", "result.txt");
  EXPECT_EQ(first.out, "old.c 1: foo\na.c 1: foo\n");
  // Run again: the first run's lines must not be fed back.
  Outcome second = Run("-t  foo '*' result.txt hardlink.txt", "result.txt");
  EXPECT_EQ(second.out, "old.c 1: foo\na.c 1: foo\na.c 1: foo\n");
  EXPECT_EQ(second.err, "");
}

TEST_F(IzgrepRun, folds_only_ascii_letters_and_only_with_i) {
  Write("a.txt", "Foo\nFOO\nfoo\n\xC4X\n\xE4x\n");
  EXPECT_EQ(Run("foo a.txt").out, "a.txt 3: foo\n");
  fs::remove(root_ / "result");
  EXPECT_EQ(Run("-i foo a.txt").out, "a.txt 1: Foo\na.txt 2: FOO\na.txt 3: foo\n");
  fs::remove(root_ / "result");
  EXPECT_EQ(Run("-i $(printf '\\344X') a.txt").out, "a.txt 5: \xE4x\n");
}

TEST_F(IzgrepRun, walks_directories_in_name_order_with_r_without_following_directory_links) {
  Write("src/b.c", "foo\n");
  Write("src/a/z.c", "foo\n");
  Write("src/a.c", "foo\n");
  Write("other/o.c", "foo\n");
  fs::create_directory_symlink("../other", tree_ / "src" / "link_to_dir");
  fs::create_symlink("../other/o.c", tree_ / "src" / "link_to_file.c");
  Outcome run = Run("-r foo src/ .");
  // Names are compared within each directory, so the directory a comes before a.c. Whole paths
  // would sort the other way, '.' being less than '/'. The file in other shows up under src only
  // through the link to the file.
  EXPECT_EQ(run.out,
            "src/a/z.c 1: foo\nsrc/a.c 1: foo\nsrc/b.c 1: foo\nsrc/link_to_file.c 1: foo\n"
            "./other/o.c 1: foo\n./src/a/z.c 1: foo\n./src/a.c 1: foo\n./src/b.c 1: foo\n./src/link_to_file.c 1: foo\n");
  EXPECT_EQ(run.err, "");
}


// A directory named as FILE, as Korvo's files prompt passes "." or "src",
// is searched through its whole tree; version-control folders met on the
// way are not. Names stay the path as given, a slash, the entry's name.
TEST_F(IzgrepRun, searches_a_named_directory_through_its_tree_past_version_control_folders) {
  for (const char* name : {".git/HEAD", ".git/objects/ab/cd", ".gitignore", "top.c", "src/a.c", "src/.svn/entries",
                           "src/CVS/Entries", "src/sub/deep/b.c", "src/sub/.hg/store", "work/w.c"}) {
    Write(name, "foo\n");
  }
  Write("work/.git", "gitdir: ../.git/foo\n");  // a linked working tree's pointer
  const std::pair<const char*, const char*> cases[] = {
      {"-t  foo .", "./.gitignore 1: foo\n./src/a.c 1: foo\n./src/sub/deep/b.c 1: foo\n./top.c 1: foo\n./work/w.c 1: foo\n"},
      {"-t  foo src", "src/a.c 1: foo\nsrc/sub/deep/b.c 1: foo\n"},
      {"foo ./src/ top.c", "./src/a.c 1: foo\n./src/sub/deep/b.c 1: foo\ntop.c 1: foo\n"},
      {"-r foo src", "src/a.c 1: foo\nsrc/sub/deep/b.c 1: foo\n"},
      // Directories that a pattern matches are walked only with -r.
      {"foo '*'", "top.c 1: foo\n"},
      {"-r foo '*'", "src/a.c 1: foo\nsrc/sub/deep/b.c 1: foo\ntop.c 1: foo\nwork/w.c 1: foo\n"},
      // A version-control folder named outright is searched.
      {"foo .git src/CVS", ".git/HEAD 1: foo\n.git/objects/ab/cd 1: foo\nsrc/CVS/Entries 1: foo\n"}};
  for (const auto& [arguments, expected] : cases) {
    Outcome run = Run(arguments);
    EXPECT_EQ(run.out, expected) << arguments;
    EXPECT_EQ(run.err, "") << arguments;
    EXPECT_EQ(run.status, 0) << arguments;
    fs::remove(root_ / "result");
  }
  // With TMP unset Korvo's result file lies in the tree it searches.
  Outcome inside = Run("-t  foo src .", "src/_KORVO_.TMP");
  EXPECT_EQ(inside.out, "src/a.c 1: foo\nsrc/sub/deep/b.c 1: foo\n./.gitignore 1: foo\n./src/a.c 1: foo\n"
                        "./src/sub/deep/b.c 1: foo\n./top.c 1: foo\n./work/w.c 1: foo\n");
}

// Links to directories are not followed, so no link can lead the walk in a
// circle; a link that cannot be resolved at all gets a note, a dangling one
// (an editor's lock, say) is passed over, and a directory link named
// outright is searched once.
TEST_F(IzgrepRun, walks_past_symbolic_link_loops_and_notes_links_that_resolve_to_nothing) {
  Write("src/a.c", "foo\n");
  fs::create_directory_symlink("..", tree_ / "src" / "up");
  fs::create_symlink("self", tree_ / "src" / "self");
  fs::create_symlink("pong", tree_ / "src" / "ping");
  fs::create_symlink("ping", tree_ / "src" / "pong");
  fs::create_symlink("nowhere", tree_ / "src" / "gone");
  fs::create_symlink("a.c", tree_ / "src" / "a_link.c");
  Outcome run = Run("foo src src/up");
  EXPECT_EQ(run.out, "src/a.c 1: foo\nsrc/a_link.c 1: foo\nsrc/up/src/a.c 1: foo\nsrc/up/src/a_link.c 1: foo\n");
  std::string loop = ": "s + std::strerror(ELOOP) + "\n";
  EXPECT_EQ(run.err, "izgrep: src/ping" + loop + "izgrep: src/pong" + loop + "izgrep: src/self" + loop +
                         "izgrep: src/up/src/ping" + loop + "izgrep: src/up/src/pong" + loop + "izgrep: src/up/src/self" +
                         loop);
  EXPECT_EQ(run.status, 0);
}

// A bind mount makes a loop of directories that no link check sees.
TEST_F(IzgrepRun, notes_a_directory_mounted_inside_itself_and_walks_it_once) {
  Write("src/a.c", "foo\n");
  Write("top.c", "foo\n");
  fs::create_directory(tree_ / "src" / "mnt");
  const std::string mount = "unshare -rm sh -c 'mount --bind . src/mnt && exec \"$0\" \"$@\"'";
  std::string probe = "cd '" + tree_.string() + "' && " + mount + " true 2>/dev/null";
  if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no private mount namespace here";
  launcher_ = mount;
  Outcome run = Run("foo src");
  EXPECT_EQ(run.out, "src/a.c 1: foo\nsrc/mnt/top.c 1: foo\n");
  EXPECT_EQ(run.err, "izgrep: src/mnt/src: is a directory that holds itself (a loop); skipped\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(IzgrepRun, notes_a_directory_it_cannot_read_and_searches_the_rest_of_the_tree) {
  Write("src/a.c", "foo\n");
  Write("src/locked/b.c", "foo\n");
  Write("src/z.c", "foo\n");
  if (geteuid() == 0) {
    // Permissions do not hold root back: the search runs as nobody, who
    // may enter the test's directories.
    const fs::perms readable = fs::perms::group_read | fs::perms::others_read;
    const fs::perms enterable = fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(root_, readable | enterable, fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
      fs::permissions(entry.path(), entry.is_directory() ? readable | enterable : readable, fs::perm_options::add);
    }
    launcher_ = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  fs::permissions(tree_ / "src" / "locked", fs::perms::none);
  Outcome run = Run("foo src");
  fs::permissions(tree_ / "src" / "locked", fs::perms::owner_all);
  EXPECT_EQ(run.out, "src/a.c 1: foo\nsrc/z.c 1: foo\n");
  EXPECT_EQ(run.err, "izgrep: src/locked: "s + std::strerror(EACCES) + "\n");
  EXPECT_EQ(run.status, 0);
}

// Deep in a tree a name soon outgrows what Korvo reads: the lines are
// still printed, and one note per file says that they cannot be marked.
TEST_F(IzgrepRun, notes_once_a_file_whose_name_is_too_long_to_be_marked_and_prints_its_lines) {
  const std::string deep = "src/" + std::string(30, 'd') + "/" + std::string(24, 'e') + "/x.c";  // 63 bytes
  const std::string deeper = "src/" + std::string(30, 'd') + "/" + std::string(24, 'e') + "/xy.c";
  Write(deep, "foo\n");
  Write(deeper, "foo\nbar\nfoo\n");
  Outcome run = Run("foo src");
  EXPECT_EQ(run.out, deep + " 1: foo\n" + deeper + " 1: foo\n" + deeper + " 3: foo\n");
  EXPECT_EQ(run.err, "izgrep: " + deeper + ": has hits, but Korvo reads names of at most 63 bytes: they cannot be marked\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(IzgrepRun, reports_a_missing_file_on_one_stderr_line_and_searches_the_rest) {
  Write("a.c", "foo\n");
  Outcome run = Run("-t  foo missing.c a.c");
  EXPECT_EQ(run.out, "a.c 1: foo\n");
  EXPECT_EQ(run.err, "izgrep: missing.c: No such file or directory\n");
  EXPECT_EQ(run.status, 0);
}

// A name is shown, never obeyed: a terminal would retitle its window, write
// the clipboard or clear the screen for the escape sequences it may hold.
TEST_F(IzgrepRun, writes_the_control_bytes_of_a_name_in_its_notes_visibly) {
  Write("a.c", "foo\n");
  const std::pair<const char*, const char*> cases[] = {
      {"t\\033]2;title\\007.c", "t^[]2;title^G.c"},
      {"c\\033]52;c;Zm9v\\007.c", "c^[]52;c;Zm9v^G.c"},
      {"s\\033[2J\\033[H.c", "s^[[2J^[[H.c"},
      {"d\\177\\302\\233x.c", "d^?^[[x.c"},  // DEL, then CSI as a UTF-8 C1 control
      {"tab\\tname.c", "tab^Iname.c"},
      {"\\343\\201\\202.c", "\343\201\202.c"}};  // a plain UTF-8 letter is kept
  for (const auto& [made, shown] : cases) {
    // The shell's printf turns the octal escapes into bytes, and the double quotes keep the shell
    // from splitting or expanding the result. No such file exists, so each name ends up in a note.
    Outcome run = Run("-t  foo \"$(printf '" + std::string(made) + "')\" a.c");
    // "No such file" or, for a name with '[', "no file matches".
    std::string note = "izgrep: "s + shown + ": ";
    EXPECT_EQ(run.err.substr(0, note.size()), note) << made;
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << made;
    EXPECT_EQ(run.status, 0);
    fs::remove(root_ / "result");
  }
}

// A byte 80-9F in a name is an 8-bit control unless the locale's encoding
// makes it part of a character; notes show it as ESC and the byte less 40h
// would be written, result lines keep the name's bytes. The names are a
// dangling link matched by a pattern, as found on the disk, and a file
// with a hit.
TEST_F(IzgrepRun, shows_8_bit_controls_in_notes_by_the_locales_encoding_and_keeps_result_lines_raw) {
  struct EncodingCase {
    const char* locale;
    std::string stem, shown;
  };
  const EncodingCase cases[] = {
      {"LC_ALL=C.UTF-8", "\x9B" "2J", "^[[2J"},
      {"LC_ALL=C.UTF-8", "\xC2\x9D" "0t\a", "^[]0t^G"},
      {"LC_ALL=C.UTF-8", "\xE3\x81\x82", "\xE3\x81\x82"},
      // Locales that are not installed, known by their names.
      {"LC_ALL= LANG=en_US.UTF-8", "\xE3\x81\x82\x9B" "H", "\xE3\x81\x82^[[H"},
      {"LC_ALL= LC_CTYPE=ja_JP.SJIS", "\x83\x7C\x95\x5C", "\x83\x7C\x95\x5C"},
      {"LC_ALL=ja_JP.SJIS", "\x9D" "0t", "^[]0t"},
      {"LC_ALL=ja_JP.SJIS", "\x80\x9F", "^[@^[_"},
      {"LC_ALL=C", "\xE3\x81\x82", "\xE3^[A^[B"},
      {"LC_ALL=C", "\x83\x7C", "^[C|"}};
  for (const EncodingCase& c : cases) {
    fs::remove_all(tree_);
    fs::create_directory(tree_);
    fs::create_symlink("nowhere", tree_ / (c.stem + ".c"));
    Write(c.stem + ".h", "foo\n");
    locale_ = c.locale;
    Outcome run = Run("foo '*.c' '*.h'");
    EXPECT_EQ(run.err, "izgrep: " + c.shown + ".c: " + std::strerror(ENOENT) + "\n") << c.locale << ' ' << c.shown;
    EXPECT_EQ(run.out, c.stem + ".h 1: foo\n") << c.locale << ' ' << c.shown;
    fs::remove(root_ / "result");
  }
}

TEST_F(IzgrepRun, exits_0_with_no_output_when_nothing_matches) {
  Write("a.c", "bar\n");
  Outcome run = Run("-t  foo a.c");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST_F(IzgrepRun, prints_names_so_that_blanks_and_colons_read_back) {
  Write("my file.c", "foo\n");
  Write("a:b.c", "foo\n");
  Write("dir x/c:d.c", "foo\n");
  Outcome run = Run("foo 'my file.c' a:b.c '*/*'");
  // A blank puts the name in double quotes and a colon alone puts ./ before it; a quoted name
  // needs no ./ for its colon.
  EXPECT_EQ(run.out, "\"my file.c\" 1: foo\n./a:b.c 1: foo\n\"dir x/c:d.c\" 1: foo\n");
}

TEST_F(IzgrepRun, leaves_out_hits_of_a_file_whose_name_a_result_line_cannot_carry) {
  Write("semi;colon.c", "foo\n");
  // This one has no hits and so gets no note: the name matters only when there is a line to print.
  Write("quiet;name.c", "bar\n");
  Write("a.c", "foo\n");
  Outcome run = Run("foo '*.c'");
  EXPECT_EQ(run.out, "a.c 1: foo\n");
  EXPECT_EQ(run.err,
            "izgrep: semi;colon.c: has hits, but a result line cannot carry a name with '\"', ';', CR or LF; "
            "skipped\n");
}

TEST_F(IzgrepRun, numbers_lines_right_across_read_boundaries_and_in_lines_longer_than_a_read) {
  // Lines of all lengths, a few longer than the 1 MiB read, hits placed at
  // their starts and ends; the reference splits the file into lines.
  std::string text;
  std::string expected;
  for (int line = 1; line <= 60000; ++line) {
    std::string body = std::string(static_cast<std::size_t>(line * 7919 % 97), 'x');
    // Three lines are longer than 3 MiB. None of their numbers divides by 7, so their only hit is
    // at the very end, several reads after the line's start.
    if (line % 20000 == 0) body = std::string(3 * 1024 * 1024 + line, 'y');
    if (line % 7 == 0) body = "needle" + body;
    if (line % 20000 == 0 || line % 11 == 0) body += "needle";
    text += body + (line % 2 ? "\r\n" : "\n");
    if (body.find("needle") != std::string::npos) expected += "big.txt " + std::to_string(line) + ": " + body + "\n";
  }
  Write("big.txt", text);
  Outcome run = Run("needle big.txt");
  // Sizes first and then a plain comparison, so that a failure does not print megabytes of text.
  ASSERT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected);
}

TEST_F(IzgrepRun, skips_a_named_pipe_without_waiting_for_a_writer) {
  ASSERT_EQ(mkfifo((tree_ / "pipe").c_str(), 0600), 0);
  Write("a.c", "foo\n");
  // Opening a pipe for reading normally blocks until a writer comes, so an izgrep that did so
  // would hang here.
  Outcome run = Run("foo pipe a.c");
  EXPECT_EQ(run.out, "a.c 1: foo\n");
  EXPECT_EQ(run.err, "izgrep: pipe: not a regular file; skipped\n");
}

TEST_F(IzgrepRun, takes_a_word_that_starts_with_a_hyphen_as_the_word) {
  Write("a.c", "p->next = 0;\n-i\n");
  EXPECT_EQ(Run("-t  '->next' a.c").out, "a.c 1: p->next = 0;\n");
  fs::remove(root_ / "result");
  // After -- the -i is the word; without the -- it would be the option.
  EXPECT_EQ(Run("-t -- -i a.c").out, "a.c 2: -i\n");
}

// A write that fails part way (here a file size limit of 4,096 bytes, met
// inside "a.c 323: foo") leaves no start of a line that would read as
// another one ("a.c 32"): the result file ends at the last whole line.
TEST_F(IzgrepRun, leaves_no_part_of_a_line_in_a_result_file_it_could_not_finish) {
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "foo\n";
  Write("a.c", lines);
  std::ofstream(root_ / "result") << "x.c 1: bbbb\n";
  launcher_ = "sh -c 'trap \"\" XFSZ; ulimit -f 8 && exec \"$@\"' sh";
  Outcome limited = Run("foo a.c");
  EXPECT_EQ(limited.status, 2);
  EXPECT_EQ(limited.err, "izgrep: standard output: File too large\n");
  std::string expected = "x.c 1: bbbb\n";
  for (int i = 1; expected.size() + ("a.c " + std::to_string(i) + ": foo\n").size() <= 4096; ++i)
    expected += "a.c " + std::to_string(i) + ": foo\n";
  EXPECT_EQ(limited.out, expected);
}

TEST_F(IzgrepRun, exits_2_on_a_usage_error_or_a_failed_write_and_0_for_help) {
  Write("a.c", "foo\n");
  Outcome no_file = Run("-t foo");
  EXPECT_EQ(no_file.status, 2);
  EXPECT_EQ(no_file.out, "");
  EXPECT_EQ(LineCount(no_file.err), 1);
  EXPECT_EQ(Run("").status, 2);

  // Writes to /dev/full fail for lack of space, which a buffered writer may learn only when it
  // flushes.
  Outcome full = Run("foo a.c", "/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "izgrep: standard output: No space left on device\n");

  Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* topic : {"Usage: izgrep [-t] [-i] [-r] WORD FILE...", "NAME LINE: TEXT", "-t ", "-i ", "-r ",
                            "--help", "double quotes", "CR", "binary", "standard output goes to", "Exit status"}) {
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
  }
}

}  // namespace
