#pragma once
// The test editor, one control of each kind on a 300 x 200 window, and the colours of its artwork (APIC
// resources that make_test_artwork.cpp writes at build time and the build compiles in). Shared by the window
// tests and the test plug-in.
#include <memory>
#include <vector>

#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/pot.h"

namespace pengui::testing {

// Colours the pixel checks look for (0x00RRGGBB).
inline constexpr std::uint32_t kBackground = 0x203040, kFrame = 0x808080, kPointer = 0xffffff, kHandle = 0xff8000,
                                kStateColours[3] = {0x0000c0, 0x00c000, 0xc00000}, kText = 0xffff00;

struct TestEditor {
  TestEditor();
  std::vector<std::unique_ptr<PicDataInterface>> data;
  std::unique_ptr<FontInterface> font;
  BackgroundItem background;
  CtrlGroupItem group;
  Knob knobs[4];  // values 0, 0.5, 1 and one blended at opacity 0.5
  Fader faders[2];
  Switch switch_;
  PushButton button;
  FlipFlop flip;
  Spin spin;
  TextBox centred, right;

 private:
  Picture picture(const char* name, Point origin = {0, 0});
};

}  // namespace pengui::testing
