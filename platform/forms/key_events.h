#pragma once
// Key and wheel events as the program's own loop reads them: PC set-1 scan codes (with the extended-key
// flag), the repeat flag, wheel deltas in 120ths of a notch with the key and button state. An application
// event filter sees every such event before any window does.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;
class QWheelEvent;

namespace sorv {

struct ScanCode {
  std::uint8_t code = 0;  // set 1, without the E0 prefix
  bool extended = false;  // the key sends E0 first (right Ctrl and Alt, the cursor block, keypad / and Enter)
  friend bool operator==(const ScanCode&, const ScanCode&) = default;
};

// Set-1 code of a Linux input (evdev) key code; none for keys outside the PC keyboard.
std::optional<ScanCode> ScanCodeFromEvdev(std::uint32_t evdev);
// On X11 a key code is the evdev code + 8.
std::optional<ScanCode> ScanCodeFromX11(std::uint32_t keycode);

// Key state bits of a wheel message.
inline constexpr std::uint16_t kMkLButton = 0x0001;
inline constexpr std::uint16_t kMkRButton = 0x0002;
inline constexpr std::uint16_t kMkShift = 0x0004;
inline constexpr std::uint16_t kMkControl = 0x0008;
inline constexpr std::uint16_t kMkMButton = 0x0010;

struct KeyMessage {
  bool down = true;
  ScanCode scan;
  bool repeat = false;  // the key was already down
  int qt_key = 0;       // Qt's key, for the few places that want the character's meaning
  // The key data word of a key message: repeat count 1, scan code in bits 16-23, extended in bit 24, the
  // previous state in bit 30 and the transition in bit 31.
  std::uint32_t KeyData() const;
};

struct WheelMessage {
  int delta = 0;  // 120 per notch, positive away from the user
  std::uint16_t keys = 0;
  int x = 0, y = 0;  // global position
};

KeyMessage KeyMessageFrom(const QKeyEvent& e);
WheelMessage WheelMessageFrom(const QWheelEvent& e);

// Installed on the application; a handler that answers true takes the event away from the windows. The
// target is the top-level widget of the window the event came to.
class KeyEventFilter : public QObject {
 public:
  std::function<bool(QWidget* target, const KeyMessage&)> OnKey;
  std::function<bool(QWidget* target, const WheelMessage&)> OnWheel;
  void Install();
  void Remove();
  ~KeyEventFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool installed_ = false;
};

}  // namespace sorv
