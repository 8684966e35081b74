// The floating meter window on a headless screen: its cell layout, its place kept in the settings store,
// the Always Visible flag and the finding command, and what it paints when cells are too small.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/strip/meter_engine.h"
#include "plugins/strip/meter_view.h"
#include "plugins/strip/strip_effect.h"

namespace {

using namespace winui;

TEST(MeterWindowLayout, CellsByCountAndClientSize) {
  struct Case {
    RECT client;
    std::uint32_t cells;
    int index;
    RECT expected;
  };
  const Case cases[] = {
      {{0, 0, 400, 100}, 4, 0, {0, 0, 99, 85}},
      {{0, 0, 400, 100}, 4, 3, {300, 0, 399, 85}},
      // 16 cells of 25 pixels are too narrow: two rows of 8, 50 wide, 150 high.
      {{0, 0, 400, 300}, 16, 0, {0, 0, 49, 135}},
      {{0, 0, 400, 300}, 16, 7, {350, 0, 399, 135}},
      {{0, 0, 400, 300}, 16, 8, {0, 150, 49, 285}},
      {{0, 0, 400, 300}, 16, 15, {350, 150, 399, 285}},
      // An odd count: the first row takes the extra cell.
      {{0, 0, 200, 300}, 9, 5, {0, 150, 39, 285}},
      // Too low for two rows: one row however narrow.
      {{0, 0, 200, 100}, 16, 15, {180, 0, 191, 85}},
      // No cells: nothing to divide by.
      {{0, 0, 400, 300}, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RECT r = MeterWindow_CellRectIn(c.client, c.cells, c.index);
    EXPECT_EQ(r.left, c.expected.left) << c.cells << " cells, index " << c.index;
    EXPECT_EQ(r.top, c.expected.top) << c.cells << " cells, index " << c.index;
    EXPECT_EQ(r.right, c.expected.right) << c.cells << " cells, index " << c.index;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.cells << " cells, index " << c.index;
  }
}

class MeterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("strip-window-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    backend = &UseHeadlessBackend();
  }
  void TearDown() override {
    effects.clear();
    RunIdle();
    SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  void make(int count) {
    for (int i = 0; i < count; ++i) effects.push_back(std::make_unique<StripEffect>(nullptr));
  }
  HWND open() {
    MeterEngine_Notify(effects.front()->getMeterEngine(), kMeterEngineOpenWindow);
    RunIdle();
    return MeterWindow_Handle();
  }
  static std::vector<std::uint8_t> stored(const char* name) {
    sorv::reg::Key k;
    if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kMeterWindowKey, k) != sorv::reg::Status::Ok)
      return {};
    std::vector<std::uint8_t> room(16);
    std::uint32_t size = 0;
    sorv::reg::ValueType type = sorv::reg::kNone;
    if (sorv::reg::QueryValue(k, name, &type, room, &size) != sorv::reg::Status::Ok ||
        type != sorv::reg::kBinary)
      return {};
    room.resize(size);
    return room;
  }
  static std::vector<std::uint8_t> le(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  }
  std::filesystem::path dir_;
  HeadlessBackend* backend = nullptr;
  std::vector<std::unique_ptr<StripEffect>> effects;
};

TEST_F(MeterWindowTest, OpensOnceWithItsTitleAndOneCellPerInstance) {
  make(4);
  EXPECT_EQ(MeterWindow_CellCount(), 4u);
  HWND w = open();
  ASSERT_NE(w, nullptr);
  char title[64] = {};
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, "KQ Corvan Dell V1 meters");
  EXPECT_EQ(backend->title(w), "KQ Corvan Dell V1 meters") << "the window manager's title";
  // Icon 101 of the class: three bars on black (green input and output, blue reduction from the top).
  int iw = 0, ih = 0;
  const std::vector<std::uint32_t> icon = backend->icon(w, &iw, &ih);
  ASSERT_EQ(iw, 32);
  ASSERT_EQ(ih, 32);
  EXPECT_EQ(icon[0], 0xFF000000u);
  EXPECT_EQ(icon[20 * 32 + 5], 0xFF00D705u) << "input bar";
  EXPECT_EQ(icon[9 * 32 + 5], 0xFFFFFFFFu) << "input hold";
  EXPECT_EQ(icon[5 * 32 + 15], 0xFF62A9BDu) << "reduction";
  EXPECT_EQ(icon[25 * 32 + 25], 0xFF00D705u) << "output bar";
  EXPECT_EQ(icon[25 * 32 + 15], 0xFF000000u) << "no reduction at the bottom";
  const RECT r = MeterWindow_Placement();
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  EXPECT_EQ(open(), w) << "a second open keeps the window";
  // The last instance takes the window with it.
  effects.clear();
  EXPECT_EQ(MeterWindow_Handle(), nullptr);
}

