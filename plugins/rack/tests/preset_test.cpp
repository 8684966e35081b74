// The preset file through its dialog: the bytes it writes, the places it reuses, the lock that keeps a
// second dialog out, and the settings value of the file in use.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/registry/registry.h"
#include "plugins/rack/preset_file.h"
#include "plugins/rack/tests/editor_fixture.h"

namespace rack_test {
namespace {

using namespace winui;
using Bytes = std::vector<std::uint8_t>;

// The magic is 16 bytes, 14 characters and two zeros, so the first record starts at offset 16.
const Bytes kMagic = {'P', 'L', 'O', 'V', '_', 'K', 'Q', '_', 'P', 'r', 'e', 's', 'e', 't', 0, 0};

// Builds the bytes a record must have in the file: the CLSID at 0, the name at 16 padded with
// zeros, the state's size at 48 with its low byte first, and the state from 52 on. A 4-byte state
// makes a record of 56 bytes.
Bytes recordOf(const dshow::CLSID& clsid, const char* name, const Bytes& state) {
  Bytes b(52, 0);
  std::memcpy(b.data(), &clsid, 16);
  std::memcpy(b.data() + 16, name, std::strlen(name));
  for (int i = 0; i < 4; ++i) b[48 + i] = static_cast<std::uint8_t>(state.size() >> (8 * i));
  b.insert(b.end(), state.begin(), state.end());
  return b;
}

Bytes floatBytes(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// Lets a test write the expected file as a sum of its magic and records.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the preset dialog over a Gain filter of 0.5 in slot 0, with the settings naming a preset
// file in the test's own folder. The tests work the dialog through window messages and then
// compare the whole file.
class PresetTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    path = dir / "presets.pst";
    setPresetFile(path.string());
    loadGain(0, 0.5f);
    slot = RackEngine_Slot(&engine, 0);
    gain = dshow::test::ClsidOf(dshow::test::Shape::Gain);
  }
  void TearDown() override {
    // A test can end with its dialog still open; it has to close before the base fixture takes
    // down what it works on.
    if (HWND w = PresetDialog_Window()) SendMessageA(w, WM_CLOSE, 0, 0);
    RunIdle();
    RunIdle();
    EditorTest::TearDown();
  }
  static void setPresetFile(const std::string& p) {
    sorv::reg::Key key;
    ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\DXRack", key),
              sorv::reg::Status::Ok);
    sorv::reg::SetString(key, "PresetFile", p);
  }
  static std::string presetFileSetting() {
    sorv::reg::Key key;
    std::string text;
    if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\DXRack", key) == sorv::reg::Status::Ok)
      sorv::reg::QueryString(key, "PresetFile", 2048, text);
    return text;
  }
  // Gives the record of the running dialog, which is the argument for direct PresetFile calls.
  PresetDialogRecord* open() {
    EXPECT_EQ(PresetDialog_Run(editor, 20, 20, slot), 1);
    RunIdle();
    return PresetDialog_Record();
  }
  void command(int id, WORD code = 0) {
    // WM_COMMAND carries the control's id in the low word and the notification code in the high
    // one. Buttons use code 0.
    SendMessageA(PresetDialog_Window(), WM_COMMAND, static_cast<WPARAM>(id) | (WPARAM{code} << 16), 0);
    RunIdle();
  }
  void name(const char* text) {
    SetWindowTextA(GetDlgItem(PresetDialog_Window(), 10), text);
    command(10, EN_CHANGE);
  }
  void select(const char* text) {
    HWND list = GetDlgItem(PresetDialog_Window(), 11);
    // Starting at -1 searches the whole list from the top. A text that isn't there gives a
    // negative result, which stops the test's selection.
    const LRESULT line = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_GE(line, 0) << text;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    // LB_SETCURSEL sends no notification of its own, so the dialog learns of the new selection
    // only from this message.
    command(11, LBN_SELCHANGE);
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    HWND list = GetDlgItem(PresetDialog_Window(), 11);
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }

  std::filesystem::path path;
  RackSlot* slot = nullptr;
  dshow::CLSID gain{};
};

