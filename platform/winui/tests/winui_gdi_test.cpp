// The drawing cases painted in a child window of a host window, headless and on X11. Headless images are
// checked pixel by pixel and kept as PNG files in the build folder; the X11 backend must give the same
// pixels (ImageMagick's compare counts the differing ones).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "platform/winui/tests/gdi_cases.h"
#include "platform/winui/tests/x11_host.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace winui;
using winui_test::GdiCase;
using winui_test::kCanvasHeight;
using winui_test::kCanvasWidth;

// Draws the case whose address sits in GWLP_USERDATA. openCase stores that address once the window
// exists, so a paint arriving earlier finds null and passes through BeginPaint and EndPaint
// without drawing.
LRESULT caseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (auto* c = reinterpret_cast<const GdiCase*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) c->draw(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void registerCaseClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = caseProc;
  wc.lpszClassName = "GdiCase";
  RegisterClassA(&wc);  // a second registration fails harmlessly
}

// The window keeps only the address of the case, so c must outlive the window. The pointer is
// stored before the InvalidateRect, so the paint this requests finds its case. The child sits at
// 0,0 with the canvas size, which makes window coordinates equal case coordinates. Returns null
// when creation fails.
HWND openCase(HWND parent, const GdiCase& c) {
  registerCaseClass();
  HWND w = CreateWindowExA(0, "GdiCase", c.name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, kCanvasWidth,
                           kCanvasHeight, parent, nullptr, nullptr, nullptr);
  if (w) SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
  if (w) InvalidateRect(w, nullptr, TRUE);
  return w;
}

// Installs the headless backend, paints one case through a single RunIdle and returns its pixels
// row by row. The headless backend stays installed afterwards, so a caller that wants another one
// must set it after this call.
std::vector<std::uint32_t> renderHeadless(const GdiCase& c) {
  HeadlessBackend& backend = UseHeadlessBackend();
  HWND parent = AttachNativeParent(backend.addHostWindow(50, 40, 300, 200));
  HWND w = openCase(parent, c);
  RunIdle();
  int width = 0, height = 0;
  // Read before the window is destroyed, because the image is looked up by its handle.
  std::vector<std::uint32_t> pixels = backend.presented(w, &width, &height);
  DestroyWindow(w);
  DestroyWindow(parent);
  // An image of another size gives an empty result, since at() computes its index with
  // kCanvasWidth and would pick wrong pixels.
  if (width != kCanvasWidth || height != kCanvasHeight) return {};
  return pixels;
}

// The folder lies under the working directory of the test run. create_directories accepts a folder
// that already exists, so each test can call this on its own.
std::string outputFolder() {
  const std::filesystem::path dir = std::filesystem::current_path() / "winui-golden";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Pixels are 0x00RRGGBB while a COLORREF has red in the low byte, so the channels are repacked:
// 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF. x and y must lie inside the canvas;
// nothing checks them here.
COLORREF at(const std::vector<std::uint32_t>& px, int x, int y) {
  const std::uint32_t p = px[static_cast<std::size_t>(y) * kCanvasWidth + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST(WinuiGdi, HeadlessCasesGiveTheDefinedPixels) {
  const std::string dir = outputFolder();
  for (const GdiCase& c : winui_test::gdiCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> px = renderHeadless(c);
    // Stops here on an empty result, before at() would index into it.
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kCanvasWidth * kCanvasHeight));
    // EXPECT rather than ASSERT: a wrong pixel doesn't end the loop, so the others are still
    // reported and the PNG is still written for a look.
    for (const auto& e : c.expect) EXPECT_EQ(at(px, e.x, e.y), e.color) << "pixel " << e.x << "," << e.y;
    std::string error;
    EXPECT_TRUE(WritePng(dir + "/headless-" + c.name + ".png", px.data(), kCanvasWidth, kCanvasHeight, error))
        << error;
  }
}

// Ink columns of the rows top..bottom: the text is where DrawText's alignment puts it, and nowhere else.
void inkSpan(const std::vector<std::uint32_t>& px, int top, int bottom, int& first, int& last) {
  // The start values are crossed, so a band without ink comes back with first greater than last.
  first = kCanvasWidth;
  last = -1;
  // The row bottom itself is left out. Anything but pure white counts as ink, including the pale
  // edges of smoothed glyphs.
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < kCanvasWidth; ++x)
      if (at(px, x, y) != RGB(255, 255, 255)) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
}

