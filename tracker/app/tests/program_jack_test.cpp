// The main window with a live JACK output: a module loaded while the song plays goes on in the mode it
// played in, and message 0x403 closes the output. Run with the display tests, alone, so that its JACK client
// meets no other test's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tracker/app/tests/program_fixture.h"

namespace sorv {
namespace {

using namespace app_test;
namespace fs = std::filesystem;

bool JackRuns() {
  return std::system("JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1") == 0;
}

TEST_F(ProgramTest, AModuleLoadedWhilePlayingThroughJackPlaysOnAndMessage0x403ClosesTheOutput) {
  if (!JackRuns()) GTEST_SKIP() << "no JACK server";
  Start({"-nosound"});
  const fs::path song = user_ / "sine.xm";
  app_test::WriteBytes(song, app_test::SineXM());
  OutputDeviceName = "ASIO: JACK";
  MainWindowSound().StartSound();
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(OpenCommandLineFile(song.string()));
  EXPECT_EQ(PlayState, 1);
  // Pattern play, then a load: the output stops for it, and the new song plays in the mode remembered.
  ASSERT_TRUE(StartPlayback(2));
  ASSERT_TRUE(LoadCommandLineModule(song, true));
  EXPECT_EQ(SuspendCount, 0);
  EXPECT_EQ(PlayState, 2);
  EXPECT_TRUE(SoundOn);
  window_->Messages()->Post(0x403);
  EXPECT_TRUE(test::ProcessUntil([] { return !SoundOn; }));
}

}  // namespace
}  // namespace sorv
