// The about box TAboutForm: the program's name, version and credits, and a strip that draws the sound being
// played from the master output ring at every display tick.
#pragma once

#include <QImage>
#include <QTimer>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/forms/form.h"

class QLabel;

namespace sorv {

// The strip's 256 colours and the weight of each of its rows.
std::array<QRgb, 256> AboutPalette();
std::vector<int> AboutRowWeights(int height);

// The strip's picture: 32 columns of palette indices, its frame counter and its idle counter.
class AboutStrip {
 public:
  static constexpr int kWidth = 32;
  explicit AboutStrip(int height);
  int Height() const { return height_; }
  std::uint8_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kWidth + x)]; }
  void Clear();
  // One display tick: the decay, then (while the counter allows) the newest frames of the master ring,
  // interleaved left and right values of `ring_frames` frames. `position` is the output's place in the
  // ring and `block` its frames per block. Frames that do not fit before the ring's end are left out.
  // True when the hidden line is to be shown.
  bool Tick(std::span<const std::int32_t> ring, int ring_frames, int position, int block);
  int Counter() const { return counter_; }

 private:
  int height_;
  std::vector<std::uint8_t> pixels_;
  std::vector<int> weights_;
  int counter_ = 0;
  int idle_ = 0;
};

class TAboutForm : public Form {
 public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

  // At each display tick while the output runs.
  void awave();
  const AboutStrip& Strip() const { return strip_; }
  QImage StripImage() const;
  QLabel *lversion, *copl, *hypl;

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void ShowStrip();

  QLabel* aeqp_;
  AboutStrip strip_;
  std::array<QRgb, 256> palette_;
  QTimer atimer_;
  int opacity_ = 255;
};

// The open about box, if any (the display tick advances its strip).
extern TAboutForm* AboutForm;

}  // namespace sorv
