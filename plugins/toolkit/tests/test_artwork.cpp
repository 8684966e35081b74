#include "plugins/toolkit/tests/test_artwork.h"

#include <cmath>

#include "plugins/toolkit/tests/apic_builder.h"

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

void register_test_artwork() {
  static bool done = false;
  if (done) return;
  done = true;
  register_apic("TEST_BACKGROUND", make_apic(solid24(300, 200, kBackground)));
  register_apic("TEST_KNOB_FRAME", make_apic(disc(40, kFrame)));
  register_apic("TEST_KNOB_POINTER", make_apic(solid24(4, 4, kPointer, 1)));
  register_apic("TEST_FADER_TRACK", make_apic(solid24(6, 100, 0x101010)));
  register_apic("TEST_FADER_HANDLE", make_apic(palette8(20, 10, kHandle, true)));
  for (int i = 0; i < 3; ++i) {
    static const char* names[] = {"TEST_STATE0", "TEST_STATE1", "TEST_STATE2"};
    register_apic(names[i], make_apic(palette8(16, 16, kStateColours[i], false)));
  }
  register_apic("TEST_FONT", make_apic(font()));
}

Picture TestEditor::picture(const char* name, Point origin) {
  data.emplace_back(PicDataFactory::use_instance().create(name));
  Picture p;
  p.set_data(data.back().get());
  p.set_origin(origin);
  return p;
}

TestEditor::TestEditor() {
  register_test_artwork();
  background.set_picture(picture("TEST_BACKGROUND"));
  font.reset(FontFactory::use_instance().create("TEST_FONT"));

  const double values[4] = {0, 0.5, 1, 0.5};
  for (int i = 0; i < 4; ++i) {
    Knob& k = knobs[i];
    k.set_box({-20, -20, 20, 20});
    k.set_position({30 + 50 * i, 30});
    k.set_frame_picture(0, picture("TEST_KNOB_FRAME", {20, 20}));
    k.set_pointer_picture(picture("TEST_KNOB_POINTER", {2, 2}));
    k.set_radius(14);
    k.value = values[i];
    if (i == 3) k.set_opacity(0.5f);
    group.add_control(&k);
  }
  for (int i = 0; i < 2; ++i) {
    Fader& f = faders[i];
    f.set_vertical(true);
    f.set_drag_length(80);
    f.set_box({0, 0, 20, 90});
    f.set_position({230 + 30 * i, 10});
    f.set_background_picture(picture("TEST_FADER_TRACK", {-7, 0}));
    f.set_handle_picture(picture("TEST_FADER_HANDLE"));
    f.value = i;
    group.add_control(&f);
  }
  switch_.set_box({0, 0, 48, 16});
  switch_.set_position({10, 70});
  switch_.set_nbr_states(3);
  for (int i = 0; i < 3; ++i) {
    static const char* names[] = {"TEST_STATE0", "TEST_STATE1", "TEST_STATE2"};
    Picture p = picture(names[i], {-16 * i, 0});
    switch_.set_picture(i, p);
  }
  switch_.value = 0.5;
  group.add_control(&switch_);

  button.set_box({0, 0, 16, 16});
  button.set_position({70, 70});
  button.set_picture(0, picture("TEST_STATE0"));
  button.set_picture(1, picture("TEST_STATE2"));
  group.add_control(&button);

  flip.set_box({0, 0, 16, 16});
  flip.set_position({100, 70});
  flip.set_picture(0, picture("TEST_STATE0"));
  flip.set_picture(1, picture("TEST_STATE1"));
  flip.value = 1;
  group.add_control(&flip);

  spin.set_box({0, 0, 16, 32});
  spin.set_position({130, 70});
  spin.set_up_picture(picture("TEST_STATE1"));
  spin.set_up_pressed_picture(picture("TEST_STATE2"));
  spin.set_down_picture(picture("TEST_STATE0", {0, -16}));
  spin.set_down_pressed_picture(picture("TEST_STATE2", {0, -16}));
  spin.value = 0.5;
  group.add_control(&spin);

  TextBox* boxes[2] = {&centred, &right};
  for (int i = 0; i < 2; ++i) {
    TextBox& t = *boxes[i];
    t.set_font(font.get());
    t.set_box({0, 0, 100, 10});
    t.set_position({10, 120 + 20 * i});
    t.set_size({100, 10});
    t.set_alignment(i == 0 ? 1 : 2);
    t.set_colour(kText);
    t.set_text("ABCD");  // 4 glyphs of 5 columns
    t.set_editable(i == 0);
    group.add_control(&t);
  }
}

}  // namespace pengui::testing
