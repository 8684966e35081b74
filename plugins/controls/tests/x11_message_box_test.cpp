// On a real display: the strip build's message box over a host window, answered with xdotool (a click on
// Cancel, then Enter), with a screenshot in the build folder.

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/tests/x11_tools.h"
#include "plugins/controls/welkor_values.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace winui;

// Opens two message boxes in turn over a hosted X window and answers the first with a click and
// the second with the Return key. The boxes do not block: Welkor_MessageBox returns 1 at once, and
// the answer is appended to a vector by the callback while X11Pump idles the windows. The click
// point is worked out in client coordinates and then moved by the width of the frame, because
// xdotool counts from the window's outer corner. The backend is set before Welkor_Init and dropped
// after Welkor_Exit.
TEST(WelkorX11MessageBox, ClickedAndKeyedWithXdotool) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("welkor-x11m-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SORVINAXEL_REGISTRY_DIR", dir.c_str(), 1);
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  const std::uintptr_t top = host.createWindow(100, 100, 300, 200);
  SetBackend(OpenX11Backend(name));
  ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
  HWND parent = AttachNativeParent(top);
  ASSERT_NE(parent, nullptr);
  // A vector rather than one number, so that a callback run twice would fail the comparison.
  std::vector<int> answers;
  ASSERT_EQ(
      Welkor_MessageBox(parent, "Are you sure !?", "Reset All", 0x21, [&](int a) { answers.push_back(a); }),
      1);
  X11Pump();
  HWND box = Welkor_MessageBoxWindow();
  ASSERT_NE(box, nullptr);
  RECT r{};
  // The box sizes itself to its text, so its size is read back before the pixels are asked for.
  GetWindowRect(box, &r);
  const auto px = host.pixels(GetNativeWindow(box), r.right - r.left, r.bottom - r.top);
  ASSERT_EQ(px.size(), static_cast<std::size_t>((r.right - r.left) * (r.bottom - r.top)));
  const std::filesystem::path shots = std::filesystem::current_path() / "welkor-golden";
  std::filesystem::create_directories(shots);
  std::string error;
  EXPECT_TRUE(WritePng((shots / "x11-message-box.png").string(), px.data(), r.right - r.left,
                       r.bottom - r.top, error));
  // Cancel's face: 10 pixels right of OK's, both 64 high above a 20-pixel margin.
  POINT client{0, 0};
  // The client origin in screen coordinates less the window's corner gives the thickness of the
  // frame at the left and at the top.
  ClientToScreen(box, &client);
  RECT inner{};
  GetClientRect(box, &inner);
  const int ox = client.x - r.left, oy = client.y - r.top;
  // Comes to 25 + 40 + 160 + 60 = 285 across; down, it is 52 above the client's bottom edge, the
  // 20-pixel margin and half of the 64-pixel face.
  const int cancelX = (400 - 350) / 2 + 40 + 160 + 60, cancelY = inner.bottom - 20 - 32;
  X11Xdotool(name, {"mousemove", "--window", std::to_string(GetNativeWindow(box)),
                    std::to_string(ox + cancelX), std::to_string(oy + cancelY), "click", "1"});
  X11Pump();
  // 2 is the value of IDCANCEL in Win32, and 1, expected after Return, is IDOK.
  EXPECT_EQ(answers, (std::vector<int>{2}));
  ASSERT_EQ(Welkor_MessageBox(parent, "Done.", nullptr, 0, [&](int a) { answers.push_back(a); }), 1);
  X11Pump();
  ASSERT_NE(Welkor_MessageBoxWindow(), nullptr);
  // The window is asked for again, since box holds the handle of the first message box.
  X11Xdotool(name, {"key", "--window", std::to_string(GetNativeWindow(Welkor_MessageBoxWindow())), "Return"});
  X11Pump();
  EXPECT_EQ(answers, (std::vector<int>{2, 1}));
  DestroyWindow(parent);
  Welkor_Exit();
  SetBackend(nullptr);
  host.destroyWindow(top);
  std::filesystem::remove_all(dir);
}

}  // namespace
