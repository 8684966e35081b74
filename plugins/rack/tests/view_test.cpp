// The rack view: clicks and drags on the rows, the slot menu's texts and grays, PASTE, the engine's reports
// and the rack files.

#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "plugins/rack/filter_chooser.h"
#include "plugins/rack/tests/editor_fixture.h"

namespace rack_test {
namespace {

using namespace winui;

MenuItemState itemOf(HMENU menu, UINT id) { return MenuItem(menu, id); }

// Each place is clicked twice, and the second click undoes the first, so a case starts from the
// same row state whatever ran before it. The height 10 lies in row 0, as rows are 24 high.
TEST_F(EditorTest, RowClicksSwitchSoloOrNothingByTheirPlace) {
  loadGain(0, 0.5f);
  struct Case {
    int x;
    bool switchedOff, solo;
  } cases[] = {
      {151, true, false},  // the switch lamp starts at 151
      {170, true, false},
      {150, false, true},  // the solo lamp lies between 132 and 151
      {133, false, true},
      {132, false, false},  // a press from 132 leftwards starts a drag; a release on the row changes nothing
      {20, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    clickPanel(c.x, 10);
    EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 0), c.switchedOff ? 1 : 0);
    EXPECT_EQ(RackEngine_IsSolo(&engine, 0), c.solo ? 1 : 0);
    EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 1);
    // A second click takes the row back.
    clickPanel(c.x, 10);
    EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 0), 0);
    EXPECT_EQ(RackEngine_IsSolo(&engine, 0), 0);
  }
}

// The two gains differ so that they tell the filters apart: after an exchange 0.25 must be read
// from slot 0 and 0.5 from slot 2.
TEST_F(EditorTest, DraggingARowExchangesOnlyWhenReleasedOnAnotherRow) {
  loadGain(0, 0.5f);
  loadGain(2, 0.25f);
  // The press at x 40 lies left of the lamps, where a drag may start. The release height is 2 * 24
  // + 10 = 58, and 58 / 24 gives row 2.
  dragPanel(40, 10, 2 * 24 + 10);
  EXPECT_EQ(gainOf(0), 0.25f);
  EXPECT_EQ(gainOf(2), 0.5f);

  struct Case {
    const char* what;
    // Height of the release. Four rows of 24 end at 96, so 101 is below the last row and -5 is
    // above the first one, while 2 is still in row 0, where the drag began.
    int toY;
  } unchanged[] = {{"same row", 2}, {"below the rows", 96 + 5}, {"above the panel", -5}};
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.what);
    dragPanel(40, 10, c.toY);
    // The expected gains are those left by the exchange above, so a drag that wrongly swapped the
    // rows would show here as 0.5 in slot 0.
    EXPECT_EQ(gainOf(0), 0.25f);
    EXPECT_EQ(gainOf(2), 0.5f);
  }
}

// Slots 0 and 3 are the two ends of the rack, so one has Up gray and the other Down, and slot 1 is
// empty. The switch text names what the command will do: slot 3 is switched off and therefore
// reads "SWITCH ON.".
TEST_F(EditorTest, SlotMenuTextsAndGraysFollowTheSlot) {
  loadGain(0, 1.0f);
  loadGain(3, 1.0f);
  RackEngine_ToggleSwitch(&engine, 3);
  struct Case {
    int slot;
    const char* select;
    bool removeGray, upGray, downGray, windowGray, switchGray, copyGray;
    // Null where the slot is empty: the item is gray there and its text is left unchecked.
    const char* window;
    const char* switchText;
  } cases[] = {
      {0, "Select Another Plug-in...", false, true, false, false, false, false, "Open User Interface.",
       "SWITCH OFF."},
      {3, "Select Another Plug-in...", false, false, true, false, false, false, "Open User Interface.",
       "SWITCH ON."},
      {1, "Insert Plug-in...", true, true, true, true, true, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // The slots go through the same view in the order 0, 3, 1, so a gray or a text left over from
    // the slot before would fail the next case.
    RackView_PrepareMenu(&view, c.slot);
    EXPECT_EQ(itemOf(view.menu, kMenuSelect).text, c.select);
    EXPECT_FALSE(itemOf(view.menu, kMenuSelect).grayed);
    EXPECT_EQ(itemOf(view.menu, kMenuRemove).grayed, c.removeGray);
    EXPECT_EQ(itemOf(view.menu, kMenuUp).grayed, c.upGray);
    EXPECT_EQ(itemOf(view.menu, kMenuDown).grayed, c.downGray);
    EXPECT_EQ(itemOf(view.menu, kMenuWindow).grayed, c.windowGray);
    EXPECT_EQ(itemOf(view.menu, kMenuSwitch).grayed, c.switchGray);
    EXPECT_EQ(itemOf(view.menu, kMenuCopySlot).grayed, c.copyGray);
    // Copying the rack does not depend on the clicked slot, so this stays enabled even on the
    // empty one.
    EXPECT_FALSE(itemOf(view.menu, kMenuCopyRack).grayed);
    if (c.window) {
      EXPECT_EQ(itemOf(view.menu, kMenuWindow).text, c.window);
    }
    if (c.switchText) {
      EXPECT_EQ(itemOf(view.menu, kMenuSwitch).text, c.switchText);
    }
  }
}

// One filter passes through three commands in turn: it moves from slot 1 up to slot 0, is switched
// off there and is then removed. Each step relies on the one before it, so the order matters.
TEST_F(EditorTest, RightClickMenuCommandsActOnTheClickedSlot) {
  loadGain(1, 0.5f);
  // The answer is the id of the chosen command, as text. It has to be queued before the click, so
  // that it is waiting when the menu asks for it.
  QueueScriptedAnswer(std::to_string(kMenuUp));
  clickPanel(40, 24 + 10, 3);
  RunIdle();
  EXPECT_EQ(gainOf(0), 0.5f);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 0);
  QueueScriptedAnswer(std::to_string(kMenuSwitch));
  clickPanel(40, 10, 3);
  RunIdle();
  EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 0), 1);
  QueueScriptedAnswer(std::to_string(kMenuRemove));
  clickPanel(40, 10, 3);
  RunIdle();
  EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 0);
}

