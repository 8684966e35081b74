// On a real display: buttons, the shaped menu and the text entry box over the tiled background, driven by
// xdotool, with screenshots in the build folder.

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/winui/png.h"
#include "platform/winui/tests/x11_host.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/tests/x11_tools.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/welkor_menu.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace winui;

// Runs the library's controls inside a window hosted on an X display and checks what xdotool's
// clicks and keys do to them. tiledPanel paints the background and appends the wParam of a
// WM_COMMAND to panelCommands, the shared vector through which the test sees what a control
// reported. xdotool acts from another process, so a round of X11Pump stands between an action and
// the check that depends on it. Menu and text entry answer later through lambdas that write into
// the test's locals. screenshot() leaves PNG images of the stages in welkor-golden.
std::vector<WPARAM> panelCommands;
LRESULT tiledPanel(HWND w, UINT m, WPARAM wp, LPARAM lp, std::uintptr_t) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    Welkor_TileBitmap(w, dc, 0, 0, nullptr);
    EndPaint(w, &ps);
    return 0;
  }
  if (m == WM_COMMAND) panelCommands.push_back(wp);
  return DefWindowProcA(w, m, wp, lp);
}

// A failed ASSERT in here leaves just this helper: the picture is not written, the failure is
// recorded and the test goes on.
void screenshot(winui_test::X11Host& host, std::uintptr_t window, int w, int h, const char* name) {
  const auto px = host.pixels(window, w, h);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(w * h));
  const std::filesystem::path dir = std::filesystem::current_path() / "welkor-golden";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(WritePng((dir / name).string(), px.data(), w, h, error)) << error;
}

TEST(WelkorX11Demo, ButtonsMenuAndTextEntryDrivenByXdotool) {
  // The skips come before anything is created, so they have nothing to undo.
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // The process id in the name keeps the settings folders of test programs running at the same
  // time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("welkor-x11-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SORVINAXEL_REGISTRY_DIR", dir.c_str(), 1);
  winui_test::X11Host host(name);
  ASSERT_TRUE(host.ok());
  const std::uintptr_t top = host.createWindow(100, 100, 300, 200);
  // The backend is set before Welkor_Init and dropped after Welkor_Exit; the end of the test
  // undoes the setup in reverse.
  SetBackend(OpenX11Backend(name));
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  HWND parent = AttachNativeParent(top);
  ASSERT_NE(parent, nullptr);
  panelCommands.clear();
  // The panel covers the whole 300 by 200 host window.
  HWND panel = Welkor_CreateFree(parent, 1, 0, 0, 300, 200, tiledPanel, 0);
  HWND toggle = Welkor_CreateI2pSimple(panel, 5, 20, 20, 0);
  HWND push = Welkor_CreateI2pSimple(panel, 6, 60, 20, 0x1000);
  ASSERT_NE(toggle, nullptr);
  ASSERT_NE(push, nullptr);
  X11Pump();
  screenshot(host, GetNativeWindow(panel), 300, 200, "x11-demo-buttons.png");

  const std::string panelWindow = std::to_string(GetNativeWindow(panel));
  // Both clicks land 10 pixels right of and 8 below their control's corner: 20 + 10 and 20 + 8
  // here, 60 + 10 and 20 + 8 for the second.
  X11Xdotool(name, {"mousemove", "--window", panelWindow, "30", "28", "click", "1"});
  X11Pump();
  X11Xdotool(name, {"mousemove", "--window", panelWindow, "70", "28", "click", "1"});
  X11Pump();
  // Comparing the whole vector also catches a click reported twice or in the wrong order.
  EXPECT_EQ(panelCommands, (std::vector<WPARAM>{5, 6}));
  EXPECT_EQ(Welkor_SendCommand(toggle, kWelkorGetValue, 0), 1.0f);
  screenshot(host, GetNativeWindow(panel), 300, 200, "x11-demo-toggled.png");

  WelkorMenu* menu = WelkorMenu_Reset();
  WelkorMenu_AddItem(menu, kWelkorMenuTitle, 0, "Mouse Control mode", nullptr, nullptr, 0);
  WelkorMenu_AddItem(menu, 0, 30, "Sequential moves", nullptr, Welkor_GetIcon(17), 0);
  WelkorMenu_AddItem(menu, 0, 31, "Set By Position", nullptr, Welkor_GetIcon(18), 0);
  WelkorMenu_AddItem(menu, kWelkorMenuExit, 0, "Exit Menu", nullptr, Welkor_GetIcon(12), 0);
  // The exit item has id 0, so -1 still tells "no callback yet" from a choice of that item.
  int chosen = -1;
  // Show returns before a choice is made; chosen is held by reference and filled during a later
  // pump.
  ASSERT_EQ(WelkorMenu_Show(panel, kWelkorMenuPostCommand, 450, 120, menu, [&](int id) { chosen = id; }), 0);
  X11Pump();
  HWND menuWindow = WelkorMenu_Window();
  ASSERT_NE(menuWindow, nullptr);
  // The menu works out its own size, so the picture's size is read from the window.
  RECT box{};
  GetWindowRect(menuWindow, &box);
  screenshot(host, GetNativeWindow(menuWindow), box.right - box.left, box.bottom - box.top, "x11-demo-menu.png");
  // Pixels alone cannot show that the window is cut to a shape, so xwininfo asks the X server.
  const auto shape = sorv::vst2host::runTool({"/usr/bin/xwininfo", "-shape", "-id",
                                              std::to_string(GetNativeWindow(menuWindow))},
                                             {std::string("DISPLAY=") + name});
  EXPECT_NE(shape.out.find("Window shape extents"), std::string::npos) << shape.out;
  X11Xdotool(name, {"mousemove", "--window", std::to_string(GetNativeWindow(menuWindow)), "60", "90", "click", "1"});
  X11Pump();
  EXPECT_EQ(chosen, 31);
  // The same choice has to reach the panel as a WM_COMMAND besides the callback.
  EXPECT_EQ(panelCommands.back(), 31u);

  // Three outcomes stay distinct: no callback "(none)", a null text "(null)" and a real text.
  std::string typed = "(none)";
  // The callback owns the text: it is copied into typed first, then released with std::free, which
  // accepts null.
  ASSERT_EQ(Welkor_EditText(panel, 0x50 | 0x0F00, 150, 150, 80, 20, "0.5", [&](char* text) {
              typed = text ? text : "(null)";
              std::free(text);
            }),
            1);
  X11Pump();
  HWND box2 = Welkor_EditWindow();
  ASSERT_NE(box2, nullptr);
  const std::string boxWindow = std::to_string(GetNativeWindow(box2));
  X11Xdotool(name, {"type", "--window", boxWindow, "42"});
  X11Pump();
  RECT boxRect{};
  GetWindowRect(box2, &boxRect);  // the field and the dialog frame winui draws round it
  screenshot(host, GetNativeWindow(box2), boxRect.right - boxRect.left, boxRect.bottom - boxRect.top,
             "x11-demo-entry.png");
  X11Xdotool(name, {"key", "--window", boxWindow, "Return"});
  X11Pump();
  // The box opened with "0.5"; a result of exactly "42" shows that typing replaced that text
  // instead of adding to it.
  EXPECT_EQ(typed, "42");

  DestroyWindow(parent);
  Welkor_Exit();
  SetBackend(nullptr);
  host.destroyWindow(top);
  std::filesystem::remove_all(dir);
}

}  // namespace
