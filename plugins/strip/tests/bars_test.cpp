// Meter bars drawn on the headless raster of winui: zones, holds, the blinking over-range marker and the
// reduction bar, and the editor's three bars in a headless window. Each drawing is also saved as a PNG in
// the build folder for a look by eye.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/controls/welkor.h"
#include "plugins/strip/meter_bar.h"
#include "plugins/strip/meter_engine.h"

using namespace winui;

namespace {

constexpr int kWidth = 12, kHeight = 195;

class MeterBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("strip-bars-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    backend = &UseHeadlessBackend();
    ASSERT_EQ(Welkor_Init(reinterpret_cast<HINSTANCE>(&dir_), "Corvandel"), 1);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kWidth + 4, kHeight + 4);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth + 4, kHeight + 4};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    Welkor_Exit();
    SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Saves the raster as <name>.png under the build folder.
  void save(const std::string& name) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight + 4; ++y)
      for (int x = 0; x < kWidth + 4; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        pixels.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
      }
    std::filesystem::create_directories(SORV_STRIP_PNG_DIR);
    std::string error;
    EXPECT_TRUE(WritePng(std::string(SORV_STRIP_PNG_DIR) + "/" + name + ".png", pixels.data(), kWidth + 4,
                         kHeight + 4, error))
        << error;
  }
  // The colour of a row of the bar, `up` pixels above its bottom edge (bar at 0, 0).
  COLORREF rowUp(int up) { return GetPixel(dc, 1, kHeight - up); }
  // A 170 × 650 child of a headless host window, the size of the strip's editor.
  HWND editorWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "strip-bars-editor";
    RegisterClassA(&wc);  // a second registration fails harmlessly
    HWND host = AttachNativeParent(backend->addHostWindow(10, 10, 170, 650));
    return CreateWindowExA(0, "strip-bars-editor", "", WS_CHILD | WS_VISIBLE, 0, 0, 170, 650, host, nullptr,
                           nullptr, nullptr);
  }
  MeterBar levelBar() {
    MeterBar bar;
    MeterBar_Init(&bar, MeterDisplaySettings_Get(), 2);
    MeterBar_SetRange(&bar, -43.0f, 6.0f);
    MeterBar_Layout(&bar, 0, 0, kWidth, kHeight);
    return bar;
  }
  std::filesystem::path dir_;
  HeadlessBackend* backend = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(MeterBarTest, ZonesOfALevelBar) {
  MeterBar bar = levelBar();
  ASSERT_TRUE(bar.laidOut);
  EXPECT_EQ(bar.z1, 123);
  EXPECT_EQ(bar.z2, 159);
  const COLORREF average = Welkor_GetColor(8), nominal = Welkor_GetColor(3), clip = Welkor_GetColor(2),
                 background = Welkor_GetColor(0);

  MeterBar_DrawLevel(&bar, dc, -20.0f, -200.0f, -200.0f);
  save("level_minus20");
  for (int up = 2; up <= 91; ++up) ASSERT_EQ(rowUp(up), average) << up;
  EXPECT_EQ(rowUp(92), background);
  EXPECT_EQ(rowUp(kHeight), background);

  MeterBar_DrawLevel(&bar, dc, 0.0f, -200.0f, -200.0f);
  save("level_0");
  struct Band {
    int from, to;
    COLORREF colour;
  } bands[] = {{2, 123, average}, {124, 159, nominal}, {160, 171, clip}, {172, kHeight, background}};
  for (const Band& b : bands)
    for (int up = b.from; up <= b.to; ++up) ASSERT_EQ(rowUp(up), b.colour) << up;

  // Below the range: background only; a bar too small or a range too narrow draws nothing.
  MeterBar_DrawLevel(&bar, dc, -60.0f, -200.0f, -200.0f);
  for (int up = 2; up <= kHeight; ++up) ASSERT_EQ(rowUp(up), background) << up;
  for (auto [w, h, top] : {std::tuple{2, 100, 6.0f}, std::tuple{12, 19, 6.0f}, std::tuple{12, 100, -43.0f}}) {
    MeterBar small;
    MeterBar_Init(&small, nullptr, 2);
    MeterBar_SetRange(&small, -43.0f, top);
    MeterBar_Layout(&small, 0, 0, w, h);
    EXPECT_FALSE(small.laidOut) << w << " × " << h;
  }
}

