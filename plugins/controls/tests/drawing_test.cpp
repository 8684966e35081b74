// The drawing primitives painted in a window, headless and on X11: pixels the primitives fix are checked,
// the images are kept as PNG files in the build folder, and the X11 backend must show the same pixels.

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor.h"
#include "tools/vst2host/run_tool.h"

// Declared ahead of cases(), whose tiling case calls it; the definition has to wait for caseWindow
// further down. Both stand outside the unnamed namespace so that they are one and the same
// function.
winui::HWND WindowFromDCForTest(winui::HDC);

namespace {

using namespace winui;

// One pixel to check, in window coordinates, with the colour it must have after painting.
struct Expect {
  int x, y;
  COLORREF color;
};
// A painting and its checks. The window is made exactly width by height, and render() gives
// nothing if the painted surface has another size. An empty expect list means that
// PrimitivesGiveTheirPixels just writes the image.
struct DrawCase {
  const char* name;
  int width, height;
  std::function<void(HDC)> draw;
  std::vector<Expect> expect;
};

// COLORREF keeps red in the low byte, so these read as blue, green, red: kRed 0x1E3CFC is red
// 0xFC, green 0x3C, blue 0x1E.
constexpr COLORREF kGrey = 0xE6E6E6, kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x1E3CFC, kBlue = 0xE25F0F;

// Brush 14 is the 0xE6E6E6 grey that the cases expect as kGrey wherever a primitive must leave the
// window untouched.
void ground(HDC dc, int w, int h) {
  RECT r{0, 0, w, h};
  FillRect(dc, &r, Welkor_GetBrush(14));
}

// The one red pixel in the corner shows where a tile starts, so the tiling case can tell repeated
// copies from one stretched picture. The caller owns the bitmap and deletes it.
HBITMAP markedTile() {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, 80, 80);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, 80, 80};
  FillRect(dc, &r, Welkor_GetBrush(11));
  SetPixel(dc, 0, 0, kRed);
  // The bitmap is taken out of the DC before the DC goes, because the caller still has to select
  // and later delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

std::vector<DrawCase> cases() {
  std::vector<DrawCase> c;
  c.push_back({"line_with_shadow", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 // Bit 31 adds the white copy one pixel to the lower right. The end point is not
                 // painted: from 10 to 40 the last black pixel is 39, and the white one stops
                 // before 41.
                 Welkor_DrawLine(dc, 0x80000000, 10, 20, 40, 20);
                 // The same length without bit 31: (10, 31) must stay grey, which shows that no
                 // shadow was drawn.
                 Welkor_DrawLine(dc, 0x00000005, 10, 30, 40, 30);
               },
               {{10, 20, kBlack}, {11, 21, kWhite}, {39, 20, kBlack}, {40, 20, kGrey}, {41, 21, kGrey},
                {10, 31, kGrey}, {20, 30, kBlue}}});
  c.push_back({"cross_in_ten", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 Welkor_DrawCross(dc, 0, 0, 10, 10);
               },
               // Bar thickness 3: the bars start 3 pixels along the edges from each corner.
               {{5, 5, kWhite}, {0, 0, kGrey}, {1, 1, kGrey}, {3, 0, kBlack}, {0, 3, kBlack}, {6, 0, kBlack},
                {2, 0, kGrey}, {12, 12, kGrey}}});
  c.push_back({"corner_mark_and_dot", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 Welkor_DrawCornerMark(dc, 0, 0);
                 Welkor_DrawDot(dc, 30, 30);
               },
               {{0, 0, kBlack}, {4, 0, kBlack}, {1, 1, kRed}, {2, 1, kRed}, {5, 5, kGrey}, {6, 0, kGrey},
                {30, 30, kRed}, {28, 30, kBlack}, {33, 30, kGrey}}});
  c.push_back({"checker", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 // The inverse of the ground is 0xFF - 0xE6 = 0x19 in each channel, hence the
                 // 0x191919 where the pattern adds nothing.
                 Welkor_DrawChecker(dc, 0, 0, 16, 16);
               },
               // The pattern OR the inverse of the screen: white where x + y is even.
               {{2, 2, kWhite}, {3, 2, 0x191919}, {8, 9, 0x191919}, {0, 0, 0x191919}, {20, 20, kGrey}}});
  c.push_back({"boxes", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 // With bit 31 the box includes its right and bottom coordinates as light edges:
                 // (30, 15) and (20, 20) are white and (31, 15) is ground again.
                 Welkor_FillBox(dc, 0x80000050, 10, 10, 30, 20);
                 // Without bit 31 the right and bottom coordinates are excluded, as in a GDI
                 // rectangle: (59, 19) is the black corner and (60, 20) is ground.
                 Welkor_FillBox(dc, 0x00000050, 40, 10, 60, 20);
                 // Here the light edge is at the top and the dark ones at the right and bottom,
                 // and the inside keeps the ground, as (20, 35) checks.
                 Welkor_DrawBox(dc, 0x8000009F, 10, 30, 30, 40);
               },
               {{20, 15, kBlue}, {15, 10, 0x404040}, {10, 15, 0x404040}, {30, 15, kWhite}, {20, 20, kWhite},
                {10, 20, kGrey}, {11, 20, kWhite}, {31, 15, kGrey}, {40, 10, kBlack}, {59, 19, kBlack}, {60, 20, kGrey},
                {50, 15, kBlue}, {15, 30, kWhite}, {30, 35, 0x404040}, {20, 40, 0x404040}, {20, 35, kGrey}}});
  c.push_back({"tiles", 200, 64,
               [](HDC dc) {
                 HBITMAP tile = markedTile();
                 // No ground is laid first. At 80 pixels a tile the copies start at 0, 80 and 160,
                 // and the third is cut off at the window's edge, column 199.
                 Welkor_TileBitmap(WindowFromDCForTest(dc), dc, 0, 0, tile);
                 DeleteObject(tile);
               },
               {{0, 0, kRed}, {80, 0, kRed}, {160, 0, kRed}, {1, 0, 0x6E6E6E}, {199, 63, 0x6E6E6E}}});
  // This case must stay the last one and keep its 30 rows between the two texts: the raised text
  // test takes it with back() and compares rows y and y - 30. Glyph shapes depend on the font, so
  // no fixed pixels are listed.
  c.push_back({"text_with_shadow", 96, 64,
               [](HDC dc) {
                 ground(dc, 96, 64);
                 SetBkMode(dc, TRANSPARENT);
                 Welkor_DrawText(dc, 0x80000600, 4, 4, "Hg");
                 Welkor_DrawText(dc, 0x00000600, 4, 34, "Hg");
               },
               {}});
  return c;
}

}  // namespace

