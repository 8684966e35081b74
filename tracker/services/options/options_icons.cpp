/*
 * Supplies the icons for the device lists, with a fallback for each source. Wave out, DirectSound
 * and MIDI devices go through ShellIcon, which asks the desktop theme and otherwise draws a small
 * picture; ASIO and ReWire go through ToolIconOr, which asks the options shell for a tool image
 * and otherwise draws one. Nothing is cached, so each call looks up or draws its icon again.
 */
#include "tracker/services/options/options_icons.h"

#include <QPainter>

#include "tracker/services/options/options_shell.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

namespace {

constexpr int kWaveOutIconSpec = 8;
constexpr int kMidiIconSpec = 9;
constexpr int kDirectSoundIconSpec = 10;
constexpr int kASIOToolImage = 60;
constexpr int kReWireToolImage = 48;

// A theme icon where the theme has it; otherwise a small drawn stand-in, so that each family keeps a mark of
// its own.
QIcon ShellIcon(int spec, QColor fallback) {
  // The theme is tried only when the setting yields a name; a name the theme lacks gives a null
  // icon and also ends in the drawing below.
  const std::string name = ExtractIconSpec(ShellIconSpecs[static_cast<std::size_t>(spec)], true);
  if (!name.empty()) {
    QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    if (!icon.isNull()) return icon;
  }
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(fallback);
  // MIDI gets a round socket with five pins, the other kinds a box with a speaker dot, told apart
  // by the fallback colour.
  if (spec == kMidiIconSpec) {
    painter.drawEllipse(1, 1, 14, 14);
    painter.setBrush(Qt::black);
    for (const QPoint p : {QPoint(4, 7), QPoint(8, 4), QPoint(12, 7), QPoint(5, 11), QPoint(11, 11)})
      painter.drawEllipse(p, 1, 1);
  } else {
    painter.drawRect(1, 4, 14, 9);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(11, 8), 2, 2);
    painter.drawRect(3, 6, 4, 1);
  }
  return QIcon(pixmap);
}

// The tool images of the ASIO drivers and the ReWire link where the strip has none of its own.
QIcon DrawnToolIcon(DeviceKind kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (kind == DeviceKind::ASIO) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0xC0, 0x30, 0x30));
    painter.drawRoundedRect(1, 2, 14, 12, 2, 2);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawLine(4, 10, 6, 5);
    painter.drawLine(6, 5, 9, 11);
    painter.drawLine(9, 11, 12, 5);
  } else {
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    painter.drawLine(2, 5, 13, 5);
    painter.drawLine(10, 2, 13, 5);
    painter.drawLine(3, 11, 14, 11);
    painter.drawLine(3, 11, 6, 14);
  }
  return QIcon(pixmap);
}

// A null icon is the shell's sign that it has no image for this index.
QIcon ToolIconOr(int index, DeviceKind kind) {
  QIcon icon = OptionsPeers().ToolIcon(index);
  return icon.isNull() ? DrawnToolIcon(kind) : icon;
}

}  // namespace

QIcon DeviceIcon(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::WaveOut:
      return ShellIcon(kWaveOutIconSpec, QColor(0x40, 0xA0, 0x40));
    case DeviceKind::DirectSound:
      return ShellIcon(kDirectSoundIconSpec, QColor(0x40, 0x70, 0xD0));
    case DeviceKind::ASIO:
      return ToolIconOr(kASIOToolImage, kind);
    case DeviceKind::ReWire:
      return ToolIconOr(kReWireToolImage, kind);
  }
  // Reached only by a value outside the enumeration; the empty icon leaves the entry without a
  // picture.
  return {};
}

QIcon MidiDeviceIcon() {
  return ShellIcon(kMidiIconSpec, QColor(0xE0, 0xC0, 0x40));
}

}  // namespace sorv