TEST_F(MeterBarTest, HoldLineAndBlinkingMarker) {
  MeterBar bar = levelBar();
  const COLORREF peak = Welkor_GetColor(15);
  MeterBar_DrawLevel(&bar, dc, -30.0f, -200.0f, -10.0f);
  const int holdUp = static_cast<int>((-10.0f + 43.0f) * bar.pixelsPerDb);
  EXPECT_EQ(rowUp(holdUp), peak);
  EXPECT_NE(rowUp(holdUp + 1), peak);
  // Above the range the hold shows as a triangle at the top, on two drawings of four.
  std::vector<bool> shown;
  for (int drawing = 0; drawing < 8; ++drawing) {
    MeterBar_DrawLevel(&bar, dc, 10.0f, -200.0f, 10.0f);
    if (drawing == 0) save("level_over_range");
    shown.push_back(GetPixel(dc, bar.markerCentre - 1, 0) == peak);
  }
  // The counter was 1 after the first drawing above: drawings 2, 5 and 6, 9 ... show it.
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, false, false, true, true}));
}

TEST_F(MeterBarTest, ReductionBarFillsFromTheTop) {
  MeterBar bar;
  MeterBar_Init(&bar, nullptr, 2);
  MeterBar_SetRange(&bar, -33.0f, 0.0f);
  MeterBar_Layout(&bar, 0, 0, kWidth, kHeight);
  const COLORREF reduction = Welkor_GetColor(5), background = Welkor_GetColor(0);
  MeterBar_DrawReduction(&bar, dc, 33.0f, 0.0f, 0.0f);
  save("reduction_33");
  for (int y = 0; y < kHeight - 1; ++y) ASSERT_EQ(GetPixel(dc, 1, y), reduction) << y;
  MeterBar_DrawReduction(&bar, dc, 6.0f, 0.0f, 0.0f);
  const int rows = static_cast<int>(6.0f * bar.pixelsPerDb);
  EXPECT_EQ(GetPixel(dc, 1, rows - 1), reduction);
  EXPECT_EQ(GetPixel(dc, 1, rows), background);
}

TEST_F(MeterBarTest, EditorBarsInAHeadlessWindow) {
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  MeterEngine* engine = MeterEngine_Create();
  const float meters[6] = {0.0f, 33.0f, -20.0f, -200.0f, 0.0f, -200.0f};
  for (int i = 0; i < 6; ++i) engine->editorMeters[i].store(meters[i]);
  MeterEngine_SetEditorWindow(engine, window);
  MeterEngine_DrawEditorMeters(engine);
  HDC w = GetDC(window);
  // Input at 55, 9 (0 dB: the clip zone 159 to 171 pixels up), reduction at 55, 221 (full), output at 56,
  // 436, in the display settings' colours; their brushes are striped on rows 0, 1, 4 and 5 of each 8.
  const MeterDisplaySettings* s = MeterDisplaySettings_Get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetPixel(w, 56, 40), s->clipBrush);
  EXPECT_EQ(GetPixel(w, 56, 42), RGB(0, 0, 0)) << "between the stripes";
  EXPECT_EQ(GetPixel(w, 56, 221 + 100), s->reductionBrush);
  EXPECT_EQ(GetPixel(w, 57, 436 + 195 - 50), s->averageBrush);
  EXPECT_EQ(GetPixel(w, 57, 436 + 195 - 100), Welkor_GetColor(0));
  ReleaseDC(window, w);
  MeterEngine_SetEditorWindow(engine, nullptr);
  MeterEngine_Release(&engine);
  DestroyWindow(window);
}

// The meter thread draws into a window of the user-interface thread while that thread paints and
// presents it: the window's pixels are shared under winui's lock, and only the owner presents them.
TEST_F(MeterBarTest, EditorBarsDrawnFromAnotherThread) {
  HWND window = editorWindow();
  ASSERT_NE(window, nullptr);
  MeterEngine* engine = MeterEngine_Create();
  MeterEngine_SetEditorWindow(engine, window);
  std::atomic<bool> done{false};
  std::thread meters([&] {
    for (int i = 0; i < 200; ++i) {
      engine->editorMeters[0].store(-40.0f + (i % 40));
      MeterEngine_DrawEditorMeters(engine);
    }
    done = true;
  });
  MSG msg;
  while (!done) {
    InvalidateRect(window, nullptr, FALSE);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    UpdateWindow(window);
  }
  meters.join();
  engine->editorMeters[0].store(0.0f);
  MeterEngine_DrawEditorMeters(engine);
  HDC w = GetDC(window);
  EXPECT_EQ(GetPixel(w, 56, 40), MeterDisplaySettings_Get()->clipBrush);
  ReleaseDC(window, w);
  MeterEngine_SetEditorWindow(engine, nullptr);
  MeterEngine_Release(&engine);
  DestroyWindow(window);
}

}  // namespace
