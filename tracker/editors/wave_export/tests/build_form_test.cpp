// The Wave export dialog's rules that need no display: the track list with its drum rows and menu, Browse's
// proposed names, the estimate past 2 GiB, and the texts of rates and positions.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/folders.h"
#include "tracker/editors/wave_export/build_form.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// Each test runs one offscreen dialog against the global song and export state. SetUp puts those
// globals in a known state and creates the form, and a test then changes the globals it needs. Run
// shows the form modally and operates it from inside the event loop. What the dialog stored is
// checked afterwards in the same globals, so a test must set its inputs before Run and read the
// results after it.
class BuildFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::OffscreenApp();
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
  }
  void SetUp() override {
    SetFormsEnglish(true);
    Language = 1;
    FT2Mode = false;
    ResetModule(kResetAll);
    ModuleFileName.clear();
    ResetWaveExportSettings();
    TrackAudible.fill(true);
    ExportFormatTable = {};
    ExportFormatTable.Entries[0].Extension = ".WAV";
    ExportFormatTable.Count = 1;
    // SetPromptService takes over the unique_ptr, so the raw pointer is kept first. It is for use
    // within a test only, since TearDown replaces the service.
    auto p = std::make_unique<ScriptedPrompts>();
    script = p.get();
    SetPromptService(std::move(p));
    form.reset(CreateForm<TBuildForm>());
  }
  // The form is a member and outlives this call: it is destroyed with the fixture, after the
  // globals have been reset.
  void TearDown() override {
    SetPromptService(nullptr);
    ExportFormatTable = {};
    ResetModule(kResetAll);
  }
  // ShowModal blocks, so the action is queued beforehand and runs once the modal loop turns. The
  // lambda holds its own copy of act.
  void Run(const std::function<void()>& act) {
    QTimer::singleShot(0, form.get(), [this, act] {
      act();
      // An action that closed the dialog itself, as the Close click does, keeps its result.
      // Otherwise Cancel ends the loop, without which ShowModal would not return.
      if (form->isVisible()) form->SetModalResult(kModalCancel);
    });
    form->ShowModal();
  }
  // Each row becomes its check mark, "x" or a blank, then a space and the text, so r[0] alone
  // tells the state.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < form->trackl->count(); ++i) {
      const QListWidgetItem* item = form->trackl->item(i);
      rows.push_back((item->checkState() == Qt::Checked ? "x " : "  ") + item->text().toStdString());
    }
    return rows;
  }
  std::unique_ptr<TBuildForm> form;
  ScriptedPrompts* script = nullptr;
};

// With drums on, the eight drum rows come first, so track t is at row 8 + t: row 10 is track 2. A
// named row shows its number and name, an unnamed one a generic label.
TEST_F(BuildFormTest, TrackRowsWithDrumsAndTheirMenu) {
  SetTrackCount(3);
  DrumsOn = true;
  TrackNames[1] = "Lead";
  TrackNames[kMaxTracks + 2] = "Snare";
  TrackAudible[kMaxTracks + 0] = false;
  TrackAudible[2] = false;
  for (int t = 0; t < kVoiceBlocks; ++t) Tracks[static_cast<std::size_t>(t)].On = t % 2 == 0;
  Run([this] {
    const std::vector<std::string> opened = {"  Drums 0", "x Drums 1", "x D2 Snare", "x Drums 3",
                                             "x Drums 4", "x Drums 5", "x Drums 6",  "x Drums 7",
                                             "x Track 0", "x 1 Lead",  "  Track 2"};
    EXPECT_EQ(Rows(), opened);
    form->minvert->trigger();
    EXPECT_EQ(Rows()[0], "x Drums 0");
    EXPECT_EQ(Rows()[10], "x Track 2");
    EXPECT_EQ(Rows()[9], "  1 Lead");
    form->mnothing->trigger();
    for (const std::string& r : Rows()) EXPECT_EQ(r[0], ' ') << r;
    form->mall->trigger();
    for (const std::string& r : Rows()) EXPECT_EQ(r[0], 'x') << r;
    // The on switches: even tracks on, drum tracks 64, 66, 68 and 70 on.
    form->mactive->trigger();
    const std::vector<std::string> active = Rows();
    EXPECT_EQ(active[0][0], 'x');
    EXPECT_EQ(active[1][0], ' ');
    EXPECT_EQ(active[8][0], 'x');
    EXPECT_EQ(active[9][0], ' ');
    // Close stores the check marks left by mactive. Entries 64 and 2 began as false and 65 and 1
    // as true, so all four must change for the checks below to pass.
    form->closeb->click();
  });
  // Drum rows go to entries 64-71, then the tracks.
  EXPECT_TRUE(TrackAudible[kMaxTracks + 0]);
  EXPECT_FALSE(TrackAudible[kMaxTracks + 1]);
  EXPECT_TRUE(TrackAudible[0]);
  EXPECT_FALSE(TrackAudible[1]);
  EXPECT_TRUE(TrackAudible[2]);

  // Without drums (and always in FT2 mode) only the tracks are listed.
  FT2Mode = true;
  // DrumsOn is still true here, so the count of 3 comes from FT2Mode alone.
  Run([this] { EXPECT_EQ(form->trackl->count(), 3); });
  FT2Mode = false;
  DrumsOn = false;
}

