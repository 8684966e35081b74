// The program's start-up and shutdown in the window: the order of the steps and of the later units' hooks,
// the start-up switches, the save question's Cancel, and what closing writes to the settings.
#include "tracker/app/sequences.h"

#include "tracker/app/tests/program_fixture.h"

#include "tracker/app/instance_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/registry/registry.h"
#include "platform/system/folders.h"
#include "tracker/app/program_engine.h"
#include "tracker/app/program_support.h"
#include "tracker/app/tests/test_modules.h"
#include "tracker/app/vq2_window.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/wave_export_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using namespace app_test;

TEST_F(ProgramTest, StartUpAndShutdownRunInTheirOrder) {
  // Recording has to be set up before Start, because the first hooks already run while the window
  // is being made.
  RecordHooks();
  Start({"-nosound"});
  // The answer is queued before the close, which asks its question while close() is still running.
  // No lets the close go on without saving the song.
  prompts_->Push(Answer(kIdNo));
  window_->close();
  EXPECT_TRUE(window_->Closing());

  // TraceFrom picks the steps with this prefix and drops the prefix, so each of these lists checks
  // the order within one phase only. Order between phases is checked separately below.
  EXPECT_EQ(TraceFrom("FormCreate."),
            (std::vector<std::string>{"Panels", "MainWindowHandle", "CreateDatabaseWorker", "ApplyModuleMode",
                                      "ToolImages", "AcceptFiles", "TrackCountLimit", "UpdateCheck"}));
  EXPECT_EQ(TraceFrom("StartUp."),
            (std::vector<std::string>{"StartupSequence", "DialogFolders", "SkinForm", "Fonts", "DisplayArea",
                                      "WindowBounds", "Colors", "Captions", "OptionBoxes", "DisplayThread",
                                      "UpdateCheckProxy", "WaitDatabaseReady", "Ready", "HelpFile"}));
  // LoadSettings has to come before StartInitThread, and WaitInitThread stands just before
  // OpenMidiDevices. A step added to the start-up sequence has to be added here at its exact
  // place.
  EXPECT_EQ(TraceFrom("StartupSequence."), (std::vector<std::string>{"SSE",
                                                                     "WindowsVersion",
                                                                     "CreateAudioLocks",
                                                                     "OptionalEntryPoints",
                                                                     "CreateExtensionInterface",
                                                                     "InitMixer",
                                                                     "LoadSettings",
                                                                     "ApplyLanguageTexts",
                                                                     "StartInitThread",
                                                                     "InitSampleFormats",
                                                                     "InitTrackEffects",
                                                                     "LoadExtensions",
                                                                     "InitTrackEffectParams",
                                                                     "InitModuleData",
                                                                     "LoadCursor",
                                                                     "SystemFonts",
                                                                     "CreatePalettes",
                                                                     "InitReWire",
                                                                     "MaskFloatingPointExceptions",
                                                                     "SetSMPMode",
                                                                     "CreateSecondaryForms",
                                                                     "WaitInitThread",
                                                                     "OpenMidiDevices"}));
  // "-nosound": no StartSound after the files.
  EXPECT_EQ(TraceFrom("FormShow."),
            (std::vector<std::string>{"ToolImages", "CreateScanThread", "OpenStartupFiles", "ReopenWindows",
                                      "BringToFront", "ScanPluginFolders", "SequenceRows", "MainTimer"}));
  // SaveQuestion stands ahead of every step that stops something, which is what allows Cancel to
  // leave the program running.
  EXPECT_EQ(TraceFrom("Close."),
            (std::vector<std::string>{"ReWireIsCloseOK", "SaveQuestion", "AbortUpdateCheck",
                                      "StopDisplayThread", "TerminateScanThread", "ShutdownSequence",
                                      "TerminateDatabaseWorker", "Terminate"}));
  // Playback and sound stop before the song memory is freed, the settings are saved before their
  // keys are closed, and the audio locks go last.
  EXPECT_EQ(
      TraceFrom("ShutdownSequence."),
      (std::vector<std::string>{"SetSMPMode", "StopPlayback", "StopSound", "DoneReWire", "WriteOptionsByte",
                                "WriteChatValues", "SaveSettings", "FreeSongMemory", "UnloadExtensions",
                                "CloseSettingsKeys", "DeletePalettes", "DoneASPI", "FreeAudioLocks"}));
  // The whole shutdown sequence runs inside the close, after the display thread has ended.
  const auto trace = Trace();
  // Gives a step's position in the whole trace; a name that isn't in it gives the trace's size,
  // which is past every recorded step.
  const auto at = [&](const char* name) {
    return std::find(trace.begin(), trace.end(), name) - trace.begin();
  };
  // Comparing the first and the last step of the shutdown sequence is enough, since its inner
  // order was checked above.
  EXPECT_LT(at("Close.StopDisplayThread"), at("ShutdownSequence.SetSMPMode"));
  EXPECT_LT(at("ShutdownSequence.FreeAudioLocks"), at("Close.TerminateDatabaseWorker"));
  EXPECT_TRUE(window_->Display()->Ended());

  std::vector<std::string> expected_hooks = {
      "CreateDatabaseWorker", "SetUpUpdateCheck",     "CreateExtensionInterface", "LoadExtensions",
      "InitReWire",           "CreateSecondaryForms", "WaitDatabaseReady",        "CreateScanThread",
      "ReopenWindows",        "PluginTableEmpty"};
  // The scan hook runs once for each folder entry that isn't empty, so the expected list depends
  // on the settings in force and is built at run time.
  for (const std::string& folder : VSTPluginFolders)
    if (!folder.empty()) expected_hooks.push_back("ScanPluginFolder");
  for (const char* name : {"ReWireIsCloseOK", "AbortUpdateCheck", "DisconnectChat", "RememberVisibleWindows",
                           "TerminateScanThread", "DoneReWire", "FreeClipboards", "UnloadExtensions",
                           "DoneASPI", "TerminateDatabaseWorker"})
    expected_hooks.emplace_back(name);
  EXPECT_EQ(hooks_, expected_hooks);
  EXPECT_EQ(AudioLock, nullptr);
}

