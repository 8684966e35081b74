// The instrument editor on the X server of the test display with real mouse events (xdotool) on the
// note-map keyboard and the envelope view, and pictures of its pages in both modes and of the chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/instrument/instrument_editor.h"
#include "tracker/editors/instrument/tests/instrument_fixture.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/vqe.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

bool RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(2000)) return false;
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, 5000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

constexpr int kKeyOffsets[12] = {1, 6, 10, 15, 19, 28, 33, 37, 42, 46, 51, 55};

// A point inside the key of a note, from the keyboard's geometry: 63 pixels an octave, white keys 46 rows
// high, black keys 27.
QPoint KeyPoint(int note) {
  const int pitch = (note - 1) % 12, octave = (note - 1) / 12;
  const bool black = pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
  return {63 * octave + kKeyOffsets[pitch] + (black ? 3 : 4), black ? 12 : 40};
}

struct Pt {
  int position, value;
  bool operator==(const Pt&) const = default;
};

class InstrumentEditorX11Test : public InstrumentFixture {
 protected:
  void SetUp() override {
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xdotool")}))
      GTEST_SKIP() << "xdotool is missing";
    InstrumentFixture::SetUp();
    for (int s : {1, 2, 3}) {
      Pool(s, 1000, 37 + 12 * s);
      SampleNames[s].Assign("sample " + std::to_string(s));
    }
    Entries(1, {1, 2});
    InstrumentNames[1].Assign("lead");
    form = CreateForm<TIParamForm>();
    chooser = CreateForm<TSAddForm>(form);
    form->Chooser = chooser;
    form->move(30, 30);
    form->show();
    ASSERT_TRUE(
        test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    form->ApplyModuleMode();
    form->FillSampleList();
    form->FormActivate();
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    delete form;
    InstrumentFixture::TearDown();
  }
  void Xdo(const QStringList& args) {
    ASSERT_TRUE(RunProgram(QStringLiteral("xdotool"), args)) << args.join(' ').toStdString();
    test::ProcessUntil([] { return false; }, 60);
  }
  void MoveTo(QWidget* w, QPoint p) {
    const QPoint g = w->mapToGlobal(p);
    Xdo({QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())});
  }
  void Press(int button) { Xdo({QStringLiteral("mousedown"), QString::number(button)}); }
  void Release(int button) { Xdo({QStringLiteral("mouseup"), QString::number(button)}); }
  void ClickAt(QWidget* w, QPoint p, int button) {
    MoveTo(w, p);
    Press(button);
    Release(button);
  }
  // Envelope units to pixels of the view, the inverse of the page's own conversion.
  QPoint EnvelopePoint(int position, int value) const {
    const auto& m = form->Envelope.Manager;
    return {static_cast<int>(std::ceil(position * m.ScaleX)) + 4,
            184 - static_cast<int>(std::ceil(value * m.ScaleY))};
  }
  std::vector<Pt> Points() const {
    std::vector<Pt> out;
    const TEnvelope& e = InstrumentEnvelopes[1][kVolumeEnvelope];
    for (int i = 0; i < e.PointCount; ++i) out.push_back({e.Points[i].Position, e.Points[i].Value});
    return out;
  }
  void Shot(const char* name) {
    test::ProcessUntil([] { return false; }, 80);
    test::SaveScreenshot(form->grab().toImage(), QString::fromLatin1(name));
  }

  TIParamForm* form = nullptr;
  TSAddForm* chooser = nullptr;
  bool started = false;
};

