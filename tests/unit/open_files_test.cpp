#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/open_files.h"
#include "host/services.h"
#include "host/utilities.h"
#include "marks/mark_results.h"
#include "recording_editor.h"
#include "tests/case_name.h"

namespace {

using Services = std::vector<std::string>;

// An editor of slots that answers FInfo as docs/hosting.md has it (DX the
// count, CL the slot, FFh for no current file), opens a file into a new
// last slot or, with reuse set, into that slot, and closes the current file
// on "$M04F".
class SlotEditor {
 public:
  std::vector<std::string> slots;
  int current = 0;
  int reuse = -1;
  int refuse = 0;  // the answer to every open, which then changes nothing
  int count = -1;  // the count FInfo answers; the number of slots unless set

  std::vector<std::string> marks;  // "NAME LINE" for every line marked

  explicit SlotEditor(RecordingEditor& link) {
    link.Otherwise([this](const hostlink::Request& r, hostlink::Answer& a) { Serve(r, a); });
  }

 private:
  void Serve(const hostlink::Request& r, hostlink::Answer& a) {
    if (r.regs.bx == 0x0301) return FileInfo(r, a);
    if (r.regs.bx == 0x2004) return Open(RecordingEditor::TextAtEsDx(r), a);
    if (r.regs.bx == 0x0504) return marks.push_back(slots.at(current) + " " + std::to_string(r.regs.dx));
    const std::string text = r.regs.bx == 0x0804 ? RecordingEditor::TextAtEsDx(r) : "";
    if (text.size() == 8 && text.compare(0, 6, "$M16F!") == 0)
      current = static_cast<int>(std::strchr(SlotLetters, text[6]) - SlotLetters);
    if (text == "$M04F" && current >= 0) {
      slots.erase(slots.begin() + current);
      current = current < static_cast<int>(slots.size()) ? current : static_cast<int>(slots.size()) - 1;
    }
  }
  void FileInfo(const hostlink::Request& r, hostlink::Answer& a) {
    char letter = static_cast<char>(r.regs.dx & 0xFF);
    const char* found = std::strchr(SlotLetters, letter);
    int slot = letter == 'Z' ? current : found && letter ? static_cast<int>(found - SlotLetters) : -1;
    if (slot >= static_cast<int>(slots.size())) slot = -1;
    std::string name = slot >= 0 ? slots[slot] : "";
    a.regs.dx = static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(slots.size()));
    a.regs.cx = static_cast<uint16_t>(slot >= 0 ? slot : 0xFF);
    a.regs.es = 0x1000;
    a.regs.bx = 0x0100;
    a.blocks.push_back({0x1000, 0x0100, std::vector<uint8_t>(name.begin(), name.end())});
    a.blocks.back().bytes.push_back(0);
  }
  void Open(const std::string& name, hostlink::Answer& a) {
    if (refuse != 0) {
      a.regs.bx = static_cast<uint16_t>(refuse);
      return;
    }
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] == name) {
        current = static_cast<int>(i);
        a.regs.bx = 1;
        return;
      }
    if (reuse >= 0) {
      slots[reuse] = name;
      current = reuse;
    } else {
      slots.push_back(name);
      current = static_cast<int>(slots.size()) - 1;
    }
    a.regs.bx = 0;
  }
};

class OpenFiles : public testing::Test {
 protected:
  int16_t ByName(const std::string& name) {
    int16_t count = kFindByName;
    return FindOpenFile(name.c_str(), count);
  }
  int16_t Current() {
    int16_t count = kFindCurrent;
    return FindOpenFile("", count);
  }
  // The services asked for since the last call.
  Services Asked() {
    Services services;
    for (const hostlink::Request& request : link_.requests) services.push_back(RecordingEditor::Service(request));
    link_.requests.clear();
    return services;
  }

  RecordingEditor link_;
  SlotEditor editor_{link_};
};

struct FindCase {
  std::string looked_for;
  std::vector<std::string> slots;
  int16_t expected;
};

