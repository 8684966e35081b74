#pragma once
// The main window TVQ2Form: menus, tool bars, the song-position pages, the module header edits, the docked
// pattern panel and the status bar; it is also the shell side of the song's services for what it shows.
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/key_events.h"
#include "tracker/shell/controls/themed_controls.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/song_services.h"

class QLabel;
class QMenu;
class QActionGroup;

class QTextEdit;
class QMenu;

namespace sorv {

// Window state of the program (user-interface thread only).
extern bool FollowPosition;
extern bool FollowPlay;
extern bool EditMode;
extern bool EditActive;
extern std::uint8_t Octave;
extern std::uint16_t EditStep;
extern bool PatternFullScreen;
extern std::string StatusText;
extern std::uint8_t SavedPlayState;
extern bool ScopeFade;
extern int ModulePictureIndex;

// What the window asks of the sound output; the output unit puts its own routines in place.
struct SoundOutputControl {
  std::function<bool()> SoundOn;
  std::function<void()> StartSound;
  std::function<void()> StopSound;
};
SoundOutputControl& MainWindowSound();

// What the first hint step starts; the update check, the news and the tips windows bind their routines.
struct StartupHintActions {
  std::function<void()> CheckForUpdates;
  std::function<bool()> DownloadNews;  // true when the news arrived
  std::function<void()> ShowNews;
  std::function<void()> ShowTips;
};
StartupHintActions& StartupHints();

// Where the pattern view stands: its first shown track, how many tracks fit and the cursor. The window
// lays the view out and moves the cursor through this; the view reads it when it draws.
struct PatternViewPlace {
  int FirstTrack = 0;
  int VisibleTracks = 1;
  int CursorTrack = 0;
  int CursorRow = 0;
};
// The cursor's track moved into [first, first + visible - 1].
int KeepTrackInView(int cursor, int first, int visible);
// Rows the wheel moves the cursor: -delta / (120 / lines per beat).
int WheelRows(int delta, int lines_per_beat);

// The outer size limits of the main window, frame = outer size - client size. Docked the window may grow to
// the screen and more; undocked its height stays at the frame + 264, so only the width can change.
struct SizeLimits {
  QSize Minimum, Maximum;
};
SizeLimits MainSizeLimits(QSize frame, QSize screen, bool docked);

// What the docked panel fills in the background colour around the pattern view's two row areas: the strip
// right of the last shown track, when the tracks end before the view's edge, and the gaps x 6..8 and 24..26.
std::vector<QRect> PatternPanelGaps(int view_width, const QRect& upper, const QRect& lower,
                                    int visible_tracks, int track_width);

// A paint box: its paint handler draws into an off-screen picture, mouse presses go to a handler.
class PaintBox : public QWidget {
 public:
  explicit PaintBox(QWidget* parent = nullptr);
  std::function<void(QPainter&)> OnPaint;
  std::function<void(QMouseEvent*)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
};

// The sequence list: owner-drawn rows of 12 pixels, multiple selection, dragging rows to another place.
class SequenceList : public QWidget {
 public:
  explicit SequenceList(QWidget* parent = nullptr);
  int RowCount = 1;
  int TopRow = 0;
  std::vector<bool> Selection = std::vector<bool>(257, false);
  int DropIndex = -1;
  std::function<void(QPainter&, const QRect&, int row)> OnDrawRow;
  std::function<void(int row, int x)> OnRowClick;
  std::function<void(int row)> OnRowDoubleClick;
  // The drop before row `drop`, copying when Ctrl was held.
  std::function<void(int drop, bool copy)> OnDrop;
  // The tool tip of a row (its pattern's name).
  std::function<QString(int row)> OnInfoTip;
  std::vector<int> SelectedRows() const;
  void ClearSelection();
  int VisibleRows() const { return height() / 12; }
  int RowAt(int y) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QPoint press_;
  int press_row_ = -1;
  bool dragging_ = false;
  int anchor_ = -1;
};

class TVQ2Form : public Form, public ShellServices, public ModuleFileHost {
 public:
  explicit TVQ2Form(QWidget* parent = nullptr);
  ~TVQ2Form() override;

