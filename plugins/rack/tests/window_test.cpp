// Filter windows: their geometry, the OPTION menu of a filter with twenty pages and its own presets, BYPASS
// with the row lamp, the information lines, the arrangements, and closing from another thread.

#include <thread>

#include "platform/dshow/property_page.h"
#include "platform/dshow/test_paged_filter.h"
#include "plugins/rack/filter_windows.h"
#include "plugins/rack/tests/editor_fixture.h"

namespace rack_test {
namespace {

using namespace winui;

// Adds a filter with property pages to the editor fixture and helpers that open its window and
// read back its place, menu and pixels.
class WindowTest : public EditorTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so that the paged class is already there when the fixture is
    // built and IndexOf can find it below.
    moreClasses = dshow::test::AddPagedTestFilter;
    EditorTest::SetUp();
    FilterWindows_Install();
    paged = IndexOf(dshow::test::PagedClsid());
    ASSERT_GE(paged, 0);
    frame = GetSystemMetrics(SM_CXDLGFRAME);
    caption = GetSystemMetrics(SM_CYCAPTION);
  }
  void TearDown() override {
    // Emptying the rack leaves its windows to be closed at the next idle, so the idle must run
    // while the engine and the editor still exist.
    RackEngine_Clear(&engine);
    RunIdle();
    EditorTest::TearDown();
  }
  // Loads the paged filter, shows its window and returns the handle. It uses EXPECT because ASSERT
  // cannot be used in a function that returns a value, so after a failure the handle may be null
  // and callers should check it.
  HWND openPaged(int slot, int x, int y) {
    EXPECT_EQ(RackEngine_LoadFilter(&engine, paged, slot, 0, 0, 0), 0);
    EXPECT_EQ(FilterWindow_ShowAt(&engine, slot, x, y, editor), 0);
    RunIdle();
    return FilterWindow_Of(RackEngine_Slot(&engine, slot));
  }
  RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  // Returns the text and, where the caller passes pointers, the two flags as well.
  std::string itemText(HMENU m, UINT id, bool* grayed = nullptr, bool* checked = nullptr) {
    const MenuItemState item = MenuItem(m, id);
    if (grayed) *grayed = item.grayed;
    if (checked) *checked = item.checked;
    return item.text;
  }
  // The colour of a client point of a top-level window, as presented.
  std::uint32_t pixel(HWND w, int x, int y) {
    // The presented picture covers the whole window with its frame and caption. The client point
    // is therefore turned into a screen point and then measured from the window's corner.
    int width = 0, height = 0;
    const std::vector<std::uint32_t> px = backend->presented(w, &width, &height);
    POINT p{x, y};
    ClientToScreen(w, &p);
    const RECT r = rectOf(w);
    const int sx = p.x - r.left, sy = p.y - r.top;
    // A point outside the picture gives a value no real pixel can have, since those are cut to 24
    // bits.
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) return 0xFFFFFFFF;
    return px[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)] & 0xFFFFFF;
  }
  int paged = -1, frame = 0, caption = 0;
};

