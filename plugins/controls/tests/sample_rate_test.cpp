// The strip build's sample rate in the time entry's context: a new rate closes an open dialog and is kept.

#include <cstring>

#include "plugins/controls/tests/value_fixture.h"

namespace {

using namespace winui;

class SampleRate : public ValueControlTest {
 protected:
  std::uint32_t rate() {
    std::uint32_t r;
    std::memcpy(&r, Welkor_TimeContext() + 24, 4);
    return r;
  }
};

TEST_F(SampleRate, ANewRateClosesTheDialogAndIsKept) {
  EXPECT_EQ(rate(), 44100u);
  float answer = 0;
  ASSERT_EQ(Welkor_TimeEntry(owner, 0x400, 100, 100, 0.5f, [&](float t) { answer = t; }), 1);
  Welkor_SetSampleRate(44100);
  EXPECT_NE(Welkor_TimeEntryWindow(), nullptr) << "the same rate changes nothing";
  Welkor_SetSampleRate(48000);
  EXPECT_EQ(Welkor_TimeEntryWindow(), nullptr);
  RunIdle();
  EXPECT_EQ(answer, Welkor_NoValue());
  EXPECT_EQ(rate(), 48000u);
  ASSERT_EQ(Welkor_TimeEntry(owner, 0x400, 100, 100, 0.5f, nullptr), 1);
  char text[32] = {};
  GetWindowTextA(GetDlgItem(Welkor_TimeEntryWindow(), 51), text, sizeof text);
  EXPECT_STREQ(text, "24000");
  Welkor_SetSampleRate(0);
  EXPECT_EQ(rate(), 1u) << "held to at least 1: the dialog divides by it";
}

}  // namespace
