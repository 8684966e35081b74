#pragma once
// TSParamForm, the sample editor: a tool window showing the current sample's waveform (WaveView) with its
// name, bit depth, channels, rate and loop type, a tool bar, the view's menu and the status readouts. It
// edits the sample through the operations of sample_edits.h and the clipboard's "audio/wav" data.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "tracker/editors/sample/wave_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace sorv {

// The paint box that shows the view's picture and hands the mouse to the form.
class WavePaintBox : public QWidget {
 public:
  explicit WavePaintBox(WaveView& view, QWidget* parent = nullptr);
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void(int delta, bool middle)> OnWheel;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  WaveView& view_;
};

// What the editor runs of the main window; unset entries do the defaults said here.
struct SampleEditorLinks {
  // The main window's sample load and save commands (default: a file dialog and LoadSampleFile or
  // SaveSampleFile on the current sample).
  std::function<void()> LoadSample;
  std::function<void()> SaveSample;
  std::function<void()> Recorder;
  // After the name changed: the main window's sample name field.
  std::function<void(const QString&)> NameChanged;
  // After a paste into an empty sample set its volume: the main window's volume slider and field.
  std::function<void()> VolumeChanged;
  // The window's bounds changed while it was active (for the program's window layout).
  std::function<void(const WindowLayout&)> BoundsKept;
};

class TSParamForm : public ToolWindow {
 public:
  explicit TSParamForm(QWidget* owner = nullptr);
  ~TSParamForm() override;

  SampleEditorLinks Links;
  WaveView View;

  // Operations other units call.
  void FormActivate() override;
  void ApplyToolbarStyle(bool flat);
  void WheelScroll(int delta, bool zoom);
  void UpdatePlayCursors();
  void DrawWave(int first, int last) { View.RenderWaveColumns(first, last); }
  void ShowWholeSample() { View.ShowWholeSample(); }
  void RealizePalette() { View.RealizePalette(); }
  void ReleasePalette() {}
  void BuildArrowImages();

  // Commands.
  void SelectAll() { View.SelectAll(); }
  void ZoomIn() { View.ZoomIn(); }
  void ZoomOut() { View.ZoomOut(); }
  void ZoomInFull() { View.ZoomInFull(); }
  void ZoomSelection() { View.ZoomSelection(); }
  void ZoomOutFull() { View.ZoomOutFull(); }
  void Copy();
  void Cut();
  void Paste();
  // Runs the sample process with the menu tag on the selection (the whole sample without one).
  void processClick(int tag);

  // Handlers.
  void bitClick();
  void msClick();
  void frequcChange(const QString& text);
  void loopcChange(int index);
  void snametChange(const QString& text);
  void popup1Popup();
  void DropFiles(const QStringList& files);
  // The editor's own keys (Delete, Home, End, PgUp, PgDn, Ctrl+X, C, V, A); true when the key was one.
  bool SampleEditorKeys(int key, Qt::KeyboardModifiers modifiers);

  // Controls.
  QWidget* panel;
  QLineEdit* snamet;
  QCheckBox *bitc, *stereoc;
  QLabel *Label1, *Label2;
  QComboBox *frequencyc, *loopc;
  QToolBar* stools;
  QAction *tloadb, *tsaveb, *trecb, *tcutb, *tcopyb, *tpasteb, *tzoominb, *tzoomoutb, *tzoominfullb,
      *tzoomselb, *tzoomoutfullb, *tmodifyb;
  QMenu* fxpopup;
  WavePaintBox* wavep;
  StatusBar* wstatus;
  QMenu* popup1;
  QAction *psel, *pzsel, *pzoom, *pzfull, *pzin, *pzout, *pzall, *pcut, *pcopy, *ppaste;

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void LayOut();
  void ShowFields();
  void ClearFocus();
  void wavepMouseDown(QMouseEvent* e);
  void wavepMouseMove(QMouseEvent* e);
  void wavepMouseUp(QMouseEvent* e);
  void FormatClick(QCheckBox* box, bool bits);
  QTimer repeat_;
  bool repeat_started_ = false;
  bool shown_once_ = false;
};

// The six shades of the arrow images from the widget palette, darkest first.
std::array<std::uint32_t, 6> ArrowShades(const QPalette& palette);

}  // namespace sorv