  // ---- Operations other units call ----
  void ApplyModuleMode() override;
  void ApplyTrackCount() override;
  void ApplyColors();
  void ApplyToolbarStyle();
  void UpdateDrumsState();
  void SetStatusText(std::string_view text) override;
  void RestoreStatusText() override;
  void SetRestingStatusText(std::string_view text) override;
  void SelectPatternManagerPage(bool old);
  void TakePlayPosition();
  void DrawOrderStrip(bool update);
  void ResetTempoDisplay() {}
  // The hover tracker: a control entered, and a control left for another one.
  void MouseEnter(QObject* control);
  void MouseLeave(QObject* control, QObject* entered);

  // ---- ShellServices ----
  void SetCaption(std::string_view caption) override;
  void ShowModuleDisplay(const ModuleDisplay& display) override;
  void ResizePatternView() override { ppattResize(); }
  bool OptionSwitch(int index) override;
  bool DisplaySwitch(int index) override;
  bool AskYesNo(std::string_view question) override;
  void ShowError(std::string_view text) override;
  void PostMainWindowMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void ShowPlayState(std::uint8_t state) override;
  // The instrument list, rows and name go to the instrument page once it is built.
  void ShowInstrumentList(std::span<const InstrumentListRow> rows, std::uint8_t selected,
                          std::string_view name) override {
    if (InstrumentPageView) InstrumentPageView->ShowInstrumentList(rows, selected, name);
  }
  void SetInstrumentRow(std::uint8_t instrument, std::string_view caption) override {
    if (InstrumentPageView) InstrumentPageView->SetInstrumentRow(instrument, caption);
  }
  void ShowInstrumentName(std::string_view name) override {
    if (InstrumentPageView) InstrumentPageView->ShowInstrumentName(name);
  }
  void SetInstrumentIcon(std::uint8_t instrument, int icon) override {
    if (InstrumentPageView) InstrumentPageView->SetInstrumentIcon(instrument, icon);
  }
  void SetInstrumentRowCut(std::uint8_t instrument, bool cut) override {
    if (InstrumentPageView) InstrumentPageView->SetInstrumentRowCut(instrument, cut);
  }
  void inbrtChange() override {
    if (InstrumentPageView) InstrumentPageView->inbrtChange();
  }
  void RefreshSamplePage() override {
    if (SamplePageView) SamplePageView->RefreshSamplePage();
  }
  void RefreshXMSamplePage() override {
    if (XMSamplePageView) XMSamplePageView->RefreshXMSamplePage();
  }
  // The chat status line above the header: the newest chat lines while the pattern editor is in front.
  QTextEdit* chatstatus = nullptr;
  QMenu* irclevel = nullptr;
  // The chat window shows the tab of that channel or person.
  std::function<void(const QString& name)> ChatSelectTab;
  void chatstatusChange();
  void chatstatusMouseDown();
  ShellServices* InstrumentPageView = nullptr;
  ShellServices* SamplePageView = nullptr;
  ShellServices* XMSamplePageView = nullptr;
  // Shows the instrument page (0), the sample page of the mode (1) or the plug-in page (2, module mode only).
  void ShowPage(int page);

  // ---- ModuleFileHost ----
  void ShowMessage(std::string_view text, MessageIcon icon, bool owned) override;
  void SetBusyCursor(bool busy) override;
  void SetProgressRange(int maximum, int step) override;
  void RaiseProgressMaximum(int amount) override;
  void SetProgressStep(int step) override;
  void StepProgress() override;
  void AdvanceProgress(int amount) override;
  void ResetProgress() override;
  void RefreshAfterLoad() override {
    DrawOrderStrip(true);
    if (AfterModuleLoad) AfterModuleLoad();
  }
  // Run after every module load (the browser rebuilds its module node).
  std::function<void()> AfterModuleLoad;
  void ShowModuleProperties(bool /*general_page*/) override {
    if (OpenModuleMessage) OpenModuleMessage();
  }
  // The module properties dialog on its message (the General page in FT2 mode); the program sets it.
  std::function<void()> OpenModuleMessage;

