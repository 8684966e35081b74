/*
 * Gives the options dialogs their access to the windows, the engine and the plug-in library, each
 * through an object that can be replaced. OptionsPeers, OptionsOutput and OptionsPlugins return
 * the installed object, or a static default while none is installed. The choice is made anew at
 * each call, so an installation shows from the next call on. Only the pointer is kept: the
 * installer keeps ownership and must install null before its object goes away.
 */
#include "tracker/services/options/options_shell.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "platform/forms/controls.h"
#include "tracker/shell/artwork/artwork.h"

#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

namespace {
OptionsShell default_shell;
OptionsShell* installed_shell = nullptr;
OptionsEngine default_engine;
OptionsEngine* installed_engine = nullptr;
}  // namespace

std::optional<std::string> OptionsShell::SelectFolder(const std::string& title, const std::string& start) {
  const QString chosen = QFileDialog::getExistingDirectory(MainWindow(), QString::fromStdString(title),
                                                           QString::fromStdString(start));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

QIcon OptionsShell::ToolIcon(int index) {
  // Loaded at the first call and kept for the rest of the run. The ARGB32 format gives each pixel
  // the QRgb layout that the loop below relies on, and an alpha channel to clear.
  static const QImage strip = [] {
    QImage image = LoadArtwork("TOOLS").convertToFormat(QImage::Format_ARGB32);
    // Magenta is the strip's see-through colour.
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The alpha byte is masked out of the comparison, and writing 0 makes the pixel fully
        // transparent.
        if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
      }
    }
    return image;
  }();
  // The image's right edge must lie within the strip; a missing strip or an index past its end
  // gives an empty icon.
  if (strip.isNull() || (index + 1) * kToolImageSize > strip.width()) return {};
  return ImageListIcon(strip, index, kToolImageSize);
}

int OptionsShell::DesktopColorDepth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->depth() : 24;
}

std::optional<std::uint32_t> OptionsShell::PickColor(std::uint32_t color) {
  // Red sits in the low byte: 0x203040 is red 0x40, green 0x30, blue 0x20. The return value is
  // packed the same way round.
  const QColor initial(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                       static_cast<int>((color >> 16) & 0xFF));
  const QColor chosen = QColorDialog::getColor(initial, MainWindow());
  if (!chosen.isValid()) return std::nullopt;
  return static_cast<std::uint32_t>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
}

QImage OptionsShell::MeterStyles() {
  // Plain bars, a segmented bar, a green to red bar and the gradient strip (painted by the dialog).
  QImage image(128, 64, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.fillRect(2, 4, 100, 8, QColor(0, 200, 0));
  // Segments of 4 pixels with gaps of 2; the last starts at 98 and ends level with the plain bar
  // above.
  for (int x = 2; x < 100; x += 6) p.fillRect(x, 20, 4, 8, QColor(0, 200, 0));
  QLinearGradient g(0, 0, 128, 0);
  g.setColorAt(0, QColor(0, 200, 0));
  g.setColorAt(0.7, QColor(240, 220, 0));
  g.setColorAt(1, QColor(240, 0, 0));
  p.fillRect(2, 36, 124, 8, g);
  // The row from 48 down is still black here.
  return image;
}

OptionsShell& OptionsPeers() {
  return installed_shell != nullptr ? *installed_shell : default_shell;
}

void InstallOptionsShell(OptionsShell* shell) {
  installed_shell = shell;
}

bool OptionsEngine::StopPlayback(bool force) {
  // The leading :: picks the engine's free function. The bare name would find this member and call
  // it without end; the same holds for the forwarding methods below.
  return ::sorv::StopPlayback(force);
}
bool OptionsEngine::StartPlayback(std::uint8_t mode) {
  return ::sorv::StartPlayback(mode);
}
void OptionsEngine::StopSound() {
  ::sorv::StopSound();
}
void OptionsEngine::StartSound() {
  ::sorv::StartSound();
}
void OptionsEngine::SyncWaveOutPosition() {
  ::sorv::SyncWaveOutPosition();
}
void OptionsEngine::SelectInterpolation() {
  ::sorv::SelectInterpolation();
}
void OptionsEngine::ResetFilterWindow() {
  ::sorv::ResetFilterWindow();
}
void OptionsEngine::UpdateTrackEffect(int track, std::uint32_t changed) {
  ::sorv::UpdateTrackEffect(track, changed);
}
void OptionsEngine::CloseMidiDevices() {
  ::sorv::CloseMidiDevices();
}
void OptionsEngine::OpenMidiDevices() {
  ::sorv::OpenMidiDevices(true);
}
void OptionsEngine::SetSMPMode(bool on) {
  ::sorv::SetSMPMode(on);
}
void OptionsEngine::LoadSettings() {
  ::sorv::LoadSettings();
}
void OptionsEngine::SaveSettings() {
  ::sorv::SaveSettings();
}

namespace {
OptionsLibrary default_library;
OptionsLibrary* installed_library = nullptr;
}  // namespace

OptionsLibrary& OptionsPlugins() {
  return installed_library != nullptr ? *installed_library : default_library;
}

void InstallOptionsLibrary(OptionsLibrary* library) {
  installed_library = library;
}

OptionsEngine& OptionsOutput() {
  return installed_engine != nullptr ? *installed_engine : default_engine;
}

void InstallOptionsEngine(OptionsEngine* engine) {
  installed_engine = engine;
}

}  // namespace sorv
