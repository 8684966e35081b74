#include "platform/forms/key_events.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QKeyEvent>
#include <QWheelEvent>
#include <array>

namespace sorv {

namespace {

// Codes 1 to 88 (Esc to F12) are the same in both sets; the rest of the PC keys come by table.
struct ExtraKey {
  std::uint16_t evdev;
  ScanCode scan;
};
constexpr std::array<ExtraKey, 24> kExtraKeys{{
    {96, {0x1C, true}},   // keypad Enter
    {97, {0x1D, true}},   // right Ctrl
    {98, {0x35, true}},   // keypad /
    {99, {0x37, true}},   // Print Screen
    {100, {0x38, true}},  // right Alt
    {102, {0x47, true}},  // Home
    {103, {0x48, true}},  // Up
    {104, {0x49, true}},  // Page Up
    {105, {0x4B, true}},  // Left
    {106, {0x4D, true}},  // Right
    {107, {0x4F, true}},  // End
    {108, {0x50, true}},  // Down
    {109, {0x51, true}},  // Page Down
    {110, {0x52, true}},  // Insert
    {111, {0x53, true}},  // Delete
    {117, {0x59, false}},  // keypad =
    {119, {0x45, false}},  // Pause (E1 1D 45; the loop only needs its last byte)
    {121, {0x7E, false}},  // keypad , (Brazilian)
    {124, {0x7D, false}},  // Yen
    {125, {0x5B, true}},  // left Windows
    {126, {0x5C, true}},  // right Windows
    {127, {0x5D, true}},  // Menu
    {89, {0x73, false}},  // Ro
    {92, {0x79, false}},  // Henkan
}};

QWidget* WidgetOf(QObject* window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

}  // namespace

std::optional<ScanCode> ScanCodeFromEvdev(std::uint32_t evdev) {
  if (evdev >= 1 && evdev <= 88 && evdev != 84) return ScanCode{static_cast<std::uint8_t>(evdev), false};
  for (const auto& k : kExtraKeys)
    if (k.evdev == evdev) return k.scan;
  return std::nullopt;
}

std::optional<ScanCode> ScanCodeFromX11(std::uint32_t keycode) {
  if (keycode < 8) return std::nullopt;
  return ScanCodeFromEvdev(keycode - 8);
}

std::uint32_t KeyMessage::KeyData() const {
  std::uint32_t data = 1u | std::uint32_t{scan.code} << 16;
  if (scan.extended) data |= 1u << 24;
  if (repeat || !down) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  return data;
}

KeyMessage KeyMessageFrom(const QKeyEvent& e) {
  KeyMessage m;
  m.down = e.type() == QEvent::KeyPress;
  m.repeat = e.isAutoRepeat();
  m.qt_key = e.key();
  if (auto scan = ScanCodeFromX11(e.nativeScanCode())) m.scan = *scan;
  return m;
}

WheelMessage WheelMessageFrom(const QWheelEvent& e) {
  WheelMessage m;
  // Qt's angle delta is in eighths of a degree: 120 per notch, the unit the wheel messages count in.
  const QPoint d = e.angleDelta();
  m.delta = d.y() != 0 ? d.y() : d.x();
  const auto mods = e.modifiers();
  const auto buttons = e.buttons();
  if (buttons & Qt::LeftButton) m.keys |= kMkLButton;
  if (buttons & Qt::RightButton) m.keys |= kMkRButton;
  if (buttons & Qt::MiddleButton) m.keys |= kMkMButton;
  if (mods & Qt::ShiftModifier) m.keys |= kMkShift;
  if (mods & Qt::ControlModifier) m.keys |= kMkControl;
  const QPointF g = e.globalPosition();
  m.x = static_cast<int>(g.x());
  m.y = static_cast<int>(g.y());
  return m;
}

void KeyEventFilter::Install() {
  if (installed_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  installed_ = true;
}

void KeyEventFilter::Remove() {
  if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  installed_ = false;
}

KeyEventFilter::~KeyEventFilter() { Remove(); }

bool KeyEventFilter::eventFilter(QObject* watched, QEvent* event) {
  // The application's filter sees an event once per object it is sent to: the native window first, then
  // the focus widget and each parent it propagates to. Only the delivery to the window counts, so that the
  // loop sees each key once and before any control.
  const auto type = event->type();
  if (!watched->isWindowType()) return false;
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
    return OnKey && OnKey(WidgetOf(watched), KeyMessageFrom(*static_cast<QKeyEvent*>(event)));
  if (type == QEvent::Wheel)
    return OnWheel && OnWheel(WidgetOf(watched), WheelMessageFrom(*static_cast<QWheelEvent*>(event)));
  return false;
}

}  // namespace sorv
