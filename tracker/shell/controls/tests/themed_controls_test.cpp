/*
 * Paints the gallery's controls into pictures and checks their colours, then drives them with
 * made-up mouse events, bar messages and menu openings and looks again. The ThemedGallery tests
 * each get a new gallery built with ThemedLook on and compare against fixed colours. The plain
 * tests switch the look off through Look and compare with an unchanged picture or with the base
 * class set up alike. The look has to be set before the controls are made, so the order of set-up
 * matters in each of them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "platform/forms/colors.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/controls/tests/gallery.h"

namespace sorv {
namespace {

// Runs with the themed look on or off for the life of the object.
class Look {
 public:
  // Declared ahead of the controls in a test, it sets the look before they are made and, as locals
  // are destroyed in reverse order, puts it back only after they are gone.
  explicit Look(bool themed) : was_(ThemedLook) { ThemedLook = themed; }
  ~Look() { ThemedLook = was_; }

 private:
  bool was_;
};

std::uint32_t At(const QImage& image, QPoint p) { return RgbToColor(image.pixel(p)); }

// The rectangle is first cut to the picture. One that lies wholly outside leaves nothing to search
// and answers false, so a rectangle used to show that a colour is absent must overlap the picture
// to prove anything. QRect's bottom and right are the last pixels inside, hence the <= in both
// loops.
bool Contains(const QImage& image, const QRect& r, std::uint32_t color) {
  const QRect area = r.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (RgbToColor(image.pixel(x, y)) == color) return true;
  return false;
}

// grab() paints the widget and its children without reading the screen. One fixed format lets
// whole pictures be compared with ==.
QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

class ThemedGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    ThemedLook = true;
    g_ = test::BuildGallery();
    // The gallery has only asked for the focus; it arrives once the window is active. The wait may
    // run out, so the test that needs the focus asserts it again.
    g_.form->activateWindow();
    test::ProcessUntil([&] { return g_.button_focused->hasFocus(); }, 1000);
  }
  // The gallery is a member and outlives this call: it is destroyed with the fixture, when the
  // look is already plain again.
  void TearDown() override { ThemedLook = false; }
  test::Gallery g_;
};

TEST_F(ThemedGallery, PixelsOfEveryClassFollowThePalette) {
  ASSERT_TRUE(g_.button_focused->hasFocus()) << "the offscreen window did not take the focus";
  // kAt compares the top left pixel of the rectangle and suits flat areas and lines. Text uses
  // kSomewhere, because glyph shapes depend on the font: one pixel of the full colour is enough.
  // kNowhere shows that a colour is absent from the whole rectangle.
  enum Check { kAt, kSomewhere, kNowhere };
  struct Case {
    const char* what;
    QWidget* widget;
    Check check;
    QRect where;  // a point is a 1 x 1 rectangle
    std::uint32_t color;
  };
  const QPoint face(84, 12);  // right of the left-aligned captions
  const QRect caption(4, 2, 70, 20);
  auto at = [](QPoint p) { return QRect(p, QSize(1, 1)); };
  // The mark is 13 pixels square, centred in a control 20 high: (20 - 13) / 2 = 3, so it covers
  // rows 3 to 15 and its centre is row 9, written below as mark_top + 6.
  const int mark_top = (20 - 13) / 2;
  QFontMetrics fm(g_.group->font());
  // The frame's top line runs behind the middle of the caption, so it follows the font: a height
  // of 16 puts it at row 7.
  const int frame_top = fm.height() / 2 - 1;
  // tabRect answers in the tab bar's own coordinates; moving it by the bar's position gives the
  // place in a picture of the whole page control.
  const QRect tab0 = g_.pages->tabBar()->tabRect(0).translated(g_.pages->tabBar()->pos());
  const QRect tab1 = g_.pages->tabBar()->tabRect(1).translated(g_.pages->tabBar()->pos());
  const int band = g_.pages->tabBar()->geometry().bottom() + 1;
  // The form colour shows where a control draws nothing of its own.
  const std::uint32_t back = FromQColor(g_.form->palette().color(QPalette::Window));

  // The colours are written out as numbers, so changing a theme constant makes these cases fail. A
  // disabled button's text takes 0x906C60, while disabled check boxes are grey 0x808080. The half
  // bar fills 90 x 50 / 100 = 45 columns, so column 46 is already past its end. On the group's
  // left side the dots count up from row 69: row 41 is 28 away and set, row 40 is a gap.
  const Case cases[] = {
      {"button frame", g_.button_normal, kAt, at({0, 0}), 0xFFFFFF},
      {"button face", g_.button_normal, kAt, at(face), 0x604840},
      {"button text", g_.button_normal, kSomewhere, caption, 0xFFFFFF},
      {"hot face", g_.button_hot, kAt, at(face), 0x906C60},
      {"hot text", g_.button_hot, kSomewhere, caption, 0xFFFFFF},
      {"focused face", g_.button_focused, kAt, at(face), 0x604840},
      {"focused text", g_.button_focused, kSomewhere, caption, 0x80E0E0},
      {"default face", g_.button_default, kAt, at(face), 0x906C60},
      {"default text", g_.button_default, kSomewhere, caption, 0xFFFFFF},
      {"disabled face", g_.button_disabled, kAt, at(face), 0x604840},
      {"disabled text", g_.button_disabled, kSomewhere, caption, 0x906C60},
      {"disabled text not white", g_.button_disabled, kNowhere, caption, 0xFFFFFF},

      {"check box mark frame", g_.check_on, kAt, at({0, mark_top}), 0x000000},
      {"check box mark", g_.check_on, kAt, at({6, mark_top + 6}), 0x604840},
      {"check box text", g_.check_on, kSomewhere, QRect(17, 0, 70, 20), 0x000000},
      {"empty check box", g_.check_off, kAt, at({6, mark_top + 6}), back},
      {"disabled check mark", g_.check_disabled, kAt, at({6, mark_top + 6}), 0x808080},
      {"disabled check frame", g_.check_disabled, kAt, at({0, mark_top + 6}), 0x808080},
      {"disabled check text", g_.check_disabled, kSomewhere, QRect(17, 0, 70, 20), 0x808080},
      {"radio dot", g_.radio_on, kAt, at({6, mark_top + 6}), 0x604840},
      {"radio ring", g_.radio_on, kSomewhere, QRect(0, mark_top, 13, 13), 0x000000},
      {"radio corner is round", g_.radio_on, kAt, at({0, mark_top}), back},
      {"empty radio", g_.radio_off, kAt, at({6, mark_top + 6}), back},

      {"combo frame", g_.combo, kAt, at({0, 0}), 0x604840},
      {"combo field", g_.combo, kAt, at({2, 2}), 0xE0E0E0},
      {"combo text", g_.combo, kSomewhere, QRect(4, 2, 40, 18), 0x604840},
      {"edit frame", g_.edit, kAt, at({0, 0}), 0x604840},
      {"edit frame bottom right", g_.edit, kAt, at({89, 21}), 0x604840},
      {"edit field", g_.edit, kAt, at({85, 11}), 0xE0E0E0},
      {"edit text", g_.edit, kSomewhere, QRect(2, 2, 40, 18), 0x000000},

      // Up-down of 16 x 24: b 4, x0 4, c 11; the up triangle's tip at (8, 6), the down one's at (8, 17).
      {"up triangle", g_.updown, kAt, at({8, 8}), 0x000000},
      {"down triangle", g_.updown, kAt, at({8, 15}), 0x000000},
      {"between the triangles", g_.updown, kAt, at({8, 12}), back},
      {"above the up triangle", g_.updown, kAt, at({8, 4}), back},
      // Horizontal 32 x 16: b 4, y0 4, c 15; right triangle from x 16, left one from x 13.
      {"right triangle", g_.updown_horizontal, kAt, at({18, 8}), 0x000000},
      {"left triangle", g_.updown_horizontal, kAt, at({11, 8}), 0x000000},
      {"between horizontal triangles", g_.updown_horizontal, kAt, at({14, 8}), back},

      {"progress top lines", g_.progress_empty, kAt, at({45, 1}), 0x604840},
      {"progress bottom lines", g_.progress_empty, kAt, at({45, 14}), 0x604840},
      {"maximum 0: empty band", g_.progress_empty, kAt, at({1, 8}), 0x604840},
      {"maximum 0: no bar", g_.progress_empty, kNowhere, QRect(0, 0, 90, 16), 0x906C60},
      {"past the maximum: full bar starts", g_.progress_past, kAt, at({0, 8}), 0x906C60},
      {"past the maximum: bar reaches the end", g_.progress_past, kNowhere, QRect(88, 2, 2, 12), 0x604840},
      {"half bar", g_.progress_half, kAt, at({0, 8}), 0x906C60},
      {"half bar ends", g_.progress_half, kAt, at({46, 8}), 0x604840},
      {"half bar lines", g_.progress_half, kAt, at({10, 0}), 0x604840},

      {"group caption", g_.group, kSomewhere, QRect(8, 0, 60, fm.height()), 0x604840},
      {"group caption back", g_.group, kAt, at({8, 0}), 0xD0D0D0},
      {"group dotted frame", g_.group, kAt, at({100, frame_top}), 0xA0A0A0},
      {"group frame gap", g_.group, kAt, at({101, frame_top}), back},
      // The left side runs up from the bottom line (y 69), every other pixel.
      {"group frame left", g_.group, kAt, at({0, 41}), 0xA0A0A0},
      {"group frame left gap", g_.group, kAt, at({0, 40}), back},

      {"selected tab fill", g_.pages, kAt, at(tab0.bottomRight() - QPoint(2, 1)), 0x604840},
      {"selected tab text", g_.pages, kSomewhere, tab0.adjusted(4, 2, 0, 0), 0x80E0E0},
      {"other tab fill", g_.pages, kAt, at(tab1.bottomRight() - QPoint(2, 1)), 0x906C60},
      {"other tab text", g_.pages, kSomewhere, tab1.adjusted(4, 2, 0, 0), 0xFFFFFF},
      {"tab band", g_.pages, kAt, at({275, 2}), 0x906C60},
      {"tabs inside the control", g_.pages, kAt, at({0, 3}), 0x906C60},
      {"page frame", g_.pages, kAt, at({0, band + 5}), 0xFFFFFF},
      {"page area", g_.pages, kAt, at({140, band + 30}), 0xD0D0D0},

      {"status bar", g_.status, kAt, at({110, 10}), 0x604840},
      {"status text", g_.status, kSomewhere, QRect(0, 0, 120, 20), 0xFFFFFF},
      {"status second panel", g_.status, kSomewhere, QRect(120, 0, 80, 20), 0xFFFFFF},
  };
  for (const Case& c : cases) {
    const QImage image = Grab(c.widget);
    switch (c.check) {
      case kAt:
        EXPECT_EQ(At(image, c.where.topLeft()), c.color)
            << c.what << std::hex << ": 0x" << At(image, c.where.topLeft()) << " want 0x" << c.color;
        break;
      case kSomewhere: EXPECT_TRUE(Contains(image, c.where, c.color)) << c.what; break;
      case kNowhere: EXPECT_FALSE(Contains(image, c.where, c.color)) << c.what; break;
    }
  }
}

TEST_F(ThemedGallery, BevelsDrawOnlyTheTopLine) {
  const std::uint32_t back = FromQColor(g_.form->palette().color(QPalette::Window));
  for (std::size_t s = 0; s < g_.bevels.size(); ++s) {
    const QImage image = Grab(g_.bevels[s]);
    const bool top_line = static_cast<Bevel::Shape>(s) == Bevel::Shape::TopLine;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // Of the shapes, just TopLine paints, and only row 0; the remaining pixels must show the
        // form's colour. ASSERT stops at the first wrong pixel, where EXPECT could report 800 for
        // one bevel of 40 by 20.
        const std::uint32_t want = top_line && y == 0 ? kThemeLight : back;
        ASSERT_EQ(At(image, {x, y}), want) << "shape " << s << " at " << x << "," << y;
      }
  }
}

TEST_F(ThemedGallery, UpDownMarksThePressedHalfAndTellsTheArrow) {
  struct Case {
    SorUpDown* control;
    QPoint press;
    UpDown::Button button;
    QPoint pressed_triangle, other_triangle;
  };
  // The upper or right half answers btNext, the lower or left half btPrev. The points pressed lie
  // outside the triangles, at row 3 or 20 of 24 and column 28 or 3 of 32, so the whole half has to
  // react and not just its arrow.
  const Case cases[] = {
      {g_.updown, {8, 3}, UpDown::btNext, {8, 8}, {8, 15}},
      {g_.updown, {8, 20}, UpDown::btPrev, {8, 15}, {8, 8}},
      {g_.updown_horizontal, {28, 8}, UpDown::btNext, {18, 8}, {11, 8}},
      {g_.updown_horizontal, {3, 8}, UpDown::btPrev, {11, 8}, {18, 8}},
  };
  for (const Case& c : cases) {
    std::optional<UpDown::Button> clicked;
    c.control->OnClick = [&](UpDown::Button b) { clicked = b; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.press), c.control->mapToGlobal(QPointF(c.press)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.control, &press);
    // The release has not been sent yet, so this requires OnClick to be called on the press
    // itself. An empty optional means that it was not called at all.
    ASSERT_TRUE(clicked);
    EXPECT_EQ(*clicked, c.button);
    QImage image = Grab(c.control);
    EXPECT_EQ(At(image, c.pressed_triangle), 0x604840u);
    EXPECT_EQ(At(image, c.other_triangle), 0x000000u);
    // The second button argument is the set still held after the event: the left button for the
    // press, none for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.press), c.control->mapToGlobal(QPointF(c.press)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.control, &release);
    image = Grab(c.control);
    EXPECT_EQ(At(image, c.pressed_triangle), 0x000000u);
  }
  // Disabled arrows are grey.
  g_.updown->setEnabled(false);
  EXPECT_EQ(At(Grab(g_.updown), {8, 8}), 0x808080u);
}

TEST_F(ThemedGallery, ProgressBarAnswersItsMessagesAndStopsAtTheMaximum) {
  SorProgressBar& bar = *g_.progress_half;
  struct Case {
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    int max, position;
  };
  // The cases run in order on one bar, each starting from the state the last one left, so they
  // cannot be reordered. kSetRange carries the maximum in the upper 16 bits of lparam; 100000 does
  // not fit there and needs kSetRange32. With a step of 6 the bar goes from 13 to 19, then to 20
  // instead of 25. The -30 travels as an unsigned value and must be read back as signed: 20 - 30
  // is held at 0.
  const Case cases[] = {
      {SorProgressBar::kSetRange, 0, 20 << 16, 20, 20},  // the old position 50 is held to the new maximum
      {SorProgressBar::kSetPos, 7, 0, 20, 7},
      {SorProgressBar::kDeltaPos, 5, 0, 20, 12},
      {SorProgressBar::kStepIt, 0, 0, 20, 13},  // the bar steps by 1 from its creation
      {SorProgressBar::kSetStep, 6, 0, 20, 13},
      {SorProgressBar::kStepIt, 0, 0, 20, 19},
      {SorProgressBar::kStepIt, 0, 0, 20, 20},  // past the maximum: stops there
      {SorProgressBar::kDeltaPos, static_cast<std::uintptr_t>(-30), 0, 20, 0},
      {SorProgressBar::kSetRange32, 0, 100000, 100000, 0},
      {SorProgressBar::kSetPos, 99999, 0, 100000, 99999},
  };
  for (const Case& c : cases) {
    bar.Perform(c.message, c.wparam, c.lparam);
    EXPECT_EQ(bar.Max(), c.max) << std::hex << c.message;
    EXPECT_EQ(bar.Position(), c.position) << std::hex << c.message;
  }
}

TEST_F(ThemedGallery, StatusBarShowsOneSimpleTextInsteadOfThePanels) {
  // The panels set by the gallery stay in place; this flag alone must make the bar paint the
  // simple text instead of them.
  g_.status->SimplePanel = true;
  g_.status->SetSimpleText(QStringLiteral("Lecture de kick.wav..."));
  const QImage image = Grab(g_.status);
  EXPECT_EQ(At(image, {470, 10}), 0x604840u);
  EXPECT_TRUE(Contains(image, QRect(0, 0, 160, 20), 0xFFFFFF));
  // The panels' texts are gone: the second panel's place is empty.
  EXPECT_FALSE(Contains(image, QRect(200, 0, 80, 20), 0xFFFFFF));
}

TEST_F(ThemedGallery, GalleryTabsStayInsideTheControl) {
  const QRect tab0 = g_.pages->tabBar()->tabRect(0).translated(g_.pages->tabBar()->pos());
  // The samples are taken on the first tab's centre lines, where a tab reaching the edge would
  // show. That tab is the selected one, filled with 0x604840, so it cannot be mistaken for the
  // band's 0x906C60.
  const QImage image = Grab(g_.pages);
  // Column 0 and row 0 are the band, never a tab.
  EXPECT_EQ(At(image, {0, tab0.center().y()}), 0x906C60u);
  EXPECT_EQ(At(image, {tab0.center().x(), 0}), 0x906C60u);
}

TEST_F(ThemedGallery, SkinFormTurnsTheMenuIntoAToolBarWhoseButtonsOpenTheItemsInOrder) {
  SkinForm(*g_.form);
  // The menu bar is hidden but has to stay alive with its actions, because the buttons open the
  // original menus, as the comparison below checks.
  EXPECT_FALSE(g_.menu->isVisible());
  auto* bar = g_.form->findChild<QToolBar*>(QStringLiteral("SkinToolBar"));
  ASSERT_NE(bar, nullptr);
  QCoreApplication::processEvents();
  std::vector<QToolButton*> buttons;
  // widgetForAction gives whatever widget stands for an action; the cast keeps the tool buttons
  // and passes over anything else, such as a separator.
  for (QAction* a : bar->actions())
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) buttons.push_back(b);
  const QList<QAction*> items = g_.menu->actions();
  ASSERT_EQ(buttons.size(), static_cast<std::size_t>(items.size()));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->text(), items[static_cast<qsizetype>(i)]->text());
    QMenu* opened = nullptr;
    // showMenu does not return until the menu is closed, so the test would hang without this. The
    // timer fires inside the menu's own event loop, notes which popup is open and closes it.
    // Capturing opened by reference is sound because the popup has to close before showMenu comes
    // back.
    QTimer::singleShot(50, [&] {
      opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (opened) opened->close();
    });
    buttons[i]->showMenu();
    EXPECT_EQ(opened, items[static_cast<qsizetype>(i)]->menu()) << i;
  }
  // The bar and its buttons are drawn in the theme.
  const QImage image = Grab(bar);
  // Two pixels in from the right end is past the last button, so this reads the bar's own
  // background.
  EXPECT_EQ(At(image, {image.width() - 2, image.height() / 2}), 0x604840u);
  const QImage button = Grab(buttons[0]);
  EXPECT_EQ(At(button, {1, 1}), 0x604840u);
  EXPECT_TRUE(Contains(button, QRect(0, 2, button.width(), button.height() - 2), 0xFFFFFF));
  test::MakeHot(buttons[1]);
  // The button lies deeper than a direct child of the form, so its pixel is mapped through global
  // coordinates. Equal colours mean that the form's picture shows the hot button just as the
  // button paints itself.
  EXPECT_EQ(At(Grab(g_.form.get()), g_.form->mapFromGlobal(buttons[1]->mapToGlobal(QPoint(1, 1)))),
            RgbToColor(Grab(buttons[1]).pixel(1, 1)));
  EXPECT_EQ(RgbToColor(Grab(g_.form.get()).pixel(g_.form->width() - 3, g_.form->height() - 3)), kThemeFormColor);
}

TEST(SkinForm, DoesNothingWithoutTheThemedLook) {
  test::OffscreenApp();
  Look look(false);
  test::Gallery g = test::BuildGallery();
  // The whole form is compared before and after the call, so even a changed background colour or a
  // shift in layout would be noticed.
  const QImage before = Grab(g.form.get());
  SkinForm(*g.form);
  QCoreApplication::processEvents();
  EXPECT_TRUE(g.menu->isVisible());
  EXPECT_EQ(g.form->findChild<QToolBar*>(), nullptr);
  EXPECT_EQ(Grab(g.form.get()), before);
}

// Each class without the themed look grabs exactly as its base class set up the same way.
TEST(PlainControls, GrabPixelIdenticalToTheirBases) {
  test::OffscreenApp();
  Look look(false);
  // The host stays hidden, so that no control takes the focus.
  QWidget host;
  host.resize(400, 300);
  struct Case {
    const char* what;
    // A case holds a function, not finished widgets, so each pair is made only when its turn
    // comes, with the look already off.
    std::function<std::pair<QWidget*, QWidget*>()> make;
  };
  auto pair = [&](QWidget* ours, QWidget* base, int w, int h) {
    // setParent hides a widget, so show() has to come after it. Both widgets end up at the same
    // place in the host, which does no harm because Grab paints each one by itself. The host owns
    // them and deletes them at the end of the test.
    ours->setParent(&host);
    base->setParent(&host);
    ours->setFixedSize(w, h);
    base->setFixedSize(w, h);
    ours->show();
    base->show();
    return std::make_pair(ours, base);
  };
  const Case cases[] = {
      {"bevel", [&] { auto* a = new SorBevel; auto* b = new Bevel; a->SetShape(Bevel::Shape::Frame);
                      b->SetShape(Bevel::Shape::Frame); return pair(a, b, 40, 20); }},
      {"button", [&] { auto* a = new SorButton(QStringLiteral("Valider")); auto* b = new QPushButton(QStringLiteral("Valider"));
                       a->setDefault(true); b->setDefault(true); return pair(a, b, 90, 24); }},
      {"check box", [&] { auto* a = new SorCheckBox(QStringLiteral("Boucle")); auto* b = new QCheckBox(QStringLiteral("Boucle"));
                          a->setChecked(true); b->setChecked(true); return pair(a, b, 90, 20); }},
      {"radio button", [&] { auto* a = new SorRadioButton(QStringLiteral("Mono")); auto* b = new QRadioButton(QStringLiteral("Mono"));
                             a->setChecked(true); b->setChecked(true); return pair(a, b, 90, 20); }},
      {"combo box", [&] { auto* a = new SorComboBox; auto* b = new QComboBox; a->addItem(QStringLiteral("Stéréo"));
                          b->addItem(QStringLiteral("Stéréo")); return pair(a, b, 90, 22); }},
      {"edit", [&] { auto* a = new SorEdit; auto* b = new QLineEdit; a->setText(QStringLiteral("Texte"));
                     b->setText(QStringLiteral("Texte")); return pair(a, b, 90, 22); }},
      {"group box", [&] { return pair(new SorGroupBox(QStringLiteral("Groupe")), new QGroupBox(QStringLiteral("Groupe")), 120, 60); }},
      {"page control", [&] { auto* a = new SorPageControl; auto* b = new QTabWidget;
                             // The cast gives both pointers the type QTabWidget*, so one loop adds
                             // the same pages to each.
                             for (auto* t : {static_cast<QTabWidget*>(a), b}) { t->addTab(new QWidget, QStringLiteral("Un")); t->addTab(new QWidget, QStringLiteral("Deux")); }
                             return pair(a, b, 200, 80); }},
      {"status bar", [&] { auto* a = new SorStatusBar; auto* b = new StatusBar;
                           a->Panels = b->Panels = {{QStringLiteral("Prêt"), 100}, {QStringLiteral("Fin"), 0}};
                           return pair(a, b, 300, 20); }},
      {"progress bar", [&] { auto* a = new SorProgressBar; auto* b = new QProgressBar; a->SetMax(10); b->setMaximum(10);
                             a->SetPosition(4); b->setValue(4); return pair(a, b, 90, 16); }},
      {"up-down", [&] { return pair(new SorUpDown, new UpDown, 16, 24); }},
  };
  for (const Case& c : cases) {
    auto [ours, base] = c.make();
    QCoreApplication::processEvents();
    const QImage a = Grab(ours), b = Grab(base);
    // Sizes are compared on their own first, so that a mismatch is reported as such and not just
    // as differing pictures.
    EXPECT_EQ(a.size(), b.size()) << c.what;
    EXPECT_TRUE(a == b) << c.what;
    // The base does draw something: the picture is not of one colour.
    bool several = false;
    for (int y = 0; y < a.height() && !several; ++y)
      for (int x = 0; x < a.width() && !several; ++x) several = a.pixel(x, y) != a.pixel(0, 0);
    EXPECT_TRUE(several) << c.what;
  }
}

}  // namespace
}  // namespace sorv
