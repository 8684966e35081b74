// The Wave export dialog and DEFAULT.vqx's WAV format together: a small module exported through the dialog
// and the Wave export command in every sample format, checked with soxi and against `modtool render`; the
// track selection, the summary's INFO list, and the cases that must leave an existing file alone.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tools/modtool/render_tool.h"
#include "tracker/editors/song_summary/summary_form.h"
#include "tracker/editors/wave_export/build_form.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/extension_host.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

// A file that is missing or cannot be opened gives an empty list, not an error; callers that need
// content check for that themselves.
std::vector<char> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a 16-bit PCM WAV file's data chunk.
std::vector<std::int16_t> Samples16(const fs::path& file) {
  const std::vector<char> b = Bytes(file);
  // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE". Each chunk has an 8-byte
  // header, the name and then the size, and the loop stops when no full header is left. Without a
  // data chunk the result is empty.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, b.data() + at + 4, 4);
    if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // The stated size is cut to the bytes really present, so a shortened file is not read past
      // its end. Two bytes make one sample.
      std::vector<std::int16_t> out(std::min<std::size_t>(size, b.size() - at - 8) / 2);
      std::memcpy(out.data(), b.data() + at + 8, out.size() * 2);
      return out;
    }
    // Chunks are padded to an even length and the pad byte is not part of the size: one of 5 bytes
    // moves the position on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

std::string Text(const fs::path& file) {
  const std::vector<char> b = Bytes(file);
  return {b.begin(), b.end()};
}

std::string Soxi(const std::string& flag, const fs::path& file) {
  // Error output is joined to the result, so when soxi fails its message appears in the failed
  // comparison. The trailing line break is cut off to allow a plain comparison of the value.
  std::string out = RunCommand("soxi " + flag + " '" + file.string() + "' 2>&1");
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The largest difference between two sample lists of the same length (-1 when the lengths differ).
int MaxDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  // A negative result keeps a wrong length apart from a small difference. Two empty lists give 0,
  // so callers also have to check that there are samples.
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Taken in int, since the distance between -32768 and 32767 is 65535 and does not fit in 16
    // bits.
    worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  }
  return worst;
}