  // ---- Handlers ----
  void Play(int tag, QObject* sender);
  void Stop();
  void Edition();
  void msoundClick();
  void mdrumsClick();
  void mfullClick();
  void mmainwClick();
  void FullScreen();
  void Help();
  void PatternW();
  void DrumsW(bool from_button);
  void Browser();
  void Chat();
  void mfollowposClick();
  void octtChange();
  void addtChange();
  void ppattResize();
  void cpsChange();
  void pattPaint(QPainter& p);
  void timerTimer();
  // True when the wheel was taken (it moved the cursor or went to a docked panel).
  bool FormMouseWheel(const WheelMessage& wheel);
  void WMSize();
  void WMGetMinMaxInfo();
  void WMDropFiles(const QStringList& files);
  void WMActivateApp();
  // Order list
  void pposbChange();
  void p1MouseDown(int y);
  void p2MouseDown(int y);
  void pnbrs1Click(UpDown::Button b);
  void pnbrs2Click(UpDown::Button b);
  void p2nbrsClick(UpDown::Button b, bool drums);
  void pinsbClick();
  void p2insbClick();
  void pins2bClick(int tag);
  void pdelbClick();
  void p2delbClick();
  void lseqDragDrop(int drop, bool copy);
  void lseqClick(int row, int x);
  void lseqDblClick(int row);
  void Restart(bool from_popup);
  void LoopStart(bool from_popup);
  void LoopEnd(bool from_popup);
  // Header
  void bpmtChange();
  bool bpmtKeyDown(int key);
  void tempotChange();
  void lpbtChange();
  void cpatttChange();
  void lngtChange();
  void ntracktExit();
  void mltChange();
  void mrtChange();
  void mnametChange();

  // The tool images (16 x 16, magenta made transparent).
  const QImage& ToolImages() const { return tools_; }
  // Where the user is, for the chat: 0 the pattern editor is shown, 1 the chat, -1 the program went to the
  // background (the chat window binds it).
  std::function<void(int)> ChatAway;

  // Controls and items by their names (for the tests and the units that bind later handlers).
  QObject* Item(const QString& name) const;
  template <class T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
  }

  SorEdit *mnamet, *bpmt, *tempot, *lpbt, *cpattt, *lngt, *ntrackt, *mlt, *mrt, *octt, *addt;
  SorUpDown *tempos, *lpbs, *cpatts, *lngs, *ntracks, *mls, *mrs, *octs, *adds, *pnbrs1, *pnbrs2, *p2nbrs1,
      *p2nbrs2;
  QLabel *Label9, *realbpml;
  QScrollBar *pposb, *cps;
  SequenceList* lseq;
  SorPageControl *page2, *page;
  QWidget *mpage, *mpage2, *tpage, *pmain, *ppatt, *pdrums, *pchat, *pbrowser, *plogo;
  PaintBox *pposl1, *pposl, *pposl2, *pnbrl1, *pnbrl, *pnbrl2, *patt, *timep;
  SorCheckBox *followposc, *cmce, *ckj;
  QToolBar *maintools, *wintools, *seqtb;
  SorStatusBar* states;
  SorProgressBar* statep;
  QMenu *popup1, *popup2;
  QWidget *pinstr, *panel, *pattrow;
  QAction *timepitem, *timesep;
  QTimer* timer;
  int HintStep = 0;
  PatternViewPlace PatternView;
  int OldHeight = 512;
  bool InternalUpdate = false;
  int EditingPatternView = 0;

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormDeactivate() override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QAction* AddItem(QMenu* menu, const char* name, const char* french, const char* english,
                   const QKeySequence& keys = {}, bool enabled = true);
  QAction* AddTool(QToolBar* bar, const char* name, int image, const char* french, const char* english,
                   int tag = 0, QActionGroup* group = nullptr);
  void BuildMenus();
  void BuildToolBars();
  void BuildChatStatusLine();
  void BuildHeader();
  void BuildOrderPages();
  void BuildPatternPanel();
  void PaintStrip(QPainter& p, PaintBox* box, int first, int lines, bool numbers);
  void DrawSequenceRow(QPainter& p, const QRect& r, int row);
  void SetSongLengthEdit();
  void ShowPositionCount();
  void ApplyTiming(bool hint);
  QString Tr(const char* french, const char* english) const;
  int LoopPointPosition(bool from_popup) const;

  std::map<QString, QAction*> items_;
  QImage tools_;
  std::vector<QColor> palette_;
  bool shown_once_ = false;
  bool in_timer_ = false;
  bool in_wheel_ = false;
  // The pattern view's row areas inside `patt`.
  std::array<QRect, 2> PatternAreas() const;
};

// The one main window (nullptr before it is made).
extern TVQ2Form* VQ2Form;

}  // namespace sorv