TEST_F(PresetTest, ANewFileIsItsMagicAndAnAddedPresetFollowsIt) {
  ASSERT_TRUE(open());
  // Opening the dialog on a missing file creates it at once, before a preset is added.
  EXPECT_EQ(readFile(path), kMagic);
  EXPECT_STREQ(PresetDialog_Record()->name, "_NoName_");
  name("Half");
  command(100);
  EXPECT_EQ(PresetDialog_Window(), nullptr) << "a successful Add ends the dialog";
  EXPECT_EQ(readFile(path), kMagic + recordOf(gain, "Half", floatBytes(0.5f)));
  EXPECT_STREQ(slot->presetName, "Half");
  // The position is the record's offset in the file, here directly behind the magic.
  EXPECT_EQ(slot->presetPosition, 16);

  // The next dialog starts on that preset; OK applies the selected one.
  SetGain(0, 0.9f);
  ASSERT_TRUE(open());
  EXPECT_EQ(listed(), std::vector<std::string>{"Half"});
  EXPECT_EQ(SendMessageA(GetDlgItem(PresetDialog_Window(), 11), LB_GETCURSEL, 0, 0), 0);
  // The filter was set to 0.9 in between, so getting 0.5 back shows that OK loaded the preset.
  command(IDOK);
  EXPECT_EQ(gainOf(0), 0.5f);
}

TEST_F(PresetTest, NamesKeepTwentySevenCharacters) {
  ASSERT_TRUE(open());
  // Thirty characters go in; the list must show the first 27.
  name("123456789012345678901234567890");
  command(100);
  ASSERT_TRUE(open());
  EXPECT_EQ(listed(), std::vector<std::string>{"123456789012345678901234567"});
}

TEST_F(PresetTest, DeletedPlacesAreReusedOnlyByAnEqualSize) {
  // A zero as the name's first byte marks a record as deleted, while its size stays readable so
  // that the records behind it can still be found.
  const Bytes otherSize = recordOf(gain, "", Bytes(8, 7));           // deleted, 8 bytes of state
  const Bytes otherClass = recordOf(dshow::test::ClsidOf(dshow::test::Shape::NoState), "Alien", floatBytes(1));
  writeFile(path, kMagic + otherSize + otherClass);
  ASSERT_TRUE(open());
  EXPECT_TRUE(listed().empty()) << "deleted records and other classes do not show";
  name("Appended");
  command(100);
  const Bytes appended = recordOf(gain, "Appended", floatBytes(0.5f));
  // The new state has 4 bytes and the deleted place has room for 8, so the preset goes to the end
  // instead.
  EXPECT_EQ(readFile(path), kMagic + otherSize + otherClass + appended);

  // Delete it and add another preset of the same size: it takes the deleted place.
  ASSERT_TRUE(open());
  select("Appended");
  command(102);
  EXPECT_TRUE(listed().empty());
  Bytes deleted = appended;
  deleted[16] = 0;  // only the name's first byte goes
  EXPECT_EQ(readFile(path), kMagic + otherSize + otherClass + deleted);
  SetGain(0, 0.25f);
  name("Again");
  command(100);
  // The new record has to overwrite the whole name field: "Again" is shorter than "Appended", and
  // leftover letters would fail the comparison.
  EXPECT_EQ(readFile(path), kMagic + otherSize + otherClass + recordOf(gain, "Again", floatBytes(0.25f)));
  // The offset is 16 + 60 + 56 = 132, the same place the deleted preset had, and the file didn't
  // grow.
  EXPECT_EQ(slot->presetPosition, static_cast<int>(16 + otherSize.size() + otherClass.size()));
}

