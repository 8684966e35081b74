// What the display tests of the library share: idling the windows a while, and xdotool on the display.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/winui/winui.h"
#include "tools/vst2host/run_tool.h"

inline void X11Pump(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    winui::RunIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

inline void X11Xdotool(const char* display, std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  const auto r = sorv::vst2host::runTool(args, {std::string("DISPLAY=") + display});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}