TEST_F(MeterWindowTest, PlaceIsStoredAtCloseAndUsedAtTheNextOpening) {
  make(1);
  HWND w = open();
  ASSERT_NE(w, nullptr);
  SetWindowPos(w, nullptr, 40, 60, 300, 120, SWP_NOZORDER);
  RunIdle();
  SendMessageA(w, WM_CLOSE, 0, 0);
  RunIdle();
  EXPECT_EQ(MeterWindow_Handle(), nullptr);
  const RECT r = MeterWindow_Placement();
  EXPECT_EQ(stored("Window x0"), le(r.left));
  EXPECT_EQ(stored("Window y0"), le(r.top));
  EXPECT_EQ(stored("Window x1"), le(r.right));
  EXPECT_EQ(stored("Window y1"), le(r.bottom));
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 120);
  w = open();
  ASSERT_NE(w, nullptr);
  RECT again{};
  GetWindowRect(w, &again);
  EXPECT_EQ(again.left, r.left);
  EXPECT_EQ(again.top, r.top);
  EXPECT_EQ(again.right, r.right);
  EXPECT_EQ(again.bottom, r.bottom);
}

TEST_F(MeterWindowTest, StoredSizesThatCannotBeShownGiveTheProcessRectangle) {
  struct Case {
    const char* name;
    std::int32_t x0, y0, x1, y1;
  };
  const Case cases[] = {{"empty", 10, 10, 10, 50}, {"negative", 10, 10, 5, 50}, {"huge", 0, 0, 100000, 50}};
  make(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t v[4] = {c.x0, c.y0, c.x1, c.y1};
    const char* names[4] = {"Window x0", "Window y0", "Window x1", "Window y1"};
    // The process rectangle as the window leaves it.
    const RECT process = MeterWindow_Placement();
    for (int i = 0; i < 4; ++i) {
      sorv::reg::Key k;
      ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, kMeterWindowKey, k),
                sorv::reg::Status::Ok);
      const auto bytes = le(v[i]);
      sorv::reg::SetValue(k, names[i], sorv::reg::kBinary, bytes);
    }
    HWND w = open();
    ASSERT_NE(w, nullptr);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, process.right - process.left);
    EXPECT_EQ(r.bottom - r.top, process.bottom - process.top);
    SendMessageA(w, WM_CLOSE, 0, 0);  // closed on the thread that drives it
    EXPECT_EQ(MeterWindow_Handle(), nullptr);
  }
}

TEST_F(MeterWindowTest, AlwaysVisibleTogglesAndIsStoredAndFindingPlacesTheWindow) {
  make(1);
  HWND w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(MeterWindow_AlwaysVisible(), 1);
  EXPECT_TRUE(backend->above(w)) << "opens above the others";
  SendMessageA(w, WM_COMMAND, kMeterAlwaysVisibleCommand, 0);
  EXPECT_EQ(MeterWindow_AlwaysVisible(), 0);
  EXPECT_FALSE(backend->above(w));
  EXPECT_EQ(stored("Always Visible"), le(0));
  SendMessageA(w, WM_COMMAND, kMeterAlwaysVisibleCommand, 0);
  EXPECT_TRUE(backend->above(w));
  EXPECT_EQ(stored("Always Visible"), le(1));
  SendMessageA(w, WM_COMMAND, kMeterAlwaysVisibleCommand, 0);  // off again: finding puts it above
  SetWindowPos(w, nullptr, 500, 400, 260, 90, SWP_NOZORDER);
  SendMessageA(w, WM_COMMAND, kMeterWhereCommand, 0);
  RunIdle();
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_TRUE(backend->above(w));
  EXPECT_EQ(MeterWindow_AlwaysVisible(), 0) << "finding leaves the flag";
  // A stored 0 is read at the next first acquisition.
  effects.clear();
  make(1);
  EXPECT_EQ(MeterWindow_AlwaysVisible(), 0);
}

