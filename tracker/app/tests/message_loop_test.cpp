// The wheel rules of the loop, first match wins.
#include "tracker/app/message_loop.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(WheelRules, FirstMatchWins) {
  struct Case {
    const char* name;
    WheelContext context;
    WheelAction action;
    std::string field = {};
    int first_track = 0;
    int form_delta = 0;
  };
  auto ctx = [](std::uint16_t keys, int delta, WheelForm form = WheelForm::Main) {
    WheelContext c;
    c.keys = keys;
    c.delta = delta;
    c.form = form;
    c.instrument = 0x10;
    c.sample = 0x0E;
    return c;
  };
  WheelContext ft2 = ctx(kMkShift, -120);
  ft2.ft2 = true;
  WheelContext ft2_top = ctx(kMkShift, 120);
  ft2_top.ft2 = true;
  ft2_top.sample = 15;
  WheelContext chat = ctx(kMkMButton, 120);
  chat.main_tag = 1;
  WheelContext low = ctx(kMkMButton, 240);
  low.first_track = 1;
  WheelContext high = ctx(kMkMButton, -360 * 4);
  high.first_track = 5;
  WheelContext fits = ctx(kMkMButton, 120);
  fits.track_count = 8;
  WheelContext left = ctx(kMkMButton, 120);
  left.first_track = 3;
  WheelContext sample_low = ctx(kMkShift, -120);
  sample_low.sample = 0;
  const Case cases[] = {
      {"ctrl away: previous instrument", ctx(kMkControl, 120), WheelAction::InstrumentField, "0F"},
      {"ctrl toward: next instrument", ctx(kMkControl, -120), WheelAction::InstrumentField, "11"},
      {"shift away: next sample", ctx(kMkShift, 120), WheelAction::SampleField, "0F"},
      {"shift toward: previous sample", ctx(kMkShift, -120), WheelAction::SampleField, "0D"},
      {"no sample below 0", sample_low, WheelAction::SampleField, "00"},
      {"ft2: one digit", ft2, WheelAction::SampleField, "D"},
      {"ft2: at most 15", ft2_top, WheelAction::SampleField, "F"},
      {"ctrl beats the form", ctx(kMkControl, 120, WheelForm::Mixer), WheelAction::InstrumentField, "0F"},
      {"sample editor: negated", ctx(0, 120, WheelForm::SampleEditor), WheelAction::FormHandler, "", 0, -120},
      {"mixer", ctx(kMkMButton, 120, WheelForm::Mixer), WheelAction::FormHandler, "", 0, 120},
      {"drum editor", ctx(0, -120, WheelForm::DrumEditor), WheelAction::FormHandler, "", 0, -120},
      {"plug-in window", ctx(0, 120, WheelForm::PluginWindow), WheelAction::FormHandler, "", 0, 120},
      {"browser", ctx(kMkMButton, 120, WheelForm::Browser), WheelAction::Dispatch},
      {"automation", ctx(kMkMButton, 120, WheelForm::Automation), WheelAction::Dispatch},
      {"docked chat", chat, WheelAction::Dispatch},
      {"middle up", ctx(0, 120), WheelAction::Dispatch},
      {"middle: one notch left", left, WheelAction::ScrollTracks, "", 2},
      {"middle: never below 0", low, WheelAction::ScrollTracks, "", 0},
      {"middle: one notch toward", ctx(kMkMButton, -120), WheelAction::ScrollTracks, "", 1},
      {"middle: never past the maximum", high, WheelAction::ScrollTracks, "", 16 - 8 - 1},
      {"middle: all tracks shown", fits, WheelAction::Nothing},
  };
  for (const Case& c : cases) {
    const WheelOutcome out = RouteWheel(c.context);
    EXPECT_EQ(out.action, c.action) << c.name;
    EXPECT_EQ(out.field, c.field) << c.name;
    if (c.action == WheelAction::ScrollTracks) {
      EXPECT_EQ(out.first_track, c.first_track) << c.name;
    }
    if (c.action == WheelAction::FormHandler) {
      EXPECT_EQ(out.form_delta, c.form_delta) << c.name;
    }
  }
  EXPECT_TRUE(RouteWheel(ctx(0, 120, WheelForm::PluginWindow)).dispatch_if_refused);
  EXPECT_FALSE(RouteWheel(ctx(0, 120, WheelForm::Mixer)).dispatch_if_refused);
}

}  // namespace
}  // namespace sorv
