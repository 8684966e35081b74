/*
 * Loads pictures and a font from named resources, gives twelve controls fixed boxes, positions and
 * values, and adds them to one group. picture() keeps the picture data in a vector while the
 * Picture given to a control is set up with a raw pointer to it, so the editor must outlive any
 * window that draws it. The window tests' pixel checks use coordinates that follow from these
 * numbers; moving a control means moving its checks.
 */
#include "plugins/toolkit/tests/test_artwork.h"


namespace pengui::testing {

Picture TestEditor::picture(const char* name, Point origin) {
  // The vector owns the data through unique_ptr, so growing it moves the owners but leaves
  // pointers handed out earlier valid.
  data.emplace_back(PicDataFactory::use_instance().create(name));
  Picture p;
  p.set_data(data.back().get());
  p.set_origin(origin);
  return p;
}

TestEditor::TestEditor() {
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
    // The origin is subtracted from the position: state 1 at -16 starts at x = 10 + 16 = 26.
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
    // 1 centres and 2 aligns right: 20 pixels of text in 100 from x = 10 start at 10 + 40 = 50 or
    // 10 + 80 = 90.
    t.set_alignment(i == 0 ? 1 : 2);
    t.set_colour(kText);
    t.set_text("ABCD");  // 4 glyphs of 5 columns
    t.set_editable(i == 0);
    group.add_control(&t);
  }
}

}  // namespace pengui::testing
