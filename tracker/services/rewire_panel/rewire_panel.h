// The ReWire panel TReWirePanel: the small borderless window the program shows instead of its main window
// when a mixer host runs it as its panel. A picture with an oscilloscope of the master output, dragged with
// the mouse, a pop-up menu to open a module or one of the library's favourite and recent ones, and a double
// click that gives way to the full main window.
#pragma once

#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/forms/form.h"

class QAction;
class QLabel;
class QMenu;

namespace sorv {

// The scope's 16 colours and the palette index each of its 256 columns is drawn with.
std::array<QRgb, 16> ReWireScopePalette();
std::array<std::uint8_t, 256> ReWireColumnBrightness();

// The scope's picture: 256 x 32 palette indices and the frame counter of its animation.
class ReWireScope {
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 32;
  // The frames one tick draws: two a column.
  static constexpr int kFramesRead = 2 * kWidth;

  ReWireScope() { Clear(); }
  // Every pixel the background (index 0).
  void Clear() { pixels_.fill(0); }
  // One display tick: the fade (ever more rarely as the counter rises), then, while an output is open, the
  // master ring's frames from one block before the output position. `ring` holds `ring_frames` interleaved
  // stereo frames; only frames inside it are read.
  void Tick(std::span<const std::int32_t> ring, int ring_frames, int position, int block, bool sound_on);
  // (0, 0) is the top left pixel.
  std::uint8_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kWidth + x)]; }
  int Counter() const { return counter_; }
  void SetCounter(int counter) { counter_ = counter; }

 private:
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
  int counter_ = 0;
};

// Whether the fade runs on the tick that takes counter value `c`.
bool ReWireScopeFades(int c);

class TReWirePanel : public Form {
 public:
  explicit TReWirePanel(QWidget* parent = nullptr);

  // At each display tick while the panel is visible.
  void UpdateScope();
  const ReWireScope& Scope() const { return scope_; }
  QImage ScopeImage() const;
  // The forms that were visible when the panel was activated and that a double click shows again.
  const std::vector<QWidget*>& HiddenForms() const { return hidden_; }

  QLabel *panel, *aeqp;
  QMenu* pload;
  QAction *mopen, *N1;
  QMenu *mfavourites, *mrecents;

  void bopenClick();
  void mopenClick();
  void ploadPopup();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void Activate();
  void ShowScope();
  void FillModules(QMenu* menu, std::string_view sql);

  ReWireScope scope_;
  std::array<QRgb, 16> palette_;
  bool dragging_ = false, moved_ = false;
  QPoint press_form_, press_cursor_;
  std::vector<QWidget*> hidden_;
  bool activated_ = false;
};

// The panel while the program runs as a mixer host's panel, else nullptr.
extern TReWirePanel* ReWirePanel;

}  // namespace sorv