// The cases run in order of precedence: the name already in the edit, the module's path with its
// extension replaced, the title in the program folder, and "Untitled" when the title holds
// characters such as "/" and "?".
TEST_F(BuildFormTest, BrowseProposesANameAndAddsWav) {
  const fs::path program = ProgramFolder();
  const struct {
    const char* edit;
    const char* module_file;
    const char* title;
    std::string proposed;
  } cases[] = {
      {"/music/out.wav", "/songs/tune.vq2", "Tune", "/music/out.wav"},
      {"", "/songs/tune.vq2", "Tune", "/songs/tune.WAV"},
      {"", "", "Night Drive", (program / "Night Drive.WAV").string()},
      {"", "", "bad/name?", (program / "Untitled.WAV").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    ModuleFileName = c.module_file;
    ModuleTitle = c.title;
    WaveExportSettings.FileName = c.edit;
    FileDialogResult chosen;
    chosen.files = {QStringLiteral("/music/picked")};
    // The answer must be queued before Run, because the click asks for it at once.
    script->Push({ScriptedPrompts::Kind::SaveDialog, kIdOk, std::nullopt, chosen});
    Run([this] { form->browseb->click(); });
    ASSERT_FALSE(script->Asked().empty());
    EXPECT_EQ(script->Asked().back().dialog.file_name.toStdString(), c.proposed);
    EXPECT_EQ(script->Asked().back().dialog.title, "Export as...");
    // The picked name had no extension and gains ".wav". Run ends with Cancel here, so the name
    // reaches the settings without Close or Export.
    EXPECT_EQ(WaveExportSettings.FileName.View(), "/music/picked.wav");
  }
}

TEST_F(BuildFormTest, TextsOfRatesPositionsAndTheEstimate) {
  const std::pair<const char*, std::uint32_t> rates[] = {
      {"44 100 Hz", 44100}, {"32000 Hz", 32000}, {"Hz", 0}, {"", 0}, {"9x6y0", 960}};
  for (const auto& [text, value] : rates) EXPECT_EQ(DigitsValue(QString::fromLatin1(text)), value) << text;
  // Each entry is text, fallback, expected value. "1g" gives the fallback 0 and not 1, so a valid
  // beginning is not enough, and a sign is refused too.
  const std::tuple<const char*, int, int> positions[] = {{"0A", 0, 10}, {"ff", 0, 255}, {"zz", 2, 2},
                                                         {"", 0, 0},    {"-1", 2, 2},   {"1g", 0, 0}};
  for (const auto& [text, invalid, value] : positions)
    EXPECT_EQ(HexPosition(QString::fromLatin1(text), invalid), value) << text;

  EXPECT_EQ(PresetOf(5, 48000), 5);
  EXPECT_EQ(PresetOf(3, 48000), 3);
  // Format 3 occurs with 44100 and 48000 only, so 32000 falls back to item 0, "(User defined)".
  EXPECT_EQ(PresetOf(3, 32000), 0);
  EXPECT_EQ(PresetOf(1, 22050), 1);

  // 3 hours at 96 kHz in 24-bit stereo: more than 4 GiB, whole, and the length.
  const std::uint64_t frames = 3ull * 3600 * 96000;
  // 1,036,800,000 frames of 6 bytes make 6,220,800,000 bytes, which 32 bits cannot hold. The
  // length is 10,800 s, or 180 min.
  const QString text = SizeEstimateText(frames, 6, 96000, true);
  EXPECT_TRUE(text.contains(QStringLiteral("(6220800000 bytes)"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("180 min 0 s"))) << text.toStdString();
  EXPECT_TRUE(SizeEstimateText(44100, 4, 44100, false).contains(QStringLiteral("(176400 octets)")));
  // 66150 frames at 44100 Hz last 1.5 s and show as 2 s, so the fraction is not cut off.
  EXPECT_TRUE(SizeEstimateText(66150, 4, 44100, true).endsWith(QStringLiteral("0 min 2 s")));
  // A rate text without digits shows no length.
  EXPECT_EQ(SizeEstimateText(100, 4, 0, true).split(QLatin1Char('\n')).last(), QString());
}

// Positions run from 0 to 2. Previous at 0 and next at 2 must make no call, leaving next from 0
// and previous from 2, which both ask for 1. The replaced MovePosition only records, so
// CurPosition is set by hand.
TEST_F(BuildFormTest, TransportMovesWithinTheSong) {
  SongLength = 3;
  std::vector<int> moves;
  form->MovePosition = [&moves](int p) { moves.push_back(p); };
  Run([&] {
    CurPosition = 0;
    form->tprevb->trigger();
    form->tnextb->trigger();
    CurPosition = 2;
    form->tnextb->trigger();
    form->tprevb->trigger();
  });
  EXPECT_EQ(moves, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace sorv
