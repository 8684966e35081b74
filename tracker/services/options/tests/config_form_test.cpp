// The options dialog and the windows dialog on the fake devices: the pages in both languages, the device
// list, what applying changes and reopens (and in which order), what Cancel keeps, the settings that change
// at once, and the windows dialog's flags.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

using testing::OptionsDialogTest;

// Reads in binary so that two saves can be compared byte for byte. A file that can't be opened
// gives an empty string, which is why the caller first asserts that the text isn't empty.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Select(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
}

// Makes the dialog anew for each language, since the texts are checked right after MakeDialog and
// Show. Some texts, such as "Keyjazz" and "Pause/Restart", are expected to be the same in both.
TEST_F(OptionsDialogTest, EveryPageInBothLanguages) {
  struct Case {
    bool english;
    const char* tabs[7];
    const char* row6;
    const char* row21;
    const char* suffix;
  };
  const Case cases[] = {
      {false,
       {"Général", "Audio", "MIDI", "Wave Export", "Affichage", "Réseau", "Plugins"},
       "Keyjazz",
       "Nouveau moteur (EXPERIMENTAL)",
       "fr"},
      {true,
       {"General", "Audio", "MIDI", "Wave Export", "Display", "Network", "Plugins"},
       "Keyjazz",
       "New engine  (EXPERIMENTAL)",
       "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    MakeDialog(c.english);
    Show();
    ASSERT_EQ(form->config->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(form->config->tabText(i).toStdString(), c.tabs[i]);
    EXPECT_EQ(form->optionsc->item(6)->text().toStdString(), c.row6);
    EXPECT_EQ(form->optionsc->item(21)->text().toStdString(), c.row21);
    EXPECT_EQ(form->cancelb->text().toStdString(), c.english ? "Cancel" : "Annuler");
    EXPECT_EQ(form->callbackc->text().toStdString(), c.english ? "Use Callback" : "Utiliser le Callback");
    EXPECT_EQ(form->keylist->topLevelItem(7)->text(0).toStdString(), "Pause/Restart");
    EXPECT_EQ(form->vstposc->itemText(1).toStdString(), c.english ? "Monitor 1" : "Moniteur 1");
    for (int i = 0; i < 7; ++i) {
      form->config->setCurrentIndex(i);
      // The condition never holds, so the wait runs to its limit and gives the newly chosen page
      // time to be painted before it is grabbed.
      test::ProcessUntil([] { return false; }, 30);
      test::SaveScreenshot(
          form->grab().toImage(),
          QStringLiteral("options_%1_%2").arg(form->config->widget(i)->objectName(), c.suffix));
    }
    form->close();
  }
}

TEST_F(OptionsDialogTest, DeviceListInItsOrderWithIcons) {
  backend.Asio.Drivers = {{"Fake ASIO", {}}};
  // The drivers are set on the fake backend first; the dialog lists what this enumeration found,
  // not the backend itself.
  EnumerateSoundDevices();
  MakeDialog(true);
  Show();
  std::vector<std::string> names;
  // The kinds are collected apart from the names because DeviceKind is declared in list order: if
  // they are sorted, the groups stand in the right sequence.
  std::vector<DeviceKind> kinds;
  for (const OutputDeviceEntry& e : form->DeviceEntries()) {
    names.push_back(e.Name);
    kinds.push_back(e.Kind);
  }
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(kinds.front(), DeviceKind::WaveOut);
  EXPECT_EQ(names.back(), "ReWire");
  EXPECT_NE(std::find(names.begin(), names.end(), "ASIO: Fake ASIO"), names.end());
  // Wave out entries, then "DX: ", then "ASIO: ", then ReWire.
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  for (int i = 0; i < form->plist->count(); ++i) EXPECT_FALSE(form->plist->itemIcon(i).isNull()) << names[i];
  form->config->setCurrentWidget(form->audio);
  form->plist->showPopup();
  test::ProcessUntil([] { return false; }, 100);
  QWidget* popup = form->plist->view()->window();
  // The opened list is a window of its own and is missing from a grab of the form. The picture is
  // made taller by the list's height, and the list is painted in just below the combo box.
  QImage picture(form->size().width(), form->size().height() + popup->height(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, form->grab().toImage());
    painter.drawImage(form->plist->mapTo(form.get(), QPoint(0, form->plist->height())),
                      popup->grab().toImage());
  }
  test::SaveScreenshot(picture, QStringLiteral("options_device_list"));
  form->plist->hidePopup();
}

TEST_F(OptionsDialogTest, DevicesListedAfterTheDialogWasMadeAppearAtItsShowing) {
  WaveOutDeviceNames.clear();
  DirectSoundDevices.clear();
  ClearASIODrivers();
  MidiInDeviceCount = 0;
  MakeDialog(true);  // as the program does while its devices are being listed
  // OutputDeviceEntries adds ReWire without asking any device list, so one entry remains when all
  // the others are empty.
  EXPECT_EQ(form->DeviceEntries().size(), 1u) << "only ReWire so far";
  EnumerateSoundDevices();
  EnumerateMidiDevices();
  // Showing the dialog must read the device lists again; what it took when it was made is out of
  // date by now.
  Show();
  EXPECT_GE(DeviceIndex("Wave B"), 0);
  EXPECT_EQ(form->plist->count(), static_cast<int>(form->DeviceEntries().size()));
  EXPECT_EQ(form->miplist->count(), 2);
}

TEST_F(OptionsDialogTest, OkWithoutAChangeAppliesNothingAndKeepsTheSettingsFile) {
  LoadSettings();
  OpenOutput("Wave A");
  // Saved once beforehand so that the file already holds the present settings. Any difference
  // after the second save then comes from the dialog.
  SaveSettings();
  const auto file = reg::StoreFile(reg::Root::CurrentUser);
  const std::string before = FileBytes(file);
  ASSERT_FALSE(before.empty());
  MakeDialog(true);
  Show();
  EXPECT_FALSE(form->applyb->isEnabled());
  form->okbClick();
  // The message is evaluated only when the check fails, that is, when there is a first call to
  // name.
  EXPECT_TRUE(engine.Calls.empty()) << engine.Calls.front();
  SaveSettings();
  EXPECT_EQ(FileBytes(file), before);
}

// Follows a length in milliseconds to the stored block and back. In the second case, without the
// callback, 14112 is doubled to 28224; read back, that is 160 ms, halved to the 80 that was set.
// The third case hits the minimum block and so can't show its 2 ms again.
TEST_F(OptionsDialogTest, BlockSizesAndTheMillisecondsShownAgain) {
  struct Case {
    const char* rate;
    bool bits16, stereo, callback;
    int ms;
    std::int32_t block;
    int shown;
  };
  const Case cases[] = {
      {"44 100 Hz", true, true, true, 80, 14112, 80},
      {"44 100 Hz", true, true, false, 80, 28224, 80},
      {"11 025 Hz", false, false, true, 2, 256, 23},  // 22 -> 20 -> 256, which then reads as 23 ms
  };
  OpenOutput("Wave A");
  MakeDialog(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " " << c.ms << " ms, callback " << c.callback);
    Show();
    Select(form->plist, DeviceIndex("Wave B"));  // another device: the output reopens every time
    form->frequencyc->setEditText(QString::fromUtf8(c.rate));
    form->bitc->setChecked(c.bits16);
    form->stereoc->setChecked(c.stereo);
    form->callbackc->setChecked(c.callback);
    form->abss->setValue(c.ms);
    form->applybClick();
    EXPECT_EQ(BlockBytes, c.block);
    EXPECT_EQ(BufferBytes, c.block * BufferCount);
    EXPECT_TRUE(SoundOn);
    form->close();
    Show();
    EXPECT_EQ(form->abss->value(), c.shown);
    form->close();
    // Back to the first device, so that choosing "Wave B" is a change again in the next case.
    OutputDeviceName = "Wave A";
  }
}

// The order matters: playback stops before the sound output does, the track effects are updated
// once the new output runs, and playback resumes last, in the mode it had before.
TEST_F(OptionsDialogTest, ADeviceChangeReopensTheOutputInOrderAndPlaybackResumes) {
  OpenOutput("Wave A");
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(StartPlayback(kPlaySong));
  MakeDialog(true);
  Show();
  Select(form->plist, DeviceIndex("Wave B"));
  EXPECT_TRUE(form->applyb->isEnabled());
  form->okbClick();
  const std::vector<std::string> expected = {"StopPlayback",         "StopSound",
                                             "StartSound Wave B",    "UpdateTrackEffect 0",
                                             "UpdateTrackEffect 64", "StartPlayback 1"};
  EXPECT_EQ(engine.Calls, expected);
  EXPECT_EQ(OutputDeviceName, "Wave B");
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(PlayState, kPlaySong);
  EXPECT_FALSE(UseDirectSound);
  // Playback is engine state outside the dialog, so the test ends it itself.
  StopPlayback(true);
}

TEST_F(OptionsDialogTest, OnlyMinimumDelayChangedResynchronisesWithoutReopening) {
  ASSERT_FALSE(DirectSoundDevices.empty());
  MakeDialog(true);
  Show();
  Select(form->plist, DeviceIndex(DirectSoundDevices.front().Name));
  // This first apply only sets the scene with a DirectSound device; its calls are cleared below,
  // so the comparison sees the second apply alone.
  form->applybClick();
  ASSERT_TRUE(UseDirectSound);
  ASSERT_TRUE(SoundOn);
  engine.Calls.clear();
  EXPECT_TRUE(form->mindelayc->isEnabled());
  EXPECT_FALSE(form->callbackc->isEnabled()) << "callback only for wave out";
  form->mindelayc->click();
  form->applybClick();
  // Comparing the whole list also proves that neither StopSound nor StartSound was called.
  EXPECT_EQ(engine.Calls, std::vector<std::string>{"SyncWaveOutPosition"});
  EXPECT_TRUE(MinimumDelay);
}

// Changes settings of several kinds, then cancels. Neither the engine nor the other windows may be
// called, and the stored values must stay. Showing the dialog again must also drop the abandoned
// entries from the controls.
TEST_F(OptionsDialogTest, CancelChangesNothing) {
  OpenOutput("Wave A");
  const std::int32_t rate = MixRate;
  MakeDialog(true);
  Show();
  Select(form->plist, DeviceIndex("Wave B"));
  form->gains->setValue(9);
  form->frequencyc->setEditText(QStringLiteral("22050"));
  form->optionsc->item(19)->setCheckState(Qt::Checked);
  form->proxyc->click();
  form->cancelbClick();
  EXPECT_TRUE(engine.Calls.empty());
  EXPECT_TRUE(shell.Calls.empty());
  EXPECT_EQ(OutputDeviceName, "Wave A");
  EXPECT_EQ(OutputGain, 4);
  EXPECT_EQ(MixRate, rate);
  EXPECT_EQ(OptionSwitches[19], 0);
  EXPECT_FALSE(NetworkSettings.UseProxy);
  Show();
  EXPECT_EQ(form->plist->currentText().toStdString(), "Wave A") << "reloaded";
  EXPECT_EQ(form->gains->value(), 4);
}

// The same text goes into the export rate and the output rate, which have different limits. 4000
// is below the 5000 minimum, and 9999999999 passes 32 bits. 4294967297 is 2 to the 32nd plus 1 and
// would turn into 1 if it were cut to 32 bits before the check.
TEST_F(OptionsDialogTest, TypedRatesThatDoNotFitKeepTheStoredOnes) {
  struct Case {
    const char* text;
    std::uint32_t export_rate;
    std::int32_t output_rate;
  };
  const Case cases[] = {{"32000", 32000, 32000},
                        {"4000", 44100, 44100},
                        {"9999999999", 44100, 44100},
                        {"4294967297", 44100, 44100},
                        {"2147483647", 2147483647u, 44100}};  // a 32-bit rate, but its blocks would not fit
  OpenOutput("Wave A");
  MakeDialog(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BuildPreferences.SamplingRate = 44100;
    Show();
    form->bfrequencyc->setEditText(QString::fromUtf8(c.text));
    form->frequencyc->setEditText(QString::fromUtf8(c.text));
    // The device changes in each case so that applying has an output to reopen, whatever becomes
    // of the rate.
    Select(form->plist, DeviceIndex("Wave B"));
    form->applybClick();
    EXPECT_EQ(std::uint32_t{BuildPreferences.SamplingRate}, c.export_rate);
    EXPECT_EQ(MixRate, c.output_rate);
    EXPECT_GE(BlockBytes, 256);
    // The first case stores 32000, so the rate is put back; otherwise the next cases would have
    // the wrong stored value to keep.
    MixRate = 44100;
    OutputDeviceName = "Wave A";
    form->close();
  }
}

TEST_F(OptionsDialogTest, ExportPresetsFollowTheFormatAndTheRate) {
  MakeDialog(true);
  Show();
  form->presetc->setCurrentIndex(2);
  // setCurrentIndex doesn't send activated, the signal for a choice by the user, so the test sends
  // it itself.
  emit form->presetc->activated(2);
  EXPECT_EQ(form->formatc->currentText().toStdString(), "16-bit Stereo");
  EXPECT_EQ(form->bfrequencyc->currentText().toStdString(), "44 100 Hz");
  // Item 3 is "48 000 Hz". With the 16-bit stereo format left by preset 2, this is the pair of
  // preset 3. Item 4, "96 000 Hz", belongs to no preset and gives 0, the user defined entry.
  form->bfrequencyc->setCurrentIndex(3);
  EXPECT_EQ(form->presetc->currentText().toStdString(), "DAT quality");
  form->bfrequencyc->setCurrentIndex(4);
  EXPECT_EQ(form->presetc->currentText().toStdString(), "(User defined)");
  EXPECT_TRUE(form->applyb->isEnabled());
}

// Row 22 can be used only while row 21 is checked. Unchecking row 21 must disable row 22 without
// clearing its mark, so that the user's choice is back when the new engine is switched on again.
TEST_F(OptionsDialogTest, NewEngineEnablesTheMultiProcessorRowKeepingItsMark) {
  OptionSwitches[22] = 1;
  MakeDialog(true);
  Show();
  QListWidgetItem* row22 = form->optionsc->item(22);
  form->optionsc->item(21)->setCheckState(Qt::Checked);
  EXPECT_TRUE(row22->flags() & Qt::ItemIsEnabled);
  form->optionsc->item(21)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(row22->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(row22->checkState(), Qt::Checked);
  form->optionsc->item(21)->setCheckState(Qt::Checked);
  EXPECT_TRUE(row22->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(row22->checkState(), Qt::Checked);
}

TEST_F(OptionsDialogTest, OnlyAChangeOfTheSortSwitchMarksThePluginMenu) {
  struct Case {
    int row;
    bool marks;
  };
  for (const Case c : {Case{19, true}, Case{4, false}, Case{21, false}}) {
    SCOPED_TRACE(c.row);
    // Starting from zero makes the check mark below a real change in each case, and clearing the
    // calls keeps one case's mark out of the next count.
    OptionSwitches.fill(0);
    shell.Calls.clear();
    MakeDialog(true);
    Show();
    form->optionsc->item(c.row)->setCheckState(Qt::Checked);
    form->applybClick();
    EXPECT_EQ(std::count(shell.Calls.begin(), shell.Calls.end(), "MarkPluginMenu"), c.marks ? 1 : 0);
    EXPECT_EQ(OptionSwitches[static_cast<std::size_t>(c.row)], 1);
  }
}

TEST_F(OptionsDialogTest, AsioChannelsAreStoredAtOnceAndStayAfterCancel) {
  // The settings file of this test alone, its keys opened as the program's start-up opens them: the shared
  // one of the test build holds what other tests stored.
  const std::filesystem::path store =
      std::filesystem::path(::testing::TempDir()) / ("sorv-options-asio-" + std::to_string(::getpid()));
  // Removes what an earlier run with the same process number may have left behind.
  std::filesystem::remove_all(store);
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  const std::string shared = std::getenv("SORVINAXEL_REGISTRY_DIR") ? std::getenv("SORVINAXEL_REGISTRY_DIR") : "";
  ::setenv("SORVINAXEL_REGISTRY_DIR", store.c_str(), 1);
  LoadSettings();
  backend.Asio.Drivers = {{"Fake ASIO", {}}};
  backend.Asio.Drivers["Fake ASIO"].Outputs = 70;  // more than the 64 the settings hold
  EnumerateSoundDevices();
  MakeDialog(true);
  Show();
  Select(form->plist, DeviceIndex("ASIO: Fake ASIO"));
  EXPECT_EQ(form->pcaudio->currentWidget(), form->tsasio);
  // The fake driver offers 70 outputs, but the list stops at the number the settings can hold.
  ASSERT_EQ(form->clasio->count(), kMaxASIOOutputs);
  EXPECT_FALSE(form->abss->isEnabled());
  EXPECT_TRUE(form->frequencyc->isEnabled());
  ASIOOutputSwitches[5] = 0;
  form->clasio->item(5)->setCheckState(Qt::Checked);
  // A checked channel is stored as -1, all bits set, not as 1. The byte checks below rely on this.
  EXPECT_EQ(ASIOOutputSwitches[5], -1) << "at once";
  form->cancelbClick();
  EXPECT_EQ(ASIOOutputSwitches[5], -1) << "Cancel keeps it";
  SaveSettings();
  reg::Key key;
  ASSERT_EQ(reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", key), reg::Status::Ok);
  // Room for 64 switches of 4 bytes each.
  std::array<std::uint8_t, 256> stored{};
  std::uint32_t size = stored.size();
  ASSERT_EQ(reg::QueryValue(key, "ASIOOutputs", nullptr, stored, &size), reg::Status::Ok);
  // Channel 5 starts at byte 5 x 4 = 20 and ends at byte 23; -1 fills all four bytes with 0xFF.
  EXPECT_EQ(stored[20], 0xFF);
  EXPECT_EQ(stored[23], 0xFF);
  // The keys are closed while their store still exists, before the directory is deleted and the
  // shared store takes over.
  CloseSettingsKeys();
  ::setenv("SORVINAXEL_REGISTRY_DIR", shared.c_str(), 1);
  std::filesystem::remove_all(store);
}

TEST_F(OptionsDialogTest, FunctionKeysFromMidiNotesAndDelete) {
  MakeDialog(true);
  Show();
  form->config->setCurrentWidget(form->midi);
  form->activateWindow();
  form->keylist->setFocus();
  // Focus arrives through the event loop, so the test waits for it before it picks a row and sends
  // notes.
  test::ProcessUntil([&] { return form->keylist->hasFocus(); });
  form->keylist->setCurrentItem(form->keylist->topLevelItem(1));
  struct Case {
    std::uintptr_t value;
    std::uint8_t stored;
  };
  // The cases build on one another: a refused note leaves the last accepted one in place, so 0 and
  // 97 still find 49, and 1000 still finds 96.
  for (const Case c : {Case{49, 49}, Case{0, 49}, Case{97, 49}, Case{96, 96}, Case{1000, 96}}) {
    SCOPED_TRACE(c.value);
    // The message is only queued here; the short wait after it lets the dialog handle it before
    // the checks.
    PostMessage(form->Messages(), kConfigMidiNote, c.value);
    test::ProcessUntil([] { return false; }, 20);
    EXPECT_EQ(MidiRemoteKeys[1], c.stored);
    EXPECT_EQ(form->keylist->topLevelItem(1)->text(1).toStdString(), FunctionKeyText(c.stored));
  }
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(form->keylist, &del);
  // 0 stands for no note, and FunctionKeyText shows it as "--".
  EXPECT_EQ(MidiRemoteKeys[1], 0);
  EXPECT_EQ(form->keylist->topLevelItem(1)->text(1).toStdString(), "--");
  // Another page: notes do nothing.
  form->config->setCurrentWidget(form->general);
  // 30 is a note the key list would take, so only the change of page can be the reason it is
  // ignored.
  PostMessage(form->Messages(), kConfigMidiNote, 30);
  test::ProcessUntil([] { return false; }, 20);
  EXPECT_EQ(MidiRemoteKeys[1], 0);
}

// The delay bar works on the current row of the device list and is disabled until there is one.
// Its value goes straight into MidiOutDelays at the row's index, so Cancel has nothing to take
// back.
TEST_F(OptionsDialogTest, TheDelayBarStoresAtOnce) {
  MakeDialog(true);
  Show();
  EXPECT_FALSE(form->tmididelay->isEnabled());
  ASSERT_EQ(form->lmididelay->topLevelItemCount(), 2);
  form->lmididelay->setCurrentItem(form->lmididelay->topLevelItem(1));
  EXPECT_TRUE(form->tmididelay->isEnabled());
  form->tmididelay->setValue(-30);
  EXPECT_EQ(MidiOutDelays[1], -30);
  EXPECT_EQ(form->lmididelay->topLevelItem(1)->text(1).toStdString(), "-30 ms");
  form->cancelbClick();
  EXPECT_EQ(MidiOutDelays[1], -30);
}

TEST_F(OptionsDialogTest, MidiDevicesReopenOnlyWhenTheirSettingsChange) {
  OpenOutput("Wave A");
  MidiInDeviceName = "Keys In";
  MidiOutDeviceName = "Synth Out";
  MakeDialog(true);
  Show();
  // Two clicks bring the box back to its stored state. Applying must compare values and not just
  // note that something was touched, so no device is reopened.
  form->mveloc->click();
  form->mveloc->click();
  form->applybClick();
  EXPECT_TRUE(engine.Calls.empty());
  Select(form->miplist, 1);
  form->applybClick();
  EXPECT_EQ(engine.Calls, (std::vector<std::string>{"CloseMidiDevices", "OpenMidiDevices"}));
  EXPECT_EQ(MidiInDeviceName, "Pads In");
  EXPECT_TRUE(midi.InOpen(1));
}

// Tells three places apart: the controls, the settings in memory and the store. Save takes 7 from
// the controls through memory into the store. With 2 then put into memory, showing the dialog
// again gives 2, and only Load brings back the 7.
TEST_F(OptionsDialogTest, SaveWritesTheStoreAndLoadReadsItBack) {
  LoadSettings();
  OpenOutput("Wave A");
  MakeDialog(true);
  Show();
  form->gains->setValue(7);
  form->savenowbClick();
  EXPECT_EQ(OutputGain, 7) << "Save applies first";
  EXPECT_EQ(engine.Calls.back(), "SaveSettings");
  // The store holds gain 7 (byte 11 of "WaveOutOptions"); another value in memory is read back by Load.
  OutputGain = 2;
  form->close();
  Show();
  EXPECT_EQ(form->gains->value(), 2);
  ASSERT_TRUE(StartPlayback(kPlaySong));
  // Drops the calls made by the save, so that the list starts with those of the load.
  engine.Calls.clear();
  form->loadnowbClick();
  EXPECT_EQ(OutputGain, 7);
  EXPECT_EQ(form->gains->value(), 7);
  ASSERT_GE(engine.Calls.size(), 5u);
  // Only the first five calls are compared, and others may follow them. The settings are read
  // while both playback and output are stopped, and the output is running again before playback
  // resumes.
  const std::vector<std::string> first(engine.Calls.begin(), engine.Calls.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"StopPlayback", "StopSound", "LoadSettings", "StartSound Wave A",
                                             "StartPlayback 1"}));
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(PlayState, kPlaySong);
  StopPlayback(true);
}

// The topic follows the page that is current at the click, so the same button gives two different
// topics here.
TEST_F(OptionsDialogTest, HelpOpensTheActivePagesTopic) {
  MakeDialog(false);
  Show();
  form->config->setCurrentWidget(form->audio);
  form->helpbClick();
  form->config->setCurrentWidget(form->waveexport);
  form->helpbClick();
  EXPECT_EQ(shell.Calls, (std::vector<std::string>{"Help c_audio.htm", "Help c_waveexport.htm"}));
}

TEST_F(OptionsDialogTest, AFolderBrowserClosedWithoutAChoiceChangesNothing) {
  FolderSettings.Samples = "/old";
  MakeDialog(true);
  Show();
  // No folder has been queued in the shell yet, so this click acts as a browser closed without a
  // choice: the path stays and Apply remains disabled.
  form->sampleb->click();
  EXPECT_EQ(form->samplep->text().toStdString(), "/old");
  EXPECT_FALSE(form->applyb->isEnabled());
  shell.Folders = {"/new/samples"};
  form->sampleb->click();
  EXPECT_EQ(form->samplep->text().toStdString(), "/new/samples");
  form->okbClick();
  EXPECT_EQ(FolderSettings.Samples, "/new/samples");
  // The front entry is the title of the first, abandoned browser, which shows that it was really
  // opened.
  EXPECT_EQ(shell.Calls.front(), "SelectFolder Select the samples path:");
}

// Unlike the options dialog, this one has no way to cancel: the OK button, Escape and the close
// box all have to store the flags and pass them on.
TEST_F(OptionsDialogTest, WindowsDialogAppliesOnEveryWayOfClosing) {
  MakeDialog(true);
  struct Case {
    const char* how;
    int row;
  };
  for (const Case c : {Case{"close box", 7}, Case{"OK", 2}, Case{"Escape", 5}}) {
    SCOPED_TRACE(c.how);
    TopWindows.fill(0);
    shell.Calls.clear();
    windows->show();
    test::ProcessUntil([&] { return windows->isVisible(); });
    EXPECT_TRUE(windows->windowFlags() & Qt::WindowStaysOnTopHint);
    windows->winl->item(c.row)->setCheckState(Qt::Checked);
    if (std::string(c.how) == "OK") {
      windows->okb->click();
    } else if (std::string(c.how) == "Escape") {
      // Qt's dialogs answer the Escape key by calling reject, so this takes the same way without a
      // key event.
      windows->reject();
    } else {
      test::SaveScreenshot(windows->grab().toImage(), QStringLiteral("windows_dialog"));
      windows->close();
    }
    // A row's position is not its window's number, so kWinFormWindows translates it. The expected
    // calls follow the list's order, which is why 6 comes before 5.
    const int window = kWinFormWindows[c.row];
    EXPECT_EQ(TopWindows[static_cast<std::size_t>(window)], -1);
    // Windows 1 to 8 are all asked to take their flags, even though only one flag changed. The
    // plug-in editors share flag 9 and get it in a call of their own.
    const std::vector<std::string> expected = {
        "ApplyStayOnTop 1",
        "ApplyStayOnTop 2",
        "ApplyStayOnTop 3",
        "ApplyStayOnTop 4",
        "ApplyStayOnTop 6",
        "ApplyStayOnTop 5",
        "ApplyStayOnTop 7",
        "ApplyStayOnTop 8",
        std::string("SetPluginWindowsOnTop ") + (window == 9 ? "1" : "0")};
    EXPECT_EQ(shell.Calls, expected);
  }
  TopWindows.fill(0);
  // Flag 4 belongs to row 3, "Samples". Setting it behind the dialog's back proves that opening
  // reads the flags afresh and doesn't show the marks of the last closing.
  TopWindows[4] = -1;
  windows->show();
  test::ProcessUntil([&] { return windows->isVisible(); });
  EXPECT_EQ(windows->winl->item(3)->checkState(), Qt::Checked) << "opening shows the flags";
  EXPECT_EQ(windows->winl->item(3)->text().toStdString(), "Samples");
  EXPECT_EQ(windows->winl->item(7)->text().toStdString(), "VST");
  windows->close();
}

}  // namespace
}  // namespace sorv