TEST_F(PresetTest, RenameReplaceAndTheirRefusals) {
  // Both presets belong to the filter's class, but Wide has 8 bytes of state where the filter
  // saves 4. It is listed all the same.
  writeFile(path, kMagic + recordOf(gain, "Old", floatBytes(0.1f)) + recordOf(gain, "Wide", Bytes(8, 1)));
  const Bytes before = readFile(path);
  ASSERT_TRUE(open());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Old", "Wide"}));
  // No selection.
  SendMessageA(GetDlgItem(PresetDialog_Window(), 11), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(PresetFile_Rename(PresetDialog_Record()), -1);
  EXPECT_EQ(PresetFile_Replace(PresetDialog_Record()), -1);
  EXPECT_EQ(PresetFile_Delete(PresetDialog_Record()), -1);
  // An empty name renames nothing.
  select("Old");
  name("");
  // The result 2 stands apart from the -1 for a missing selection.
  EXPECT_EQ(PresetFile_Rename(PresetDialog_Record()), 2);
  RunIdle();
  EXPECT_EQ(readFile(path), before);
  // A record of another state size is not replaced.
  select("Wide");
  EXPECT_EQ(PresetFile_Replace(PresetDialog_Record()), -1);
  EXPECT_EQ(readFile(path), before);
  // Rename, then Replace with a new name and the filter's present state.
  select("Old");
  name("Renamed");
  EXPECT_EQ(PresetFile_Rename(PresetDialog_Record()), 0);
  // The list shows the new name without the dialog being opened again.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Renamed", "Wide"}));
  select("Renamed");
  name("Replaced");
  command(101);
  EXPECT_EQ(PresetDialog_Window(), nullptr);
  // Replace takes the name and the state from the present, 0.5 instead of 0.1, and the record
  // behind it stays untouched.
  EXPECT_EQ(readFile(path), kMagic + recordOf(gain, "Replaced", floatBytes(0.5f)) + recordOf(gain, "Wide", Bytes(8, 1)));
}

TEST_F(PresetTest, AReplaceWhoseStateCannotBeWrittenLeavesTheWholeRecord) {
  writeFile(path, kMagic + recordOf(gain, "Old", floatBytes(0.1f)));
  const Bytes before = readFile(path);
  ASSERT_TRUE(open());
  select("Old");
  name("New name");
  // Writes that reach past the record's first state byte fail (EFBIG), as on a failing disk.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The limit is 69 bytes: magic, record header and one state byte. Writing the name alone would
  // still succeed, so the test catches a Replace that changes the name and then fails on the
  // state. SIGXFSZ is ignored because it would otherwise end the process.
  small.rlim_cur = 16 + 52 + 1;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = PresetFile_Replace(PresetDialog_Record());
  // The limit is lifted before the checks, so that it can't affect later writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(readFile(path), before) << "neither the name nor the state changed";
}

TEST_F(PresetTest, AFileOfAnotherMagicOrInUseGetsTheBox) {
  struct Case {
    const char* what;
    bool lockIt;
    Bytes bytes;
  } cases[] = {{"locked by another opener", true, kMagic}, {"another magic", false, Bytes(20, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, c.bytes);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (c.lockIt) {
      // A flock belongs to one opening of the file, so this lock keeps the dialog out even though
      // both run in the same process.
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    // The answer has to be queued before the dialog runs, because the box takes it from there.
    QueueScriptedAnswer("2");  // Cancel in "Failed to use Preset File": the dialog ends
    EXPECT_EQ(PresetDialog_Run(editor, 20, 20, slot), 1);
    RunIdle();
    RunIdle();
    EXPECT_EQ(PresetDialog_Window(), nullptr);
    // A refused file keeps its bytes; in particular the wrong magic isn't overwritten with the
    // right one.
    EXPECT_EQ(readFile(path), c.bytes);
    ::close(fd);
  }
  // Unlocked and well formed, the dialog stays.
  writeFile(path, kMagic);
  ASSERT_TRUE(open());
  EXPECT_TRUE(PresetDialog_Window());
}

TEST_F(PresetTest, CancelAfterChoosingAnotherFileKeepsTheStartFileInTheSettings) {
  ASSERT_TRUE(open());
  QueueScriptedAnswer((dir / "other.txt").string());
  command(104);
  RunIdle();
  // The chosen name gets the extension .pst in place of .txt, and the settings follow at once,
  // before the dialog is confirmed.
  EXPECT_EQ(presetFileSetting(), (dir / "other.pst").string());
  EXPECT_EQ(readFile(dir / "other.pst"), kMagic);
  // The slot no longer points at a record, since positions in the old file mean nothing in the new
  // one.
  EXPECT_EQ(slot->presetPosition, 0);
  command(IDCANCEL);
  EXPECT_EQ(PresetDialog_Window(), nullptr);
  // Cancel puts back the file that was in use when the dialog opened.
  EXPECT_EQ(presetFileSetting(), path.string());
}

}  // namespace
}  // namespace rack_test