// Each test runs the real menu command against a small song held both in memory and as a file. The
// dialog exports the song in memory, while modtool renders the saved module, so the two results
// can be compared. Questions to the user are answered by a script, and the modal dialog is
// operated from the on_dialog callback.
class WaveExportTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // The settings folder carries the process number and is set before anything else starts, so
    // the user's own settings are not touched and parallel runs do not share one.
    const fs::path user = fs::path(::testing::TempDir()) / ("wave_export_user_" + std::to_string(::getpid()));
    ::setenv("SORVINAXEL_USER_DIR", user.c_str(), 1);
    test::OffscreenApp();
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
    modtool::InstallRenderEngine();
    InitSampleFormats();
    // As the program does: variable 78/76 hands out the record.
    SetExportSettingsAccessor([] { return reinterpret_cast<std::uint8_t*>(&WaveExportSettings); });
    // The sample formats and the settings accessor are in place before the extensions load, and
    // the file filters are built after them, when the formats they add are known.
    ASSERT_TRUE(LoadExtensions({fs::path(SORV_DEFAULT_EXTENSION).parent_path()}));
    BuildFileFilters();
  }
  static void TearDownTestSuite() { UnloadExtensions(); }

  void SetUp() override {
    SetFormsEnglish(true);
    Language = 1;
    // With all switches off an existing file is replaced without a question; the test of a
    // declined overwrite turns its switch on itself.
    OptionSwitches.fill(0);
    ResetWaveExportSettings();
    folder = fs::path(::testing::TempDir()) / ("wave_export_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The song is built before it is saved, so that the module file and the song in memory agree.
    // Code that changes the song after SetUp must save it again before calling Reference.
    MakeSong();
    module = folder / "two_tracks.vq2";
    ASSERT_TRUE(SaveVQ2Module(module));
    window.reset(CreateForm<TVQ2Form>());
    commands = &InstallFileCommands(*window);
    // Fixed to false so that the real keyboard has no influence on the command.
    commands->ShiftHeld = [] { return false; };
    commands->ShowBuildDialog = [this] {
      TBuildForm& form = BuildForm();
      // ShowModal blocks until the dialog closes, so the work is queued first and runs inside its
      // event loop.
      QTimer::singleShot(0, &form, [this, &form] {
        if (on_dialog) on_dialog(form);
        // A declined or failed export leaves the dialog open. It is cancelled here, because
        // otherwise ShowModal would not return and the test would hang.
        if (form.isVisible()) form.SetModalResult(kModalCancel);
      });
      form.ShowModal();
      return form.CloseAction == kCloseActionExport;
    };
    auto p = std::make_unique<ScriptedPrompts>();
    // The prompt service takes the ownership; this plain pointer is kept only to queue answers and
    // read the questions. It must not be used after TearDown has removed the service.
    script = p.get();
    SetPromptService(std::move(p));
  }
  void TearDown() override {
    SetPromptService(nullptr);
    window.reset();
    ResetModule(kResetAll);
    fs::remove_all(folder);
  }

  // Two tracks of looped noise: track 0 sounds in position 0, track 1 in position 1, both in position 2.
  static void MakeSong() {
    ResetModule(kResetAll);
    SetTrackCount(2);
    ModuleTitle = "Noise Study";
    SongLength = 3;
    for (int p = 0; p < 3; ++p) {
      OrderList[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
      // A buffer is allocated only where the reset left none. Release hands it over to the global
      // table, which owns it from then on.
      if (PatternData[static_cast<std::size_t>(p)] == nullptr)
        PatternData[static_cast<std::size_t>(p)] = PatternBuffer::Allocate(kPatternBytes).Release();
      PatternRows[static_cast<std::size_t>(p)] = 8;
    }
    // Puts a note in the first row of a pattern. The same pitch is used throughout, and the
    // instrument number selects one of the two noises.
    auto note = [](int pattern, int track, std::uint8_t instrument) {
      TPatternCell* cell = PatternCellAt(PatternData[static_cast<std::size_t>(pattern)], 0, track);
      cell->Note = 50;
      cell->Instrument = instrument;
    };
    note(0, 0, 1);
    PatternCellAt(PatternData[1], 0, 0)->Note = 97;  // the looped noise of track 0 stops
    note(1, 1, 2);
    note(2, 0, 1);
    note(2, 1, 2);
    // A fixed seed gives the same noise in each run, so a difference between two files never comes
    // from the song.
    std::mt19937 rng(11);
    for (int i = 1; i <= 2; ++i) {
      InstrumentUsed[static_cast<std::size_t>(i)] = true;
      Instruments[i].SampleCount = 1;
      // Instruments count from 1 and samples from 0: instrument 1 plays sample 0 and instrument 2
      // plays sample 1.
      InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(i - 1);
      TSampleHeader& h = Samples[static_cast<std::size_t>(i - 1)];
      h = TSampleHeader{2000, 44100, 1, 1, 0, 1, 100, 2000, 128 * 256, 0, 49, 0, 2000, 1};
      SampleData[static_cast<std::size_t>(i - 1)] = SampleBlock::Allocate(h.Length).Release();
      for (std::uint32_t f = 0; f < h.Length; ++f)
        SampleData[static_cast<std::size_t>(i - 1)][f] = static_cast<std::uint8_t>(rng() % 160 + 48);
    }
    TrackAudible.fill(true);
  }

  // Opens the dialog through the File menu's Wave command; `choose` sets it up and clicks.
  void ExportThroughDialog(const std::function<void(TBuildForm&)>& choose) {
    // The menu action returns after the dialog has closed and the export has ended, so a test may
    // read the file on the next line. The callback is cleared so that a later dialog does not run
    // it with references that are gone.
    on_dialog = choose;
    Action(*window, "mbuild")->trigger();
    on_dialog = nullptr;
  }
  static QAction* Action(TVQ2Form& form, const char* name) { return form.findChild<QAction*>(name); }

  // modtool render of the saved module, positions first .. last, at `rate`.
  std::vector<std::int16_t> Reference(int rate, int first, int last) {
    // Only the rate is in the name. A later call at the same rate replaces the file, and the 8-bit
    // comparison opens it again under this name.
    const fs::path out = folder / ("reference_" + std::to_string(rate) + ".wav");
    // Interpolation 1 is the mode Choose selects in the dialog. Both sides must use the same one
    // or the samples could not agree.
    RunCommand(std::string(SORV_MODTOOL) + " render '" + module.string() + "' '" + out.string() +
               "' --rate " + std::to_string(rate) + " --from " + std::to_string(first) + " --to " +
               std::to_string(last) + " --extensions '" +
               fs::path(SORV_DEFAULT_EXTENSION).parent_path().string() +
               "' --interpolation 1 >/dev/null 2>&1");
    return Samples16(out);
  }

  static void Choose(TBuildForm& f, const fs::path& target, int format, const QString& rate) {
    // The range is left to the caller. The rate is set as text, so numbers that are not in the
    // list, and texts such as "500 Hz", can be tried too.
    f.wavefile->setText(QString::fromStdString(target.string()));
    f.formatc->setCurrentIndex(format);
    f.frequencyc->setEditText(rate);
    f.gains->setValue(4);
    // The position in the list need not be the number of the mode, so mode 1 is looked up in
    // ModeOfItem and the name is checked afterwards.
    const auto linear = std::find(f.ModeOfItem.begin(), f.ModeOfItem.end(), 1);
    ASSERT_NE(linear, f.ModeOfItem.end());
    f.mixc->setCurrentIndex(static_cast<int>(linear - f.ModeOfItem.begin()));
    EXPECT_EQ(f.mixc->currentText(), "Linear");
  }

  fs::path folder, module;
  std::unique_ptr<TVQ2Form> window;
  FileCommands* commands = nullptr;
  ScriptedPrompts* script = nullptr;
  std::function<void(TBuildForm&)> on_dialog;
};

TEST_F(WaveExportTest, EveryFormatAndRateGivesTheChosenFileOfTheRangesLength) {
  if (RunCommand("command -v soxi").empty()) GTEST_SKIP() << "soxi is not installed";
  struct Case {
    int format;
    int rate;
    const char* bits;
    const char* channels;
  };
  // The format index counts mono and stereo in turn for 8, 16 and 24 bits: index 5 is 24-bit
  // stereo.
  const Case cases[] = {{0, 22050, "8", "1"},  {1, 22050, "8", "2"},  {2, 44100, "16", "1"},
                        {3, 44100, "16", "2"}, {4, 48000, "24", "1"}, {5, 48000, "24", "2"},
                        {1, 48000, "8", "2"},  {3, 22050, "16", "2"}, {5, 44100, "24", "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + " at " + std::to_string(c.rate));
    const fs::path target =
        folder / ("song_" + std::to_string(c.format) + "_" + std::to_string(c.rate) + ".wav");
    ExportThroughDialog([&](TBuildForm& f) {
      Choose(f, target, c.format, QString::number(c.rate));
      f.allc->click();
      f.buildb->click();
    });
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(Soxi("-r", target), std::to_string(c.rate));
    EXPECT_EQ(Soxi("-b", target), c.bits);
    EXPECT_EQ(Soxi("-c", target), c.channels);
    // The length is what the positions' durations at the rate add up to.
    std::uint64_t frames = 0;
    // OrderDurations holds frames, and soxi -s counts samples per channel, so the sum needs no
    // factor for the channels.
    for (int p = 0; p < 3; ++p) frames += OrderDurations[static_cast<std::size_t>(p)];
    EXPECT_EQ(Soxi("-s", target), std::to_string(frames));
    // The dialog opened again estimates the size of the data written.
    TBuildForm& again = BuildForm();
    // The callback of SetUp is not used here; this timer closes the dialog as soon as its event
    // loop runs, and the size text is read afterwards.
    QTimer::singleShot(0, &again, [&again] { again.SetModalResult(kModalCancel); });
    again.ShowModal();
    // Bytes as they lie in the file: 24-bit stereo takes 2 * 3 = 6 bytes a frame.
    const std::size_t bytes_per_frame = std::stoul(c.channels) * (std::stoul(c.bits) / 8);
    EXPECT_TRUE(
        again.sizet->toPlainText().contains(QStringLiteral("(%1 bytes)").arg(frames * bytes_per_frame)))
        << again.sizet->toPlainText().toStdString();
  }
}

TEST_F(WaveExportTest, StereoFilesEqualTheOfflineRenderOfTheSamePositions) {
  if (RunCommand("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  const struct {
    int format;
    int first, last;
    int tolerance;        // in the compared format's steps
    // Null compares the 16-bit samples directly; the other two names select the conversion below.
    const char* compare;  // how sox brings the two to one format
  } cases[] = {
      {3, 0, 2, 0, nullptr},   // 16-bit: sample for sample
      {3, 1, 2, 0, nullptr},   // a range that starts later
      {5, 0, 2, 1, "24to16"},  // 24-bit, brought down to 16 bits
      {1, 0, 1, 1, "16to8"},   // 8-bit, against the reference brought down to 8 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + " positions " + std::to_string(c.first) + ".." +
                 std::to_string(c.last));
    const fs::path target = folder / "stereo.wav";
    ExportThroughDialog([&](TBuildForm& f) {
      Choose(f, target, c.format, QStringLiteral("44100"));
      // Two digits with a leading zero, as the dialog shows them: 2 becomes "02". The last
      // position is set second, so it replaces whatever the change of the first did to it.
      f.fromt->setText(QStringLiteral("%1").arg(c.first, 2, 10, QLatin1Char('0')));
      f.tot->setText(QStringLiteral("%1").arg(c.last, 2, 10, QLatin1Char('0')));
      f.buildb->click();
    });
    std::vector<std::int16_t> reference = Reference(44100, c.first, c.last);
    ASSERT_FALSE(reference.empty());
    std::vector<std::int16_t> exported;
    if (c.compare == nullptr) {
      exported = Samples16(target);
    } else if (std::string(c.compare) == "24to16") {
      // The -D switch turns dithering off. The random noise it adds would exceed the allowed
      // difference of one step.
      RunCommand("sox -D '" + target.string() + "' -b 16 '" + (folder / "as16.wav").string() + "'");
      exported = Samples16(folder / "as16.wav");
    } else {
      // Both as 8-bit, read back as 16-bit: one 8-bit step is 256.
      const fs::path ref = folder / ("reference_44100.wav");
      // The reference loses its lower bits first, as the export did, and then both are brought to
      // 16 bits. Comparing the untouched reference would measure the rounding to 8 bits instead of
      // the render.
      RunCommand("sox -D '" + ref.string() + "' -b 8 '" + (folder / "ref8.wav").string() + "'");
      RunCommand("sox -D '" + (folder / "ref8.wav").string() + "' -b 16 '" +
                 (folder / "ref8_16.wav").string() + "'");
      RunCommand("sox -D '" + target.string() + "' -b 16 '" + (folder / "as16.wav").string() + "'");
      reference = Samples16(folder / "ref8_16.wav");
      exported = Samples16(folder / "as16.wav");
    }
    const int step = c.compare != nullptr && std::string(c.compare) == "16to8" ? 256 : 1;
    const int worst = MaxDifference(exported, reference);
    // This check is needed beside the next one: unequal lengths give -1, which would pass as a
    // small difference.
    EXPECT_GE(worst, 0) << "lengths " << exported.size() << " and " << reference.size();
    EXPECT_LE(worst, c.tolerance * step);
  }
}

TEST_F(WaveExportTest, UncheckedTracksAreSilent) {
  const fs::path all = folder / "all.wav";
  const fs::path without_one = folder / "without_1.wav";
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, all, 3, QStringLiteral("44100"));
    f.allc->click();
    f.buildb->click();
  });
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, without_one, 3, QStringLiteral("44100"));
    f.allc->click();
    ASSERT_EQ(f.trackl->count(), 2);
    // Both exports have the same range and settings; the unticked second row is the only
    // difference between them.
    f.trackl->item(1)->setCheckState(Qt::Unchecked);
    f.buildb->click();
  });
  EXPECT_FALSE(TrackAudible[1]);
  const std::vector<std::int16_t> a = Samples16(all);
  const std::vector<std::int16_t> b = Samples16(without_one);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  // Position 0 has track 0 alone: the same. Position 1 has track 1 alone: silence without it.
  const std::size_t p0 = 2 * OrderDurations[0];
  // Stereo samples are interleaved, so a position takes two entries per frame. Position 1 lies
  // between p0 and p1.
  const std::size_t p1 = p0 + 2 * OrderDurations[1];
  // The last 64 samples, 32 frames, before the change of position are left out of the comparison.
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(p0) - 64, b.begin()));
  // The check starts 2048 samples, 1024 frames, into the position, past the end of track 0's
  // noise. It shows that track 1 is heard here in the full export; without it, the silence
  // asserted next would prove nothing.
  EXPECT_TRUE(std::any_of(a.begin() + static_cast<std::ptrdiff_t>(p0) + 2048,
                          a.begin() + static_cast<std::ptrdiff_t>(p1),
                          [](std::int16_t v) { return v != 0; }));
  EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(p0) + 2048,
                          b.begin() + static_cast<std::ptrdiff_t>(p1),
                          [](std::int16_t v) { return v == 0; }));
}