TEST_F(InstrumentEditorX11Test, KeyboardClicksAssignDragsAndPicks) {
  int clicks = 0, alt_clicks = 0;
  auto& keyboard = *form->mtkeys->Keyboard;
  const auto click = keyboard.OnKeyClick, alt = keyboard.OnKeyAltClick;
  keyboard.OnKeyClick = [&, click](int note) { ++clicks, click(note); };
  keyboard.OnKeyAltClick = [&, alt](int note) { ++alt_clicks, alt(note); };
  // Entry 1 is current: no key is mapped to it yet.
  form->lvsamples->setCurrentRow(1);
  ASSERT_EQ(CurSampleEntry, 1);
  Shot("instrument_keys_unmapped");

  ClickAt(form->mtkeys, KeyPoint(13), 1);
  // A drag along the white keys from C to G of the third octave: the black keys above are not passed.
  MoveTo(form->mtkeys, KeyPoint(25));
  Press(1);
  for (int note : {27, 29, 30, 32}) MoveTo(form->mtkeys, KeyPoint(note));
  Release(1);
  // A black key clicked on its own.
  ClickAt(form->mtkeys, KeyPoint(38), 1);
  std::vector<int> mapped;
  for (int n = 1; n <= 96; ++n)
    if (Instruments[1].NoteMap[n - 1] == 1) mapped.push_back(n);
  EXPECT_EQ(mapped, (std::vector<int>{13, 25, 27, 29, 30, 32, 38}));
  Shot("instrument_keys_mapped");

  // A press on a key that is already mapped to the current entry calls nothing.
  const int before = clicks;
  ClickAt(form->mtkeys, KeyPoint(29), 1);
  ClickAt(form->mtkeys, KeyPoint(29), 3);
  EXPECT_EQ(clicks, before);
  EXPECT_EQ(alt_clicks, 0);

  // A right click on a key of entry 0 makes entry 0 current and selects it.
  ClickAt(form->mtkeys, KeyPoint(60), 3);
  EXPECT_EQ(alt_clicks, 1);
  EXPECT_EQ(CurSampleEntry, 0);
  EXPECT_EQ(form->lvsamples->currentRow(), 0);

  // Lit keys while a voice of the instrument holds note 49; a released voice (flag bit 3) lights nothing.
  TVoice& v = TrackVoices[2].Voices[1];
  v.Instrument = 1;
  v.Data = &v;
  v.Note = 49;
  TVoice& released = TrackVoices[5].Voices[0];
  released = v;
  released.Note = 51;
  released.Flags = 8;
  form->UpdatePlayMarkers();
  EXPECT_EQ(form->KeyStates[48], 1);
  EXPECT_EQ(form->KeyStates[50], 0);
  // The lit face of a mapped white key is the key sheet's left half, row 49 on.
  const QPoint lit = KeyPoint(49);
  EXPECT_EQ(form->mtkeys->Picture.pixel(lit.x(), 20) & 0xFFFFFF,
            form->mtkeys->Keyboard->KeyPictures.pixel(9 * 0 + 1 + 4, 49 + 20) & 0xFFFFFF);
  Shot("instrument_keys_lit");
  v = {};
  released = {};
  form->UpdatePlayMarkers();
  EXPECT_EQ(form->KeyStates[48], 0);
}

TEST_F(InstrumentEditorX11Test, EnvelopeViewMouse) {
  form->pages->setCurrentWidget(form->envs);
  test::ProcessUntil([&] { return form->envp->isVisible(); });
  QWidget* view = form->envp;
  const auto right = [&](int p, int v) { ClickAt(view, EnvelopePoint(p, v), 3); };
  const auto middle = [&](int p, int v) { ClickAt(view, EnvelopePoint(p, v), 2); };
  right(150, 40);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}})) << "the first point goes to 0";
  right(200, 20);
  right(300, 10);
  right(100, 60);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {100, 60}, {200, 20}, {300, 10}}));
  middle(100, 60);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {200, 20}, {300, 10}}));
  // A drag past the right neighbour stops one tick short of it.
  MoveTo(view, EnvelopePoint(200, 20));
  Press(1);
  for (int p : {240, 280, 320}) MoveTo(view, EnvelopePoint(p, 50));
  Release(1);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {299, 50}, {300, 10}}));
  EXPECT_EQ(form->ex->text(), QStringLiteral("299"));
  EXPECT_EQ(form->ey->text(), QStringLiteral("50"));
  // Right with the left button held deletes the point the left press selected.
  MoveTo(view, EnvelopePoint(300, 10));
  Press(1);
  Press(3);
  Release(3);
  Release(1);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {299, 50}}));
  right(150, 30);

  // Sustain on point 1 and the loop 0..2, then a point inserted before them keeps them on their points.
  form->esustc->click();
  form->eloopc->click();
  form->eloopes->setValue(2);
  form->esusts->setValue(1);
  right(60, 20);
  const TEnvelope& e = InstrumentEnvelopes[1][kVolumeEnvelope];
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {60, 20}, {150, 30}, {299, 50}}));
  EXPECT_EQ(e.SustainPoint, 2);
  EXPECT_EQ(e.LoopStart, 0);
  EXPECT_EQ(e.LoopEnd, 3);
  EXPECT_EQ(form->esusts->value(), 2);
  EXPECT_EQ(form->eloopss->maximum(), 2);
  middle(60, 20);

  // The scale tool: the right edge dragged to 200 and applied by a double click.
  form->pescale->trigger();
  ASSERT_TRUE(form->Envelope.Manager.ScaleToolActive);
  // Play marks of a voice at tick 100, shown with the frame.
  TVoice& v = TrackVoices[0].Voices[0];
  v.Instrument = 1;
  v.Data = &v;
  v.Note = 49;
  v.VolEnvPos = 100;
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags |= kEnvelopeOn;
  form->UpdatePlayMarkers();
  Shot("instrument_envelopes_module");
  v = {};
  form->UpdatePlayMarkers();
  const auto& m = form->Envelope.Manager;
  MoveTo(view, {m.PixelX(299), m.PixelY(40)});
  Press(1);
  for (int p : {260, 230, 200}) MoveTo(view, {EnvelopePoint(p, 40).x(), m.PixelY(40)});
  Release(1);
  EXPECT_EQ(form->Envelope.Manager.ScaleRight, 200);
  MoveTo(view, EnvelopePoint(50, 5));
  Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
       QStringLiteral("40"), QStringLiteral("1")});
  EXPECT_FALSE(form->Envelope.Manager.ScaleToolActive);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {100, 30}, {200, 50}}));
  // Started again and cancelled by a right click: nothing scaled.
  form->pescale->trigger();
  MoveTo(view, {m.PixelX(200), m.PixelY(40)});
  Press(1);
  MoveTo(view, {EnvelopePoint(320, 40).x(), m.PixelY(40)});
  Release(1);
  right(30, 30);
  EXPECT_FALSE(form->Envelope.Manager.ScaleToolActive);
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 40}, {100, 30}, {200, 50}}));

  // The record as a whole, and the mixer's table equals what the builder makes of the same points.
  EXPECT_EQ(e.Flags, kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop);
  EXPECT_EQ(e.PointCount, 3);
  EXPECT_EQ(e.SustainPoint, 1);
  EXPECT_EQ(e.LoopStart, 0);
  EXPECT_EQ(e.LoopEnd, 2);
  InstrumentEnvelopes[9] = InstrumentEnvelopes[1];
  BuildEnvelopeTables(9, kBuildBothEnvelopes);
  EXPECT_EQ(EnvelopeTables[1].Volume, EnvelopeTables[9].Volume);

  // Saved by the page's command and loaded into another instrument: the same 72 bytes.
  const QString file = QString::fromStdString((fs::temp_directory_path() / "instr_x11_envelope").string());
  form->ESave(file);
  ASSERT_TRUE(fs::exists((file + ".VQE").toStdString()));
  CurInstrument = 4;
  form->ELoad(file + ".VQE");
  fs::remove((file + ".VQE").toStdString());
  EXPECT_EQ(std::memcmp(&InstrumentEnvelopes[4][kVolumeEnvelope], &e, sizeof(TEnvelope)), 0);
  CurInstrument = 1;
}

