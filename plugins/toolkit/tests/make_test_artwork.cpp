// Writes the test editor's pictures and font as APIC files at build time; the build compiles them into the
// tests and the test plug-in as resources (sorv_vst2_resource).
//
//   toolkit_test_artwork <output folder>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "plugins/toolkit/tests/apic_builder.h"
#include "plugins/toolkit/tests/test_artwork.h"

namespace pengui::testing {
namespace {

ApicLayout solid24(int w, int h, std::uint32_t rgb, int kind = 0) {
  ApicLayout s;
  s.kind = kind;
  s.width = w;
  s.height = h;
  s.plane = plane32(std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0xff000000u | rgb));
  return s;
}

// A disc of the colour with full opacity inside the radius, transparent outside.
ApicLayout disc(int size, std::uint32_t rgb) {
  ApicLayout s = solid24(size, size, rgb, 1);
  double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (std::hypot(x - c, y - c) > c) s.plane[4 * (static_cast<std::size_t>(y) * size + x) + 3] = 0;
  return s;
}

// A palette picture of one colour, with an opacity plane when asked.
ApicLayout palette8(int w, int h, std::uint32_t rgb, bool with_opacity) {
  ApicLayout s;
  s.kind = with_opacity ? 1 : 0;
  s.bits = 8;
  s.width = w;
  s.height = h;
  s.palette = {0, rgb};
  for (int i = 0; i < w * h; ++i) {
    s.plane.push_back(1);
    if (with_opacity) s.plane.push_back(255);
  }
  return s;
}

// 128 glyphs of 5 columns: a 4 x 7 block and a gap, blank for the space and the control codes.
ApicLayout font() {
  ApicLayout s;
  s.kind = 2;
  s.bits = 0;
  s.width = 128 * 5;
  s.height = 9;
  s.plane.assign(static_cast<std::size_t>(s.width) * s.height, 0);
  for (int g = 33; g < 128; ++g)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 4; ++x) s.plane[static_cast<std::size_t>(y) * s.width + g * 5 + x] = 255;
  for (int x = 0; x < s.width; ++x) s.plane[static_cast<std::size_t>(8) * s.width + x] = (x / 5) % 2 ? 255 : 0;
  return s;
}

}  // namespace

}  // namespace pengui::testing

int main(int argc, char** argv) {
  using namespace pengui::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: toolkit_test_artwork <output folder>\n");
    return 2;
  }
  const auto write = [&](const char* name, const ApicLayout& layout) {
    const std::vector<std::uint8_t> bytes = make_apic(layout);
    std::ofstream(std::string(argv[1]) + "/" + name + ".apic", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("TEST_BACKGROUND", solid24(300, 200, kBackground));
  write("TEST_KNOB_FRAME", disc(40, kFrame));
  write("TEST_KNOB_POINTER", solid24(4, 4, kPointer, 1));
  write("TEST_FADER_TRACK", solid24(6, 100, 0x101010));
  write("TEST_FADER_HANDLE", palette8(20, 10, kHandle, true));
  static const char* names[] = {"TEST_STATE0", "TEST_STATE1", "TEST_STATE2"};
  for (int i = 0; i < 3; ++i) write(names[i], palette8(16, 16, kStateColours[i], false));
  write("TEST_FONT", font());
  return 0;
}