TEST_F(WaveExportTest, SaveSummaryWritesTheInfoList) {
  if (RunCommand("command -v exiftool").empty()) GTEST_SKIP() << "exiftool is not installed";
  // Each part of the summary has its own switch, and the six used here are turned on. The title is
  // not set here, since it comes from the song.
  ModuleSummary.Include[0] = ModuleSummary.Include[1] = ModuleSummary.Include[2] = 1;
  ModuleSummary.Include[3] = ModuleSummary.Include[4] = ModuleSummary.Include[5] = 1;
  ModuleSummary.Artist = "Ada Quill";
  ModuleSummary.Copyright = "2026 Ada Quill";
  ModuleSummary.Comments = "first line\r\nsecond";
  ModuleSummary.Genre = "Noise";
  const fs::path target = folder / "tagged.wav";
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, target, 3, QStringLiteral("22050"));
    EXPECT_TRUE(f.infoc->isEnabled()) << "the WAV format carries a summary";
    f.infoc->setChecked(true);
    f.buildb->click();
  });
  const std::string tags = RunCommand("exiftool -s -Title -Artist -Copyright -Comment -DateCreated -Genre '" +
                                      target.string() + "'");
  // exiftool pads the tag name to a fixed column, so the spaces belong to the text searched for.
  // The other values are searched for without their names.
  EXPECT_NE(tags.find("Title                           : Noise Study"), std::string::npos) << tags;
  EXPECT_NE(tags.find(": Ada Quill"), std::string::npos) << tags;
  EXPECT_NE(tags.find(": 2026 Ada Quill"), std::string::npos) << tags;
  // Only the first line is looked for; how the line break is stored is not checked.
  EXPECT_NE(tags.find("first line"), std::string::npos) << tags;
  EXPECT_NE(tags.find("DateCreated"), std::string::npos) << tags;
  EXPECT_NE(tags.find(": Noise"), std::string::npos) << tags;
  // Without the switch no list is written.
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, target, 3, QStringLiteral("22050"));
    f.infoc->setChecked(false);
    f.buildb->click();
  });
  // The export went to the same path, so a list left from the first file would show. exiftool
  // prints nothing for a tag that is absent.
  EXPECT_EQ(RunCommand("exiftool -s -Artist '" + target.string() + "'"), "");
}

