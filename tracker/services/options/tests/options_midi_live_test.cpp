// MIDI notes from a JACK sequencer (jack_midiseq) while the options dialog is the active window: the key
// list takes them, and no transport command reaches the pattern window (skipped without a JACK server).
#include <QProcess>
#include <QTreeWidget>
#include <mutex>

#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

// The MIDI input's side of the program, as the pattern window and the options dialog give it.
class DialogMidiPeers : public MidiNeighbours {
 public:
  bool PatternWindowExists() override { return true; }
  bool OptionsDialogExists() override { return ConfigFormExists(); }
  bool OptionsDialogActive() override { return ConfigFormActive(); }
  void SendOptionsDialogNote(std::uint8_t note) override { PostConfigFormNote(note); }
  void PostPatternMessage(std::uint32_t message, std::uint32_t, std::uint32_t) override {
    std::lock_guard lock(mutex);
    pattern_messages.push_back(message);
  }
  std::size_t PatternMessages() {
    std::lock_guard lock(mutex);
    return pattern_messages.size();
  }
  std::mutex mutex;
  std::vector<std::uint32_t> pattern_messages;
};

class OptionsMidiLive : public testing::OptionsDialogTest {
 protected:
  OptionsMidiLive() : OptionsDialogTest(false) {}
  void SetUp() override {
    OptionsDialogTest::SetUp();
    if (ASIODriverList.empty()) GTEST_SKIP() << "no JACK server";
    InstallMidiNeighbours(&peers);
    // A one-second loop with the note 60 (C-4, value 49) at its start.
    sequencer.start(QStringLiteral("jack_midiseq"),
                    {QStringLiteral("sorv_options_seq"), QStringLiteral("48000"), QStringLiteral("0"),
                     QStringLiteral("60"), QStringLiteral("4000")});
    if (!sequencer.waitForStarted(3000)) GTEST_SKIP() << "jack_midiseq does not start";
  }
  void TearDown() override {
    CloseMidiDevices();
    InstallMidiNeighbours(nullptr);
    if (sequencer.state() != QProcess::NotRunning) {
      sequencer.kill();
      sequencer.waitForFinished(3000);
    }
    OptionsDialogTest::TearDown();
  }
  // The sequencer's port among the MIDI inputs, once JACK lists it.
  std::string SequencerInput() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      EnumerateMidiDevices();
      audio::MidiSystem& system = audio::CurrentMidiSystem();
      for (int id = 0; id < MidiInDeviceCount; ++id) {
        std::string name;
        if (system.InDeviceName(id, name) && name.find("sorv_options_seq") != std::string::npos) return name;
      }
      test::ProcessUntil([] { return false; }, 100);
    }
    return {};
  }
  DialogMidiPeers peers;
  QProcess sequencer;
};

TEST_F(OptionsMidiLive, ANoteFromTheSequencerAssignsTheFocusedKey) {
  const std::string input = SequencerInput();
  if (input.empty()) GTEST_SKIP() << "the sequencer's port is not listed";
  MidiInDeviceName = input;
  MidiRemoteKeys[2] = 0;
  MidiRemoteKeys[4] = 49;  // "Stop" on the sequencer's note: it would be a transport command
  OpenMidiDevices(false);
  ASSERT_TRUE(MidiInHandle);
  MakeDialog(true);
  Show();
  form->activateWindow();
  form->config->setCurrentWidget(form->midi);
  form->keylist->setFocus();
  form->keylist->setCurrentItem(form->keylist->topLevelItem(2));
  ASSERT_TRUE(test::ProcessUntil([&] { return form->isActiveWindow() && form->keylist->hasFocus(); }));
  EXPECT_TRUE(test::ProcessUntil([] { return MidiRemoteKeys[2] == 49; }, 4000)) << int{MidiRemoteKeys[2]};
  EXPECT_EQ(form->keylist->topLevelItem(2)->text(1).toStdString(), FunctionKeyText(49));
  EXPECT_EQ(peers.PatternMessages(), 0u) << "no transport command while the dialog is active";
  form->close();
  test::ProcessUntil([] { return false; }, 300);
  // With the dialog gone the same note is the "Stop" command again.
  EXPECT_TRUE(test::ProcessUntil([&] { return peers.PatternMessages() > 0; }, 4000));
}

}  // namespace
}  // namespace sorv