TEST_F(ProgramTest, CancelAtTheSaveQuestionKeepsEveryThreadRunning) {
  // Both hooks raise the same counter, so a zero at the end shows that neither worker was told to
  // stop.
  int terminated = 0;
  Hooks().TerminateDatabaseWorker = [&] { ++terminated; };
  Hooks().TerminateScanThread = [&] { ++terminated; };
  Start({"-nosound"});
  // Waits for a first refresh, so that the display thread is known to be working before the close
  // is tried.
  ASSERT_TRUE(test::ProcessUntil([&] { return window_->refreshes > 0; }));
  prompts_->Push(Answer(kIdCancel));
  window_->close();
  ASSERT_EQ(prompts_->Asked().size(), 1u);
  // The third of the Yes, No and Cancel buttons is the default one, so pressing Enter by accident
  // cancels the close.
  EXPECT_EQ(prompts_->Asked()[0].flags, kMbYesNoCancel | kMbIconQuestion | kMbDefButton3);
  EXPECT_FALSE(window_->Closing());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->Display()->Terminated());
  EXPECT_EQ(terminated, 0);
  EXPECT_NE(AudioLock, nullptr);
  // The refresh goes on.
  const int before = window_->refreshes;
  // Asks for three more refreshes, because a single one could have been queued before the close
  // was cancelled.
  EXPECT_TRUE(test::ProcessUntil([&] { return window_->refreshes > before + 2; }));
  EXPECT_EQ(TraceFrom("ShutdownSequence.").size(), 0u);
}

// Reads a value straight from the settings store, past the program's own loading code. The buffer
// is cut to the stored length, and a key or value that can't be read gives an empty vector.
std::vector<std::uint8_t> StoredBinary(const char* name) {
  reg::Key program;
  std::vector<std::uint8_t> data(256);
  std::uint32_t size = 0;
  if (reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program) != reg::Status::Ok ||
      reg::QueryValue(program, name, nullptr, data, &size) != reg::Status::Ok)
    return {};
  data.resize(size);
  return data;
}