TEST_F(EditorTest, PasteIsOfferedOnlyForTheRackTypes) {
  loadGain(0, 0.75f);
  // PASTE gets its gray while the menu is prepared, so the menu is prepared afresh for each
  // question. Slot 1 stays empty through the whole test, which leaves the clipboard as the one
  // thing that changes.
  auto pasteGrayed = [&] {
    RackView_PrepareMenu(&view, 1);
    return itemOf(view.menu, kMenuPaste).grayed;
  };
  // Text on the clipboard.
  {
    // Five letters and the closing zero make 6 bytes. The block must be movable, as the clipboard
    // takes memory in that form.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "hello", 6);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Format 1 is plain text. Once this call succeeds the block belongs to the system, so the test
    // must not free it.
    SetClipboardData(1, block);
    CloseClipboard();
  }
  EXPECT_TRUE(pasteGrayed());
  const std::uint8_t data[4] = {1, 2, 3, 4};
  // The put itself succeeds, so PASTE stays gray because of the type name and not because the
  // clipboard is empty.
  ASSERT_EQ(WinUtil_ClipboardPut("{30EDA504-3F5F-11d3-9C53-60D408C10000}Pandor16Other", data, 4), 1);
  EXPECT_TRUE(pasteGrayed());

  // COPY Plug-in then PASTE on slot 2 makes an equal filter there.
  view.menuSlot = 0;
  // The message carries the command but no slot. The slot comes from menuSlot, which the test sets
  // by hand because it opens no menu here.
  SendMessageA(view.panel, WM_COMMAND, kMenuCopySlot, 0);
  EXPECT_FALSE(pasteGrayed());
  // One byte longer than the 200 passed to the peek below.
  char type[201];
  std::uint32_t length = 0;
  ASSERT_EQ(WinUtil_ClipboardPeek(type, 200, &length), 1);
  EXPECT_STREQ(type, kRackSlotType);
  EXPECT_EQ(length, static_cast<std::uint32_t>(RackEngine_SlotStateSize(&engine, 0)));
  view.menuSlot = 2;
  SendMessageA(view.panel, WM_COMMAND, kMenuPaste, 0);
  EXPECT_EQ(gainOf(2), 0.75f);

  // COPY All Rack holds the rack state; pasting it over an emptied rack brings both filters back.
  SendMessageA(view.panel, WM_COMMAND, kMenuCopyRack, 0);
  ASSERT_EQ(WinUtil_ClipboardPeek(type, 200, &length), 1);
  EXPECT_STREQ(type, kRackAllType);
  // With the rack emptied, the gains checked below can only come from the clipboard.
  RackEngine_Clear(&engine);
  // A rack paste puts the filters back into their own slots: the menu slot is 3, yet the gains
  // return in 0 and 2.
  view.menuSlot = 3;
  SendMessageA(view.panel, WM_COMMAND, kMenuPaste, 0);
  EXPECT_EQ(gainOf(0), 0.75f);
  EXPECT_EQ(gainOf(2), 0.75f);
}