TEST_F(WaveExportTest, DeclinedUnwritableAndFailedExportsKeepTheOldFile) {
  const std::string old_content = "the old file, kept byte for byte";
  const fs::path target = folder / "kept.wav";
  auto write_old = [&] { std::ofstream(target, std::ios::binary) << old_content; };
  auto settings_bytes = [] {
    std::vector<std::uint8_t> b(sizeof(TWaveExportSettings));
    std::memcpy(b.data(), &WaveExportSettings, b.size());
    return b;
  };

  // Overwrite declined: the dialog stays open, nothing is stored.
  write_old();
  OptionSwitches[kOptionConfirmOverwriting] = 1;
  WaveExportSettings.FileName = target.string();
  // Taken after the file name is set, so that the only difference a stored dialog could make is
  // the gain of 9 entered below.
  const std::vector<std::uint8_t> before = settings_bytes();
  // The answer No is queued before the dialog opens, because the question comes up in the middle
  // of the click on the export button.
  script->Push({ScriptedPrompts::Kind::MessageBox, kIdNo, std::nullopt, std::nullopt});
  bool stayed_open = false;
  ExportThroughDialog([&](TBuildForm& f) {
    f.gains->setValue(9);
    f.buildb->click();
    // Read inside the callback: right after it the fixture cancels a dialog that is still open,
    // and the state would be lost.
    stayed_open = f.isVisible() && f.CloseAction == kCloseActionNone;
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(settings_bytes(), before);
  EXPECT_EQ(Text(target), old_content);
  // Off again, so that the exports below replace the file without asking.
  OptionSwitches[kOptionConfirmOverwriting] = 0;

  // A file that cannot be written ("Unable to create %s!"): nothing stored either.
  const fs::path unwritable = "/proc/version";
  const std::vector<char> proc_before = Bytes(unwritable);
  WaveExportSettings.FileName = unwritable.string();
  const std::vector<std::uint8_t> before2 = settings_bytes();
  ExportThroughDialog([&](TBuildForm& f) {
    f.gains->setValue(9);
    f.buildb->click();
    stayed_open = f.isVisible() && f.CloseAction == kCloseActionNone;
  });
  EXPECT_TRUE(stayed_open);
  // Guards the access to the last question, which needs at least one entry.
  ASSERT_FALSE(script->Asked().empty());
  EXPECT_EQ(script->Asked().back().text, QStringLiteral("Unable to create /proc/version!"));
  EXPECT_EQ(settings_bytes(), before2);
  EXPECT_EQ(Bytes(unwritable), proc_before);

  // A render whose writing fails half way (the file size limit): the old file stays.
  write_old();
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises this signal, which ends the process by default. Ignored, it lets
  // the write fail with an error that the export has to handle.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. At four bytes a
  // frame, 4096 bytes hold fewer than 1024 frames of 16-bit stereo, far less than the song.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, target, 3, QStringLiteral("44100"));
    f.buildb->click();
  });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are put back before the checks, so that a failure does not leave them to the
  // tests that follow.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(Text(target), old_content);
  EXPECT_EQ(script->Asked().back().text,
            QString::fromStdString("Write error on this file!\n" + target.string()));

  // A rate the mixer cannot render at gives no file either.
  const std::size_t asked = script->Asked().size();
  // This failure comes from the rate and not from the disk, yet it is reported with the same
  // message.
  ExportThroughDialog([&](TBuildForm& f) {
    Choose(f, target, 3, QStringLiteral("500 Hz"));
    f.buildb->click();
  });
  EXPECT_EQ(Text(target), old_content);
  // Exactly one more question than before: the failure is reported once.
  EXPECT_EQ(script->Asked().size(), asked + 1);
  EXPECT_EQ(script->Asked().back().text,
            QString::fromStdString("Write error on this file!\n" + target.string()));
  // No temporary file is left beside it.
  int files = 0;
  // Counts the names that begin with the target's name, so a temporary file named after it would
  // be found as well. The one expected is the old file itself.
  for (const auto& e : fs::directory_iterator(folder))
    files += e.path().filename().string().rfind("kept.wav", 0) == 0;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace sorv
