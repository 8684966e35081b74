/*
 * Checks the byte form of a rack's state and the context file that keeps such states as records. A
 * state is one part for each of the four slots, a 24-byte header plus the filter's own bytes,
 * followed by a closing header of zeros. The first tests save, edit and reload these bytes
 * directly on the engine. The ContextTest cases pass them through the store, which hands out a
 * handle on saving and takes it back on loading. The store is shared by the whole process, so a
 * test has to close it before opening it with other settings.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/filter_window.h"
#include "plugins/rack/tests/rack_fixture.h"

namespace rack_test {
namespace {

using dshow::test::Shape;
namespace fs = std::filesystem;

// The buffer is sized by the engine and filled with 0xEE, so a byte that saving leaves unwritten
// shows up as a difference from the expected zeros.
std::vector<std::uint8_t> SaveState(RackEngine* e) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(RackEngine_StateSize(e)), 0xEE);
  RackEngine_SaveState(e, bytes.data());
  return bytes;
}

// Builds the header as the engine writes it: class id in bytes 0 to 15, switched-off flag at 16,
// signed state size at 20. The size leaves out the header itself, and an empty slot has a zero
// class id and size -1.
std::vector<std::uint8_t> Header(const dshow::CLSID& clsid, std::uint32_t off, std::int32_t size) {
  std::vector<std::uint8_t> h(24);
  std::memcpy(h.data(), &clsid, 16);
  std::memcpy(h.data() + 16, &off, 4);
  std::memcpy(h.data() + 20, &size, 4);
  return h;
}

TEST_F(RackTest, EmptyRackStateIsFiveHeaders) {
  const auto bytes = SaveState(&engine);
  ASSERT_EQ(bytes.size(), 120u);
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 4; ++i) {
    auto h = Header({}, 0, -1);
    expected.insert(expected.end(), h.begin(), h.end());
  }
  // The four slot headers take 96 bytes; growing to 120 adds the closing header, whose size is 0
  // and not -1.
  expected.resize(120, 0);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(RackEngine_IsEmpty(&engine), 1);
}

TEST_F(RackTest, StateRoundTripReplacesAndKeepsFilters) {
  const int gain = IndexOf(Shape::Gain), amp = IndexOf(1068, "amp_stereo");
  ASSERT_GE(amp, 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, gain, 0, 0, 0, 0), 0);
  SetGain(0, 2.0f);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, amp, 2, 0, 0, 0), 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::NoState), 3, 0, 0, 0), 0);
  RackEngine_ToggleSwitch(&engine, 2);
  const auto saved = SaveState(&engine);
  // Slot 0 is 24 + 4 bytes, slot 1 is 24, slot 2 is 24 + 12, slot 3 is 24 and the closing header
  // 24, 136 in all. Slot 1's header therefore starts at 28 and slot 2's at 52. The NoState filter
  // in slot 3 adds no bytes of its own.
  ASSERT_EQ(saved.size(), 24u + 4 + 24 + 24 + 12 + 24 + 24);
  EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 28, saved.begin() + 52), Header({}, 0, -1));
  EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 52, saved.begin() + 76),
            Header(dshow::LadspaClsid(1068, "amp_stereo"), 1, 12));

  // Another rack: amp in slot 0 (it must give way to the Gain), Gain in slot 2 to be replaced by amp.
  RackEngine_Clear(&engine);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, amp, 0, 0, 0, 0), 0);
  // The saved state has nothing to restore in slot 3, so this Gain must be gone after the load.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, gain, 3, 0, 0, 0), 0);
  // Drops the calls made while the racks were set up, so that the comparison sees just those of
  // LoadState.
  calls.clear();
  RackEngine_LoadState(&engine, saved.data(), static_cast<int>(saved.size()));
  EXPECT_EQ(calls, (std::vector<Call>{{0x1000000, 0}, {0x2000000, 0}}));
  EXPECT_EQ(RackEngine_SlotFilterIndex(&engine, 0), gain);
  EXPECT_EQ(RackEngine_SlotFilterIndex(&engine, 2), amp);
  EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 2), 1);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 3), 0) << "a filter without persistence is not kept";
  EXPECT_EQ(Factor(), 2.0f);
  // Slot 3 is empty now but held the NoState filter when saved was made. Equal bytes mean that
  // such a filter is written exactly like an empty slot.
  EXPECT_EQ(SaveState(&engine), std::vector<std::uint8_t>(saved.begin(), saved.end() - 0));

  // The same filter in the same slot stays and only takes the new state.
  dshow::IBaseFilter* kept = engine.slots[0].filter;
  auto half = saved;
  const float g = 0.5f;
  // Byte 24 is the first one after slot 0's header, where the Gain keeps its factor as a float.
  // The unchanged filter pointer below proves that the filter was not created anew.
  std::memcpy(half.data() + 24, &g, 4);
  RackEngine_LoadState(&engine, half.data(), static_cast<int>(half.size()));
  EXPECT_EQ(engine.slots[0].filter, kept);
  EXPECT_EQ(Factor(), 0.5f);
}

TEST_F(RackTest, StateNamingMissingFiltersOrNoStateEmptiesSlots) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0), 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 2, 0, 0, 0), 0);
  std::vector<std::uint8_t> state;
  // The parts describe slots 0 to 3: a missing filter, an unknown class id, a Gain with no state
  // bytes, and zeros. The four state bytes of the first two must be skipped although no filter
  // takes them, or the next header would be read from the wrong place. Slot 2 is emptied even
  // though it already holds a Gain, because size 0 brings no state to restore.
  for (const auto& part : {Header(dshow::test::ClsidOf(Shape::Missing), 0, 4), std::vector<std::uint8_t>(4),
                           Header(dshow::CLSID{1, 2, 3, {}}, 0, 4), std::vector<std::uint8_t>(4),
                           Header(dshow::test::ClsidOf(Shape::Gain), 0, 0), std::vector<std::uint8_t>(24)})
    state.insert(state.end(), part.begin(), part.end());
  RackEngine_LoadState(&engine, state.data(), static_cast<int>(state.size()));
  EXPECT_EQ(calls, (std::vector<Call>{{0x1000000, 0}, {0x1000001, 0}, {0x1000001, 1}, {0x2000000, 0}}));
  EXPECT_EQ(RackEngine_IsEmpty(&engine), 1);

  // A header cut short ends the reading; what follows keeps its filter.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0), 0);
  auto gainState = Header(dshow::test::ClsidOf(Shape::Gain), 0, 4);
  // 26 bytes hold slot 0's whole header but only two of the four state bytes it announces. Slot 0
  // must stay empty, and the Gain in slot 1 must not be touched.
  gainState.resize(26);
  RackEngine_LoadState(&engine, gainState.data(), 26);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 0);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 1);
}

// Global because the show hook is a lambda without captures and has no other place to record its
// positions.
std::vector<std::pair<int, int>> gShown;

TEST_F(RackTest, SlotRecordsPasteIntoSlots) {
  FilterWindowHooks hooks{};
  hooks.show = [](RackSlot* s, int x, int y, void*) {
    gShown.push_back({x, y});
    s->window = nullptr;
  };
  FilterWindow_SetHooks(&hooks);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::NoState), 1, 0, 0, 0), 0);
  SetGain(0, 3.0f);
  // A slot record is the header and the filter's bytes without a closing header: 24 + 4 for the
  // Gain. A filter without state still gives its 24-byte header, while an empty slot gives 0.
  EXPECT_EQ(RackEngine_SlotStateSize(&engine, 0), 28);
  EXPECT_EQ(RackEngine_SlotStateSize(&engine, 1), 24);
  EXPECT_EQ(RackEngine_SlotStateSize(&engine, 2), 0);
  std::vector<std::uint8_t> record(28);
  RackEngine_SaveSlotState(&engine, 0, record.data());
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + 24),
            Header(dshow::test::ClsidOf(Shape::Gain), 0, 4));
  // Slot 3 is empty, so the paste has to create the filter and show its window once, at (10, 10).
  RackEngine_LoadSlotState(&engine, 3, record.data(), 28);
  EXPECT_EQ(gShown, (std::vector<std::pair<int, int>>{{10, 10}}));
  RackEngine_LoadSlotState(&engine, 0, record.data(), 28);  // the same filter: only the state
  EXPECT_EQ(gShown.size(), 1u);
  RackEngine_LoadSlotState(&engine, 2, record.data(), 27);  // too short
  EXPECT_EQ(RackEngine_HasFilter(&engine, 2), 0);
  // The Gains in slots 0 and 3 multiply: 3 * 3 = 9. Had the short record filled slot 2 as well,
  // the factor would differ or a third filter would be found.
  EXPECT_EQ(Factor(), 9.0f);
  FilterWindow_SetHooks(nullptr);
}

// The context file of these tests, named in the settings store.
class ContextTest : public RackTest {
 protected:
  // The environment is set before the first settings call, so that the path is written to this
  // test's own store. Closing first drops a context file left open by an earlier test. The folder
  // given to ContextStore_Open is just the fallback, since a path is stored here.
  void SetUp() override {
    RackTest::SetUp();
    dir = fs::path(testing::TempDir()) / ("ctx-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // ctest runs test cases side by side: each keeps its settings and user folder to itself.
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir / "settings").c_str(), 1);
    ::setenv("SORVINAXEL_USER_DIR", (dir / "user").c_str(), 1);
    file = dir / "rack.ctx";
    Store("QZR_Ctx", file.string());
    ContextStore_Close();
    ContextStore_Open(dir.c_str());
    ASSERT_TRUE(ContextStore_IsOpen());
  }
  void TearDown() override {
    ContextStore_Close();
    sorv::reg::DeleteKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio");
    fs::remove_all(dir);
    RackTest::TearDown();
  }
  // A failed ASSERT in here leaves this helper alone; the calling test goes on.
  static void Store(const char* name, const std::string& text) {
    sorv::reg::Key key;
    ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\DXRack", key),
              sorv::reg::Status::Ok);
    sorv::reg::SetString(key, name, text);
  }
  std::vector<std::uint8_t> Bytes() const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Appends behind the store's back, which lets a test plant a record that the engine would not
  // write.
  void Put(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path dir, file;
};

TEST_F(ContextTest, SavesRewriteOrAppendRecords) {
  std::uint32_t h = 0;
  ContextStore_Save(&engine, &h);
  EXPECT_EQ(h, 0u) << "an empty rack writes nothing";
  EXPECT_TRUE(Bytes().empty());

  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  SetGain(0, 2.0f);
  // A record is its own offset and the state's length, four bytes each, then the state. The handle
  // is the offset plus one, so 0 can mean no record: offset 0 gives handle 1.
  ContextStore_Save(&engine, &h);
  EXPECT_EQ(h, 1u);
  const auto first = Bytes();
  ASSERT_EQ(first.size(), 8u + 124);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 124, 0, 0, 0}));
  ContextStore_Save(&engine, &h);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(Bytes(), first) << "an unchanged rack rewrites its record";

  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0), 0);
  // The second Gain makes the state 128 bytes instead of 124, so the record is appended at offset
  // 132 and the handle becomes 133. The old record has to survive because another saved project
  // may still hold handle 1.
  ContextStore_Save(&engine, &h);
  EXPECT_EQ(h, 133u);
  const auto both = Bytes();
  EXPECT_EQ(both.size(), 132u + 8 + 128);
  EXPECT_EQ(std::vector<std::uint8_t>(both.begin(), both.begin() + 132), first) << "the old record stays";

  std::uint32_t old = 1;
  ContextStore_Load(&engine, &old);
  EXPECT_EQ(old, 1u);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 0);
  EXPECT_EQ(Factor(), 2.0f);
}

TEST_F(ContextTest, LoadsCheckHandles) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  std::uint32_t h = 0;
  ContextStore_Save(&engine, &h);
  // The file is 132 bytes long, so handle 133 points just past it and is kept. Handle 5 means
  // offset 4, where the bytes read 124 and not 4; no record starts there and the handle becomes 0.
  // The case that empties the rack comes last because the others expect the filter to be still
  // loaded.
  struct Case {
    std::uint32_t handle;
    std::uint32_t after;
    int hasFilter;
  } cases[] = {
      {133, 133, 1},  // past the end
      {5, 0, 1},      // inside a record
      {1, 1, 1},
      {0, 0, 0},      // empties the rack
  };
  for (const Case& c : cases) {
    std::uint32_t handle = c.handle;
    ContextStore_Load(&engine, &handle);
    EXPECT_EQ(handle, c.after) << c.handle;
    EXPECT_EQ(RackEngine_HasFilter(&engine, 0), c.hasFilter) << c.handle;
  }
  // A record of 1,048,575 bytes is not loaded; its handle stays.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  // The offset field is the correct 132 and all the announced bytes are present, so the length
  // alone can be the reason for refusing the record.
  std::vector<std::uint8_t> big = {132, 0, 0, 0, 0xFF, 0xFF, 0x0F, 0};
  big.resize(8 + 0xFFFFF);
  Put(big);
  ContextStore_Close();
  ContextStore_Open(dir.c_str());
  std::uint32_t handle = 133;
  ContextStore_Load(&engine, &handle);
  EXPECT_EQ(handle, 133u);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 1);
}

TEST_F(ContextTest, ProcessesSharingTheFileKeepEachOthersRecords) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  std::uint32_t mine = 0;
  ContextStore_Save(&engine, &mine);
  // The child inherits the Gain in slot 0, and its handle starts at 0, so its save must append a
  // record of 8 + 128 bytes at offset 132.
  const pid_t child = fork();
  if (child == 0) {
    // Another host: its own store on the same file, a rack of two filters.
    ContextStore_Close();
    ContextStore_Open(dir.c_str());
    RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0);
    std::uint32_t theirs = 0;
    ContextStore_Save(&engine, &theirs);
    // _exit skips the fixture's TearDown, which would delete the folder the parent still uses. The
    // exit status carries the result, as a failed expectation in the child would not reach the
    // parent.
    _exit(theirs == 133 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 2, 0, 0, 0);
  std::uint32_t grown = mine;
  ContextStore_Save(&engine, &grown);
  // The child's record ends at 132 + 136 = 268, so this one gets handle 269. An end of file
  // remembered from before the fork would give 133 and overwrite the child's record.
  EXPECT_EQ(grown, 133u + 136) << "appended at the real end, behind the other process's record";
  std::uint32_t theirs = 133;
  ContextStore_Load(&engine, &theirs);
  EXPECT_EQ(theirs, 133u);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 1);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 2), 0);
}

TEST_F(ContextTest, OpeningFallsBackWithoutWindows) {
  ContextStore_Close();
  Store("QZR_Ctx", (dir / "gone" / "x.ctx").string());
  ContextStore_Open(dir.c_str());
  EXPECT_FALSE(ContextStore_IsOpen()) << "a stored file that cannot be opened keeps the store closed";
  EXPECT_EQ(ContextStore_SelectorPending(), 1);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  // An arbitrary non-zero value: with the store closed, neither saving nor loading may change the
  // handle or the rack.
  std::uint32_t h = 77;
  ContextStore_Save(&engine, &h);
  ContextStore_Load(&engine, &h);
  EXPECT_EQ(h, 77u);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 1);

  // The popup flag: the stored file opens all the same; the editor shows the selector later.
  ContextStore_Close();
  Store("QZR_Ctx", file.string());
  {
    sorv::reg::Key key;
    sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\DXRack", key);
    // The flag is stored as four binary bytes, the lowest first, and not as text.
    const std::uint8_t one[4] = {1, 0, 0, 0};
    sorv::reg::SetBinary(key, "QZR_StartPopupContext", one);
  }
  ContextStore_Open(dir.c_str());
  EXPECT_TRUE(ContextStore_IsOpen());
  EXPECT_EQ(ContextStore_SelectorPending(), 1);
  EXPECT_EQ(fs::path(ContextStore_Path()), file);

  // Without a stored path: beside the plug-in, or in the per-user folder when that folder is read-only.
  ContextStore_Close();
  // Removes the path and the popup flag together, which is why no selector is pending afterwards.
  sorv::reg::DeleteKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio");
  ContextStore_Open(dir.c_str());
  EXPECT_EQ(fs::path(ContextStore_Path()), dir / "pandor4condx.ctx");
  EXPECT_EQ(ContextStore_SelectorPending(), 0);
  ContextStore_Close();
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  chmod(locked.c_str(), 0555);
  ContextStore_Open(locked.c_str());
  if (access(locked.c_str(), W_OK) != 0) {  // root may write anywhere
    EXPECT_EQ(fs::path(ContextStore_Path()), sorv::UserFolder() / "pandor4condx.ctx");
  }
  EXPECT_TRUE(ContextStore_IsOpen());
  chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace rack_test
