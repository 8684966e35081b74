// The Display page: named colour schemes in the settings store, the refresh bar, the VU styles by desktop
// depth, and which windows rebuild after applying.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/forms/prompts.h"
#include "platform/registry/registry.h"
#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

using testing::OptionsDialogTest;

// Reads the store file as raw text and cuts out what lies between the Colors heading and the next
// heading, so the tests compare the bytes written and not values read back. Gives an empty string
// when the heading is absent.
std::string ColorsSection() {
  std::ifstream in(reg::StoreFile(reg::Root::CurrentUser), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::string head = "[Software\\Pelkwist\\Sorvinaxel\\Colors]\n";
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find("\n[", at + head.size());
  // The extra 1 keeps the newline before the next heading, so the section's last value still ends
  // in "\n" as the golden text does. With no later heading the rest of the file is taken.
  return text.substr(at + head.size(),
                     end == std::string::npos ? std::string::npos : end + 1 - at - head.size());
}

// Drops empty slots at the end but keeps an empty name lying between used ones, so a gap left in
// the table would show up in the size and in the list.
std::vector<std::string> Named() {
  std::vector<std::string> names;
  for (const NamedColorScheme& s : ColorSchemes) names.push_back(s.Name);
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

// Adds scripted answers to the message and input boxes, and starts each test with an empty scheme
// table both in memory and in the store.
class DisplayPageTest : public OptionsDialogTest {
 protected:
  void SetUp() override {
    OptionsDialogTest::SetUp();
    LoadSettings();  // opens the store's keys, which the scheme saves write to
    // The store outlives a test: no named scheme of an earlier one stays.
    ColorSchemes.fill(NamedColorScheme{});
    // Has to follow both the load, which would bring stored schemes back, and the fill, whose
    // empty slots it writes out.
    SaveColorSchemes();
    auto prompts = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before the move, because afterwards the prompt service owns the
    // script. It must not be used once TearDown has replaced the service.
    answers = prompts.get();
    SetPromptService(std::move(prompts));
  }
  void TearDown() override {
    SetPromptService(nullptr);
    OptionsDialogTest::TearDown();
  }
  // Queues the answer first and then clicks, since the click handler asks for the name while it
  // runs. An empty optional plays the cancelled box, even though the queued button is still OK.
  void SaveAs(std::optional<QString> name) {
    answers->Push({ScriptedPrompts::Kind::InputBox, kIdOk, std::move(name), std::nullopt});
    form->csavebClick();
  }
  ScriptedPrompts* answers = nullptr;
};

TEST_F(DisplayPageTest, SavedSchemesAreNamedValuesOfTheColoursKey) {
  MakeDialog(true);
  Show();
  // Gives every colour three different bytes, so a swapped byte or a shifted entry is visible.
  // Colour 1 is 0x010203 and is stored low byte first as 03,02,01,00; colour 31 is 0x1f3e5d,
  // stored as 5d,3e,1f,00.
  for (int i = 0; i < kColorCount; ++i)
    form->WorkingColors[static_cast<std::size_t>(i)] = 0x010203u * static_cast<std::uint32_t>(i);
  SaveAs(QStringLiteral("Night"));
  EXPECT_EQ(answers->Asked().back().caption.toStdString(), "Saving scheme");
  EXPECT_EQ(answers->Asked().back().text.toStdString(), "Save scheme as:");
  const std::string section = ColorsSection();
  // 32 colours of four bytes each, sixteen bytes to a line, with a backslash continuing the value
  // on the next line.
  const std::string golden =
      "\"Night\"=hex:00,00,00,00,03,02,01,00,06,04,02,00,09,06,03,00,\\\n"
      "  0c,08,04,00,0f,0a,05,00,12,0c,06,00,15,0e,07,00,\\\n"
      "  18,10,08,00,1b,12,09,00,1e,14,0a,00,21,16,0b,00,\\\n"
      "  24,18,0c,00,27,1a,0d,00,2a,1c,0e,00,2d,1e,0f,00,\\\n"
      "  30,20,10,00,33,22,11,00,36,24,12,00,39,26,13,00,\\\n"
      "  3c,28,14,00,3f,2a,15,00,42,2c,16,00,45,2e,17,00,\\\n"
      "  48,30,18,00,4b,32,19,00,4e,34,1a,00,51,36,1b,00,\\\n"
      "  54,38,1c,00,57,3a,1d,00,5a,3c,1e,00,5d,3e,1f,00\n";
  EXPECT_NE(section.find(golden), std::string::npos) << section;
  EXPECT_EQ(form->schemec->currentText().toStdString(), "Night") << "the list selects the scheme it saved";

  // The same name overwrites the slot.
  form->WorkingColors[0] = 0xABCDEF;
  SaveAs(QStringLiteral("Night"));
  // One name, not two: saving under a known name reuses its slot, and the new first colour reaches
  // both the table and the store.
  EXPECT_EQ(Named(), std::vector<std::string>{"Night"});
  EXPECT_EQ(ColorSchemes[0].Colors[0], 0xABCDEFu);
  EXPECT_NE(ColorsSection().find("\"Night\"=hex:ef,cd,ab,00,"), std::string::npos);

  // 40 characters keep 32; a cancelled name box saves nothing.
  SaveAs(QString(40, QLatin1Char('x')));
  EXPECT_EQ(Named().back(), std::string(32, 'x'));
  SaveAs(std::nullopt);
  // The two are "Night" and the shortened name; the cancelled box added no third.
  EXPECT_EQ(Named().size(), 2u);
}

// Fills the table, tries one scheme too many, then deletes from near the front to see the rest
// close up.
TEST_F(DisplayPageTest, ThirtyThreeSchemesDoNotFitAndADeletionMovesTheLaterOnesUp) {
  MakeDialog(true);
  Show();
  for (int i = 0; i < kColorSchemeSlots; ++i) {
    // A different first colour for each scheme lets the test tell which colours a slot holds, and
    // keeps the list's match against the working colours unambiguous.
    form->WorkingColors[0] = static_cast<std::uint32_t>(i);
    SaveAs(QStringLiteral("s%1").arg(i));
  }
  ASSERT_EQ(Named().size(), 32u);
  SaveAs(QStringLiteral("one more"));
  EXPECT_EQ(Named().size(), 32u);
  // The refused scheme must be missing from the store as well as from the table.
  EXPECT_EQ(ColorsSection().find("one more"), std::string::npos);
  // The list shows s31 (the working colours); delete s1.
  form->schemec->setCurrentIndex(1);
  form->cdelbClick();
  const std::vector<std::string> names = Named();
  ASSERT_EQ(names.size(), 31u);
  EXPECT_EQ(names[0], "s0");
  EXPECT_EQ(names[1], "s2");
  EXPECT_EQ(ColorSchemes[1].Colors[0], 2u) << "the slot moved with its colours";
  // After the move up, the last slot has to be emptied, or s31 would stand in the table twice.
  EXPECT_TRUE(ColorSchemes[31].Name.empty());
  EXPECT_EQ(ColorsSection().find("\"s1\""), std::string::npos);
  EXPECT_EQ(form->schemec->currentText().toStdString(), "s31") << "the scheme equal to the working colours";
  // A text that names no scheme deletes nothing.
  form->schemec->setCurrentIndex(-1);
  form->cdelbClick();
  EXPECT_EQ(Named().size(), 31u);
}

// A rate of 50 puts the bar at 5, so a step is worth ten frames per second there. Moving the bar
// changes the setting without Apply, and Cancel does not bring the old rate back.
TEST_F(DisplayPageTest, TheRefreshBarStoresAtOnce) {
  DisplayRate = 50;
  MakeDialog(true);
  Show();
  EXPECT_EQ(form->fpsl->text().toStdString(), "50 fps");
  EXPECT_EQ(form->refresht->value(), 5);
  form->refresht->setValue(form->refresht->maximum());
  EXPECT_EQ(form->fpsl->text().toStdString(), "200 fps");
  EXPECT_EQ(DisplayRate, 200);
  form->cancelbClick();
  EXPECT_EQ(DisplayRate, 200);
}

// At 8 bits two styles are offered, so a stored 3 falls back to 0 while a stored 1 stays. At 16
// and 24 bits four are offered and the stored style is kept.
TEST_F(DisplayPageTest, VuStylesFollowTheDesktopDepth) {
  struct Case {
    int depth;
    std::uint8_t stored, kept;
    int offered;
  };
  for (const Case c : {Case{8, 3, 0, 2}, Case{8, 1, 1, 2}, Case{16, 3, 3, 4}, Case{24, 2, 2, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.depth << " bits, style " << int{c.stored});
    // The depth and the stored style must be in place before the dialog is made and shown, as the
    // expectations below look at the result of opening it.
    shell.Depth = c.depth;
    VUMeterStyle = c.stored;
    MakeDialog(true);
    Show();
    EXPECT_EQ(form->vuc->count(), c.offered);
    EXPECT_EQ(VUMeterStyle, c.kept) << "in the setting itself";
    EXPECT_EQ(form->vuc->currentText().toStdString(), std::to_string(c.kept));
    // Style 3 is the one that has the gradient label enabled.
    EXPECT_EQ(form->Label21->isEnabled(), c.kept == 3);
    form->close();
  }
}

// Compares the exact sequence of refreshes, repeats included. Font row, toolbar styles, drum grid
// and instrument sample list run on every apply; a change inserts its own steps between them.
// Showing zeroes, for example, adds a second font row, the order strip and the pattern layout.
TEST_F(DisplayPageTest, WhatEachChangeRebuilds) {
  using R = DisplayRefresh;
  struct Case {
    const char* label;
    int color;  // -1: none
    int display_row;
    std::vector<R> expected;
  };
  const Case cases[] = {
      {"colour 4 only",
       4,
       -1,
       {R::SelectFontRow, R::ToolbarStyles, R::MixerImages, R::DrumGrid, R::InstrumentSampleList}},
      {"colour 8",
       8,
       -1,
       {R::SelectFontRow, R::ToolbarStyles, R::KeyboardImages, R::ReleasePalettes, R::CreatePalettes,
        R::ApplyColors, R::ChatColors, R::SelectFontRow, R::OrderStrip, R::PatternLayout, R::MixerImages,
        R::DrumGrid, R::InstrumentSampleList}},
      {"colour 6",
       6,
       -1,
       {R::SelectFontRow, R::ToolbarStyles, R::KeyboardImages, R::DrumGrid, R::InstrumentSampleList}},
      {"show zeroes",
       -1,
       0,
       {R::SelectFontRow, R::ToolbarStyles, R::SelectFontRow, R::OrderStrip, R::PatternLayout, R::DrumGrid,
        R::InstrumentSampleList}},
      {"fading", -1, 4, {R::SelectFontRow, R::ToolbarStyles, R::DrumGrid, R::InstrumentSampleList}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VUMeterStyle = 3;  // the gradient boxes are live
    MakeDialog(true);
    Show();
    // Forgets whatever opening the dialog asked for, leaving the refreshes of the apply alone.
    shell.Refreshes.clear();
    if (c.color >= 0) {
      if (c.color == 6) {
        form->WorkingColors[6] ^= 0xFF;  // no box of its own: a scheme brings it
      } else {
        // Queues one answer for the colour dialog. The exclusive or makes it differ from the
        // present colour whatever that is, so the pick always counts as a change.
        shell.Colors = {ColorScheme[static_cast<std::size_t>(c.color)] ^ 0x123456};
        form->colorClick(c.color);
      }
    }
    if (c.display_row >= 0) form->displayc->item(c.display_row)->setCheckState(Qt::Checked);
    // Colour 6 is written straight into the working colours, past the handlers that enable the
    // button. The handler is then called directly, so the button's state does not matter to it.
    EXPECT_TRUE(form->applyb->isEnabled() || c.color == 6);
    form->applybClick();
    EXPECT_EQ(shell.Refreshes, c.expected);
    if (c.color == 8) {
      // 0 ^ 0x123456 is 0x123456, so this relies on colour 8 being zero beforehand, which the
      // reset at the end of the previous case provides.
      EXPECT_EQ(ColorScheme[8], 0x123456u) << "the chat panes take the new colour 8";
    }
    // Nothing changed since: only the refreshes that always run.
    shell.Refreshes.clear();
    form->applybClick();
    EXPECT_EQ(shell.Refreshes,
              (std::vector<R>{R::SelectFontRow, R::ToolbarStyles, R::DrumGrid, R::InstrumentSampleList}));
    form->close();
    // The next case needs a plain table and cleared switches: a row that was already checked would
    // be no change.
    ColorScheme = ColorTable{};
    DisplaySwitches.fill(0);
  }
}

// Saves a picture for looking at; the one thing checked automatically is that the gradient label
// is enabled. The dialog is made with the English texts off.
TEST_F(DisplayPageTest, TheGradientPreviewAndThePagePicture) {
  VUMeterStyle = 3;
  ColorScheme[4] = 0x0000FF;  // red
  ColorScheme[5] = 0xFF0000;  // blue
  MakeDialog(false);
  Show();
  form->config->setCurrentWidget(form->display);
  form->vuc->showPopup();
  // The condition is never true, so this handles events for the whole time limit and lets the
  // popup get drawn.
  test::ProcessUntil([] { return false; }, 80);
  // The open list is a window of its own and does not appear in a grab of the form, so it is
  // grabbed separately, before it is hidden, and painted to the right of the dialog.
  QWidget* popup = form->vuc->view()->window();
  const QImage items = popup->grab().toImage();
  form->vuc->hidePopup();
  QImage picture(form->width() + items.width(), std::max(form->height(), items.height()),
                 QImage::Format_ARGB32);
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the image is handed on to be saved.
    QPainter p(&picture);
    p.drawImage(0, 0, form->grab().toImage());
    p.drawImage(form->width(), 0, items);
  }
  test::SaveScreenshot(picture, QStringLiteral("options_display_gradient"));
  EXPECT_TRUE(form->Label21->isEnabled());
}

}  // namespace
}  // namespace sorv
