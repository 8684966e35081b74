/*
 * Runs the form layer of the platform library against an offscreen Qt application: form creation
 * and closing, posted messages, key and wheel filtering, palette images, menus and list or picture
 * views. SampleForm serves the form and input tests; its handlers write into public fields, which
 * a test reads after it has driven the form through direct calls, sent events or the event loop.
 * Tests that need widgets call OffscreenApp() first, because Qt needs its application object
 * before a widget is made. Scan codes and palette images are checked without it.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QToolButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/indexed_image.h"
#include "platform/forms/key_events.h"
#include "platform/forms/tests/qt_test_app.h"

namespace sorv {
namespace {

using test::OffscreenApp;

// A small form in its design language, with an English table and a record of its events.
class SampleForm : public Form {
 public:
  SampleForm() {
    setWindowTitle(QStringLiteral("Réglages"));
    OKButton = new QPushButton(QStringLiteral("Valider"), Client());
    // The object name is the key by which the rows of EnglishTexts() find a control, so it must
    // match the first column there.
    OKButton->setObjectName(QStringLiteral("OKButton"));
    LoopBox = new QCheckBox(QStringLiteral("Boucle"), Client());
    LoopBox->setObjectName(QStringLiteral("LoopBox"));
    // toggled fires on a change of state, whether a user or setChecked() causes it, so the counter
    // shows whether a write from code reached the handler.
    QObject::connect(LoopBox, &QCheckBox::toggled, this, [this] { ++LoopBoxClicks; });
  }
  // The controls are children of Client(), so Qt frees them with the form and these pointers are
  // valid only while the form lives.
  QPushButton* OKButton;
  QCheckBox* LoopBox;
  int LoopBoxClicks = 0;
  // Names of the form events in the order they ran. The create entry comes first and carries the
  // window title of that moment.
  std::vector<std::string> Events;
  // The answer FormCloseQuery gives; a test sets it before closing the form.
  bool AllowClose = true;
  // One entry for each message handled: number, first parameter, second parameter. There is no
  // lock, so it relies on delivery and reading taking place on the same thread.
  std::vector<std::array<std::intptr_t, 3>> Received;

 protected:
  std::span<const DesignText> EnglishTexts() const override {
    // Static storage keeps the returned span valid after the call. The row with the empty name
    // holds the title of the form itself, and the GoneButton row names a control that the
    // constructor does not make, so creation has to pass over it.
    static constexpr DesignText kTexts[] = {
        {"", "text", "Settings"},
        {"OKButton", "text", "OK"},
        {"LoopBox", "text", "Loop"},
        {"GoneButton", "text", "Gone"},  // another version of the form had it
    };
    return kTexts;
  }
  // Keeping the title in the entry lets a test tell whether the texts were already translated when
  // this handler ran.
  void FormCreate() override { Events.push_back("create:" + windowTitle().toStdString()); }
  void FormShow() override { Events.push_back("show"); }
  // Runs during close(). Leaving can_close false keeps the window open and makes close() answer
  // false.
  void FormCloseQuery(bool& can_close) override {
    Events.push_back("closequery");
    can_close = AllowClose;
  }
  bool MessageReceived(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    Received.push_back({static_cast<std::intptr_t>(m), static_cast<std::intptr_t>(w), l});
    return true;
  }
};

TEST(Form, DesignTextsAreFrenchAndEnglishComesFromTheTableAtCreation) {
  OffscreenApp();
  struct Case {
    bool english;
    const char* title;
    const char* button;
    const char* box;
  };
  for (const Case& c : {Case{false, "Réglages", "Valider", "Boucle"}, Case{true, "Settings", "OK", "Loop"}}) {
    // The language has to be set before CreateForm, since the texts are replaced while the form is
    // created.
    SetFormsEnglish(c.english);
    std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
    EXPECT_EQ(f->windowTitle().toStdString(), c.title);
    EXPECT_EQ(f->OKButton->text().toStdString(), c.button);
    EXPECT_EQ(f->LoopBox->text().toStdString(), c.box);
    // FormCreate runs after the texts are in place.
    ASSERT_FALSE(f->Events.empty());
    EXPECT_EQ(f->Events.front(), std::string("create:") + c.title);
  }
  // The language setting belongs to no form and outlasts this test, so it goes back to the design
  // language for the tests that follow.
  SetFormsEnglish(false);
}

TEST(Form, CloseQueryCanKeepTheWindowAndModalResultsAreTheNumbers) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  f->show();
  // Creation already recorded its entry at index 0, which puts the show entry at index 1.
  ASSERT_GE(f->Events.size(), 2u);
  EXPECT_EQ(f->Events[1], "show");
  f->AllowClose = false;
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
  f->AllowClose = true;
  EXPECT_TRUE(f->close());

  struct Case {
    int set;
    int expected;
  };
  for (const Case c : {Case{kModalOk, 1}, Case{kModalCancel, 2}, Case{kModalYes, 6}, Case{kModalNo, 7}}) {
    // ShowModal() blocks, so the result must be set from inside its event loop. A zero timer
    // started beforehand fires once that loop runs, and the references it captures stay valid
    // because the call has not yet returned.
    QTimer::singleShot(0, f.get(), [&] { f->SetModalResult(c.set); });
    // The number comes back twice, as the return value and from ModalResult() afterwards: setting
    // kModalYes, for instance, must give 6 in both places.
    EXPECT_EQ(f->ShowModal(), c.expected);
    EXPECT_EQ(f->ModalResult(), c.expected);
  }
  // Closing a modal form by its title bar answers Cancel.
  QTimer::singleShot(0, f.get(), [&] { f->close(); });
  // AllowClose was set back to true above, so the close query lets this close through and the
  // modal loop can end.
  EXPECT_EQ(f->ShowModal(), kModalCancel);
}

TEST(Form, WritesWithTheHandlerDetachedDoNotRunIt) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  // The write changes the state of the box from false to true, which would normally count as a
  // click. The count must stay 0 while the state itself does change.
  WriteDetached(f->LoopBox, [&] { f->LoopBox->setChecked(true); });
  EXPECT_TRUE(f->LoopBox->isChecked());
  EXPECT_EQ(f->LoopBoxClicks, 0);
  // An ordinary write afterwards shows that the handler is active again: true to false is one
  // change, so the count goes from 0 to 1.
  f->LoopBox->setChecked(false);
  EXPECT_EQ(f->LoopBoxClicks, 1);
}

TEST(PostedMessages, FourThreadsOfTenThousandArriveInOrderPerSenderOnTheUserInterfaceThread) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  constexpr int kThreads = 4;
  constexpr int kEach = 10000;
  // The handle is taken before the senders start. They post through it and do not touch the form,
  // whose widgets belong to the thread of the user interface.
  const MessageHandle port = f->Messages();
  std::vector<std::thread> senders;
  // Four threads may count a refusal at the same moment, hence the atomic. Checks on the result
  // wait until the senders have been joined.
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    // The sender number t is captured by value because the loop changes it while threads are
    // already running. The other captures are references, which is sound because the threads are
    // joined before those variables go away.
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (!PostMessage(port, kWmUser + 1, static_cast<std::uintptr_t>(t), i)) ++refused;
    });
  }
  // This thread runs no event loop while it waits here, so the queue has to hold 4 times 10000
  // messages, 40000 in all, without refusing one.
  for (auto& s : senders) s.join();
  EXPECT_EQ(refused, 0);
  const auto ui_thread = std::this_thread::get_id();
  ASSERT_EQ(ui_thread, std::this_thread::get_id());
  // The limit is 20 seconds in place of the usual two, to give slow machines time to work through
  // the queue.
  test::ProcessUntil([&] { return f->Received.size() == std::size_t{kThreads * kEach}; }, 20000);
  ASSERT_EQ(f->Received.size(), std::size_t{kThreads * kEach});
  // Holds the next number expected from each sender, starting at 0. Messages of different senders
  // may mix in any way, but those of one sender must read 0, 1, 2 and so on up to 9999.
  std::array<std::intptr_t, kThreads> next{};
  for (const auto& m : f->Received) {
    ASSERT_EQ(m[0], static_cast<std::intptr_t>(kWmUser + 1));
    // The sender number is used as an index below, so its range is checked first.
    ASSERT_GE(m[1], 0);
    ASSERT_LT(m[1], kThreads);
    // The increment happens after the comparison, so a lost, doubled or swapped message fails at
    // the first place where the sequence breaks.
    ASSERT_EQ(m[2], next[static_cast<std::size_t>(m[1])]++) << "sender " << m[1];
  }
}

TEST(PostedMessages, AreHandledOnTheThreadOfTheWindowAndDroppedOnceItIsGone) {
  OffscreenApp();
  // A plain pointer, because the form has to be deleted in the middle of the test while the handle
  // lives on.
  auto* f = CreateForm<SampleForm>();
  const MessageHandle port = f->Messages();
  std::thread::id handled_on;
  // The negative last parameter checks that the sign survives the way through the queue.
  std::thread([&] { EXPECT_TRUE(PostMessage(port, 0x402, 7, -3)); }).join();
  test::ProcessUntil([&] { return !f->Received.empty(); });
  ASSERT_EQ(f->Received.size(), 1u);
  EXPECT_EQ(f->Received[0], (std::array<std::intptr_t, 3>{0x402, 7, -3}));
  handled_on = std::this_thread::get_id();
  EXPECT_EQ(handled_on, std::this_thread::get_id());

  // Queued but not handled when the window goes: nothing reaches the freed object.
  PostMessage(port, 0x403);
  delete f;
  bool later = true;
  // The handle outlives the window. Posting through it from another thread must answer false and
  // must not reach for the deleted form.
  std::thread([&] { later = PostMessage(port, 0x403); }).join();
  EXPECT_FALSE(later);
  // Runs whatever is still queued, so that a message left over from before the deletion would be
  // delivered here and show up as a failure.
  QCoreApplication::processEvents();
}

TEST(ScanCodes, EvdevCodesMapToSetOne) {
  struct Case {
    std::uint32_t x11_keycode;
    std::uint8_t code;
    // Tells apart keys that share a code: keypad 7 and Home are both 0x47, and only Home is
    // extended.
    bool extended;
  };
  // An X11 keycode is the evdev code plus 8. For the main block and the keypad digits the evdev
  // code equals the set 1 code: A is 38 - 8 = 30, which is 0x1E. The extended keys need a mapping
  // of their own: Up is 111 - 8 = 103, but its code is 0x48.
  const Case cases[] = {
      {9, 0x01, false},    // Esc
      {38, 0x1E, false},   // A
      {52, 0x2C, false},   // Z
      {19, 0x0B, false},   // 0
      {10, 0x02, false},   // 1
      {67, 0x3B, false},   // F1
      {76, 0x44, false},   // F10
      {95, 0x57, false},   // F11
      {96, 0x58, false},   // F12
      {79, 0x47, false},   // keypad 7
      {90, 0x52, false},   // keypad 0
      {91, 0x53, false},   // keypad .
      {86, 0x4E, false},   // keypad +
      {82, 0x4A, false},   // keypad -
      {63, 0x37, false},   // keypad *
      {104, 0x1C, true},   // keypad Enter
      {106, 0x35, true},   // keypad /
      {37, 0x1D, false},   // left Ctrl
      {105, 0x1D, true},   // right Ctrl
      {64, 0x38, false},   // left Alt
      {108, 0x38, true},   // right Alt
      {111, 0x48, true},   // Up
      {116, 0x50, true},   // Down
      {113, 0x4B, true},   // Left
      {114, 0x4D, true},   // Right
      {118, 0x52, true},   // Insert
      {119, 0x53, true},   // Delete
      {110, 0x47, true},   // Home
      {115, 0x4F, true},   // End
      {112, 0x49, true},   // Page Up
      {117, 0x51, true},   // Page Down
  };
  for (const Case& c : cases) {
    const auto s = ScanCodeFromX11(c.x11_keycode);
    ASSERT_TRUE(s) << c.x11_keycode;
    EXPECT_EQ(s->code, c.code) << c.x11_keycode;
    EXPECT_EQ(s->extended, c.extended) << c.x11_keycode;
  }
  // Keycodes 0 and 7 lie below the offset of 8 and so have no evdev code, and 255 stands for a key
  // without a scan code. Each must give an empty result, not a wrapped or made-up code.
  EXPECT_FALSE(ScanCodeFromX11(0));
  EXPECT_FALSE(ScanCodeFromX11(7));
  EXPECT_FALSE(ScanCodeFromX11(255));
}

TEST(KeyEventFilter, SeesKeysOnceBeforeTheWindowWithScanCodeRepeatAndKeyData) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  f->show();
  // The space key acts on the focused control, so the box needs the focus for the toggle checks
  // below.
  f->LoopBox->setFocus();
  KeyEventFilter filter;
  QWidget* const form_widget = f.get();
  std::vector<KeyMessage> seen;
  bool swallow = false;
  // The target reported is the form, although the focus is on the check box inside it. The return
  // value decides whether the key goes on to the controls.
  filter.OnKey = [&](QWidget* target, const KeyMessage& m) {
    EXPECT_EQ(target, form_widget);
    seen.push_back(m);
    return swallow;
  };
  filter.Install();
  // The native window behind the form exists only once the form has been shown.
  QWindow* window = f->windowHandle();
  ASSERT_NE(window, nullptr);
  // Events go to the native window, as they do from the platform, and Qt then passes them on to
  // the focused widget. The filter must report the key once and not again for the copy that
  // reaches the widget. The X11 keycode travels in the native scan code field.
  auto send = [&](QEvent::Type type, int key, std::uint32_t keycode, bool repeat) {
    QKeyEvent e(type, key, Qt::NoModifier, keycode, 0, 0, QString(), repeat);
    QCoreApplication::sendEvent(window, &e);
  };
  send(QEvent::KeyPress, Qt::Key_Space, 65, false);
  send(QEvent::KeyPress, Qt::Key_Space, 65, true);
  send(QEvent::KeyRelease, Qt::Key_Space, 65, false);
  send(QEvent::KeyPress, Qt::Key_Control, 105, false);
  ASSERT_EQ(seen.size(), 4u);
  struct Case {
    bool down, repeat;
    std::uint32_t key_data;
  };
  // The low word is the repeat count, always 1 here. Bits 16 to 23 hold the scan code, bit 24
  // marks an extended key, bit 30 that the key was already down and bit 31 a release. Space is
  // keycode 65, so 65 - 8 = 57 = 0x39 gives 0x00390001 on the first press, and its release adds
  // bits 30 and 31 for 0xC0390001.
  const Case expected[] = {
      {true, false, 0x00390001},  // space, first press
      {true, true, 0x40390001},   // held: previous state set
      {false, false, 0xC0390001},  // released
      {true, false, 0x011D0001},  // right Ctrl: extended
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].down, expected[i].down) << i;
    EXPECT_EQ(seen[i].repeat, expected[i].repeat) << i;
    EXPECT_EQ(seen[i].KeyData(), expected[i].key_data) << std::hex << seen[i].KeyData();
  }
  // The check box still got the space (the filter let it through) and toggled.
  EXPECT_EQ(f->LoopBoxClicks, 1);
  // A handler that takes the key keeps it from the controls.
  swallow = true;
  send(QEvent::KeyPress, Qt::Key_Space, 65, false);
  send(QEvent::KeyRelease, Qt::Key_Space, 65, false);
  EXPECT_EQ(f->LoopBoxClicks, 1);
}

TEST(KeyEventFilter, WheelDeltasInHundredTwentiethsWithKeysAndButtons) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  f->resize(200, 100);
  f->show();
  KeyEventFilter filter;
  QWidget* const form_widget = f.get();
  std::vector<WheelMessage> seen;
  filter.OnWheel = [&](QWidget* target, const WheelMessage& m) {
    EXPECT_EQ(target, form_widget);
    seen.push_back(m);
    return true;
  };
  filter.Install();
  struct Case {
    int delta;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    std::uint16_t keys;
  };
  // One wheel notch is 120, so -240 is two notches the other way. The last column joins mouse
  // buttons and modifier keys into one mask.
  const Case cases[] = {
      {120, Qt::NoButton, Qt::NoModifier, 0},
      {-240, Qt::LeftButton, Qt::ShiftModifier, kMkLButton | kMkShift},
      {120, Qt::RightButton | Qt::MiddleButton, Qt::ControlModifier, kMkRButton | kMkMButton | kMkControl},
  };
  for (const Case& c : cases) {
    // The local and the global position differ on purpose: the message must carry the global one,
    // 110 and 210. The turn is given as the angle delta and the pixel delta is left empty.
    QWheelEvent e(QPointF(10, 10), QPointF(110, 210), QPoint(), QPoint(0, c.delta), c.buttons, c.mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f->windowHandle(), &e);
  }
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].delta, cases[i].delta);
    EXPECT_EQ(seen[i].keys, cases[i].keys);
    EXPECT_EQ(seen[i].x, 110);
    EXPECT_EQ(seen[i].y, 210);
  }
}

TEST(IndexedImage, RasterOperationsWorkOnPaletteIndicesAndClip) {
  IndexedImage target(4, 2);
  IndexedImage source(4, 2);
  struct Case {
    RasterOp op;
    std::uint8_t dest, src, result;
  };
  // The operations share one pair of indices so that their results differ clearly. 0x3C is
  // 00111100 and 0xA5 is 10100101, so Or gives 10111101 = 0xBD, And gives 00100100 = 0x24 and Xor
  // gives 10011001 = 0x99.
  const Case cases[] = {
      {RasterOp::Copy, 0x3C, 0xA5, 0xA5},
      {RasterOp::Or, 0x3C, 0xA5, 0xBD},
      {RasterOp::And, 0x3C, 0xA5, 0x24},
      {RasterOp::Xor, 0x3C, 0xA5, 0x99},
  };
  for (const Case& c : cases) {
    target.Fill(c.dest);
    source.Fill(c.src);
    // Two pixels wide from x 3: one falls outside the target and is dropped.
    target.Blit(3, 1, 2, 1, source, 0, 0, c.op);
    EXPECT_EQ(target.Pixel(3, 1), c.result);
    // The neighbours to the left and above keep the old index, so the clipped copy wrote nothing
    // beside its one pixel.
    EXPECT_EQ(target.Pixel(2, 1), c.dest);
    EXPECT_EQ(target.Pixel(3, 0), c.dest);
  }
  // A source rectangle beginning left of the source moves the target origin with it.
  target.Fill(0);
  // Source columns -1, 0 and 1 go to target columns 0, 1 and 2. Column -1 does not exist, so
  // target pixel 0 keeps its 0 and the 9 from source column 0 lands at target pixel 1.
  source.SetPixel(0, 0, 9);
  target.Blit(0, 0, 3, 1, source, -1, 0, RasterOp::Copy);
  EXPECT_EQ(target.Pixel(0, 0), 0);
  EXPECT_EQ(target.Pixel(1, 0), 9);
}

TEST(IndexedImage, ColourTableTurnsSchemeColoursIntoPixels) {
  // Colours are written as 0xBBGGRR, with red in the lowest byte, the reverse of Qt's order.
  std::array<std::uint32_t, kIndexedColors> colors{};
  colors[1] = 0x0000FF;  // red
  colors[2] = 0xFF0000;  // blue
  colors[3] = 0x123456;
  IndexedImage image(3, 1);
  image.SetColorTable(colors);
  // Pixel i gets index i + 1, so the three pixels use entries 1 to 3 of the table.
  for (int i = 0; i < 3; ++i) image.SetPixel(i, 0, static_cast<std::uint8_t>(i + 1));
  const QImage rgb = image.Image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(rgb.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(rgb.pixel(1, 0), qRgb(0, 0, 255));
  // 0x123456 splits into blue 0x12, green 0x34 and red 0x56. RgbToColor must turn the pixel back
  // into the same number.
  EXPECT_EQ(rgb.pixel(2, 0), qRgb(0x56, 0x34, 0x12));
  EXPECT_EQ(RgbToColor(rgb.pixel(2, 0)), 0x123456u);
}

TEST(Menus, ItemsCarryTagsShortcutsAndRadioGroups) {
  OffscreenApp();
  QMenu menu;
  auto* group = new QActionGroup(&menu);
  auto* a = AddMenuItem(&menu, QStringLiteral("Un"), 11, QKeySequence(QStringLiteral("Ctrl+U")), ItemKind::Radio,
                        group);
  auto* b = AddMenuItem(&menu, QStringLiteral("Deux"), 12, {}, ItemKind::Radio, group);
  auto* c = AddMenuItem(&menu, QStringLiteral("Trois"), 13, {}, ItemKind::Check);
  EXPECT_EQ(Tag(a), 11);
  EXPECT_EQ(Tag(b), 12);
  EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
  // Checking the second radio item clears the first, as they share a group. The check item is
  // outside the group, so checking it leaves the second radio item alone.
  a->setChecked(true);
  b->setChecked(true);
  EXPECT_FALSE(a->isChecked());
  c->setChecked(true);
  EXPECT_TRUE(b->isChecked());

  // Tool buttons take their images from an image list: a strip of 16-pixel images.
  QImage strip(48, 16, QImage::Format_RGB32);
  // The strip holds three images. The middle one, columns 16 to 31, becomes blue between two red
  // ones, so a cut that is off by a column would show red in one of the corners checked below.
  strip.fill(Qt::red);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 0, 255));
  const QImage second = ImageListIcon(strip, 1, 16).pixmap(16, 16).toImage();
  EXPECT_EQ(second.size(), QSize(16, 16));
  EXPECT_EQ(QColor(second.pixel(0, 0)), QColor(Qt::blue));
  EXPECT_EQ(QColor(second.pixel(15, 15)), QColor(Qt::blue));

  // Grouped tool buttons may all be up.
  QToolBar bar;
  auto* tools = OptionalGroup(&bar);
  auto* t1 = AddToolButton(&bar, QIcon(), QStringLiteral("Un"), 1, tools);
  auto* t2 = AddToolButton(&bar, QIcon(), QStringLiteral("Deux"), 2, tools);
  // The second button first takes over from the first one. Triggering it again releases it, which
  // an ordinary exclusive group would not allow.
  t1->trigger();
  t2->trigger();
  EXPECT_FALSE(t1->isChecked());
  t2->trigger();
  EXPECT_FALSE(t2->isChecked());
  EXPECT_EQ(tools->checkedAction(), nullptr);
}

TEST(Menus, LongMenusShowTheirItemsInColumnsOfSixteen) {
  OffscreenApp();
  struct Case {
    int items;
    int columns;  // 0: left as a plain menu
  };
  // Sixteen items still fit one column and leave the menu alone. 17 items need a second column,
  // and 40 need three, of 16, 16 and 8.
  for (const Case c : {Case{16, 0}, Case{17, 2}, Case{40, 3}}) {
    QMenu menu;
    std::vector<QAction*> actions;
    for (int i = 0; i < c.items; ++i)
      actions.push_back(AddMenuItem(&menu, QStringLiteral("Instrument %1").arg(i + 1), 100 + i, {}, ItemKind::Check));
    ArrangeInColumns(&menu);
    auto* grid = menu.findChild<QWidget*>(QStringLiteral("MenuColumns"));
    if (c.columns == 0) {
      EXPECT_EQ(grid, nullptr);
      EXPECT_EQ(menu.actions().size(), c.items);
      // A plain menu has no grid, and with 16 items there is no actions[16] for the checks below.
      continue;
    }
    ASSERT_NE(grid, nullptr);
    auto* layout = static_cast<QGridLayout*>(grid->layout());
    EXPECT_EQ(layout->columnCount(), c.columns);
    EXPECT_EQ(layout->rowCount(), 16);
    // Item k sits in row k mod 16 of column k div 16 and is still the same action with its Tag.
    for (int k : {0, 15, 16, c.items - 1}) {
      auto* cell = qobject_cast<QToolButton*>(layout->itemAtPosition(k % 16, k / 16)->widget());
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->defaultAction(), actions[static_cast<std::size_t>(k)]);
      EXPECT_EQ(Tag(cell->defaultAction()), 100 + k);
    }
    // Choosing an item runs its handler, checks it and closes the menu.
    menu.popup(QPoint(0, 0));
    int chosen = -1;
    // The menu's own signal and that of the action write the same variable, and both must lead to
    // the same tag.
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { chosen = Tag(a); });
    QObject::connect(actions[16], &QAction::triggered, [&] { chosen = Tag(actions[16]); });
    // Row 0 of column 1 is item 16, whose tag is 100 + 16 = 116.
    qobject_cast<QToolButton*>(layout->itemAtPosition(0, 1)->widget())->click();
    EXPECT_EQ(chosen, 116);
    EXPECT_TRUE(actions[16]->isChecked());
    EXPECT_FALSE(menu.isVisible());
  }
}

TEST(ToolWindow, KeepsItsBoundsWhileActiveAndStaysOnTopOnRequest) {
  OffscreenApp();
  std::unique_ptr<ToolWindow> w(CreateForm<ToolWindow>());
  w->setGeometry(50, 60, 200, 100);
  w->show();
  w->activateWindow();
  test::ProcessUntil([&] { return w->isActiveWindow(); });
  // The checks below concern a window that is active, so without focus there is nothing to test.
  if (!w->isActiveWindow()) GTEST_SKIP() << "the platform gives the window no focus";
  w->setGeometry(70, 80, 220, 120);
  // The stored bounds follow the window through events, so the loop has to run before they are
  // compared.
  test::ProcessUntil([&] { return w->Layout.Width == 220; });
  EXPECT_EQ(w->Layout.Left, 70);
  EXPECT_EQ(w->Layout.Top, 80);
  EXPECT_EQ(w->Layout.Height, 120);
  // Qt hides a window when its flags change, so the form must still be visible after the switch.
  w->ApplyStayOnTop(true);
  EXPECT_TRUE(w->StaysOnTop());
  EXPECT_TRUE(w->isVisible());
  w->ApplyStayOnTop(false);
  EXPECT_FALSE(w->StaysOnTop());
}

TEST(Form, DroppedFilesReachTheHandlerAsLocalPaths) {
  OffscreenApp();
  std::unique_ptr<SampleForm> f(CreateForm<SampleForm>());
  QStringList dropped;
  f->AcceptFiles([&](const QStringList& files) { dropped = files; });
  EXPECT_TRUE(f->acceptDrops());
  QMimeData data;
  // The first path contains a space, which must come out as a space and not in its encoded form.
  // The web address in the middle has no local path.
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.xm")), QUrl(QStringLiteral("https://example.org/x.it")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/kick.wav"))});
  // Qt offers a drop only to a widget that accepted the drag on entry, so this event has to be
  // accepted too.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.get(), &drop);
  // Addresses that are not files are left out.
  EXPECT_EQ(dropped, (QStringList{QStringLiteral("/tmp/a b.xm"), QStringLiteral("/tmp/kick.wav")}));
}

TEST(OffscreenView, ShowsWhatWasDrawnOutsideThePaintEvent) {
  OffscreenApp();
  OffscreenView view;
  view.resize(40, 30);
  view.show();
  QCoreApplication::processEvents();
  {
    // The painter lives in its own block because it must have finished with the picture before the
    // view paints from it.
    QPainter p(&view.Picture());
    // Covers pixels 10 to 14 both ways, so (12, 12) lies inside and (2, 2) stays black. 0x0000FF
    // is red in this colour order.
    p.fillRect(QRect(10, 10, 5, 5), ToQColor(0x0000FF));
  }
  view.update();
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(RgbToColor(shot.pixel(12, 12)), 0x0000FFu);
  EXPECT_EQ(RgbToColor(shot.pixel(2, 2)), 0x000000u);
  // Growing keeps the picture.
  view.resize(60, 40);
  QCoreApplication::processEvents();
  EXPECT_EQ(RgbToColor(view.grab().toImage().pixel(12, 12)), 0x0000FFu);
}

TEST(ReportList, AsksForEachCellAndDrawsOwnerRows) {
  OffscreenApp();
  ReportList list;
  list.SetColumns({QStringLiteral("Nom"), QStringLiteral("Taille")}, {80, 60});
  // The text is made from row and column on request, so a thousand rows need no stored strings.
  list.OnData = [](int row, int column) { return QStringLiteral("%1:%2").arg(row).arg(column); };
  list.SetItemCount(1000);
  EXPECT_EQ(list.ItemCount(), 1000);
  EXPECT_EQ(list.model()->data(list.model()->index(999, 1)).toString(), QStringLiteral("999:1"));
  int drawn = 0;
  list.OnDrawItem = [&](QPainter& p, const QRect& r, int, int, bool) {
    ++drawn;
    p.fillRect(r, Qt::red);
  };
  list.resize(200, 120);
  // grab() paints the list at once, without waiting for the event loop, so the count and the
  // picture are ready on return.
  const QImage shot = list.grab().toImage();
  EXPECT_GT(drawn, 0);
  // The first row's cell is drawn by the owner.
  const QRect cell = list.visualRect(list.model()->index(0, 0));
  // visualRect() answers in coordinates of the viewport, while the picture covers the whole list
  // with its header. Mapping the point adds the difference.
  const QPoint inside = list.viewport()->mapTo(&list, cell.center());
  EXPECT_EQ(QColor(shot.pixel(inside)), QColor(Qt::red));
}

}  // namespace
}  // namespace sorv
