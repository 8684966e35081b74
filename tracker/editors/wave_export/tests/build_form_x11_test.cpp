// The Wave export dialog on the X server of the test display, driven by real keys and clicks (xdotool): the
// rules of presets, rates, positions, range buttons, Reset, Cancel and the summary switch as one table; the
// record after Close and again after the settings were written and read back; and the pictures of the
// export, summary and properties dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWindow>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/properties/params_form.h"
#include "tracker/editors/song_summary/summary_form.h"
#include "tracker/editors/wave_export/build_form.h"
#include "tracker/engine/player.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_pictures.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

// True only when xdotool ended by itself within five seconds with exit code 0. A program that is
// not installed never starts, so the wait fails and the answer is false; SetUp uses that to skip
// the tests.
bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The condition is never true, so only the time limit ends the wait. The events xdotool causes
// come from another process through the X server, and they reach the widgets only while the event
// loop runs.
void Settle(int ms = 60) {
  test::ProcessUntil([] { return false; }, ms);
}

// One user gesture.
struct Step {
  enum Kind { Click, Keys, Type } kind;
  const char* target;  // the control clicked (Click), or the keys / text
};

// A byte image of the whole global record, so that a change in any field shows in one comparison
// without naming the fields.
std::vector<std::uint8_t> RecordBytes() {
  std::vector<std::uint8_t> b(sizeof(TWaveExportSettings));
  std::memcpy(b.data(), &WaveExportSettings, b.size());
  return b;
}

// The LoadRoutine slot of an export entry holds flag bits in these tests, not the address of a
// function. The number is turned into a pointer here and SetUp casts it to the slot's type;
// calling such an entry would jump to that small number.
std::uint8_t* ExportFlagsAsRoutine(std::uintptr_t flags) {
  return reinterpret_cast<std::uint8_t*>(flags);
}

// The dialog reads the song and the export settings from globals. SetUp therefore fills them with
// known values, a test changes what it needs, and only then does Open create the form. Do plays
// the gestures one by one on the shown window.
class BuildFormX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The locks belong to the process, so they are created only if nothing else has done so yet.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
    // The settings keys are open from here on, as after the program's start.
    LoadSettings();
  }
  void SetUp() override {
    // A skip here leaves SetUp at once and the test body does not run, but TearDown still does. It
    // must therefore cope with globals that were never filled.
    if (!test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!Xdotool({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is not installed";
    SetFormsEnglish(true);
    Language = 1;
    FT2Mode = false;
    ResetModule(kResetAll);
    SetTrackCount(4);
    DrumsOn = false;
    // Ten positions, the current one at 4 and a loop over 2..6 give All, Pattern and Loop three
    // different ranges, so the range cases can tell the buttons apart.
    SongLength = 10;
    CurPosition = 4;
    LoopStartOrder = 2;
    LoopEndOrder = 6;
    // Position p lasts p + 1 seconds at 44100 frames a second. The loop 2..6 then lasts 3 + 4 + 5
    // + 6 + 7 = 25 seconds, the time the Loop case looks for in the size text.
    for (int p = 0; p < 10; ++p) OrderDurations[static_cast<std::size_t>(p)] = 44100 * (p + 1);
    TrackNames[1] = "Bass";
    TrackAudible.fill(true);
    ResetWaveExportSettings();
    WaveExportSettings.FileName = "/tmp/song.wav";
    // These are the values the Reset case expects back: 8-bit Mono, 22050 Hz, mode 2, which is
    // Cubic in the names below, and a filter half length of 48, shown as 2 * 48 + 1 = 97 points.
    BuildPreferences = {1, 1, 22050, 2, 48};
    // The interpolation modes DEFAULT.vqx adds, by name only: the dialog lists them.
    const char* names[] = {"No interpolation", "Linear", "Cubic", "Sinc 8"};
    for (int m = 0; m < 4; ++m) {
      InterpolationModes[static_cast<std::size_t>(m)].Flags = 3;
      InterpolationModes[static_cast<std::size_t>(m)].Name = names[m];
    }
    InterpolationModeCount = 4;
    ExportFormatTable = {};
    ExportFormatTable.Entries[0].Extension = ".WAV";
    // Only .WAV carries the summary flag. The .RAW entry keeps the empty slot from the cleared
    // table, and the two Save Summary cases rest on that difference.
    ExportFormatTable.Entries[0].LoadRoutine =
        reinterpret_cast<SampleLoadRoutine>(ExportFlagsAsRoutine(kExportCarriesSummary));
    ExportFormatTable.Entries[1].Extension = ".RAW";
    ExportFormatTable.Count = 2;
  }
  void TearDown() override {
    ExportFormatTable = {};
    InterpolationModeCount = 1;
    ResetModule(kResetAll);
  }

  // Set the globals before calling this, since the form opens on them. A failed ASSERT in Show
  // returns from Show only, so the form is handed back even then and the test goes on with a
  // recorded failure.
  std::unique_ptr<TBuildForm> Open() {
    std::unique_ptr<TBuildForm> form(CreateForm<TBuildForm>());
    Show(form.get());
    return form;
  }
  static void Show(QWidget* w) {
    w->move(40, 40);
    w->show();
    // The window must be on the screen before anything is clicked, because the pointer is moved to
    // real screen coordinates.
    ASSERT_TRUE(test::ProcessUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    // The key and type commands name no window and go to the one that has the input focus, so the
    // focus is given explicitly. The wait for activation after it has a limit of one second and
    // its result is not checked.
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w->winId())});
    test::ProcessUntil([&] { return w->isActiveWindow(); }, 1000);
  }
  static void Do(QWidget* form, const Step& s) {
    switch (s.kind) {
      case Step::Click: {
        // The target of a click is the widget's object name. A wrong name fails here with the name
        // in the message, and the steps after it still run because ASSERT leaves only this
        // function.
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(s.target));
        ASSERT_NE(w, nullptr) << s.target;
        const QPoint p = w->mapToGlobal(w->rect().center());
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                 QString::number(p.y())});
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        break;
      }
      // Keys are separated by spaces and pressed in turn: "alt+p End" is Alt+P followed by End.
      case Step::Keys:
        Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
                QString::fromLatin1(s.target).split(QLatin1Char(' ')));
        break;
      case Step::Type:
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                 QString::fromLatin1(s.target)});
        break;
    }
    // The next step or check must see the effect of this one, so the events are worked off after
    // each gesture.
    Settle();
  }
};