// The same filter sits in slots 0 and 2 and is dropped from both when the rate goes from 44100 to
// 48000. Its name therefore appears twice in the one message.
TEST_F(EditorTest, AFormatChangeThatDropsTwoFiltersShowsOneBoxListingBoth) {
  const int only = IndexOf(dshow::test::Shape::Only44100);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, only, 0, 0, 0, 0), 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, only, 2, 0, 0, 0), 0);
  // Forgets what loading reported, so that what is forwarded below comes from the format change.
  calls.clear();
  RackEngine_SetFormat(&engine, 48000, 65536, 4, 2);
  // Counted after the change but before the reports are forwarded, so a rise of exactly one means
  // one box for both removals.
  const std::size_t before = backend->surfaceCount();
  forwardReports();
  RunIdle();
  EXPECT_EQ(backend->surfaceCount(), before + 1);
  const std::string name = FilterCatalog_Name(only);
  EXPECT_EQ(std::string(view.message),
            "When Sound Format is changing, Plug-ins which do not accept new format are removed...\n"
            "Here is the list :\n\n- " +
                name + " has been removed.\n- " + name + " has been removed.\n");
}

// The missing filters sat in slots 1 and 3, and the box prints these same numbers: units are
// counted from zero here.
TEST_F(EditorTest, AStateWithMissingFiltersShowsOneBoxListingTheirUnits) {
  loadGain(1, 0.5f);
  loadGain(3, 0.5f);
  std::vector<std::uint8_t> state(static_cast<std::size_t>(RackEngine_StateSize(&engine)));
  RackEngine_SaveState(&engine, state.data());
  // Both slots name a class this machine does not have.
  const dshow::CLSID gain = dshow::test::ClsidOf(dshow::test::Shape::Gain);
  // Changing the first field alone is enough to make a different class id; the other fields stay
  // those of the gain filter.
  dshow::CLSID unknown = gain;
  unknown.Data1 = 0x7777;
  int replaced = 0;
  // The search goes byte by byte, so the test needs no knowledge of where the state keeps its
  // class ids. Writing the bound as a sum keeps the compare inside the buffer, and a state shorter
  // than 16 bytes skips the loop instead of wrapping around below zero.
  for (std::size_t at = 0; at + 16 <= state.size(); ++at) {
    if (std::memcmp(state.data() + at, &gain, 16) == 0) {
      std::memcpy(state.data() + at, &unknown, 16);
      ++replaced;
    }
  }
  // Exactly one id for each loaded slot must have been changed; otherwise the message below would
  // prove nothing.
  ASSERT_EQ(replaced, 2);
  RackEngine_Clear(&engine);
  calls.clear();
  RackEngine_LoadState(&engine, state.data(), static_cast<int>(state.size()));
  const std::size_t before = backend->surfaceCount();
  forwardReports();
  RunIdle();
  EXPECT_EQ(backend->surfaceCount(), before + 1);
  EXPECT_STREQ(view.message,
               "Rack context not conform, some Plug-ins are not present on your system\n"
               "The following empty place(s) should contain an effect :\n\n"
               "- Rack unit number 1 \n- Rack unit number 3 \n");
}

TEST_F(EditorTest, AnEmptyRowOpensTheChooserAndItsChoiceFillsTheRow) {
  FilterChooser_Reset();
  // Height 34 falls in row 1, which is empty, so a left click asks for a filter instead of
  // switching anything.
  clickPanel(40, 24 + 10);
  HWND list = FilterChooser_List();
  ASSERT_TRUE(list);
  EXPECT_EQ(view.chooserOpen, 1);
  // Clicks meanwhile do nothing.
  clickPanel(40, 10);
  const int gain = IndexOf(dshow::test::Shape::Gain);
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  EXPECT_EQ(n, FilterCatalog_Count());
  // The entry is found by its item data, which holds the catalogue index, because its position in
  // the list may be another number.
  for (LRESULT i = 0; i < n; ++i)
    if (SendMessageA(list, LB_GETITEMDATA, i, 0) == gain) SendMessageA(list, LB_SETCURSEL, i, 0);
  HWND chooser = FilterChooser_Window();
  // LB_SETCURSEL does not notify the parent, so the test sends both notifications itself: the
  // control id in the low word, the notification code in the high word and the list's handle in
  // lParam.
  SendMessageA(chooser, WM_COMMAND, 1001 | (WPARAM{LBN_SELCHANGE} << 16), reinterpret_cast<LPARAM>(list));
  SendMessageA(chooser, WM_COMMAND, 1001 | (WPARAM{LBN_DBLCLK} << 16), reinterpret_cast<LPARAM>(list));
  RunIdle();
  RunIdle();
  EXPECT_EQ(view.chooserOpen, 0);
  EXPECT_EQ(RackEngine_SlotFilterIndex(&engine, 1), gain);
}

// ---- rack files

std::vector<std::uint8_t> rackFileOf(const std::vector<std::uint8_t>& state) {
  // The header is 16 bytes: 14 letters and signs, then two zeros. The state follows directly, with
  // no length field between them.
  std::vector<std::uint8_t> bytes = {'P', 'L', 'O', 'V', '-', 'R', 'a', 'c', 'k', '-', 'Q', 'E', 'L', 'M', 0, 0};
  bytes.insert(bytes.end(), state.begin(), state.end());
  return bytes;
}

