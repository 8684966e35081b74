#pragma once
// The eleven controls every window is built from. With the themed look they paint themselves flat in the
// dark-slate palette; without it each is its base class unchanged.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdint>

#include "platform/forms/controls.h"

namespace sorv {

// What the themed controls share: the look chosen at construction and the hot flag from mouse enter and leave.
class ThemeState {
 public:
  ThemeState();
  bool Themed() const { return themed_; }
  bool Hot() const { return hot_; }

 protected:
  // Answers true when the event changes the look: the hot flag, enabling, the font or the focus.
  bool ChangesLook(const QEvent* e);

 private:
  bool themed_;
  bool hot_ = false;
};

// A themed control that repaints when the mouse enters or leaves it, and on enabling, font and focus changes.
template <class Base>
class Hovered : public Base, public ThemeState {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    if (Themed() && ChangesLook(e)) this->update();
    return Base::event(e);
  }
};

class SorBevel : public Bevel, public ThemeState {
 public:
  using Bevel::Bevel;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorButton : public Hovered<QPushButton> {
 public:
  using Hovered::Hovered;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorCheckBox : public Hovered<QCheckBox> {
 public:
  using Hovered::Hovered;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// As the check box, with round marks.
class SorRadioButton : public Hovered<QRadioButton> {
 public:
  using Hovered::Hovered;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorComboBox : public QComboBox, public ThemeState {
 public:
  explicit SorComboBox(QWidget* parent = nullptr);
  void hidePopup() override;
  // The drop-down button is drawn pushed.
  bool ButtonPushed() const { return pushed_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool pushed_ = false;
};

class SorEdit : public QLineEdit, public ThemeState {
 public:
  explicit SorEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorGroupBox : public QGroupBox, public ThemeState {
 public:
  explicit SorGroupBox(QWidget* parent = nullptr) : QGroupBox(parent) {}
  SorGroupBox(const QString& title, QWidget* parent = nullptr) : QGroupBox(title, parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorPageControl : public QTabWidget, public ThemeState {
 public:
  explicit SorPageControl(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class SorStatusBar : public StatusBar, public ThemeState {
 public:
  explicit SorStatusBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// With the themed look the bar keeps its own range and position, answering the progress-bar messages; the
// plain bar is Qt's.
class SorProgressBar : public QProgressBar, public ThemeState {
 public:
  static constexpr std::uint32_t kSetRange = 0x401;
  static constexpr std::uint32_t kSetPos = 0x402;
  static constexpr std::uint32_t kDeltaPos = 0x403;
  static constexpr std::uint32_t kSetStep = 0x404;
  static constexpr std::uint32_t kStepIt = 0x405;
  static constexpr std::uint32_t kSetRange32 = 0x406;

  explicit SorProgressBar(QWidget* parent = nullptr);
  std::intptr_t Perform(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

  int Max() const;
  int Position() const;
  void SetMax(int max);
  void SetPosition(int position);
  void SetStep(int step);
  void StepBy(int delta);
  void StepIt();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int max_ = 100;
  int position_ = 0;
  int step_ = 1;
};

class SorUpDown : public Hovered<UpDown> {
 public:
  using Hovered::Hovered;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace sorv
