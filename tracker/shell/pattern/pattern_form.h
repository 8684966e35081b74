#pragma once
// TPatternForm, the pattern editor window: it owns the shared grid, the track header row, the track scroll
// bar, a status bar, a small tool bar and two pop-up menus, and turns the mouse and the messages of MIDI
// input into edits. Docked, the same grid draws into the main window's pattern panel, whose mouse events
// come here. TPreviewForm shows one cell with every column and chooses the columns the grid shows.
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "tracker/shell/pattern/pattern_display.h"

namespace sorv {

// The messages of the window (from MIDI input and the display).
inline constexpr std::uint32_t kRedrawRowMessage = 0x400;
inline constexpr std::uint32_t kMidiNoteMessage = 0x401;
inline constexpr std::uint32_t kMidiStepMessage = 0x402;
inline constexpr std::uint32_t kRemoteKeyMessage = 0x403;

// What the window asks of the mixer window and of the user; the defaults work on the song directly.
struct PatternFormServices {
  std::function<void(int track)> ToggleTrackOn;
  std::function<void(int track)> ToggleTrackSolo;
  // The new name of a track, or nothing when the user cancelled.
  std::function<std::optional<QString>(const QString& current)> AskTrackName;
  // The main window's instrument field (two hex digits).
  std::function<void(const QString& hex)> SetInstrumentField;
  // The main window's full-screen layout switch (docked header click).
  std::function<void()> ToggleFullScreen;
};
PatternFormServices& PatternServices();

class TPatternForm;

// The widget the floating window shows the grid in.
class PatternViewBox : public QWidget {
 public:
  explicit PatternViewBox(TPatternForm* form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TPatternForm* form_;
};

class TPatternForm : public ToolWindow {
 public:
  explicit TPatternForm(QWidget* owner = nullptr);
  ~TPatternForm() override;

  // ---- Operations ----
  void ShowEditStep();
  void ShowOctave();
  void ShowColumnName();
  void ShowFollow(bool on);
  void UpdateMarkedTracks();
  void UpdatePlayPosition();
  void SetTrackDisplayMode(int mode);
  // Docking: the panel whose mouse events come here; PaintDocked draws the grid into it.
  void AttachDocked(QWidget* panel);
  void PaintDocked(QPainter& p);
  void ResizeDocked();
  // The widget the grid is shown in now.
  QWidget* Target() const;
  void Repaint();
  // Runs a window message as if posted (for the MIDI thread's messages, tested directly).
  bool HandleMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

  // ---- Handlers ----
  void FormResize();
  void cpsChange();
  void pfollowbClick();
  void pmixerbClick(QAction* sender);
  void pdisplaybClick();
  void trackpopupPopup(int track);
  void fxClick(int command);
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y);
  void MouseMove(Qt::MouseButtons buttons, int x, int y);
  void MouseUp(int x, int y);
  void FormDblClick(int x, int y);

  QScrollBar* cps;
  StatusBar* status;
  QToolBar* ptb;
  QAction *pdisplayb, *pfollowb, *pmixerb, *peqb;
  QMenu *popup2, *pfx, *trackpopup, *ptrkfx;
  QAction *pton, *ptsolo, *ptcut, *ptcopy, *ptpaste;
  PatternViewBox* view;
  QTimer* toggle_timer;
  QTimer* refresh_timer;

  // Mouse state.
  int PressX = -1, PressY = -1;
  bool MouseSelecting = false;
  int EQTrack = -1, EQHandle = -1;
  int LastHeaderClickTrack = -1, PendingToggleTrack = -1;
  qint64 LastHeaderClickTime = 0;
  bool ToggleTimerActive = false;
  int PopupTrack = -1;

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormDeactivate() override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::span<const DesignText> EnglishTexts() const override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SyncSettings();
  void ToggleTrack(int track);
  int HeaderTop() const;
  std::unique_ptr<TPatternDisplay> display_;
  QWidget* docked_ = nullptr;
  int last_play_row_ = -1;
  std::array<int, 4> shape_{-1, -1, -1, -1};
};

// The one pattern window (nullptr before it is made).
extern TPatternForm* PatternForm;

// The column preview pop-up.
class TPreviewForm : public Form {
 public:
  explicit TPreviewForm(QWidget* owner);
  std::array<bool, 3> PreviewColumns{};
  void dispMouseDown(int x);
  // Applies the chosen columns to the grid.
  void FormClose();
  QWidget* disp;

 protected:
  void FormCreate() override;
  void FormDeactivate() override;
};

}  // namespace sorv
