#pragma once
// TDrumsForm, the drum pattern editor: eight drum rows against the lines of the current drum pattern, drawn
// by the window itself into an off-screen picture, with move, select and pen modes, a floating block, an
// internal copy buffer, tick zoom, drum pattern files and a sample choice per row. TGrooveForm edits the
// groove table that gives a new hit its tick. The edits themselves are drum_cells.h's.
#include <QImage>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "platform/forms/form.h"
#include "tracker/editors/drums/drum_cells.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolBar;

namespace sorv {

class TDrumsForm;
class TGrooveForm;

// An up-down with its edit: two hexadecimal digits (the drum pattern number) or decimal.
class NumberSpin : public QSpinBox {
 public:
  NumberSpin(bool hex, QWidget* parent);

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;

 private:
  bool hex_;
};

// The window's drawing surface: it shows the picture and hands the mouse to the form.
class DrumCanvas : public QWidget {
 public:
  explicit DrumCanvas(TDrumsForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TDrumsForm& form_;
};

// What the editor runs of the main window; unset entries do nothing.
struct DrumsEditorLinks {
  // The main window's sample number field takes the sample, then the sample editor shows it whole.
  std::function<void(int sample)> ShowSample;
  // The docked editor was closed: the main window's drums panel goes off.
  std::function<void()> DockedClosed;
  // The floating window's bounds changed.
  std::function<void(const WindowLayout&)> BoundsKept;
  // The main window's drums panel to dock into.
  std::function<QWidget*()> DockPanel;
  // The cursor follows the play position.
  std::function<bool()> Following;
  // Playback runs and the main window does not hold the position: the player may take a drum pattern.
  std::function<bool()> MayTakePlayPattern;
  // The pen cursor of the main window (a cross when unset).
  std::function<QCursor()> PenCursor;
};

class TDrumsForm : public ToolWindow {
 public:
  explicit TDrumsForm(QWidget* owner = nullptr);
  ~TDrumsForm() override;

  DrumsEditorLinks Links;
  TGrooveForm* Groove = nullptr;
  // The groove window that tgrooveb shows and hides.
  void AttachGroove(TGrooveForm* groove);

  // Operations other units call.
  void FormActivate() override;
  void ApplyStayOnTop(bool on_top) { ToolWindow::ApplyStayOnTop(on_top); }
  void ApplyToolbarStyle(bool flat);
  void WheelScroll(int delta);
  void DrawGrid();
  void UpdateSampleList();
  void DrawPlayPosition();
  void SetDocked(bool docked);
  bool Docked() const { return docked_; }
  void cdpatttChange();
  void Cut();
  void Copy();
  void Paste();
  void ClearFloatingSelection();
  void Load();
  void Save();
  // The keys the drum editor takes from the key dispatcher (Ctrl+X, C, V; Delete; keypad + and -).
  bool DrumEditorKey(std::uint8_t scan, bool ctrl);

  // Mouse handlers (client coordinates of the canvas).
  void FormMouseDown(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void FormMouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
  void FormMouseUp(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void FormDblClick(QPoint p);

  // Editor state.
  int DrumFirstLine = 0;
  int DrumVisibleLines = 0;
  int DrumCellWidth = 20;
  bool DrumZoom = false;
  std::uint8_t DrumEditMode = 2;  // 0 move, 1 select, 2 pen
  std::uint8_t DrumVolume = 128;
  DrumBlockState Block;
  bool DrumButtonDown = false;
  bool DrumDragging = false;
  int HoverLine = -1, HoverRow = -1;
  int AnchorLine = 0, AnchorRow = 0, CornerLine = 0, CornerRow = 0;
  QRect FocusRect;  // empty when none is drawn
  int ListRow = 0;

  // The picture the window shows.
  QImage Picture;
  // The current drum pattern and its length (nullptr before the first cdpatttChange).
  DrumCells* Pattern() const;
  int Length() const;
  // The rectangle that select mode draws for the cells between anchor and corner.
  QRect SelectionRect() const;
  // The tick a hit written at x in `line` gets.
  int TickAt(int x, int line) const;
  // The cell under a point inside the grid, none outside it.
  std::optional<std::pair<int, int>> CellAt(QPoint p) const;
  int ClientWidth() const;

  // Controls.
  DrumCanvas* canvas;
  QToolBar* tools;
  QWidget *panel1, *panel2;
  NumberSpin *cdpattt, *lngt, *volt;
  QAction *tloadb, *tsaveb, *tcutb, *tcopyb, *tpasteb, *tmoveb, *tselb, *tpenb, *tzoomb, *tgrooveb;
  QLabel* posl;
  QComboBox* slist;
  QScrollBar* offset;

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class DrumCanvas;
  void FormResize();
  void lngtChange();
  void offsetChange();
  void modeClick(int mode);
  void NoFocus();
  void DrawCell(int line, int row);
  void DrawRowNames();
  void DrawRuler();
  void DrawFocus();
  void Redraw();
  int ShownLines() const;
  int LinesPerBeat() const;
  int TicksPerLine() const;
  QWidget* owner_;
  bool docked_ = false;
  // The floating bounds while docked (the docked window's own are the panel's).
  WindowLayout floating_layout_;
};

class TGrooveForm : public ToolWindow {
 public:
  explicit TGrooveForm(QWidget* owner = nullptr);
  void FormActivate() override;
  std::array<QLabel*, 32> Labels{};
  std::array<QLineEdit*, 32> Ticks{};
  // The drum editor's groove button is released when the window closes.
  std::function<void()> Closed;

 protected:
  void FormCreate() override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void tickChange(int tag);
};

}  // namespace sorv
