#include "tracker/app/display_area_link.h"

#include <QPainter>

#include "tracker/app/sequences.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/display_area/display_area.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

// The settings header is left out here (its colour table type shares a name with the forms' routine).
extern std::int32_t DisplayMode;

namespace {

constexpr int kCpuMeterSwitch = 31;

class Link final : public DisplayAreaLink {
 public:
  explicit Link(TVQ2Form& window) : window_(window) {
    area_ = new DisplayArea(window.plogo);
    area_->move(0, 0);
    area_->SetLogos(LoadArtwork("LOGO1"), LoadArtwork("LOGO2"));
    area_->SetOverlay(LoadArtwork("IOSC"));
    area_->OnModeChanged = [](int mode) { DisplayMode = mode; };
    area_->show();
    const int mode = DisplayMode;
    // From mode 0, so that the mode of the settings is entered as a change.
    area_->SetDisplayMode(mode);
    Hooks().SetDisplayMode = [this](int m) { area_->SetDisplayMode(m); };
    window.timep->OnPaint = [this](QPainter& p) {
      {
        AudioLockGuard lock;
        DrawPlayTime(window_.PatternView.CursorRow);
        Compose();
      }
      p.drawImage(0, 0, panel_);
    };
    window.timep->OnMouseDown = [this](QMouseEvent*) {
      SetOptionSwitch(kCpuMeterSwitch, !OptionSwitchOn(kCpuMeterSwitch));
      window_.timep->update();
    };
  }
  ~Link() override { Hooks().SetDisplayMode = nullptr; }

  void DrawScopes() override {
    area_->ScopeFade = ScopeFade;
    area_->DrawScopes();
  }
  void DrawPlayTime(int cursor_row) override {
    const bool playing = PlayState != kPlayStopped;
    seconds_ = meter_.Seconds(playing ? PlayOrder : CurPosition,
                              static_cast<std::uint16_t>(playing ? PlayRow : std::max(0, cursor_row)),
                              static_cast<std::uint32_t>(MixRate));
  }
  void DrawCpuMeter() override {
    Compose();
    window_.timep->update();
  }

 private:
  void Compose() { panel_ = DrawTimePanel(seconds_, OptionSwitchOn(kCpuMeterSwitch), CpuLoad()); }

  TVQ2Form& window_;
  DisplayArea* area_;
  PlayTimeMeter meter_;
  std::uint32_t seconds_ = 0;
  QImage panel_;
};

}  // namespace

std::unique_ptr<DisplayAreaLink> CreateDisplayAreaLink(TVQ2Form& window) {
  return std::make_unique<Link>(window);
}

}  // namespace sorv
