#pragma once
// The main window's display area and its time panel: a logo, a module picture, the master oscilloscope or
// one small oscilloscope per track (which doubles as a small track mixer under the mouse), and beside the
// window tools the play time with the processor-load meter. The scopes read the engine's rings; the caller
// holds the audio lock while they draw.
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "tracker/song/timing.h"

namespace sorv {

// Kept out of this header: the settings name another thing ColorTable.
class IndexedImage;

inline constexpr int kDisplayWidth = 256;
inline constexpr int kDisplayHeight = 96;
inline constexpr int kCornerWidth = 16;
inline constexpr int kCornerHeight = 8;
inline constexpr std::uint8_t kTraceColor = 7;

struct ScopeCell {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const ScopeCell&) const = default;
};
// Track t's cell of n tracks: two rows of ceil(n / 2) cells, 256 / that wide.
ScopeCell TrackScopeCell(int track, int tracks);
// The track under a point in the track scopes; -1 past the last track and in the bottom-right corner.
int TrackAtPoint(int x, int y, int tracks);

// The master scope: faded (ScopeFade) or cleared, then frame s + x of the master ring in column x. Nothing
// while the sound is off or suspended (the bitmap stays), or while rendering offline.
void DrawMasterScope(IndexedImage& scope, bool fade);
// The track scopes into `scope`, then `composition` (the screen picture) with the overlays of `overlay`
// ("muted" at the left, the mark at the right) for silent and marked tracks.
void DrawTrackScopes(IndexedImage& scope, QImage& composition, const QImage& overlay, bool fade,
                     const std::function<bool(int track)>& marked);

// The play time up to a position and row, measured on from the last row asked for.
class PlayTimeMeter {
 public:
  void Reset(std::uint16_t position);
  // Seconds of play time up to row `row` of position `position`.
  std::uint32_t Seconds(std::uint16_t position, std::uint16_t row, std::uint32_t rate);

 private:
  void Seed(std::uint16_t position);
  MeasureState state_;
  std::uint32_t sum_ = 0;
  std::uint16_t last_row_ = 0xFFFF;
};

// The processor load: the newest 64 entries of the first mixing thread's history, each weighing 0.75 of
// the one after it.
double CpuLoad();
// The time panel (136 x 22): the clock glyph, minutes and seconds modulo 60, the chip glyph, and with the
// meter switched on 31 bars up to the load.
QImage DrawTimePanel(std::uint32_t seconds, bool meter_on, double load);

// The track switches and marks the display area works (the mixer's and the pattern view's).
class DisplayAreaPeers {
 public:
  virtual ~DisplayAreaPeers() = default;
  virtual bool AnySolo() { return false; }
  virtual bool TrackSolo(int /*track*/) { return false; }
  virtual void ToggleTrackSolo(int /*track*/) {}
  virtual void ToggleTrackOn(int /*track*/) {}
  // Every track (and drum track with drums on) on and un-soloed, the master on and its solo cleared.
  virtual void SwitchAllTracksOn() {}
  virtual bool TrackMarked(int /*track*/) { return false; }
  virtual void ToggleTrackMark(int /*track*/) {}
  virtual void RedrawTrackHeaders() {}
  virtual void ShowAbout() {}
  virtual bool DrumsOn() { return false; }
};

class DisplayArea : public QWidget {
 public:
  explicit DisplayArea(QWidget* parent = nullptr);
  ~DisplayArea() override;
  void SetPeers(DisplayAreaPeers* peers) { peers_ = peers; }
  void SetLogos(const QImage& first, const QImage& second) {
    logos_ = {first, second};
    ShowLogo();
  }
  void SetModulePicture(const QImage& picture) { module_picture_ = picture; }
  void SetOverlay(const QImage& overlay) { overlay_ = overlay; }

  // TVQ2Form.SetDisplayMode: 0 and 1 the logos, 2 the master scope, 3 the track scopes; negative the
  // module picture, the complement being the mode to return to. ModulePictureIndex chooses the picture.
  void SetDisplayMode(int mode);
  int Mode() const { return mode_; }
  // Told when the mode changed (the settings keep it).
  std::function<void(int mode)> OnModeChanged;
  bool ScopeFade = false;
  void ReleaseScopePalette();
  void ApplyColors();
  // The refresh's drawing (under the audio lock) and the picture it leaves.
  void DrawScopes();
  bool ScopesExist() const { return scope_ != nullptr; }
  const IndexedImage* Scope() const { return scope_.get(); }
  QImage Shown() const;

  QLabel* logo;
  QWidget* logo2;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void ShowLogo();
  DisplayAreaPeers default_peers_;
  DisplayAreaPeers* peers_ = &default_peers_;
  std::array<QImage, 2> logos_;
  QImage module_picture_, overlay_, composition_;
  std::unique_ptr<IndexedImage> scope_;
  bool palette_released_ = false;
  int mode_ = 0;
};

}  // namespace sorv
