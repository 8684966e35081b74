// The instrument page's widgets on the song: the number edit and its arrows choosing present instruments,
// the list following the song core's refills, renaming through the list and the name edit, New, the
// pop-up's switches and the page buttons.
#include "tracker/shell/pages/instrument_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Builds the page on a bare host widget over an empty module, so the tests drive the real widgets
// and read the result from both the song and the page.
class InstrumentPage : public ::testing::Test {
 protected:
  InstrumentPage() {
    // Qt needs its application object before the first widget is constructed.
    test::OffscreenApp();
    CreateAudioLocks();
    InitModuleData();
    FT2Mode = false;
    ResetModule(kResetAll);
    host = std::make_unique<QWidget>();
    host->resize(316, 182);
    pinstr = new QWidget(host.get());
    pinstr->setGeometry(0, 0, 120, 22);
    page = new TInstrumentPage(host.get(), pinstr, QImage(16 * 48, 16, QImage::Format_ARGB32));
    // Installed so that refreshes requested by the song core reach this page.
    InstallShellServices(page);
    for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
  }
  ~InstrumentPage() override {
    // Must come before host is destroyed with the members, or the song core would keep a pointer
    // to a deleted page.
    InstallShellServices(nullptr);
    FT2Mode = false;
    ResetModule(kResetAll);
  }
  // Instruments present with their names; the list refilled.
  void Present(std::initializer_list<std::pair<int, const char*>> instruments) {
    // Adds to what is already present: instruments from an earlier call stay, and a repeated
    // number only gets its name replaced.
    for (const auto& [i, name] : instruments) {
      InstrumentUsed[i] = true;
      InstrumentNames[i].Assign(name);
    }
    RefreshInstrumentList();
  }
  QString Current() const {
    // A list without a current row gives an empty string, so a comparison fails instead of
    // dereferencing null.
    return page->linstr->currentItem() ? page->linstr->currentItem()->text() : QString();
  }
  std::unique_ptr<QWidget> host;
  QWidget* pinstr;
  TInstrumentPage* page;
};