TEST_F(BuildFormX11, DialogRulesByKeysAndClicks) {
  using S = Step;
  struct Case {
    const char* name;
    // May be null; the dialog then opens on the reset record with the file name /tmp/song.wav.
    std::function<void()> before;  // the state the dialog opens on
    std::vector<Step> steps;
    std::function<void(TBuildForm&)> check;
  };
  // Shared by the two lambdas of the Cancel case: the first stores the bytes, the second compares
  // with them. They are declared outside the table because the lambdas hold references to them
  // while the loop runs.
  const std::vector<std::uint8_t>* unchanged = nullptr;
  std::vector<std::uint8_t> cancel_before;
  const std::vector<Case> cases = {
      {"DAT mastering sets its format and rate",
       nullptr,
       {{S::Keys, "alt+p End"}},
       [](TBuildForm& f) {
         EXPECT_EQ(f.presetc->currentText(), "DAT mastering");
         EXPECT_EQ(f.formatc->currentText(), "24-bit Stereo");
         EXPECT_EQ(f.frequencyc->currentText(), "48 000 Hz");
       }},
      {"16-bit Stereo at 48000 Hz is DAT quality",
       nullptr,
       {{S::Keys, "alt+p End"}, {S::Keys, "alt+m Up Up"}},
       [](TBuildForm& f) {
         // The preset leaves the format at 24-bit Stereo, the sixth entry. Two steps up pass
         // 24-bit Mono and end on 16-bit Stereo; the rate stays at 48000, and the preset name
         // follows from the pair.
         EXPECT_EQ(f.formatc->currentText(), "16-bit Stereo");
         EXPECT_EQ(f.presetc->currentText(), "DAT quality");
       }},
      {"a typed rate of 32000 is user defined",
       nullptr,
       {{S::Keys, "alt+f ctrl+a"}, {S::Type, "32000"}},
       [](TBuildForm& f) { EXPECT_EQ(f.presetc->currentText(), "(User defined)"); }},
      {"a stored 32000 Hz shows unspaced, no item",
       [] { WaveExportSettings.Rate = 32000; },
       {},
       [](TBuildForm& f) {
         // Index -1 means that no list entry was matched. The text is then built from the plain
         // number, while the entries of the list group their digits, as in "48 000 Hz".
         EXPECT_EQ(f.frequencyc->currentIndex(), -1);
         EXPECT_EQ(f.frequencyc->currentText(), "32000 Hz");
         EXPECT_EQ(f.presetc->currentText(), "(User defined)");
       }},
      {"letters in the last position read as 2",
       [] {
         WaveExportSettings.FromPosition = 1;
         WaveExportSettings.ToPosition = 7;
       },
       {{S::Click, "tot"}, {S::Keys, "ctrl+a"}, {S::Type, "zz"}},
       [](TBuildForm& f) {
         // The fallback 2 is not below the first position 1, so the first position is not pulled
         // down with it.
         EXPECT_EQ(f.ToPosition(), 2);
         EXPECT_EQ(f.FromPosition(), 1);
       }},
      {"letters in the first position read as 0",
       [] {
         WaveExportSettings.FromPosition = 3;
         WaveExportSettings.ToPosition = 7;
       },
       {{S::Click, "fromt"}, {S::Keys, "ctrl+a"}, {S::Type, "qq"}},
       [](TBuildForm& f) { EXPECT_EQ(f.FromPosition(), 0); }},
      {"a first position above the last moves the last up",
       [] {
         WaveExportSettings.FromPosition = 1;
         WaveExportSettings.ToPosition = 3;
       },
       {{S::Click, "fromt"}, {S::Keys, "ctrl+a"}, {S::Type, "08"}},
       [](TBuildForm& f) {
         // The typed 8 is above the stored last position 3, so the last one follows to 8 and is
         // shown with two digits like the first.
         EXPECT_EQ(f.tot->text(), "08");
         EXPECT_EQ(f.ToPosition(), 8);
       }},
      {"0..9 of ten positions is All",
       [] {
         WaveExportSettings.FromPosition = 0;
         WaveExportSettings.ToPosition = 9;
       },
       {},
       [](TBuildForm& f) { EXPECT_TRUE(f.allc->isChecked()); }},
      {"the current position twice is Pattern",
       [] { WaveExportSettings.FromPosition = WaveExportSettings.ToPosition = 4; },
       {},
       [](TBuildForm& f) { EXPECT_TRUE(f.patternc->isChecked()); }},
      {"the loop's positions are Loop",
       [] {
         WaveExportSettings.FromPosition = 2;
         WaveExportSettings.ToPosition = 6;
       },
       {},
       [](TBuildForm& f) { EXPECT_TRUE(f.loopc->isChecked()); }},
      {"another range is Range, and a click on Loop writes the loop",
       [] {
         WaveExportSettings.FromPosition = 1;
         WaveExportSettings.ToPosition = 3;
       },
       {{S::Click, "loopc"}},
       [](TBuildForm& f) {
         EXPECT_EQ(f.fromt->text(), "02");
         EXPECT_EQ(f.tot->text(), "06");
         EXPECT_TRUE(f.sizet->toPlainText().contains(QStringLiteral("0 min 25 s")))
             << f.sizet->toPlainText().toStdString();
       }},
      {"the last position's arrow selects Range",
       [] {
         // This range opens as All, as the case of 0..9 shows, so a checked Range button can only
         // come from the click.
         WaveExportSettings.FromPosition = 0;
         WaveExportSettings.ToPosition = 9;
       },
       {{S::Click, "tos"}},
       [](TBuildForm& f) { EXPECT_TRUE(f.rangec->isChecked()); }},
      {"Reset takes the defaults of the quality settings only",
       [] { WaveExportSettings.Gain = 7; },
       {{S::Click, "resetb"}},
       [](TBuildForm& f) {
         EXPECT_EQ(f.formatc->currentText(), "8-bit Mono");
         EXPECT_EQ(f.frequencyc->currentText(), "22 050 Hz");
         EXPECT_EQ(f.mixc->currentText(), "Cubic");
         EXPECT_EQ(f.cfilters->currentText(), "97-point (Hi-Q)");
         // The gain and the file name are not among the quality settings: the stored 7 and the
         // path must survive the click.
         EXPECT_EQ(f.gains->value(), 7);
         EXPECT_EQ(f.wavefile->text(), "/tmp/song.wav");
       }},
      {"Save Summary follows the format's flag",
       nullptr,
       {{S::Click, "wavefile"}, {S::Keys, "ctrl+a"}, {S::Type, "/tmp/a.raw"}},
       [](TBuildForm& f) { EXPECT_FALSE(f.infoc->isEnabled()); }},
      {"a .wav name enables it again, an unknown one leaves it",
       nullptr,
       {{S::Click, "wavefile"},
        {S::Keys, "ctrl+a"},
        {S::Type, "/tmp/a.raw"},
        {S::Keys, "ctrl+a"},
        {S::Type, "/tmp/b.wav"},
        {S::Keys, "ctrl+a"},
        {S::Type, "/tmp/c.xyz"}},
       [](TBuildForm& f) { EXPECT_TRUE(f.infoc->isEnabled()); }},
      {"Cancel stores nothing",
       [&] {
         // Taken after the loop has reset the record and before the dialog opens, so that it is
         // exactly the state Cancel has to leave.
         cancel_before = RecordBytes();
         unchanged = &cancel_before;
       },
       {{S::Keys, "alt+p End"}, {S::Click, "trackl"}, {S::Click, "cancelb"}},
       [&](TBuildForm& f) {
         EXPECT_EQ(RecordBytes(), *unchanged);
         EXPECT_TRUE(TrackAudible[0] && TrackAudible[1] && TrackAudible[2] && TrackAudible[3]);
         EXPECT_EQ(f.CloseAction, kCloseActionNone);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same record, file name and track selection, because the dialog of
    // the case before may have changed them.
    ResetWaveExportSettings();
    WaveExportSettings.FileName = "/tmp/song.wav";
    TrackAudible.fill(true);
    if (c.before) c.before();
    std::unique_ptr<TBuildForm> form = Open();
    for (const Step& s : c.steps) Do(form.get(), s);
    c.check(*form);
    form->hide();
  }
}

TEST_F(BuildFormX11, CloseStoresTheRecordAndTheSettingsBringItBack) {
  WaveExportSettings.FromPosition = 0;
  WaveExportSettings.ToPosition = 9;
  std::unique_ptr<TBuildForm> f = Open();
  using S = Step;
  for (const Step& s :
       std::vector<Step>{{S::Keys, "alt+p End"},  // DAT mastering
                                                  // The last one first: its digits one by one never fall
                                                  // below the first position, which would move that down.
                         {S::Click, "tot"},
                         {S::Keys, "ctrl+a"},
                         {S::Type, "05"},
                         {S::Click, "fromt"},
                         {S::Keys, "ctrl+a"},
                         {S::Type, "03"},
                         {S::Click, "realtimec"},
                         {S::Click, "infoc"}})
    Do(f.get(), s);
  // The second track's row unticked with a click on its box.
  QListWidgetItem* bass = f->trackl->item(1);
  // A list row is not a widget, so Do cannot find it by name. Its rectangle is in viewport
  // coordinates and is mapped from there; ten pixels from the left edge lies on the check box.
  const QRect box = f->trackl->visualItemRect(bass);
  const QPoint p = f->trackl->viewport()->mapToGlobal(QPoint(box.left() + 10, box.center().y()));
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
           QString::number(p.y())});
  Xdotool({QStringLiteral("click"), QStringLiteral("1")});
  Settle();
  EXPECT_EQ(bass->text(), "1 Bass");
  EXPECT_EQ(f->fromt->text(), "03");
  EXPECT_EQ(f->FromPosition(), 3);
  EXPECT_EQ(f->ToPosition(), 5);
  EXPECT_EQ(f->trackl->item(0)->text(), "Track 0");
  Do(f.get(), {S::Click, "closeb"});
  EXPECT_EQ(f->CloseAction, kCloseActionClose);
  EXPECT_FALSE(TrackAudible[1]);
  EXPECT_TRUE(TrackAudible[0]);

  // Starts zeroed, so a field that is not set below is expected to be zero in the stored record.
  TWaveExportSettings expected{};
  expected.FileName = "/tmp/song.wav";
  expected.SaveSummary = 1;
  // Copied from the record itself, so this field always compares equal and is not tested here.
  expected.Summary = WaveExportSettings.Summary;
  expected.FromPosition = 3;
  expected.ToPosition = 5;
  // A 24-bit sample counts as four bytes in the record, which makes a stereo frame 2 * 4 = 8
  // bytes.
  expected.BytesPerSample = 4;
  expected.Channels = 2;
  expected.BytesPerFrame = 8;
  expected.Gain = 4;
  expected.InterpolationMode = 1;
  expected.Polyphony = 1;
  expected.TrackEffects = 1;
  expected.Marker = 1;
  expected.Rate = 48000;
  expected.FilterHalfLength = 12;
  expected.RealTime = 1;
  const auto* got = reinterpret_cast<const std::uint8_t*>(&WaveExportSettings);
  const auto* want = reinterpret_cast<const std::uint8_t*>(&expected);
  // Byte by byte, so that a failure gives the offset of the field that differs.
  for (std::size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;

  // A restart: the settings are written, the record starts over, the settings are read.
  const auto params = PackLastBuildParams();
  SaveLastBuild();
  ResetWaveExportSettings();
  // A rate that is neither the saved 48000 nor the default. If LoadSettings left the record alone,
  // the comparison of the packed parameters would show it.
  WaveExportSettings.Rate = 11025;
  LoadSettings();
  EXPECT_EQ(PackLastBuildParams(), params);
  EXPECT_EQ(WaveExportSettings.FileName.View(), "/tmp/song.wav");
  std::unique_ptr<TBuildForm> again = Open();
  // The form is created anew, so the preset name has to be found again from the loaded values.
  EXPECT_EQ(again->presetc->currentText(), "DAT mastering");
  EXPECT_TRUE(again->realtimec->isChecked());
  EXPECT_EQ(again->wavefile->text(), "/tmp/song.wav");
}

TEST_F(BuildFormX11, PicturesOfTheDialogs) {
  for (bool english : {true, false}) {
    SetFormsEnglish(english);
    Language = english ? 1 : 0;
    ApplyLanguageTexts(Language);
    std::unique_ptr<TBuildForm> f = Open();
    Settle(150);
    // No comparison with a stored picture is made here; the test asks only that the result of
    // saving is not empty.
    EXPECT_FALSE(test::SaveScreenshot(f->grab().toImage(), english
                                                               ? QStringLiteral("wave_export_dialog_english")
                                                               : QStringLiteral("wave_export_dialog_french"))
                     .isEmpty());
    // The title is the same in both languages, while the button text follows the language.
    EXPECT_EQ(f->windowTitle(), "Wave Export");
    EXPECT_EQ(f->closeb->text(), english ? "&Close" : "&Fermer");
    f->hide();
  }
  // Back to English after the French round, for the dialogs that follow.
  SetFormsEnglish(true);
  ApplyLanguageTexts(1);
  ModuleTitle = "Noise Study";
  ModuleSummary.Include[1] = 1;
  ModuleSummary.Artist = "Ada Quill";
  ModuleSummary.Comments = "first line\r\nsecond line";
  std::unique_ptr<TSummaryForm> summary(CreateForm<TSummaryForm>());
  Show(summary.get());
  Settle(150);
  // The song keeps its comment lines with CR LF; the text field gives them back with LF alone.
  EXPECT_EQ(summary->icmtt->toPlainText(), "first line\nsecond line");
  EXPECT_FALSE(
      test::SaveScreenshot(summary->grab().toImage(), QStringLiteral("song_summary_dialog")).isEmpty());
  summary->hide();

  ModuleFileName.clear();
  // A cover: a small gradient.
  std::vector<std::uint8_t> rgb(96 * 64 * 3);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      // Three bytes a pixel, row after row. The largest values are 95 * 2 = 190 and 63 * 3 = 189,
      // so nothing wraps in a byte.
      std::uint8_t* px = &rgb[static_cast<std::size_t>((y * 96 + x) * 3)];
      px[0] = static_cast<std::uint8_t>(x * 2);
      px[1] = static_cast<std::uint8_t>(y * 3);
      px[2] = 160;
    }
  }
  ASSERT_TRUE(EncodeModulePicture(rgb, 96, 64, 90, ModulePictures[0]));
  // Copied with its closing zero into a fixed array, so a longer text must still fit there.
  std::strcpy(ModuleMessage.data(), "A short message\n\tindented with a tab");
  std::unique_ptr<TParamsForm> params(CreateForm<TParamsForm>());
  Show(params.get());
  const char* pages[] = {"properties_general", "properties_message", "properties_pictures"};
  for (int page = 0; page < 3; ++page) {
    params->parameters->setCurrentIndex(page);
    // The page order is that of the names above, so index 2 is the pictures page. The row of the
    // cover is selected there before the picture is taken.
    if (page == 2) params->lpict->setCurrentRow(0);
    Settle(150);
    EXPECT_FALSE(test::SaveScreenshot(params->grab().toImage(), QString::fromLatin1(pages[page])).isEmpty());
  }
  params->hide();
}

}  // namespace
}  // namespace sorv