void PrintTo(const FindCase& c, std::ostream* out) {
  *out << (c.looked_for.empty() ? "nothing" : c.looked_for.substr(0, 20)) << " in";
  for (const std::string& slot : c.slots) *out << ' ' << slot;
}

class FindOpenFileByName : public OpenFiles, public testing::WithParamInterface<FindCase> {};

TEST_P(FindOpenFileByName, matches_the_whole_name_or_its_end_after_a_separator) {
  editor_.slots = GetParam().slots;
  // No file current, so that every slot's name comes from its own answer.
  editor_.current = -1;
  int16_t count = kFindByName;
  EXPECT_EQ(FindOpenFile(GetParam().looked_for.c_str(), count), GetParam().expected);
  EXPECT_EQ(count, static_cast<int16_t>(GetParam().slots.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FindOpenFileByName, testing::Values(
    FindCase{"foo.c", {"C:\\WORK\\FOO.C"}, 0},
    FindCase{"FOO.C", {"C:\\SRC\\XFOO.C", "C:\\SRC\\FOO.C"}, 1},
    FindCase{"MAIN.C", {"DOMAIN.C", "main.c"}, 1},
    FindCase{"FOO.C", {"src/foo.c"}, 0},
    FindCase{"FOO.C", {"A:FOO.C"}, 0},
    FindCase{"SRC\\FOO.C", {"C:\\SRC\\FOO.C"}, 0},
    FindCase{"FOO.C", {"FOO.C.BAK", "FOO.CPP"}, -1},
    FindCase{"_KORVO_.TMP", {"a.c", "/tmp/_korvo_.tmp", "X_KORVO_.TMP"}, 1},
    FindCase{"", {"A.C"}, -1},
    FindCase{"A.C", {}, -1},
    // Two files of one base name: a name finds its own file first, then the
    // one in the nearest directory, then the lowest slot.
    FindCase{"UTIL.C", {"lib/util.c", "util.c"}, 1},
    FindCase{"UTIL.C", {"util.c", "lib/util.c"}, 0},
    FindCase{"LIB/UTIL.C", {"lib/util.c", "util.c"}, 0},
    FindCase{"LIB/UTIL.C", {"util.c", "lib/util.c"}, 1},
    FindCase{"UTIL.C", {"C:\\SRC\\LIB\\UTIL.C", "C:\\SRC\\UTIL.C"}, 1},
    FindCase{"UTIL.C", {"C:\\SRC\\UTIL.C", "C:\\SRC\\LIB\\UTIL.C"}, 0},
    FindCase{"LIB\\UTIL.C", {"C:\\SRC\\UTIL.C", "C:\\SRC\\LIB\\UTIL.C"}, 1},
    FindCase{"LIB\\UTIL.C", {"C:\\SRC\\LIB\\UTIL.C", "C:\\SRC\\UTIL.C"}, 0},
    FindCase{"UTIL.C", {"A/UTIL.C", "B/UTIL.C"}, 0},
    FindCase{"_KORVO_.TMP", {"/tmp/x/_KORVO_.TMP", "/tmp/_KORVO_.TMP", "_korvo_.tmp"}, 2},
    // A name in the current directory, as the run writes a name that would
    // look like an option, is the name itself.
    FindCase{"./-E.C", {"src/-e.c", "-e.c"}, 1},
    FindCase{".\\-E.C", {"-e.c"}, 0},
    FindCase{"../-E.C", {"-e.c"}, -1},
    // ... and so it is in a slot's name: "./" is the current directory on
    // both sides, so ./UTIL.C is the file UTIL.C, never X/UTIL.C beside it.
    FindCase{"./UTIL.C", {"x/util.c", "./util.c"}, 1},
    FindCase{"./UTIL.C", {"./util.c", "x/util.c"}, 0},
    FindCase{"UTIL.C", {"x/util.c", "./util.c"}, 1},
    FindCase{"UTIL.C", {"x/util.c", ".\\util.c"}, 1},
    FindCase{".\\UTIL.C", {":util.c", "./util.c"}, 1},
    FindCase{"./UTIL.C", {"./util.c", ":util.c"}, 0},
    FindCase{"X/UTIL.C", {"./util.c", "x/util.c"}, 1},
    FindCase{"A/UTIL.C", {"b/a/util.c", "a/util.c"}, 1},
    FindCase{"A/UTIL.C", {"a/util.c", "b/a/util.c"}, 0},
    FindCase{"A/UTIL.C", {"ba/util.c"}, -1},
    FindCase{"./", {"a.c", "./"}, -1},
    // In code page 932 the 5Ch that ends 表 is no separator, and the 61h
    // that ends ヂ no letter: ヂ.C is not ア.C (83h 41h).
    FindCase{"FOO.C", {"表FOO.C"}, -1},
    FindCase{"FOO.C", {"表FOO.C", "C:\\表\\FOO.C"}, 1},
    FindCase{"ヂ.C", {"ア.C", "ヂ.c"}, 1},
    FindCase{"ア.C", {"ヂ.C"}, -1},
    // Past the 64 bytes kept, the name's start decides which byte is a
    // second one: here the last 95h 5Ch is 表, and its 5Ch no separator,
    // read from the start; read from the kept end alone it would be 5Ch.
    FindCase{"FOO.C", {"d" + std::string(62, '\x95') + "表FOO.C"}, -1},
    FindCase{"FOO.C", {"d" + std::string(62, '\x95') + "\\FOO.C"}, 0},
    // The end of a long name decides; its length still tells the name
    // itself from a longer one that ends the same.
    FindCase{"SUB.C", {std::string(300, 'd') + "XSUB.C", std::string(300, 'd') + "/SUB.C"}, 1},
    FindCase{"./SUB.C", {"./" + std::string(70, 'd') + "/sub.c", "./sub.c"}, 1},
    FindCase{std::string(59, 'N') + "/F.C", {"/" + std::string(100, 'd') + "/" + std::string(59, 'n') + "/f.c"}, 0},
    FindCase{std::string(59, 'N') + "/F.C", {"/" + std::string(100, 'd') + "x" + std::string(59, 'n') + "/f.c"}, -1},
    FindCase{"mine/_KORVO_.TMP", {"x/" + std::string(100, 'd') + "/tmp/mine/_KORVO_.TMP"}, 0},
    FindCase{"mine/_KORVO_.TMP", {"x/" + std::string(100, 'd') + "/tmp/xmine/_KORVO_.TMP"}, -1},
    // This run's result file by its whole path: another TMP's is no match.
    FindCase{"/tmp/mine/_KORVO_.TMP", {"a/_KORVO_.TMP", "b/_KORVO_.TMP", "/tmp/mine/_KORVO_.TMP"}, 2},
    FindCase{"/tmp/mine/_KORVO_.TMP", {"a/_KORVO_.TMP", "/tmp/_KORVO_.TMP"}, -1}), ReadableCaseName());

TEST_F(OpenFiles, a_name_too_long_to_hold_whole_or_empty_once_in_the_current_directory_reads_no_slot) {
  editor_.slots = {"A.C", std::string(64, 'N')};
  for (const std::string& name : {std::string(64, 'n'), std::string("./"), std::string(".\\")}) {
    EXPECT_EQ(ByName(name), -1) << name;
    EXPECT_EQ(Asked(), (Services{"FInfo Z"})) << name;
  }
}

TEST_F(OpenFiles, the_first_lookups_read_the_slots_in_order_and_stop_at_a_whole_name) {
  editor_.slots = {"LIB/UTIL.C", "UTIL.C", "X.C", "Y.C"};
  editor_.current = 3;
  EXPECT_EQ(ByName("util.c"), 1);
  // Slot 4 came with the 'Z' answer.
  EXPECT_EQ(Asked(), (Services{"FInfo Z", "FInfo 1", "FInfo 2"}));
  EXPECT_EQ(ByName("C"), -1);
  EXPECT_EQ(Asked(), (Services{"FInfo Z", "FInfo 3"}));
}

TEST_F(OpenFiles, a_slot_once_read_is_not_asked_for_again_until_something_may_change_it) {
  editor_.slots = {"LIB/UTIL.C", "UTIL.C", "X.C"};
  ASSERT_EQ(ByName("nothing.c"), -1);
  Asked();
  // Selecting a slot makes it current and changes no name.
  YMSVC_Macro(SelectSlot(2));
  editor_.current = 2;
  EXPECT_EQ(ByName("x.c"), 2);
  EXPECT_EQ(ByName("lib/util.c"), 0);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Asked(), (Services{"Macro $M16F!3.", "FInfo Z", "FInfo Z", "FInfo Z"}));
}

// The current file is the slot that the editor names in CL, whatever other
// slot holds the same name; the slots in front of it are read on the way.
TEST_F(OpenFiles, the_current_file_is_the_slot_that_the_editor_names) {
  const std::string deep = "/" + std::string(200, 'd') + "/util.c";
  editor_.slots = {"lib" + deep, deep, "UTIL.C", "util.c"};
  editor_.current = 3;
  int16_t count = kFindCurrent;
  EXPECT_EQ(FindOpenFile("A.C", count), 3);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Asked(), (Services{"FInfo Z", "FInfo 1", "FInfo 2", "FInfo 3"}));
  editor_.current = 1;
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(Asked(), (Services{"FInfo Z"}));
}