TEST_F(InstrumentEditorX11Test, PagesInBothModesAndTheChooser) {
  Instruments[1].NoteMap[30] = 1;
  Instruments[1].Cutoff = 2500;
  Instruments[1].KindFlags = kInstrumentFilterOn;
  form->ShowSynthSettings();
  EXPECT_EQ(form->cutofft->text(), QStringLiteral("2500"));
  form->pages->setCurrentIndex(0);
  Shot("instrument_general_module");
  form->pages->setCurrentIndex(1);
  Shot("instrument_synth_module");
  EXPECT_TRUE(form->pages->isTabVisible(1));

  // A typed number beyond the bar is held to it.
  form->cutofft->setText(QString());
  form->cutofft->setFocus();
  form->activateWindow();
  test::ProcessUntil([&] { return form->isActiveWindow(); }, 1000);
  form->cutofft->setFocus();
  Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("99999")});
  EXPECT_EQ(Instruments[1].Cutoff, 11000);
  EXPECT_EQ(form->cutoffb->value(), 11000);

  FT2Mode = true;
  XMSampleNames[1][0].Assign("ft2 sample");
  XMSamples[1][0].Frames = 100;
  Instruments[1].SampleCount = 16;
  form->ApplyModuleMode();
  form->FillSampleList();
  EXPECT_FALSE(form->pages->isTabVisible(1));
  EXPECT_FALSE(form->nnac->isEnabled());
  EXPECT_FALSE(form->eflt->isEnabled());
  EXPECT_FALSE(form->mapply1->isEnabled());
  EXPECT_TRUE(form->mapply3->isEnabled());
  EXPECT_TRUE(form->mar->isEnabled());
  EXPECT_EQ(form->lvsamples->count(), 16);
  Shot("instrument_general_ft2");
  form->pages->setCurrentWidget(form->envs);
  Shot("instrument_envelopes_ft2");
  FT2Mode = false;
  Entries(1, {1, 2});
  form->ApplyModuleMode();
  form->FillSampleList();

  chooser->Tag = 0;
  chooser->show();
  chooser->FormActivate();
  ASSERT_TRUE(
      test::ProcessUntil([&] { return chooser->windowHandle() && chooser->windowHandle()->isExposed(); }));
  EXPECT_EQ(chooser->lvspl->count(), 3);
  EXPECT_TRUE(chooser->badd->isVisible());
  test::ProcessUntil([] { return false; }, 80);
  test::SaveScreenshot(chooser->grab().toImage(), QStringLiteral("instrument_chooser_add"));
  chooser->lvspl->item(0)->setSelected(true);
  chooser->lvspl->item(2)->setSelected(true);
  chooser->baddClick();
  EXPECT_EQ(Instruments[1].SampleCount, 4);
  EXPECT_EQ(InstrumentSamples[1][3].Sample, 3);
  chooser->Tag = 1;
  chooser->show();
  chooser->FormActivate();
  EXPECT_TRUE(chooser->breplace->isVisible());
  EXPECT_FALSE(chooser->badd->isVisible());
  chooser->close();
}

}  // namespace
}  // namespace sorv::testing