TEST_F(ProgramTest, WithSaveOnQuitOffClosingWritesOnlyItsOwnValues) {
  // The store as a previous run left it: everything saved, "save on quit" on.
  ResetSettingsToDefaults();
  LoadSettings();
  OptionSwitches[kOptionSaveOnQuit] = 1;
  OptionSwitches[5] = 1;
  DisplayRate = 75;
  SaveSettings();
  // The keys are closed so that the Start below goes through its own loading, as a new run of the
  // program would.
  CloseSettingsKeys();
  const std::vector<std::uint8_t> options = StoredBinary("Options");
  const std::vector<std::uint8_t> display = StoredBinary("Display");
  // These are assertions because the test later changes byte 1 of this block, which needs the
  // block to exist and the byte to begin as 1.
  ASSERT_EQ(options.size(), 32u);
  ASSERT_EQ(options[1], 1);

  Start({"-nosound"});
  // The changes come after Start because the start-up sequence loads the stored settings, which
  // would turn "save on quit" on again.
  OptionSwitches[kOptionSaveOnQuit] = 0;
  OptionSwitches[5] = 0;  // not written
  DisplayRate = 100;      // not written
  NetworkSettings.IRCNick = "closer";
  NetworkSettings.IRCNotifyLevel = 7;
  ColorSchemes[3].Name = "Mine";
  WaveExportSettings.FileName = "/exports/last.wav";
  prompts_->Push(Answer(kIdNo));
  window_->close();

  // The stored block must be the old one with byte 1 alone going from 1 to 0. Writing the whole
  // block from memory would also carry the change to switch 5 and fail here.
  std::vector<std::uint8_t> expected = options;
  expected[1] = 0;
  EXPECT_EQ(StoredBinary("Options"), expected);
  // The display block must still be the one saved with a rate of 75, though the rate in memory is
  // 100 by now.
  EXPECT_EQ(StoredBinary("Display"), display);
  reg::Key program, colors;
  ASSERT_EQ(reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program), reg::Status::Ok);
  std::string text;
  EXPECT_EQ(reg::QueryString(program, "IRCNick", 256, text), reg::Status::Ok);
  EXPECT_EQ(text, "closer");
  std::uint32_t level = 0;
  EXPECT_EQ(reg::QueryDWord(program, "IRCNotifyLevel", level), reg::Status::Ok);
  EXPECT_EQ(level, 7u);
  EXPECT_EQ(reg::QueryString(program, "LastBuiltFile", 256, text), reg::Status::Ok);
  EXPECT_EQ(text, "/exports/last.wav");
  ASSERT_EQ(reg::OpenKey(program, "Colors", colors), reg::Status::Ok);
  std::uint32_t size = 0;
  // With no buffer given, the query only reports the length. A colour scheme is stored under its
  // own name, not under its index 3.
  EXPECT_EQ(reg::QueryValue(colors, "Mine", nullptr, {}, &size), reg::Status::Ok);
  EXPECT_EQ(size, 128u);
  // The scheme names are global, so the name is taken away again for the tests that follow.
  ColorSchemes[3].Name.clear();
}

// A native module of the empty song with `title`.
void SaveTitled(const fs::path& file, const std::string& title) {
  // The song is reset before saving so that the file holds nothing but the title, and again
  // afterwards so that the title doesn't stay in memory and pass for a loaded module.
  ResetModule(kResetAll);
  ModuleTitle = title;
  ASSERT_TRUE(SaveVQ2Module(file));
  ResetModule(kResetAll);
}

TEST_F(ProgramTest, StartupSwitchesChooseWhatIsLoaded) {
  Start({"-new"});  // the window, with nothing loaded yet
  // A program folder with the help page, and a fake xdg-open that records what it was asked to open.
  const fs::path folder = user_ / "program";
  fs::create_directories(folder / "help");
  std::ofstream(folder / "help" / "introduction.htm") << "<html></html>";
  SetProgramFolder(folder);
  const fs::path bin = user_ / "bin";
  fs::create_directories(bin);
  const fs::path opened = user_ / "opened.txt";
  // The script appends its arguments to a file. The loop deletes that file before each case, so
  // its presence tells whether this very case opened the help.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> " << opened.string() << "\n";
  ::chmod((bin / "xdg-open").c_str(), 0755);
  // The folder with the fake comes first in PATH, so it is found ahead of an installed xdg-open.
  // The end of the test cuts this prefix and its colon off again.
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  int crash_forms = 0;
  Hooks().ShowCrashForm = [&] {
    ++crash_forms;
    return false;
  };
  SaveTitled(user_ / "Default.vq2", "default");
  SaveTitled(user_ / "Config.vq2", "config");
  SaveTitled(user_ / "My Best Song.vq2", "split");

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // Whether a crash.txt lies in the user folder when the files are opened.
    bool rescue;
    // The expected return value of OpenStartupFiles. It doesn't tell which module was loaded:
    // "-nosound" and the missing module both end with the default one, yet return false and true.
    bool result;
    const char* title;
    int crash_forms;
    bool help;
  };
  const std::string split = (user_ / "My").string();
  // With "-new" neither the named file nor the rescue file has an effect. "-first" loads
  // Config.vq2, shows the crash form once and opens the help. The pieces "My", "Best" and
  // "Song.vq2" are joined with spaces into one path, also when a switch stands before them.
  const Case cases[] = {
      {"-new with a rescue file", {"-new", "x.vq2"}, true, true, "", 0, false},
      {"-nosound", {"-nosound"}, false, false, "default", 0, false},
      {"-first", {"-first"}, true, true, "config", 1, true},
      {"a path in three arguments", {split, "Best", "Song.vq2"}, false, true, "split", 0, false},
      {"a switch between", {"-nomidi", split, "Best", "Song.vq2"}, false, true, "split", 0, false},
      {"a missing module", {"/nowhere/gone.vq2"}, false, true, "default", 0, false},
  };
  for (const Case& c : cases) {
    // Every case starts from an empty song and title, so a title found afterwards can only come
    // from the module this case loaded.
    ResetModule(kResetAll);
    ModuleTitle = "";
    crash_forms = 0;
    fs::remove(opened);
    if (c.rescue)
      std::ofstream(user_ / "crash.txt") << "report";
    else
      fs::remove(user_ / "crash.txt");
    CommandArguments = c.arguments;
    // More OK answers are queued than a case is expected to need, as the number of questions isn't
    // what this test checks.
    for (std::size_t i = 0; i < 8; ++i) prompts_->Push(Answer(kIdOk));
    EXPECT_EQ(OpenStartupFiles(), c.result) << c.name;
    EXPECT_EQ(std::string(ModuleTitle.View()), c.title) << c.name;
    EXPECT_EQ(crash_forms, c.crash_forms) << c.name;
    std::string line;
    // xdg-open runs as a process of its own, so its file may appear late; the wait is at most
    // three seconds. Cases without help go on at once.
    test::ProcessUntil([&] { return !c.help || fs::exists(opened); }, 3000);
    std::ifstream(opened) >> line;
    // When the help wasn't opened there is no file to read, so the line stays empty and so does
    // its file name.
    EXPECT_EQ(fs::path(line).filename().string(), c.help ? "introduction.htm" : "") << c.name;
  }
  EXPECT_TRUE(window_->isMaximized() || window_->windowState() & Qt::WindowMaximized);
  fs::remove(user_ / "crash.txt");
  ::setenv("PATH", path.substr(bin.string().size() + 1).c_str(), 1);
}

