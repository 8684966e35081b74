// The options dialog switching the real output: from the sound server's default device to the JACK server
// ("ASIO: JACK") and back, with playback resuming each time (skipped when a server cannot be reached).
#include <QComboBox>
#include <QListWidget>
#include <QStackedWidget>

#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/engine/transport.h"
#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

class OptionsLiveOutput : public testing::OptionsDialogTest {
 protected:
  OptionsLiveOutput() : OptionsDialogTest(false) {}
  void SetUp() override {
    OptionsDialogTest::SetUp();
    testing::ResetOutputGlobals(44100);
    BlockBytes = 44100 * 20 / 1000 * 4;
    ResetCpuMeter();
  }
  void TearDown() override {
    StopPlayback(true);
    OptionsDialogTest::TearDown();
    OutputHook = nullptr;
  }
  // The mixer moves on by a tenth of a second at the output's pace.
  bool Plays() {
    const auto position = [] {
      AudioLockGuard lock;
      return BlockPosition;
    };
    const std::int32_t start = position();
    return testing::WaitFor([&] { return position() > start + MixRate / 10; });
  }
};

TEST_F(OptionsLiveOutput, SwitchesToTheJackServerAndBackWhilePlaying) {
  if (ASIODriverList.empty()) GTEST_SKIP() << "no JACK server";
  if (!DirectSoundLibrary || DirectSoundDevices.empty()) GTEST_SKIP() << "no PulseAudio server";
  const bool pulse = true;
  MakeDialog(true);
  const int jack = DeviceIndex("ASIO: JACK");
  ASSERT_GE(jack, 0);
  const int first = pulse ? DeviceIndex(DirectSoundDevices.front().Name) : 0;
  // Start on the sound server's device (or the first wave out device without one).
  Show();
  form->plist->setCurrentIndex(first);
  form->applybClick();
  if (pulse) {
    ASSERT_TRUE(SoundOn) << OutputDeviceName;
    ASSERT_TRUE(StartPlayback(kPlaySong));
    EXPECT_TRUE(Plays()) << "before the change";
  }
  engine.Calls.clear();
  form->config->setCurrentWidget(form->audio);
  form->plist->setCurrentIndex(jack);
  EXPECT_EQ(form->pcaudio->currentWidget(), form->tsasio);
  ASSERT_GE(form->clasio->count(), 2) << "the JACK driver's output channels";
  for (int row = 0; row < form->clasio->count(); ++row)
    EXPECT_FALSE(form->clasio->item(row)->text().isEmpty());
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("options_asio_jack"));
  form->okbClick();
  ASSERT_GE(engine.Calls.size(), 3u);
  EXPECT_EQ(engine.Calls[0], "StopPlayback");
  EXPECT_EQ(engine.Calls[1], "StopSound");
  EXPECT_EQ(engine.Calls[2], "StartSound ASIO: JACK");
  ASSERT_TRUE(SoundOn);
  EXPECT_NE(ASIODriver, nullptr) << "the JACK output is the one open";
  EXPECT_TRUE(UseDirectSound) << "not a wave out device";
  if (pulse) {
    EXPECT_EQ(engine.Calls.back(), "StartPlayback 1");
    EXPECT_EQ(PlayState, kPlaySong);
  } else {
    ASSERT_TRUE(StartPlayback(kPlaySong));
  }
  EXPECT_TRUE(Plays()) << "on the JACK server";

  // Back again: the JACK driver closes.
  Show();
  form->plist->setCurrentIndex(first);
  form->applybClick();
  EXPECT_EQ(ASIODriver, nullptr);
  EXPECT_EQ(PlayState, kPlaySong);
  if (pulse) {
    EXPECT_TRUE(Plays()) << "on the sound server again";
  }
}

}  // namespace
}  // namespace sorv
