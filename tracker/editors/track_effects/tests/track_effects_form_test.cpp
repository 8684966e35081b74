/*
 * Drives the track effects window as a user would and checks both sides: what the controls show
 * and what reaches the track data. Text is typed through key events, sliders are set directly, and
 * combo box choices are followed by the signal or handler call that a user's choice would cause.
 * The last test goes the other way, from changed track data to the controls. The fixture's form
 * shows the track in TrackEffectShownTrack, so a test that changes it calls FormActivate
 * afterwards.
 */
#include "tracker/editors/track_effects/track_effects_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QSlider>
#include <QStackedWidget>
#include <cstring>
#include <set>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/track_effects/tests/rules_fixture.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/track_effects.h"

namespace sorv {
namespace {

class TrackEffectsForm : public testing::RulesFixture {
 protected:
  void SetUp() override {
    // The song and the effect tables must be ready before the form is created and activated, since
    // it lists the effects and shows their values. The fixed 6 ticks per line and 4 lines per beat
    // are what the delay test's numbers rest on.
    RulesFixture::SetUp();
    test::OffscreenApp();
    TicksPerLine = 6;
    LinesPerBeat = 4;
    TrackEffectShownTrack = 0;
    form = CreateForm<TFXForm>();
    form->show();
    form->FormActivate();
  }
  void TearDown() override {
    // The form goes first, while the song data it shows still exists.
    delete form;
    FxClipboard = {};
    RulesFixture::TearDown();
  }
  template <class W>
  W* Find(const char* name) {
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Types the text into an edit as the user does, then Enter.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &del);
    for (QChar c : text) {
      // QLineEdit inserts the text an event carries, so the key code can be 0. sendEvent delivers
      // at once, so the result can be checked as soon as Type returns.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
  }
  void Choose(int effect) {
    form->effectc->setCurrentIndex(effect);
    // Setting the index from code does not emit activated, so the handler is called directly, with
    // true for a choice made by the user.
    form->effectcChange(true);
  }
  TFXForm* form = nullptr;
};

TEST_F(TrackEffectsForm, EveryPageAndTheGenericPageOfARegisteredEffect) {
  TTrackEffect& e = TrackEffects[7];
  e.Id = 0x51;
  std::strcpy(e.Name, "Ring Mod");
  e.Params[0] = {200, 0, 1000, "Frequency"};
  e.Params[1] = {64, 0, 127, "Mix"};
  e.Params[2] = {0, 3, 3, "Unused"};
  // The fixture filled the parameters before slot 7 had an effect, so this runs again to load the
  // new defaults, and FormActivate then lists the effect under its hexadecimal number.
  InitTrackEffectParams();
  form->FormActivate();
  ASSERT_EQ(form->effectc->count(), 8);
  EXPECT_EQ(form->effectc->itemText(7), "51 Ring Mod");
  const char* names[] = {"none",   "delay",         "stereo_delay", "filter",
                         "flange", "analog_filter", "distortion",   "generic"};
  for (int effect = 0; effect < 8; ++effect) {
    Choose(effect);
    EXPECT_EQ(form->effectpc->currentIndex(), effect);
    test::SaveScreenshot(form->grab().toImage(), QStringLiteral("track_effects_") + names[effect]);
  }
  // The loop ended on effect 7, so the generic page is the current one; isVisible would be false
  // for controls on a page behind it. The third parameter runs from 3 to 3 and therefore has no
  // visible row.
  EXPECT_EQ(form->lparam[0]->text(), "Frequency");
  EXPECT_EQ(form->tbparam[0]->maximum(), 1000);
  EXPECT_EQ(form->tbparam[0]->pageStep(), 100);
  EXPECT_EQ(form->tbparam[0]->value(), 200);
  EXPECT_TRUE(form->tbparam[1]->isVisible());
  EXPECT_FALSE(form->tbparam[2]->isVisible());
  EXPECT_FALSE(form->eparam[2]->isVisible());
  EXPECT_EQ(form->lparam[2]->text(), "");
}

// The colours of an icon's pixels that are not see-through.
std::set<QRgb> StrokeColours(const QIcon& icon, QIcon::Mode mode) {
  // Format_ARGB32 keeps colours unmultiplied by alpha, so they compare directly with the palette.
  // Taking fully opaque pixels alone leaves out the blended edges of the strokes.
  const QImage image = icon.pixmap(QSize(32, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixel(x, y) | 0xFF000000u);
  return colours;
}

TEST_F(TrackEffectsForm, FilterTypesAndWavesHaveIconsInTheWindowsColours) {
  QComboBox* types = Find<QComboBox>("ftypec");
  ASSERT_EQ(types->count(), 8);
  const QRgb text = form->palette().color(QPalette::Text).rgb();
  const QRgb selected = form->palette().color(QPalette::HighlightedText).rgb();
  std::set<QByteArray> shapes;
  for (int k = 0; k < 8; ++k) {
    const QIcon icon = types->itemIcon(k);
    ASSERT_FALSE(icon.isNull()) << k;
    EXPECT_EQ(StrokeColours(icon, QIcon::Normal), std::set<QRgb>{text}) << k;
    EXPECT_EQ(StrokeColours(icon, QIcon::Selected), std::set<QRgb>{selected}) << k;
    const QImage image = icon.pixmap(QSize(32, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    // All images have the same size and format, so equal pictures give equal bytes and the set
    // would end up smaller than 8.
    shapes.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  EXPECT_EQ(shapes.size(), 8u) << "every filter type has its own picture";
  for (const char* name : {"swavec", "fwavec", "awavec"}) {
    QComboBox* wave = Find<QComboBox>(name);
    ASSERT_EQ(wave->itemText(0), "Sine");
    EXPECT_EQ(StrokeColours(wave->itemIcon(0), QIcon::Normal), std::set<QRgb>{text}) << name;
  }
  // New colours: the icons are drawn again in them.
  QPalette palette = form->palette();
  palette.setColor(QPalette::Text, QColor(200, 30, 40));
  form->setPalette(palette);
  EXPECT_EQ(StrokeColours(types->itemIcon(3), QIcon::Normal), std::set<QRgb>{QColor(200, 30, 40).rgb()});
  Choose(kEffectFilter);
  types->showPopup();
  // The condition is never true, so events run until the time limit, which lets the list open and
  // paint before it is captured.
  test::ProcessUntil([] { return false; }, 100);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("track_effects_filter_icons"));
  // The open list is a window of its own, so it takes a second picture.
  test::SaveScreenshot(types->view()->window()->grab().toImage(),
                       QStringLiteral("track_effects_filter_types"));
  types->hidePopup();
}

TEST_F(TrackEffectsForm, TypedValuesAndBarsSetTheParameters) {
  Choose(kEffectDistortion);
  auto* level = Find<QSlider>("dlevb");
  auto* level_text = Find<QLineEdit>("dlevt");
  for (const char* text : {"-12 dB", "-12"}) {
    SCOPED_TRACE(text);
    // Moves the bar to 60 first; otherwise the second text would find it already at 48 and the
    // check would prove nothing.
    Type(level_text, QString::fromLatin1("0"));
    Type(level_text, QString::fromLatin1(text));
    EXPECT_EQ(level->value(), 48);
    EXPECT_EQ(Tracks[0].Params[0], 48);
  }
  level->setValue(70);
  EXPECT_EQ(level_text->text(), "10 dB");
  EXPECT_EQ(Tracks[0].Params[0], 70);

  Choose(kEffectAnalogFilter);
  auto* cutoff_text = Find<QLineEdit>("aft");
  Type(cutoff_text, QStringLiteral("5000"));
  EXPECT_EQ(Find<QSlider>("afb")->value(), 5000);
  EXPECT_EQ(Tracks[0].Params[1], 5000);
  Type(cutoff_text, QStringLiteral("50"));
  EXPECT_EQ(cutoff_text->text(), "50");  // the bar stops at 100; the text stays as typed

  Choose(kEffectFilter);
  auto* type = Find<QComboBox>("ftypec");
  type->setCurrentIndex(4);
  // activated belongs to user choices and setCurrentIndex does not emit it, so the test does. Type
  // 4 has both resonance and width, type 1 has neither.
  emit type->activated(4);
  EXPECT_EQ(Tracks[0].Params[0], 4);
  EXPECT_TRUE(Find<QSlider>("rb")->isEnabled());
  EXPECT_TRUE(Find<QSlider>("wb")->isEnabled());
  type->setCurrentIndex(1);
  emit type->activated(1);
  EXPECT_FALSE(Find<QSlider>("rb")->isEnabled());
  EXPECT_FALSE(Find<QSlider>("wb")->isEnabled());
}

TEST_F(TrackEffectsForm, DelayUnitsShowLinesWithoutWriting) {
  Choose(kEffectDelay);
  auto* bar = Find<QSlider>("delayb");
  auto* text = Find<QLineEdit>("delayt");
  auto* unit = Find<QComboBox>("delayc");
  Type(text, QStringLiteral("13"));
  EXPECT_EQ(Tracks[0].Params[0], 13);
  unit->setCurrentIndex(1);
  emit unit->activated(1);
  EXPECT_EQ(bar->maximum(), 32);
  EXPECT_EQ(bar->value(), 2);  // round(13 / 6)
  EXPECT_EQ(text->text(), "2");
  // Two lines are 12 ticks, so writing the rounded position back would have changed the stored 13.
  EXPECT_EQ(Tracks[0].Params[0], 13);  // nothing written
  Type(text, QStringLiteral("3"));
  // Typed text does write: 3 lines * 6 ticks = 18.
  EXPECT_EQ(Tracks[0].Params[0], 18);
}

TEST_F(TrackEffectsForm, ChoosingAnEffectWhileOffSwitchesItOnAndPasteSwitchesTheTrack) {
  TrackEffectOn[0] = false;
  Choose(kEffectNone);
  EXPECT_FALSE(TrackEffectOn[0]);
  Choose(kEffectFlange);
  EXPECT_TRUE(TrackEffectOn[0]);
  EXPECT_TRUE(form->onc->isChecked());

  Find<QSlider>("fdelayb")->setValue(300);
  form->pcopyClick();
  TrackEffectShownTrack = 1;
  form->FormActivate();
  // Gives track 1 another effect, so the paste has to change the effect, the page and the bar as
  // well as the values.
  Choose(kEffectDelay);
  form->ppasteClick();
  EXPECT_EQ(Tracks[1].EffectIndex, kEffectFlange);
  EXPECT_EQ(Tracks[1].Params[0], 300);
  EXPECT_EQ(form->effectpc->currentIndex(), kEffectFlange);
  EXPECT_EQ(Find<QSlider>("fdelayb")->value(), 300);
}

TEST_F(TrackEffectsForm, ParametersChangedElsewhereShowWithoutBeingWrittenBack) {
  Choose(kEffectDelay);
  // The direct write goes past SetTrackEffectParam, so the remembered value stays behind. Bit 1 of
  // the mask stands for parameter 1.
  Tracks[0].Params[1] = 40;  // as automation stores it
  TrackEffectParamsChanged = 0x2;
  const std::uint16_t remembered = TrackEffectParams[0][kEffectDelay][1];
  form->ShowParameters(TrackEffectParamsChanged);
  EXPECT_EQ(Find<QSlider>("depthb")->value(), 40);
  EXPECT_EQ(Find<QLineEdit>("deptht")->text(), "40");
  EXPECT_EQ(TrackEffectParamsChanged, 0u);
  // Moving the slider must not count as an edit. Had the 40 been written back, the remembered
  // value would have changed too.
  EXPECT_EQ(TrackEffectParams[0][kEffectDelay][1], remembered);
  EXPECT_FALSE(TrackEffectParamGuard);

  // An effect switched by the engine: 0x401 refreshes the views, which show it.
  struct Views : TrackEffectViews {
    TFXForm* form;
    // Passes the notice on to the form under test.
    void ShowTrackEffect(int track) override { form->ShowTrackEffect(track); }
  } views;
  views.form = form;
  InstallTrackEffectViews(&views);
  {
    // The effect and its parameters change together under the audio lock, and the inner block
    // releases it before any events are processed.
    AudioLockGuard lock;
    Tracks[0].EffectIndex = kEffectDistortion;
    RecallTrackEffectParams(0);
  }
  ASSERT_TRUE(PostMessage(form->Messages(), kTrackEffectChangedMessage, 0));
  // A posted message waits in the queue, so events must run before the page can change.
  EXPECT_TRUE(test::ProcessUntil([&] { return form->effectpc->currentIndex() == kEffectDistortion; }));
  // views is a local object, so it must be uninstalled before the test returns.
  InstallTrackEffectViews(nullptr);
}

}  // namespace
}  // namespace sorv