TEST_F(InstrumentPage, TheNumberEditChoosesPresentInstruments) {
  Present({{1, "kick"}, {5, "snare"}, {9, "bass"}});
  struct Case {
    int current;
    const char* typed;
    int chosen;
    const char* row;
  };
  // Typed texts are hexadecimal: "0A" is 10, which from 9 finds nothing higher and wraps to 1.
  // "06" from 5 goes up to 9, "04" goes down to 1, and "00" wraps down to 9. An empty text ends on
  // 1.
  const Case cases[] = {
      {5, "06", 9, "09 - bass"},  {5, "04", 1, "01 - kick"},  {5, "00", 9, "09 - bass"},
      {9, "0A", 1, "01 - kick"},  {1, "05", 5, "05 - snare"},
      {5, "", 1, "01 - kick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set directly, because the search direction depends on the instrument that was current before
    // the edit.
    CurInstrument = static_cast<std::uint16_t>(c.current);
    page->SetNumberText(QString::fromLatin1(c.typed));
    EXPECT_EQ(CurInstrument, c.chosen);
    // The edit must show the instrument found, not the text typed, as two capital hexadecimal
    // digits.
    EXPECT_EQ(page->inbrt->text(), QStringLiteral("%1").arg(c.chosen, 2, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(Current(), QString::fromLatin1(c.row));
    EXPECT_EQ(page->einamet->text().toStdString(), InstrumentNames[c.chosen].Str());
  }
  // The arrows step to the next present instrument either way, wrapping.
  CurInstrument = 9;
  page->inbrs->OnClick(UpDown::btNext);
  EXPECT_EQ(CurInstrument, 1);
  page->inbrs->OnClick(UpDown::btPrev);
  EXPECT_EQ(CurInstrument, 9);
  // A list click writes the number.
  page->linstr->setCurrentRow(1);
  EXPECT_EQ(CurInstrument, 5);
  EXPECT_EQ(page->inbrt->text(), "05");
}

TEST_F(InstrumentPage, RenamingThroughTheListAndTheEdit) {
  struct Case {
    bool ft2;
    const char* typed;
    const char* stored;
  };
  // Names are cut to 22 bytes in FT2 mode and 32 otherwise, and a typed "05 - " prefix isn't
  // stored. The accented letter takes bytes 22 and 23, so it is dropped whole and 21 bytes remain.
  const Case cases[] = {
      {true, "05 - a name much longer than twenty-two", "a name much longer tha"},
      {false, "a name much longer than twenty-two characters", "a name much longer than twenty-t"},
      {true, "twenty-one characters\xC3\xA9", "twenty-one characters"},  // no half character
      {false, "short", "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FT2Mode = c.ft2;
    // Also puts the name back to "snare", so each case starts from the same text.
    Present({{5, "snare"}});
    page->SetNumberText(QStringLiteral("05"));
    // Changing the item's text stands in for an edit in the list; the row and the name edit must
    // then both show the stored, shortened name.
    page->linstr->currentItem()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(InstrumentNames[5].Str(), c.stored);
    EXPECT_EQ(Current().toStdString(), std::string("05 - ") + c.stored);
    EXPECT_EQ(page->einamet->text().toStdString(), c.stored);
  }
  FT2Mode = false;
  page->einamet->setText(QStringLiteral("bell"));
  // The handler is called directly after the text is set, as the test doesn't type into the edit.
  page->einametChange();
  EXPECT_EQ(InstrumentNames[5].Str(), "bell");
  EXPECT_EQ(Current(), "05 - bell");
}

TEST_F(InstrumentPage, NewTakesTheFirstFreeInstrumentAndTheSwitchesShowItsFlags) {
  // The default name depends on the forms' language, which is set back at the end for the other
  // tests.
  SetFormsEnglish(true);
  Present({{1, "kick"}, {2, "snare"}});
  page->tinew->trigger();
  EXPECT_EQ(CurInstrument, 3);
  EXPECT_EQ(Current(), "03 - New instrument");
  EXPECT_EQ(page->linstr->count(), 3);
  InstrumentPlayFlags[3] = {true, false};
  // Opening the pop-up is what copies the current instrument's flags into the check marks, so it
  // is called again after each change that is to be seen there.
  page->ipopupPopup();
  EXPECT_TRUE(page->pon->isChecked());
  EXPECT_FALSE(page->psolo->isChecked());
  page->psolo->trigger();
  page->ipopupPopup();
  EXPECT_TRUE(page->psolo->isChecked());
  page->punsolo->trigger();
  EXPECT_FALSE(InstrumentPlayFlags[3].Solo);
  EXPECT_TRUE(InstrumentPlayFlags[3].On);  // un-soloing leaves the On flags
  SetFormsEnglish(false);
}

TEST_F(InstrumentPage, PageButtonsGoInFrontAndAskForTheirPages) {
  std::vector<int> asked;
  QToolBar bar;
  QAction* existing = bar.addAction(QStringLiteral("Load"));
  AddPageButtons(&bar, QImage(16 * 48, 16, QImage::Format_ARGB32), [&](int p) { asked.push_back(p); });
  // Three page buttons, the existing Load action and at least one action between them.
  ASSERT_GE(bar.actions().size(), 5);
  EXPECT_EQ(bar.actions()[0]->objectName(), "tiins");
  EXPECT_EQ(bar.actions()[2]->objectName(), "tiplug");
  EXPECT_EQ(bar.actions().last(), existing);
  // Triggered from last to first, so the expected 2, 1, 0 shows that each button passes its own
  // page number and not a running count.
  for (int i = 2; i >= 0; --i) bar.actions()[i]->trigger();
  EXPECT_EQ(asked, (std::vector<int>{2, 1, 0}));
}

TEST_F(InstrumentPage, Screenshot) {
  // Numbers with gaps make the picture show that absent instruments get no row.
  Present({{1, "kick"}, {2, "snare"}, {5, "bass"}, {9, "lead"}});
  page->SetNumberText(QStringLiteral("05"));
  host->show();
  test::SaveScreenshot(host->grab().toImage(), QStringLiteral("instrument_page"));
  EXPECT_EQ(page->linstr->count(), 4);
}

}  // namespace
}  // namespace sorv
