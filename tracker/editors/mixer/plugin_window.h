#pragma once
// TVSTWindow, the window of one loaded plug-in: a tool bar with bypass, keyboard switch, programs, preset and
// bank files, the information page, the slot's output, panning and side-chain source; below it the
// plug-in's own editor in the native child `vstw`, or a generic view of its parameters in two columns.
#include <QWidget>
#include <functional>
#include <string>

#include "platform/forms/form.h"
#include "tracker/engine/plugins/plugin_slots.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QToolBar;
class QToolButton;

namespace sorv {

class TVSTWindow;

// The bypass switch of the tool bar.
class BypassBox : public QWidget {
 public:
  explicit BypassBox(TVSTWindow& window, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  TVSTWindow& window_;
};

// The generic parameter view.
class ParamView : public QWidget {
 public:
  explicit ParamView(TVSTWindow& window, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  TVSTWindow& window_;
};

// The editor's parent: a native child whose X11 window id goes to the plug-in.
class EditorHost : public QWidget, public PluginEditorPanel {
 public:
  explicit EditorHost(TVSTWindow& window, QWidget* parent);
  std::uintptr_t WindowId() override;
  void SetEditorSize(int width, int height) override;

 private:
  TVSTWindow& window_;
};

// What the window reaches of the main window; unset entries do nothing.
struct PluginWindowLinks {
  std::function<void(int slot)> UpdatePluginItem;
  // Opens an address in the browser (defaults to the platform's opener).
  std::function<bool(const std::string& address)> OpenAddress;
};

class TVSTWindow : public Form, public PluginWindow {
 public:
  explicit TVSTWindow(QWidget* parent = nullptr);
  ~TVSTWindow() override;
  // The slot's tag (slot + 1; 0 detached). The form's own Tag stays 0, so that keys reach the editor.
  using PluginWindow::Tag;

  static PluginWindowLinks Links;
  // The folder the preset dialogs start in and remember.
  static QString PresetFolder;
  // The web service's host of the information page.
  static std::string WebHost;
  // The address last opened by the information button.
  std::string LastInfoAddress;

  // PluginWindow.
  PluginEditorPanel& EditorPanel() override;
  void AttachPlugin(TVSTPlugin* plugin) override;
  void Show() override;
  void BringToFront() override;
  void SetStayOnTop(bool on_top) override;
  void CloseWindow() override;

  bool WheelChange(int delta);
  void PluginUpdated();
  void FillPresetCombo();
  void FillTrackCombo();
  void ApplyToolbarStyle(bool flat);
  // Keys of the generic view by set-1 scan code; true when taken.
  bool KeyDown(int scan);

  // The commands of the tool bar, reachable by tests.
  void onpClick();
  void presetcClick(int entry);
  void RenameProgram(const QString& typed);
  void StepProgram(int by);
  void LoadPreset(bool bank);
  void SavePreset(bool bank);
  void vstinfobClick();
  void trackcChange(int entry);
  void dpanbChange(int position);
  void dpantChange(const QString& text);
  QMenu* BuildSideChainMenu();
  void sciClick(int tag);

  // The generic view.
  void ParamMouseDown(QPoint at);
  void ParamMouseMove(QPoint at);
  void ParamMouseUp();
  void PaintParams(QPainter& p);
  void FormResize();
  void FormDeactivate() override;

  int Slot() const { return Tag - 1; }
  TPluginSlot* SlotRecord() const;

  TVSTPlugin* WindowPlugin = nullptr;
  int SelectedParam = -1;
  int FirstParam = 0;
  int VisibleParams = 0;
  bool ParamDrag = false;
  double DragValue = 0;
  int DragX = 0;
  int ParamTop = 32;

  QToolBar* tvst = nullptr;
  BypassBox* onp = nullptr;
  QToolButton* keyb = nullptr;
  QComboBox* presetc = nullptr;
  QToolButton *presetprev = nullptr, *presetnext = nullptr;
  QToolButton* loadpb = nullptr;
  QMenu* ppopup = nullptr;
  QToolButton* vstinfob = nullptr;
  QComboBox* trackc = nullptr;
  QSlider* dpanb = nullptr;
  QLineEdit* dpant = nullptr;
  QWidget* pinput = nullptr;
  QLabel* linput = nullptr;
  QMenu* pminput = nullptr;
  EditorHost* vstw = nullptr;
  ParamView* params = nullptr;
  QScrollBar* scroll = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Detach();
  void RedrawParams();
  void PlaceOnMonitor();
  void FollowEditor();
  bool shown_ = false;
  bool own_editor_ = false;
};

}  // namespace sorv
