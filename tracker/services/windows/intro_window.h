// The intro window TIntro: a borderless, always-on-top picture, the program's logo at start-up for 8 seconds
// or one of the module's pictures, fading in and out when the display asks for it.
#pragma once

#include <QImage>
#include <QTimer>

#include "platform/forms/form.h"

class QLabel;

namespace sorv {

// The size a picture of w x h is shown at: at most 512 wide, then at most 384 high, in whole pixels.
QSize IntroSize(int w, int h);

class TIntro : public Form {
 public:
  explicit TIntro(QWidget* parent = nullptr);
  ~TIntro() override;

  // -1 the logo (closed by its 8-second timer), else module picture `index` (kept until it is clicked).
  void ShowPicture(int index, bool open_message);
  // Fades and hides; by an event (timer, click, mouse move) it also closes and may open the module's message.
  void SplashClose(bool by_event);

  int PictureIndex() const { return picture_index_; }
  bool OpenMessage() const { return open_message_; }
  bool Shown() const { return shown_; }
  QImage Picture() const { return shown_picture_; }
  QTimer ctimer;

 protected:
  void FormCreate() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void Fade(int from, int to, int step, int most_ms);

  QLabel* logo_;
  QImage shown_picture_;
  int picture_index_ = -1;
  bool open_message_ = true;
  bool shown_ = false;
  bool watching_moves_ = true;
};

extern TIntro* Intro;

}  // namespace sorv
