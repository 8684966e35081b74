// The program's balloon hint THintForm: one borderless, always-on-top window beside a control or a point,
// its fuchsia pixels see-through, shown without taking the focus, fading out when the display asks for it.
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdint>

#include "platform/forms/form.h"

namespace sorv {

inline constexpr QRgb kHintKey = 0xFFFF00FF;  // fuchsia: see-through

class THintForm : public Form {
 public:
  explicit THintForm(QWidget* parent = nullptr);
  ~THintForm() override;

  void ShowAt(int x, int y, const QString& text, std::uint8_t anchor, int seconds, bool update);
  void ShowAtControl(QWidget* control, const QString& text, std::uint8_t anchor, int seconds, bool update);
  void ShowButtonTip(QWidget* button, int tip, std::uint8_t anchor, int seconds, bool update);
  void HideHint();
  void timerTimer();

  // What is shown: the window's place and size, the text, the arrows, the opacity (0-255).
  bool Shown() const { return shown_; }
  QRect WindowRect() const { return QRect(left_, top_, client_.width(), client_.height()); }
  QString Text() const { return text_; }
  bool ArrowBelow() const { return arrow1_; }
  bool ArrowAbove() const { return arrow2_; }
  int Opacity() const { return opacity_; }
  int TimerInterval() const { return timer_.isActive() ? timer_.interval() : 0; }
  // The picture the window shows, fuchsia where it is see-through.
  QImage Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QSize LabelSize(const QString& text) const;
  void Render();
  void CloseHint();

  QTimer timer_;
  QImage arrow_down_, arrow_up_;
  QImage picture_;
  QString text_;
  QSize label_;
  int label_top_ = 8;
  int border_top_ = 0;
  QSize border_;
  QSize client_{256, 128};
  int arrow1_top_ = 95;
  bool arrow1_ = false, arrow2_ = false;
  int left_ = 0, top_ = 0;
  int opacity_ = 255;
  bool shown_ = false;
  bool accepted_once_ = false;
  std::uint32_t last_accepted_ = 0;
};

// The one hint window (nullptr before the forms are made).
extern THintForm* HintForm;

}  // namespace sorv