// The frame is 3 and the caption 18. A page 60 wide sits in a body of 103, so its left edge is 1 +
// 43 / 2 = 22 and the window is 103 + 6 + 4 = 113 wide. At 102 the spare pixel halves to 0 and the
// page stays at 1. A page of 320 widens the window to 330.
TEST_F(WindowTest, GeometryCentresANarrowPage) {
  struct Case {
    int cx, cy;
    int pageLeft, optionX, width;
  } cases[] = {
      {60, 40, 1 + (103 - 60) / 2, 53, 103 + 2 * 3 + 4},
      {102, 40, 1, 53, 103 + 2 * 3 + 4},
      {103, 40, 1, 53, 103 + 2 * 3 + 4},
      {320, 196, 1, 270, 320 + 2 * 3 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    const FilterWindowGeometry g = FilterWindow_Geometry(c.cx, c.cy, 3, 18);
    EXPECT_EQ(g.pageArea.left, c.pageLeft);
    EXPECT_EQ(g.pageArea.right - g.pageArea.left, c.cx);
    EXPECT_EQ(g.pageArea.top, 20);
    EXPECT_EQ(g.pageArea.bottom, c.cy + 20);
    EXPECT_EQ(g.optionX, c.optionX);
    EXPECT_EQ(g.fullWidth, c.width);
    EXPECT_EQ(g.fullHeight, c.cy + 2 * 3 + 18 + 24);
  }
}

TEST_F(WindowTest, TwentyPagesListSixteenAndTheFilterPresetsFollow) {
  HWND w = openPaged(1, 200, 100);
  ASSERT_TRUE(w);
  RackSlot* s = RackEngine_Slot(&engine, 1);
  const RECT r = rectOf(w);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, dshow::kControlPageWidth + 2 * frame + 4);
  EXPECT_EQ(r.bottom - r.top, dshow::kControlPageHeight + 2 * frame + caption + 24);
  char title[128];
  GetWindowTextA(w, title, sizeof title);
  // The title counts slots from one, so slot 1 shows as "(2)".
  EXPECT_EQ(std::string(title), std::string(FilterCatalog_Name(paged)) + " (2)");

  HMENU m = FilterWindow_OptionMenu(s);
  EXPECT_EQ(itemText(m, 10), "Info...");
  EXPECT_EQ(itemText(m, 11), "Preset...");
  // Ids 80 to 95 stand for the first sixteen of the twenty pages. Id 96, where a seventeenth would
  // be, reads "(none)", and the filter's presets start at 100.
  for (UINT k = 0; k < 16; ++k) EXPECT_EQ(itemText(m, 80 + k), "Property page " + std::to_string(k + 1));
  EXPECT_EQ(itemText(m, 96), "(none)");
  EXPECT_EQ(itemText(m, 100), "Soft");
  EXPECT_EQ(itemText(m, 101), "Untitled");
  EXPECT_EQ(itemText(m, 102), "Hard");
  // The page on show is both checked and gray, so it cannot be chosen again. Both marks must move
  // together when the page changes.
  bool grayed = false, checked = false;
  itemText(m, 80, &grayed, &checked);
  EXPECT_TRUE(grayed && checked);

  // Page 3, then preset "Hard": every control is its lower bound plus 2.
  SendMessageA(w, WM_COMMAND, 82, 0);
  itemText(m, 80, &grayed, &checked);
  EXPECT_FALSE(grayed || checked);
  itemText(m, 82, &grayed, &checked);
  EXPECT_TRUE(grayed && checked);
  SendMessageA(w, WM_COMMAND, 102, 0);
  dshow::ComPtr<dshow::ILadspaControls> controls;
  ASSERT_EQ(s->filter->QueryInterface(dshow::IID_ILadspaControls, controls.PutVoid()), dshow::S_OK);
  float v = 0;
  controls->GetControl(1, &v);
  // 22 is this control's lower bound of 20 plus the preset's 2.
  EXPECT_EQ(v, 22.0f);
}

TEST_F(WindowTest, BypassShowsRedOnWhiteAndTheRowLampGoesOff) {
  HWND w = openPaged(0, 300, 200);
  ASSERT_TRUE(w);
  RunIdle();
  EXPECT_EQ(pixel(w, 49, 17), 0x000000u) << "switched on: a black box";
  // Cleared so that calls[0] below is the first report caused by the click.
  calls.clear();
  backend->advance(1000);
  POINT p{20, 10};
  ClientToScreen(w, &p);
  backend->click(p.x, p.y);
  RunIdle();
  EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 0), 1);
  EXPECT_EQ(pixel(w, 49, 17), 0xFFFFFFu) << "switched off: a white box";
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].code, kRackBypassOff);
  // The editor learns of the switch through the forwarded reports, so its lamp is read only after
  // this and an idle.
  forwardReports();
  RunIdle();
  // The row's switch lamp now shows the off picture.
  const RackBitmap* off = RackBitmaps_Get(520);
  const RackBitmap* on = RackBitmaps_Get(521);
  const std::uint32_t expected = off->pixels[10 * off->width + 8] & 0xFFFFFF;
  // If both pictures had the same colour at this point, the check below would pass with the lamp
  // still on.
  ASSERT_NE(expected, on->pixels[10 * on->width + 8] & 0xFFFFFF);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> px = backend->presented(editor, &width, &height);
  ASSERT_FALSE(px.empty());
  // The lamp picture starts at x 8 + 150 = 158 and y 9 + 2 = 11 in the editor. The last 8 and 10
  // are the same point inside the picture that expected was read from.
  EXPECT_EQ(px[static_cast<std::size_t>(9 + 2 + 10) * static_cast<std::size_t>(width) + 8 + 150 + 8] & 0xFFFFFF, expected);
}