// The window a case's DC paints, for the tiling case (a DC does not tell its window).
HWND caseWindow = nullptr;
// The argument is ignored; the answer is the window that caseProc painted last, so it is right for
// a draw function called from there.
HWND WindowFromDCForTest(HDC) {
  return caseWindow;
}

namespace {

// Borrowed from the test's vector, not copied, so the case has to live until its window has been
// painted.
const DrawCase* current = nullptr;

LRESULT caseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Set before the draw call, since the tiling case asks for its window while it draws.
    caseWindow = hwnd;
    if (current) current->draw(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void registerCaseClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = caseProc;
  wc.lpszClassName = "WelkorDrawCase";
  RegisterClassA(&wc);  // a second registration fails harmlessly
}

// The case is made current before the window exists, so that a paint during creation would already
// find it. The caller destroys the returned window.
HWND openCase(HWND parent, const DrawCase& c) {
  registerCaseClass();
  current = &c;
  HWND w = CreateWindowExA(0, "WelkorDrawCase", c.name, WS_CHILD | WS_VISIBLE, 0, 0, c.width, c.height, parent,
                           nullptr, nullptr, nullptr);
  InvalidateRect(w, nullptr, TRUE);
  return w;
}

std::string outputFolder() {
  const std::filesystem::path dir = std::filesystem::current_path() / "welkor-golden";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Pixels lie row by row as 0xRRGGBB, so (10, 20) at width 96 is element 20 * 96 + 10 = 1930, and
// 0xFC3C1E comes back as kRed. There is no range check: callers make sure of the size first.
COLORREF at(const std::vector<std::uint32_t>& px, int width, int x, int y) {
  const std::uint32_t p = px[static_cast<std::size_t>(y) * width + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The library runs between the base fixture's set up and tear down: it is started after the one
// and ended before the other.
class WelkorDrawing : public WelkorTest {
 protected:
  void SetUp() override {
    WelkorTest::SetUp();
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  }
  void TearDown() override {
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  std::vector<std::uint32_t> render(const DrawCase& c) {
    HWND parent = AttachNativeParent(backend->addHostWindow(50, 40, 300, 200));
    HWND w = openCase(parent, c);
    // Painting happens in the idle run, so the pixels are fetched after it and before the windows
    // are destroyed.
    RunIdle();
    int width = 0, height = 0;
    std::vector<std::uint32_t> px = backend->presented(w, &width, &height);
    DestroyWindow(w);
    DestroyWindow(parent);
    // A surface of the wrong size gives an empty vector instead of pixels that at() would address
    // with the wrong width.
    return width == c.width && height == c.height ? px : std::vector<std::uint32_t>{};
  }
};

TEST_F(WelkorDrawing, PrimitivesGiveTheirPixels) {
  const std::string dir = outputFolder();
  for (const DrawCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto px = render(c);
    // An assertion and not an expectation, because the pixel checks below index px without a range
    // check.
    ASSERT_EQ(px.size(), static_cast<std::size_t>(c.width * c.height));
    for (const Expect& e : c.expect) EXPECT_EQ(at(px, c.width, e.x, e.y), e.color) << e.x << "," << e.y;
    std::string error;
    EXPECT_TRUE(WritePng(dir + "/headless-" + c.name + ".png", px.data(), c.width, c.height, error)) << error;
  }
}

TEST_F(WelkorDrawing, RaisedTextIsTheTextWithAWhiteCopyOnePixelLowerRight) {
  const auto all = cases();
  const DrawCase& c = all.back();
  const auto px = render(c);
  ASSERT_FALSE(px.empty());
  // The glyphs are smoothed: ink is what is clearly darker than the ground, shadow what is brighter.
  auto dark = [](COLORREF c) { return GetGValue(c) < 0x80; };
  auto bright = [](COLORREF c) { return GetGValue(c) > 0xE6; };
  // Both counts are checked at the end, so that a text that was not drawn at all cannot pass by
  // never meeting a condition.
  int ink = 0, shadows = 0;
  // Rows 34 on hold the plain text; the raised one is 30 rows higher.
  for (int y = 34; y < 63; ++y)
    for (int x = 0; x < 95; ++x) {
      const COLORREF plain = at(px, 96, x, y), raised = at(px, 96, x, y - 30);
      // Just the fully black pixels are compared exactly; at smoothed edges the raised text is
      // blended over its shadow and may differ.
      if (plain == kBlack) {
        EXPECT_EQ(raised, kBlack) << x << "," << y - 30;
      }
      if (dark(plain)) ++ink;
      // Ink whose lower right neighbour is ground: in the raised text that neighbour can show
      // nothing but the shadow. Stopping at column 94 and row 62 keeps the neighbour inside the
      // image.
      if (dark(plain) && at(px, 96, x + 1, y + 1) == kGrey) {
        ++shadows;
        EXPECT_TRUE(bright(at(px, 96, x + 1, y + 1 - 30))) << x + 1 << "," << y + 1 - 30;
      }
      // Ground here and to the upper left means that neither a glyph nor its shadow falls on this
      // pixel.
      if (plain == kGrey && at(px, 96, x - 1, y - 1) == kGrey) {
        EXPECT_EQ(raised, kGrey) << x << "," << y - 30;
      }
      EXPECT_FALSE(bright(plain)) << "no shadow without bit 31";
    }
  EXPECT_GT(shadows, 5);
  EXPECT_GT(ink, 20);
}

// The expected places put the right edge at 1819 + 100 = 1919 and the bottom edge at 1029 + 50 =
// 1079. A window is moved but not resized, even when it is wider than the screen.
TEST_F(WelkorDrawing, WindowsAreFittedBackOntoTheScreen) {
  struct Case {
    int x, y, width, height;
    int left, top;
  } fits[] = {
      {1869, 100, 100, 50, 1819, 100},  // the last column 50 pixels beyond: moved 50 to the left
      {100, 1060, 100, 50, 100, 1029},
      {-30, -5, 100, 50, 0, 0},
      {10, 10, 3000, 50, 0, 10},  // wider than the screen: the left edge stays in view
      {200, 300, 100, 50, 200, 300},
  };
  registerCaseClass();
  for (const Case& f : fits) {
    HWND w = CreateWindowExA(0, "WelkorDrawCase", "", WS_POPUP, f.x, f.y, f.width, f.height, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Welkor_FitWindowOnScreen(w);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, f.left) << f.x;
    EXPECT_EQ(r.top, f.top) << f.y;
    EXPECT_EQ(r.right - r.left, f.width);
    // The window was created without WS_VISIBLE, so fitting it must also have shown it.
    EXPECT_TRUE(IsWindowVisible(w));
    DestroyWindow(w);
  }
}

TEST_F(WelkorDrawing, X11BackendGivesTheHeadlessPixels) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  const std::string dir = outputFolder();
  for (const DrawCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // The previous round left the X11 backend in place; the reference image needs the headless one
    // again.
    backend = &UseHeadlessBackend();
    const auto expected = render(c);
    std::string error;
    const std::string headlessPng = dir + "/headless-" + c.name + ".png", x11Png = dir + "/x11-" + c.name + ".png";
    ASSERT_TRUE(WritePng(headlessPng, expected.data(), c.width, c.height, error)) << error;
    const std::uintptr_t top = host.createWindow(700, 600, 260, 120);
    SetBackend(OpenX11Backend(name));
    HWND parent = AttachNativeParent(top);
    ASSERT_NE(parent, nullptr);
    HWND w = openCase(parent, c);
    // The X server works in its own process, so its events and the painting get three rounds with
    // 20 ms between them before the pixels are read.
    for (int i = 0; i < 3; ++i) {
      RunIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read back through the test host's side of the display, not from the backend, so this is what
    // really reached the window.
    const auto shown = host.pixels(GetNativeWindow(w), c.width, c.height);
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_TRUE(WritePng(x11Png, shown.data(), c.width, c.height, error)) << error;
    // The AE metric counts the differing pixels and compare prints it on the error stream, hence
    // result.err; "null:" drops the difference image.
    const auto result = sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", headlessPng, x11Png, "null:"});
    EXPECT_EQ(result.err, "0") << "pixels that differ";
    DestroyWindow(w);
    DestroyWindow(parent);
    host.destroyWindow(top);
  }
  // The fixture's tear down comes next and works with the headless backend again.
  backend = &UseHeadlessBackend();
}

}  // namespace