// The meter thread paints and shows the window: waits (up to two seconds) until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    Sleep(5);
  }
  return condition();
}

// Lit pixels (not the black background) in a part of the window's picture.
int litPixels(HeadlessBackend* backend, HWND w, int x0, int y0, int x1, int y1) {
  int width = 0, height = 0;
  const auto px = backend->presented(w, &width, &height);
  int lit = 0;
  for (int y = y0; y < std::min(y1, height); ++y)
    for (int x = x0; x < std::min(x1, width); ++x)
      if (px[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) ++lit;
  return lit;
}

// Places and sizes the window, has it repainted and waits until the label box of one of its cells shows.
bool placeAndShow(HeadlessBackend* backend, HWND w, RECT place, std::uint32_t cells, int index) {
  SetWindowPos(w, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER);
  InvalidateRect(w, nullptr, TRUE);
  RECT client{};
  GetClientRect(w, &client);
  const RECT c = MeterWindow_CellRectIn(client, cells, index);
  return eventually([&] { return litPixels(backend, w, c.left, c.bottom, c.right, c.bottom + 13) > 0; });
}

TEST_F(MeterWindowTest, CellsTooSmallSayNotEnoughPlace) {
  make(16);
  HWND w = open();
  ASSERT_NE(w, nullptr);
  // 200 wide, one row (the client is not above 100 high): 12-pixel cells cannot hold three bars.
  SetWindowPos(w, nullptr, 0, 0, 200, 100, SWP_NOZORDER);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_TRUE(eventually([&] { return litPixels(backend, w, 2, 2, 80, 26) > 0; }));
  {
    int width = 0, height = 0;
    const auto px = backend->presented(w, &width, &height);
    std::string error;
    std::filesystem::create_directories(SORV_STRIP_PNG_DIR);
    WritePng(std::string(SORV_STRIP_PNG_DIR) + "/not_enough.png", px.data(), width, height, error);
  }
  EXPECT_GT(litPixels(backend, w, 2, 2, 80, 26), 0) << "the two lines of text";
  EXPECT_EQ(litPixels(backend, w, 100, 40, 180, 80), 0) << "no cell frames";
  // Wide enough: the cells' frames and numbers, no text at the top left.
  EXPECT_TRUE(placeAndShow(backend, w, RECT{0, 0, 800, 300}, 16, 0)) << "label box";
  RECT client{};
  GetClientRect(w, &client);
  const RECT cell = MeterWindow_CellRect(0);
  EXPECT_EQ(cell.right - cell.left + 1, client.right / 16);
}

// A frame's update draws the instance's three bars into its cell; with silent frames after a loud one the
// input bar falls 1.8 dB per frame while the hold stays near the peak.
TEST_F(MeterWindowTest, UpdatesDrawTheBarsIntoTheirCell) {
  make(1);
  HWND w = open();
  ASSERT_NE(w, nullptr);
  // The repaint (cell frames on black) comes first, so that it does not wipe the bars drawn below.
  ASSERT_TRUE(placeAndShow(backend, w, RECT{0, 0, 400, 260}, 1, 0));
  MeterView* view = effects.front()->getMeterEngine()->meterView;
  ASSERT_NE(view, nullptr);
  auto frame = [&](float inputPeak) {
    view->reading = MeterReading{inputPeak, 1.0f, 0.0f, 0};
    MeterView_Update(view);
  };
  frame(262143.0f);  // full scale: 0 dB
  RunIdle();
  const RECT cell = MeterWindow_CellRect(0);
  const int height = cell.bottom - cell.top;
  // The input bar spans -43 ... +6 dB over the cell's height; look at -6 dB, in its middle column.
  const int x = cell.left + 2 + ((cell.right - cell.left) / 3 - 4) / 2;
  const int y = cell.top + height - static_cast<int>((-6.0f + 43.0f) * height / 49.0f);
  auto at = [&] {
    int width = 0, h = 0;
    const auto px = backend->presented(w, &width, &h);
    if (px.empty()) return 0u;  // not shown yet
    // The presented picture is the whole window: find the client's origin inside it.
    RECT outer{}, client{};
    GetWindowRect(w, &outer);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const int ox = origin.x - outer.left, oy = origin.y - outer.top;
    (void)client;
    // The brushes are striped: any of four rows.
    std::uint32_t lit = 0;
    for (int r = 0; r < 4; ++r) lit |= px[static_cast<std::size_t>(y + r + oy) * width + x + ox] & 0xFFFFFF;
    return lit;
  };
  EXPECT_TRUE(eventually([&] { return at() != 0u; })) << "lit at -6 dB after a full-scale frame";
  for (int i = 0; i < 20; ++i) frame(0.0f);
  EXPECT_NEAR(view->display[0], -36.0f, 1e-3);
  EXPECT_NEAR(view->display[3], -1.0f, 1e-3);
  EXPECT_TRUE(eventually([&] { return at() == 0u; })) << "the bar fell below -6 dB";
}

// No editor is open and nobody calls RunIdle here: the meter thread paints and shows the window, takes its
// clicks and menu, and the window closes on it.
TEST_F(MeterWindowTest, TheMeterThreadDrivesTheWindowWithoutAnEditorIdle) {
  make(4);
  MeterEngine_Notify(effects.front()->getMeterEngine(), kMeterEngineOpenWindow);
  HWND w = MeterWindow_Handle();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(placeAndShow(backend, w, RECT{100, 100, 500, 300}, 4, 3)) << "the fourth cell's label is shown";
  // The right button's menu: a scripted choice of "Always Visible" turns the flag off.
  ASSERT_EQ(MeterWindow_AlwaysVisible(), 1);
  QueueScriptedAnswer(std::to_string(kMeterAlwaysVisibleCommand));
  POINT p{50, 50};
  ClientToScreen(w, &p);
  backend->click(p.x, p.y, 3);
  EXPECT_TRUE(eventually([] { return MeterWindow_AlwaysVisible() == 0; }));
  EXPECT_FALSE(backend->above(w));
  // Dragged by its client area.
  RECT before{};
  GetWindowRect(w, &before);
  backend->movePointer(p.x, p.y);
  backend->press(1);
  backend->movePointer(p.x + 30, p.y + 20);
  backend->release(1);
  EXPECT_TRUE(eventually([&] {
    RECT now{};
    GetWindowRect(w, &now);
    return now.left == before.left + 30 && now.top == before.top + 20;
  }));
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(MeterWindow_Handle(), nullptr);
  EXPECT_FALSE(IsWindow(w));
  ClearScriptedAnswers();
}

// Withdrawing a window from the meter thread waits for a pass that is drawing: the editor's window (and the
// floating one, through the same lock) is never drawn into once it has been taken away.
TEST_F(MeterWindowTest, WithdrawingAWindowWaitsForTheRunningPass) {
  make(1);
  MeterEngine* engine = effects.front()->getMeterEngine();
  std::atomic<bool> withdrawn{false};
  std::thread ui;
  {
    std::lock_guard<std::mutex> pass(MeterWindow_DrawLock());  // a pass is drawing
    ui = std::thread([&] {
      MeterEngine_SetEditorWindow(engine, nullptr);
      withdrawn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(withdrawn.load());
  }
  ui.join();
  EXPECT_TRUE(withdrawn.load());
}

}  // namespace