TEST_F(OpenFiles, a_current_file_without_a_letter_has_no_slot_and_no_current_file_says_so) {
  std::vector<std::string> names;
  for (int i = 0; i < 33; ++i) names.push_back("F" + std::to_string(i) + ".C");
  editor_.slots = names;
  editor_.current = 32;
  EXPECT_EQ(Current(), -1);
  EXPECT_EQ(Asked().size(), 33u) << "'Z' and the 32 lettered slots";
  editor_.current = -1;
  EXPECT_EQ(Current(), kNoCurrentFile);
  EXPECT_EQ(Asked(), (Services{"FInfo Z"}));
}

TEST_F(OpenFiles, the_count_is_written_back_on_every_call_and_at_most_32_slots_are_read) {
  editor_.slots = {};
  editor_.current = -1;
  int16_t count = kFindByName;
  EXPECT_EQ(FindOpenFile("A.C", count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Current(), kNoCurrentFile);
  EXPECT_EQ(Asked(), (Services{"FInfo Z", "FInfo Z"}));

  std::vector<std::string> names(40, "X.C");
  names[35] = "WANTED.C";
  editor_.slots = names;
  EXPECT_EQ(FindOpenFile("WANTED.C", count = kFindByName), -1);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(Asked().size(), 33u);
}

// What each request that may change a slot leaves of the names held: the
// lookup after it finds the name with the requests given.
struct ChangeCase {
  const char* what;
  std::function<void(SlotEditor&)> change;  // what the editor does, then the request
  const char* looked_for;
  int16_t found;
  Services asked;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.what; }

class AfterARequest : public OpenFiles, public testing::WithParamInterface<ChangeCase> {};

TEST_P(AfterARequest, the_slots_it_may_have_changed_are_read_again) {
  editor_.slots = {"A.C", "B.C", "C.C"};
  ASSERT_EQ(ByName("nothing.c"), -1);
  ASSERT_EQ(Asked(), (Services{"FInfo Z", "FInfo 2", "FInfo 3"}));
  GetParam().change(editor_);
  Asked();
  EXPECT_EQ(ByName(GetParam().looked_for), GetParam().found);
  EXPECT_EQ(Asked(), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARequest, testing::Values(
    // An open answered 0 or 1 made the file current in the slot that 'Z'
    // names: only that slot may hold a new name.
    ChangeCase{"an open into a new slot", [](SlotEditor&) { OpenInEditor("NEW.C", 0); }, "new.c", 3,
               {"FInfo Z"}},
    ChangeCase{"an open of a file open already", [](SlotEditor&) { OpenInEditor("B.C", 0); }, "b.c", 1,
               {"FInfo Z"}},
    // A host with a window of slots reuses one for the file it opens.
    ChangeCase{"an open into a reused slot", [](SlotEditor& e) { e.reuse = 1; OpenInEditor("NEW.C", 0); },
               "new.c", 1, {"FInfo Z"}},
    ChangeCase{"the old name of a reused slot", [](SlotEditor& e) { e.reuse = 1; OpenInEditor("NEW.C", 0); },
               "b.c", -1, {"FInfo Z"}},
    // "$M04F", carried out or not, and "$M15J": every slot is read again.
    ChangeCase{"a closed file", [](SlotEditor& e) { e.current = 1; SendSlotCommand("$M04F"); }, "c.c", 1,
               {"FInfo Z", "FInfo 1"}},
    ChangeCase{"a refused close", [](SlotEditor& e) { e.current = -1; e.slots[1] = "NEW.C";
                                                      SendSlotCommand("$M04F"); }, "new.c", 1,
               {"FInfo Z", "FInfo 1", "FInfo 2"}},
    ChangeCase{"a tag jump", [](SlotEditor& e) { e.slots[0] = "NEW.C"; e.current = 1;
                                                 SendSlotCommand("$M15J"); }, "new.c", 0,
               {"FInfo Z", "FInfo 1"}},
    // An open answered anything else says nothing of where a file went.
    ChangeCase{"an open answered 2", [](SlotEditor& e) { e.refuse = 2; e.slots[1] = "NEW.C"; e.current = -1;
                                                         OpenInEditor("X.C", 0); }, "new.c", 1,
               {"FInfo Z", "FInfo 1", "FInfo 2"}},
    ChangeCase{"an open answered -1", [](SlotEditor& e) { e.refuse = -1; e.slots[2] = "NEW.C";
                                                          OpenInEditor("X.C", 0); }, "new.c", 2,
               {"FInfo Z", "FInfo 2", "FInfo 3"}},
    // A count that changed where no open added a slot: the slots are not
    // what they were.
    ChangeCase{"a count changed by nothing Korvo asked for", [](SlotEditor& e) { e.slots = {"NEW.C", "B.C"};
                                                                                 e.current = 1; },
               "new.c", 0, {"FInfo Z", "FInfo 1"}}), ReadableCaseName());

// A host with a window of three slots puts every file it opens into the
// last one: each hit's mark lands in the file of its own name, and a name
// that the slot held before is not taken for the new file's.
TEST_F(OpenFiles, a_pass_follows_a_host_that_reuses_a_slot_for_each_file_it_opens) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("korvo-window-" + std::to_string(::getpid()) + ".TMP");
  std::ofstream(path) << "A.C 1: a\nB.C 2: b\nSUB/A.C 3: c\nA.C 4: d\nB.C 5: e\n";
  editor_.slots = {"MAIN.C", "_KORVO_.TMP", "A.C"};
  editor_.reuse = 2;
  EXPECT_EQ(MarkResults(path.string().c_str()), kMarkDone);
  std::filesystem::remove(path);
  EXPECT_EQ(editor_.marks, (std::vector<std::string>{"A.C 1", "B.C 2", "SUB/A.C 3", "A.C 4", "B.C 5"}));
  // 'Z' named the slot of each file opened: only the slot in front of it,
  // on the way there, was ever read.
  Services slots_read;
  for (const std::string& asked : Asked())
    if (asked.rfind("FInfo", 0) == 0 && asked != "FInfo Z") slots_read.push_back(asked);
  EXPECT_EQ(slots_read, (Services{"FInfo 2"}));
}

}  // namespace