TEST(WinuiGdi, DrawTextAlignsAndClipsItsLines) {
  // A named copy, because the iterator and the case it refers to must stay valid until the
  // rendering is done.
  const auto cases = winui_test::gdiCases();
  const auto it =
      std::find_if(cases.begin(), cases.end(), [](const GdiCase& c) { return c.name == "text_alignment"; });
  ASSERT_NE(it, cases.end());
  const std::vector<std::uint32_t> px = renderHeadless(*it);
  ASSERT_FALSE(px.empty());
  int first = 0, last = 0;
  inkSpan(px, 2, 16, first, last);
  EXPECT_GE(first, 2);
  EXPECT_LE(first, 4) << "left aligned";
  const int width = last - first;
  EXPECT_GT(width, 20) << "the word is drawn";
  inkSpan(px, 18, 32, first, last);
  // Dividing by 2.0 keeps the half pixel of an odd sum: columns 37 and 58 give 47.5, which is 0.5
  // away from 48.
  EXPECT_NEAR((first + last) / 2.0, 48.0, 2.0) << "centred";
  inkSpan(px, 34, 48, first, last);
  EXPECT_LE(last, 93);
  EXPECT_GE(last, 91) << "right aligned";
  inkSpan(px, 50, 62, first, last);
  // The filled background counts as ink too, so this span measures the box and not the glyphs:
  // columns 30 to 59, 30 in all.
  EXPECT_EQ(first, 30) << "the opaque box starts at the rectangle";
  EXPECT_EQ(last, 59) << "and is clipped at its right edge";
}

TEST(WinuiGdi, TextExtentsFollowTheFont) {
  UseHeadlessBackend();
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE small{}, large{}, empty{};
  // A negative height asks for the character height, a positive one for the whole cell.
  HFONT f11 = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HFONT f22 = CreateFontA(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, f11);
  GetTextExtentPoint32A(dc, "Gain 0.5", 8, &small);
  GetTextExtentPoint32A(dc, "", 0, &empty);
  SelectObject(dc, f22);
  GetTextExtentPoint32A(dc, "Gain 0.5", 8, &large);
  EXPECT_GT(small.cx, 20);
  // The tolerance leaves room for rounding of the widths: a small width of 40 allows 77 to 83.
  EXPECT_NEAR(large.cx, 2 * small.cx, 3) << "twice the size, twice the width";
  EXPECT_GE(large.cy, 22);
  EXPECT_EQ(empty.cx, 0);
  // The DC goes first, as f22 is still selected into it and a selected font must not be deleted.
  DeleteDC(dc);
  DeleteObject(f11);
  DeleteObject(f22);
}

TEST(WinuiGdi, X11BackendGivesTheHeadlessPixels) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  const std::string dir = outputFolder();
  for (const GdiCase& c : winui_test::gdiCases()) {
    SCOPED_TRACE(c.name);
    // Rendered before the X11 backend is set, because renderHeadless installs the headless one.
    const std::vector<std::uint32_t> expected = renderHeadless(c);
    std::string error;
    const std::string headlessPng = dir + "/headless-" + c.name + ".png",
                      x11Png = dir + "/x11-" + c.name + ".png";
    ASSERT_TRUE(WritePng(headlessPng, expected.data(), kCanvasWidth, kCanvasHeight, error)) << error;

    // Away from where the other tests put their windows: the server keeps no pixels of covered parts.
    const std::uintptr_t top = host.createWindow(900, 700, 200, 120);
    // If the display can't be opened the backend is null, and the attach below then fails its
    // assertion.
    SetBackend(OpenX11Backend(name));
    HWND parent = AttachNativeParent(top);
    ASSERT_NE(parent, nullptr);
    HWND w = openCase(parent, c);
    ASSERT_NE(w, nullptr);
    // The X server works on its own time, so several rounds of idle and sleep let its events
    // arrive and the painting reach the screen.
    for (int i = 0; i < 3; ++i) {
      RunIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::uintptr_t native = GetNativeWindow(w);
    const std::vector<std::uint32_t> shown = host.pixels(native, kCanvasWidth, kCanvasHeight);
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_TRUE(WritePng(x11Png, shown.data(), kCanvasWidth, kCanvasHeight, error)) << error;
    // With the AE metric, compare writes the number of differing pixels to its error stream and
    // exits with 0 when the images match. "null:" throws the difference image away.
    const auto result =
        sorv::vst2host::runTool({"/usr/bin/compare", "-metric", "AE", headlessPng, x11Png, "null:"});
    EXPECT_EQ(result.err, "0") << "pixels that differ";
    EXPECT_EQ(result.exitCode, 0);
    // Our windows close while their backend is still set, and the host's window goes last because
    // ours live inside it.
    DestroyWindow(w);
    DestroyWindow(parent);
    SetBackend(nullptr);
    host.destroyWindow(top);
  }
}

TEST(WinuiGdi, PngFilesReadBackAsWritten) {
  std::vector<std::uint32_t> px(5 * 3);
  // The three channels rise at different rates, up to 0x0E1C2A for the last pixel, so swapped
  // channels or rows would show. The top byte stays 0.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 0x010203);
  const std::string path = outputFolder() + "/roundtrip.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, px.data(), 5, 3, error)) << error;
  std::vector<std::uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(path, back, w, h, error)) << error;
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(back, px);
  EXPECT_FALSE(ReadPng(outputFolder() + "/missing.png", back, w, h, error));
}

}  // namespace