TEST_F(ProgramTest, AForwardedLineOpensTheWholeTextAsOneFile) {
  Start({"-nosound"});
  // The space in the name matters: a forwarded line split at spaces like a list of arguments would
  // not find this file.
  SaveTitled(user_ / "forwarded song.vq2", "forwarded");
  const std::string line = (user_ / "forwarded song.vq2").string();
  // AddForwardedLine takes the text and returns the value that the message carries in its place.
  // Posting only queues the message, so the module is loaded once the event loop runs.
  window_->Messages()->Post(0x401, AddForwardedLine(line), 0);
  window_->Messages()->Post(0x401, 0, 0);  // nothing
  ASSERT_TRUE(test::ProcessUntil([&] { return std::string(ModuleTitle.View()) == "forwarded"; }));
  EXPECT_EQ(ModuleFileName, line);
}

}  // namespace
}  // namespace sorv

#include <QCursor>
#include <QLabel>

#include "tracker/app/message_loop.h"

namespace sorv {
namespace {

TEST_F(ProgramTest, TheHoverTrackerEntersAndLeavesControls) {
  Start({"-nosound"});
  window_->ShowPlayState(1);  // while playing, the measured tempo stands where the tempo edit was
  ASSERT_TRUE(window_->realbpml->isVisible());
  ProgramLoopFilter loop;
  // This moves the real pointer of the display. TrackMouseHover then finds the control under it,
  // tells the controls about entering and leaving, and returns the one it found.
  QCursor::setPos(window_->realbpml->mapToGlobal(window_->realbpml->rect().center()));
  EXPECT_EQ(loop.TrackMouseHover(), window_->realbpml);
  EXPECT_FALSE(window_->realbpml->isVisible());  // MouseEnter showed the edit in its place
  EXPECT_TRUE(window_->bpmt->isVisible());
  // The first call swapped the label for the edit, so the same pointer position gives another
  // control on the second call.
  EXPECT_EQ(loop.TrackMouseHover(), window_->bpmt);  // the edit is now under the cursor
  // A point two pixels from the window's lower left corner, away from both tempo controls, makes
  // the tracker leave the edit.
  QCursor::setPos(window_->mapToGlobal(QPoint(2, window_->height() - 2)));
  loop.TrackMouseHover();
  // Set directly, without playing anything, because what happens on leaving the edit depends on
  // whether the song plays.
  PlayState = 1;
  QCursor::setPos(window_->bpmt->mapToGlobal(window_->bpmt->rect().center()));
  EXPECT_EQ(loop.TrackMouseHover(), window_->bpmt);
  QCursor::setPos(window_->mapToGlobal(QPoint(2, window_->height() - 2)));
  loop.TrackMouseHover();  // leaving the edit while the song plays brings the measured tempo back
  EXPECT_TRUE(window_->realbpml->isVisible());
  // The play state is global, so it goes back to stopped before the next test.
  PlayState = 0;
  window_->ShowPlayState(0);
}

}  // namespace
}  // namespace sorv
