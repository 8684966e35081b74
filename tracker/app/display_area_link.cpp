/*
 * Ties the display area and the time panel to the song, the mixer and the player. Peers answers
 * the area's questions about tracks and carries out its clicks, while Link builds the area, takes
 * the refresh's drawing calls and composes the time panel into an image. The timep paint handler
 * composes that image afresh and copies it to the screen. CreateDisplayAreaLink also binds the
 * About item before it makes the Link.
 */
#include "tracker/app/display_area_link.h"

#include <QAction>
#include <QPainter>

#include "tracker/app/mixer_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/engine/voices.h"
#include "tracker/services/windows/about_box.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/shell/pattern/pattern_edit.h"
#include "tracker/song/track_model.h"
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

// The click on the time panel flips this switch and Compose reads it, so both must use the same
// number.
constexpr int kCpuMeterSwitch = 31;

// The track switches through the mixer (which keeps its strips and the audible mask in step), the marks of
// the pattern view, the about box.
class Peers final : public DisplayAreaPeers {
 public:
  explicit Peers(TVQ2Form& window) : window_(window) {}
  // Taken from the master track's Solo flag instead of a scan over the tracks, which is why
  // SwitchAllTracksOn has to clear that flag too.
  bool AnySolo() override { return Tracks[kMasterTrack].Solo; }
  bool TrackSolo(int track) override { return track >= 0 && track < kMasterTrack && Tracks[track].Solo; }
  void ToggleTrackSolo(int track) override {
    if (TMixerForm* mixer = MixerWindow()) mixer->ToggleTrackSolo(track);
  }
  void ToggleTrackOn(int track) override {
    if (TMixerForm* mixer = MixerWindow()) mixer->ToggleTrackOn(track);
  }
  void SwitchAllTracksOn() override {
    // With drums on, the loop covers kVoiceBlocks entries instead of kMaxTracks. The master track
    // is set separately, and the mask is rebuilt only after all flags are final.
    const int count = DrumsOn() ? kVoiceBlocks : kMaxTracks;
    for (int t = 0; t < count; ++t) Tracks[t].On = true, Tracks[t].Solo = false;
    Tracks[kMasterTrack].On = true;
    Tracks[kMasterTrack].Solo = false;
    UpdateTrackMask();
    if (TMixerForm* mixer = MixerWindow()) mixer->DrawAllStrips();
  }
  // The range test comes first because the number indexes MarkedTracks directly; a track outside
  // it counts as unmarked.
  bool TrackMarked(int track) override { return track >= 0 && track < kMaxTracks && MarkedTracks[track]; }
  void ToggleTrackMark(int track) override {
    if (track >= 0 && track < kMaxTracks) MarkedTracks[track] = !MarkedTracks[track];
  }
  void RedrawTrackHeaders() override {
    if (PatternDisplay != nullptr) ShowPatternChange(PatternChange::All());
  }
  void ShowAbout() override { ShowAboutBox(window_); }
  // Inside the class the plain name means this method, so the global needs its qualified name.
  bool DrumsOn() override { return ::sorv::DrumsOn; }

 private:
  TVQ2Form& window_;
};

class Link final : public DisplayAreaLink {
 public:
  explicit Link(TVQ2Form& window) : window_(window), peers_(window) {
    area_ = new DisplayArea(window.plogo);
    area_->SetPeers(&peers_);
    area_->move(0, 0);
    area_->SetLogos(LoadArtwork("LOGO1"), LoadArtwork("LOGO2"));
    area_->SetOverlay(LoadArtwork("IOSC"));
    area_->OnModeChanged = [](int mode) { DisplayMode = mode; };
    area_->show();
    // Read out before the area is given a mode, since OnModeChanged writes to this same global.
    const int mode = DisplayMode;
    // From mode 0, so that the mode of the settings is entered as a change.
    area_->SetDisplayMode(mode);
    // The hook captures this Link, so the destructor has to clear it.
    Hooks().SetDisplayMode = [this](int m) { area_->SetDisplayMode(m); };
    window.timep->OnPaint = [this](QPainter& p) {
      {
        // Painting can happen outside the display refresh, so the handler takes the audio lock
        // itself. The lock is released before the image is copied to the screen.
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
    // Copied before each drawing, so that a fade switched by ApplyVisualEffect shows in the next
    // scope.
    area_->ScopeFade = ScopeFade;
    area_->DrawScopes();
  }
  void DrawPlayTime(int cursor_row) override {
    // Time follows the player while it runs and the edit position otherwise. A negative cursor row
    // is raised to 0 before the cast, which would turn -1 into 65535.
    const bool playing = PlayState != kPlayStopped;
    seconds_ = meter_.Seconds(playing ? PlayOrder : CurPosition,
                              static_cast<std::uint16_t>(playing ? PlayRow : std::max(0, cursor_row)),
                              static_cast<std::uint32_t>(MixRate));
  }
  // DrawPlayTime only stores the seconds; they reach the image here. The refresh therefore has to
  // call this after DrawPlayTime, as DisplayTick does.
  void DrawCpuMeter() override {
    Compose();
    window_.timep->update();
  }

 private:
  void Compose() { panel_ = DrawTimePanel(seconds_, OptionSwitchOn(kCpuMeterSwitch), CpuLoad()); }

  TVQ2Form& window_;
  Peers peers_;
  DisplayArea* area_;
  PlayTimeMeter meter_;
  std::uint32_t seconds_ = 0;
  QImage panel_;
};

}  // namespace

void ShowAboutBox(TVQ2Form& window) {
  // Made for each showing, modal; the display tick animates it while it is open.
  std::unique_ptr<TAboutForm> about(CreateForm<TAboutForm>(&window));
  about->ShowModal();
}

std::unique_ptr<DisplayAreaLink> CreateDisplayAreaLink(TVQ2Form& window) {
  // A missing About item only loses the menu command; the link is still made. With the window as
  // context, the connection ends before its captured reference can dangle.
  if (auto* item = qobject_cast<QAction*>(window.Item(QStringLiteral("mabout")))) {
    item->setEnabled(true);
    QObject::connect(item, &QAction::triggered, &window, [&window] { ShowAboutBox(window); });
  }
  return std::make_unique<Link>(window);
}

}  // namespace sorv