TEST_F(WindowTest, InfoLinesDescribeTheFilterAndTheRack) {
  openPaged(2, 10, 10);
  const dshow::CLSID id = dshow::test::PagedClsid();
  char uuid[128];
  std::snprintf(uuid, sizeof uuid,
                "{0x%08X-0x%04X-0x%04X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X}", id.Data1, id.Data2,
                id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                id.Data4[7]);
  // The handle is the filter's index in the catalogue. The position is the bare slot number 2,
  // counted from zero, unlike the window title, which adds one.
  EXPECT_EQ(FilterWindow_InfoText(&engine, 2), std::string("Filter Name : Test Twenty Pages\nFilter UUID : ") + uuid +
                                                   "\nInternal HANDLE : " + std::to_string(paged) +
                                                   "\n\nOwner Rack : test\nRack Position : 2\nFilter State : ON\n\n"
                                                   "Frequency Rate : 44100Hz\nNb Channels : 2\n"
                                                   "Data Type : 32bits Float\n");
  // Pins the id as literal text, so a mistake in the format string above cannot go unnoticed.
  EXPECT_STREQ(uuid, "{0x00000014-0x5445-0x5354-0x00-0x00-0x00-0x00-0x00-0x00-0x00-0x02}");
}

TEST_F(WindowTest, CascadeAndTileOnA1024By768Screen) {
  std::vector<HWND> windows;
  for (int i = 0; i < 4; ++i) windows.push_back(openPaged(i, 400, 300));
  // One step is a frame and a caption, which leaves the title of each window visible above the
  // next.
  const int step = frame + caption;
  // With 1 the windows move right and down by a step each; with 0, as in the second call, they
  // keep x at 5 and only move down.
  FilterWindow_Cascade(&engine, 1, 1024, 768);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rectOf(windows[i]).left, 5 + i * step);
    EXPECT_EQ(rectOf(windows[i]).top, 5 + i * step);
  }
  FilterWindow_Cascade(&engine, 0, 1024, 768);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rectOf(windows[i]).left, 5);
    EXPECT_EQ(rectOf(windows[i]).top, 5 + i * step);
  }
  FilterWindow_Tile(&engine, 1024, 768);
  const int bw = dshow::kControlPageWidth + 2 * frame + 4, bh = dshow::kControlPageHeight + 2 * frame + caption + 24;
  // Three windows fit side by side on this screen. The fourth goes back to x 1 and starts a second
  // row one window height lower.
  const POINT expected[] = {{1, 1}, {1 + bw, 1}, {1 + 2 * bw, 1}, {1, 1 + bh}};
  for (int i = 0; i < 4; ++i) {
    const RECT r = rectOf(windows[i]);
    EXPECT_EQ(r.left, expected[i].x) << i;
    EXPECT_EQ(r.top, expected[i].y) << i;
    EXPECT_EQ(r.right - r.left, bw);
    EXPECT_EQ(r.bottom - r.top, bh);
  }
}

TEST_F(WindowTest, AReopenedWindowComesBackWhereItWas) {
  HWND w = openPaged(0, 100, 100);
  // SWP_NOSIZE makes the two zeros after the position count for nothing, so only the place
  // changes.
  SetWindowPos(w, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(FilterWindow_CloseWindow(&engine, 0), 0);
  RunIdle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(RackEngine_IsWindowOpen(&engine, 0), 0);
  // Asks for 0, 0, but the place remembered for the slot wins over the arguments.
  EXPECT_EQ(FilterWindow_ShowAt(&engine, 0, 0, 0, editor), 0);
  RunIdle();
  const RECT r = rectOf(FilterWindow_Of(RackEngine_Slot(&engine, 0)));
  EXPECT_EQ(r.left, 333);
  EXPECT_EQ(r.top, 222);
  // A filter without pages gets no window.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(dshow::test::Shape::Gain), 1, 0, 0, 0), 0);
  EXPECT_EQ(FilterWindow_ShowAt(&engine, 1, 5, 5, editor), -1);
}

TEST_F(WindowTest, ASlotEmptiedOnAnotherThreadClosesItsWindowAtTheNextIdle) {
  HWND w = openPaged(3, 50, 50);
  ASSERT_TRUE(w);
  // Index -1 empties the slot. The thread is joined at once, so the checks below run after the
  // change and do not race with it.
  std::thread([&] { RackEngine_LoadFilter(&engine, -1, 3, 0, 0, 0); }).join();
  EXPECT_EQ(RackEngine_HasFilter(&engine, 3), 0);
  EXPECT_TRUE(IsWindow(w)) << "only the editor's thread touches the window";
  RunIdle();
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
}  // namespace rack_test
