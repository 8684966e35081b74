#pragma once
// TMixerForm, the mixing desk: a master section, in module mode the VST panel, and one strip per track (the
// drum tracks first when they are shown) with number, on and solo switches, equaliser, track effect, VST
// line, fader, meter, label and output. The strips are painted by the form; the rules are mixer_rules.h's.
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/editors/mixer/mixer_rules.h"
#include "tracker/song/track_model.h"

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;
class QAction;

namespace sorv {

class TMixerForm;

// The painted area of the form; it hands the mouse to the form.
class MixerCanvas : public QWidget {
 public:
  explicit MixerCanvas(TMixerForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TMixerForm& form_;
};

// What the mixer reaches of the program around it; unset entries do nothing.
struct MixerLinks {
  // The balloon hint (anchor as the hint window takes it, seconds, update in place).
  std::function<void(QPoint global, const QString& text, int anchor, int seconds, bool update)> ShowHint;
  std::function<void()> HideHint;
  // The options dialog's gain control follows an automatic reduction.
  std::function<void(int gain)> GainChanged;
  // The names of the enabled output channels while the device is ASIO (empty otherwise).
  std::function<std::vector<std::string>()> OutputChannelNames;
  std::function<bool()> ReWireIsOutput;
  // A track effect's own editor and the switch of the track effects window.
  std::function<void(int track)> EditTrackEffect;
  std::function<void(int track, bool on)> SetTrackEffectOn;
  // The automation editor's effect combo and target tree, after its automated effect was chosen here.
  std::function<void()> AutomatedEffectChosen;
  // The pattern view's track display of a track whose equaliser changed.
  std::function<void(int track)> RedrawPatternTrack;
  // The main window's plug-in commands and list.
  std::function<void()> Pload, PEdit, PDelete;
  std::function<void(int slot)> SelectMainPlugin;
  std::function<QMenu*()> LoadMenu, DatabaseMenu;
};

class TMixerForm : public ToolWindow {
 public:
  explicit TMixerForm(QWidget* owner = nullptr);
  ~TMixerForm() override;

  MixerLinks Links;

  // The rows' layout for the mode, the strip list, and the width snapped to whole strips.
  void ApplyModuleMode(bool ft2);
  void FormResize();
  void DrawStrip(int strip);
  void DrawAllStrips();
  void RedrawTrack(int track);
  void DrawEQKnobs(int strip, int track);
  void ToggleTrackOn(int track);
  void ToggleTrackSolo(int track);
  // The display tick: new peaks, clip LED and gain reduction, faders moved by others, meters.
  void UpdateMeters();
  void WheelChange(int delta);
  void SelectStrip(int strip);
  void FillTrackCombo();
  void vsttrackcChange();
  void BuildStripImages();
  void ApplyToolbarStyle(bool flat);
  // Keys by set-1 scan code; true when taken.
  bool KeyDown(int scan_code);

  // Mouse, in the canvas's coordinates.
  void MouseDown(Qt::MouseButton button, QPoint at, QPoint global);
  void MouseMove(QPoint at, QPoint global);
  void MouseUp(Qt::MouseButton button);
  void DoubleClick(QPoint at);

  // The menus, built on each use; shown by the mouse handlers, reachable by tests.
  QMenu* BuildOutputMenu(int track);
  QMenu* BuildVSTMenu(int track);
  QMenu* BuildEffectMenu(int track);
  // An effect item of fxpopup: with the popup's Tag 256 + target (the automation editor's) the automated
  // effect of the current pattern for that track, else the track's effect.
  void trkfxClick(int effect);

  // State (see the rules for the meanings).
  mixer::MixerLayout L{};
  mixer::StripList Strips;
  bool FT2 = false;
  int FirstStrip = 0;
  int VisibleStrips = 0;
  int Selected = mixer::kNoStrip;
  bool DrumsShown = true;
  bool Clipped = false;
  bool ClipShown = false;
  int DragKnob = -1;
  int DragStrip = 0;
  QPoint DragRef, DragHome;
  std::int64_t DragTick = 0;
  bool FaderDrag = false;
  int FaderGrab = 0;
  std::array<std::uint16_t, 73> ShownVolumes{};
  std::array<std::uint32_t, 74> DisplayedPeaks{};
  std::array<std::array<std::int16_t, 64>, 73> DisplayedSpectrum{};
  std::array<std::uint32_t, 74> SmoothedLevels{};
  // The bar heights of the meters; the pattern view's meters read the same table.
  std::array<std::uint8_t, 1024>& LevelTable;

  // Controls.
  MixerCanvas* canvas = nullptr;
  QScrollBar* scroll = nullptr;
  QWidget* vstp = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* vsttrackc = nullptr;
  QListWidget* vstl = nullptr;
  QToolBar* vsttools = nullptr;
  QAction *pup = nullptr, *pdown = nullptr, *pload = nullptr, *pdb = nullptr, *pedit = nullptr,
          *pdelete = nullptr;
  QMenu* fxpopup = nullptr;
  QMenu* outpopup = nullptr;
  QMenu* vstpopup = nullptr;

  // The pictures of the four meter styles (left 16 columns unlit, right 16 lit) and the style strip.
  std::array<QImage, 4> MeterImages;
  QImage MeterStyleImage;
  QImage FaderTrack, FaderKnob, EQBack;
  std::uint32_t TextColor = 0, DimColor = 0, FormColor = 0;

  void Paint(QPainter& p);
  int StripX(int strip) const { return L.StripsLeft + (strip - FirstStrip) * mixer::kStripPitch; }
  int TrackOfStrip(int strip) const { return strip == mixer::kMasterStrip ? 72 : Strips.Map[strip]; }
  std::uint16_t& VolumeOf(int strip) { return ::sorv::Tracks[TrackOfStrip(strip)].Volume; }

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormDeactivate() override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void PaintStrip(QPainter& p, int strip);
  void PaintMaster(QPainter& p);
  void PaintMeter(QPainter& p, int x, std::uint32_t level);
  void PaintFader(QPainter& p, int x, std::uint16_t volume, bool master, bool caret);
  void PaintEQ(QPainter& p, int x, int track);
  void PaintText(QPainter& p, QRect box, const QString& text, std::uint32_t color);
  void TintStripImages();
  void BuildMeterBitmaps();
  void ChangeVolume(int strip, std::uint16_t v);
  int StripAt(int x, int lo, int hi) const;
  void RelistPlugins();
  int SelectedSlot() const;
  bool resizing_ = false;
};

}  // namespace sorv
