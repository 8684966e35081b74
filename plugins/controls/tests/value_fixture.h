// The value controls' tests: the library started in the build under test, an owner window, the reports
// heard through the notify callback, pictures of one colour and the presented pixels of a control.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/winui/png.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor_values.h"

using Report = std::pair<std::uint32_t, float>;
using Reports = std::vector<Report>;

class ValueControlTest : public WelkorTest {
 protected:
  static constexpr std::uint32_t kId = 7;
  void SetUp() override {
    WelkorTest::SetUp();
#ifdef WELKOR_STRIP_BUILD
    ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
#else
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
#endif
    reports.clear();
    winui::WNDCLASSA wc{};
    wc.lpfnWndProc = winui::DefWindowProcA;
    wc.lpszClassName = "ValueOwner";
    winui::RegisterClassA(&wc);
    host = hostWindow(400, 300);
    owner = winui::CreateWindowExA(0, "ValueOwner", "", winui::WS_CHILD | winui::WS_VISIBLE, 0, 0, 400, 300,
                                   host, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    winui::DestroyWindow(host);
    for (winui::HBITMAP b : plates_) winui::DeleteObject(b);
    Welkor_Exit();
    WelkorTest::TearDown();
  }
  static void record(std::uintptr_t, std::uint32_t code, std::uint32_t valueBits) {
    reports.emplace_back(code, Welkor_BitsToFloat(valueBits));
  }
  static winui::LPARAM bits(float v) {
    return static_cast<winui::LPARAM>(Welkor_FloatToBits(v));
  }
  static float valueOf(winui::HWND control) {
    return Welkor_BitsToFloat(
        static_cast<std::uint32_t>(winui::SendMessageA(control, winui::WM_COMMAND, 3, 0)));
  }
  // A picture of one colour (0x00BBGGRR), freed at the end of the test.
  winui::HBITMAP plate(int width, int height, winui::COLORREF colour) {
    winui::HDC screen = winui::GetDC(nullptr);
    winui::HBITMAP b = winui::CreateCompatibleBitmap(screen, width, height);
    winui::HDC dc = winui::CreateCompatibleDC(screen);
    winui::ReleaseDC(nullptr, screen);
    winui::HGDIOBJ old = winui::SelectObject(dc, b);
    winui::HBRUSH brush = winui::CreateSolidBrush(colour);
    winui::RECT r{0, 0, width, height};
    winui::FillRect(dc, &r, brush);
    winui::SelectObject(dc, old);
    winui::DeleteObject(brush);
    winui::DeleteDC(dc);
    plates_.push_back(b);
    return b;
  }
  // A colour of the library as a presented pixel (0x00RRGGBB).
  static std::uint32_t rgb(winui::COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  // The presented pixels of a control of that size (rows top-down), after a repaint.
  std::vector<std::uint32_t> knobPixels(winui::HWND control, int width, int height) {
    winui::InvalidateRect(control, nullptr, winui::FALSE);
    winui::RunIdle();
    winui::RECT r{};
    winui::GetWindowRect(control, &r);
    winui::POINT origin{r.left, r.top};
    winui::ScreenToClient(owner, &origin);
    int hw = 0, hh = 0;
    std::vector<std::uint32_t> px = backend->presented(owner, &hw, &hh);
    if (px.empty() || origin.x + width > hw || origin.y + height > hh) return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out[static_cast<std::size_t>(y) * width + x] =
            px[static_cast<std::size_t>(origin.y + y) * hw + origin.x + x] & 0xFFFFFF;
    return out;
  }
  // The screenshot goes to `value-controls/` in the test's build folder.
  static void saveShot(const std::string& name, const std::vector<std::uint32_t>& px, int width, int height) {
    const std::filesystem::path dir = std::filesystem::current_path() / "value-controls";
    std::filesystem::create_directories(dir);
    std::string error;
#ifdef WELKOR_STRIP_BUILD
    const std::string file = name + "-strip.png";
#else
    const std::string file = name + ".png";
#endif
    EXPECT_TRUE(winui::WritePng((dir / file).string(), px.data(), width, height, error)) << error;
  }
  // Typing into an edit field the way the user does: focus, all selected, one character after the other.
  static void typeInto(winui::HWND field, const std::string& text) {
    winui::SetFocus(field);
    winui::SendMessageA(field, winui::EM_SETSEL, 0, -1);
    for (char c : text) winui::SendMessageA(field, winui::WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  static inline Reports reports;
  winui::HWND host = nullptr, owner = nullptr;

 private:
  std::vector<winui::HBITMAP> plates_;
};