TEST_F(EditorTest, AHandBuiltRackFileLoadsAndSavesBackToTheSameBytes) {
  loadGain(1, 0.125f);
  std::vector<std::uint8_t> state(static_cast<std::size_t>(RackEngine_StateSize(&engine)));
  RackEngine_SaveState(&engine, state.data());
  RackEngine_Clear(&engine);
  // The file is put together without RackFile_Save, so loading is checked against the layout
  // itself, and a mistake shared by load and save cannot hide.
  const auto file = rackFileOf(state);
  writeFile(dir / "hand.rck", file);
  ASSERT_EQ(RackFile_Load(&view, (dir / "hand.rck").c_str()), 1);
  EXPECT_EQ(gainOf(1), 0.125f);
  ASSERT_EQ(RackFile_Save(&view, (dir / "back.rck").c_str()), 1);
  EXPECT_EQ(readFile(dir / "back.rck"), file);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary file is left";
}

TEST_F(EditorTest, RackFilesWithAnotherMagicOrNoStateAreRefused) {
  loadGain(0, 0.5f);
  std::vector<std::uint8_t> state(static_cast<std::size_t>(RackEngine_StateSize(&engine)));
  RackEngine_SaveState(&engine, state.data());
  auto other = rackFileOf(state);
  // Index 5 is the 'R', well inside the part of the header that is compared.
  other[5] = 'X';
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"another magic", other}, {"empty", {}}, {"magic only, cut", {'P', 'L', 'O', 'V'}}};
  RackEngine_Clear(&engine);
  // The rack now differs from the state in the files: slot 3 is filled and slot 0 is empty. A
  // refused load must leave both as they are, which shows that nothing was applied before the
  // refusal.
  loadGain(3, 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "bad.rck", c.bytes);
    EXPECT_EQ(RackFile_Load(&view, (dir / "bad.rck").c_str()), 0);
    EXPECT_EQ(gainOf(3), 0.25f);
    EXPECT_EQ(RackEngine_HasFilter(&engine, 0), 0);
  }
  // The 16th byte is not looked at.
  auto loose = rackFileOf(state);
  loose[15] = 'Z';
  writeFile(dir / "loose.rck", loose);
  EXPECT_EQ(RackFile_Load(&view, (dir / "loose.rck").c_str()), 1);
  EXPECT_EQ(gainOf(0), 0.5f);
}

// The save must fail partway and leave the 100 old bytes untouched. SIGXFSZ is ignored during the
// save because its default action would end the test process instead of letting the write return
// an error.
TEST_F(EditorTest, AFailedRackSaveKeepsTheOldFile) {
  const std::vector<std::uint8_t> old(100, 0xAB);
  writeFile(dir / "keep.rck", old);
  loadGain(0, 0.5f);
  loadGain(1, 0.5f);
  // Writes beyond 40 bytes fail with EFBIG, as on a full disk.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 40;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = RackFile_Save(&view, (dir / "keep.rck").c_str());
  // The limit holds for the whole process, so it is lifted before any check runs; a test log
  // written to a file could otherwise hit it too.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(dir / "keep.rck"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "the temporary file is gone";
}

TEST_F(EditorTest, SaveRackAddsTheExtensionAndLoadRackReadsItBack) {
  loadGain(2, 0.5f);
  QueueScriptedAnswer((dir / "named").string());
  // Button 1 saves and button 2 loads. The view travels as an integer in the user argument.
  RackView_OnRackButton(reinterpret_cast<std::uintptr_t>(&view), 1, 0);
  EXPECT_EQ(view.busy, 1) << "busy until the dialog answers";
  RunIdle();
  EXPECT_EQ(view.busy, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "named.rck"));
  EXPECT_STREQ(view.lastSaved, (dir / "named.rck").c_str());
  RackEngine_Clear(&engine);
  QueueScriptedAnswer((dir / "named.rck").string());
  RackView_OnRackButton(reinterpret_cast<std::uintptr_t>(&view), 2, 0);
  RunIdle();
  EXPECT_EQ(gainOf(2), 0.5f);
  // A failed load says so in a box.
  writeFile(dir / "bad.rck", {1, 2, 3});
  QueueScriptedAnswer((dir / "bad.rck").string());
  // The file dialog takes the first answer and the error box the second, so they must be queued in
  // this order.
  QueueScriptedAnswer("1");
  RackView_OnRackButton(reinterpret_cast<std::uintptr_t>(&view), 2, 0);
  RunIdle();
  RunIdle();
  // The three bytes were refused, so the filter from the good load is still in place.
  EXPECT_EQ(gainOf(2), 0.5f);
}

}  // namespace
}  // namespace rack_test
