// Writes the program's artwork at build time: the pattern font "FONTS", the tool image strip "TOOLS", the
// program and document icons "VQ2" and the pen cursor "CUR1", as PNG files, and a C++ source that embeds
// them. Glyphs come from the packaged DejaVu and Liberation fonts; the pictograms are drawn here.
//
//   artwork <output folder> <embedded source>
//   artwork --setup <output folder>     (the setup window's pictures)
#include <algorithm>
#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kLineHeight = 12;
constexpr int kFontWidth = 552;
constexpr int kVariants = 7;

// One variant of the pattern font: a face, its pixel size and weight.
struct Variant {
  const char* file;
  int pixels;
  bool bold;
};
const Variant kVariants_[kVariants] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 11, true},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 11, false},
    {"/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf", 12, true},
    {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", 12, false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", 10, true},
    {"/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf", 12, true},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf", 10, true},
};

QString FontFamily(const char* file) {
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
  if (id < 0) return QStringLiteral("Monospace");
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QStringLiteral("Monospace") : families.first();
}

// Grey coverage of a 32-bit picture reduced to the font's intensities 0 to 7.
std::uint8_t Intensity(QRgb pixel) {
  return static_cast<std::uint8_t>((qGray(pixel) * 7 + 127) / 255);
}

// Draws one character centred in an 8 x 12 cell of `canvas` at x.
void DrawChar(QPainter& p, int x, int y, QChar c) {
  p.drawText(QRect(x, y, kGlyphWidth, kLineHeight), Qt::AlignCenter, QString(c));
}

void DrawDots(QPainter& p, int x, int y, int cells, bool thin) {
  for (int i = 0; i < cells; ++i) {
    const int cx = x + i * kGlyphWidth + 3;
    if (thin) {
      p.fillRect(cx, y + 8, 1, 1, QColor(150, 150, 150));
    } else {
      p.fillRect(cx, y + 7, 2, 2, QColor(190, 190, 190));
    }
  }
}

void DrawTriangle(QPainter& p, int x, int y, bool up, bool big) {
  const double w = big ? 6 : 4, h = big ? 6 : 4;
  const double left = x + (kGlyphWidth - w) / 2, top = y + (kLineHeight - h) / 2 + 1;
  QPainterPath path;
  if (up) {
    path.moveTo(left, top + h);
    path.lineTo(left + w, top + h);
    path.lineTo(left + w / 2, top);
  } else {
    path.moveTo(left, top);
    path.lineTo(left + w, top);
    path.lineTo(left + w / 2, top + h);
  }
  path.closeSubpath();
  p.fillPath(path, Qt::white);
}

void DrawArrow(QPainter& p, int x, int y, bool left) {
  QPainterPath path;
  const double mid = y + 6.5;
  if (left) {
    path.moveTo(x + 1, mid);
    path.lineTo(x + 5, mid - 3);
    path.lineTo(x + 5, mid + 3);
  } else {
    path.moveTo(x + 7, mid);
    path.lineTo(x + 3, mid - 3);
    path.lineTo(x + 3, mid + 3);
  }
  path.closeSubpath();
  p.fillPath(path, Qt::white);
  p.fillRect(QRectF(left ? x + 4 : x + 1, mid - 1, 3, 2), Qt::white);
}

void DrawClock(QPainter& p, int x, int y) {
  p.setPen(QPen(Qt::white, 1));
  p.drawEllipse(QRectF(x + 0.5, y + 2.5, 7, 7));
  p.drawLine(QPointF(x + 4, y + 6), QPointF(x + 4, y + 3.5));
  p.drawLine(QPointF(x + 4, y + 6), QPointF(x + 6, y + 6));
}

void DrawChip(QPainter& p, int x, int y) {
  p.fillRect(x + 2, y + 3, 4, 6, Qt::white);
  for (int i = 0; i < 3; ++i) {
    p.fillRect(x + 0, y + 4 + 2 * i, 1, 1, QColor(200, 200, 200));
    p.fillRect(x + 7, y + 4 + 2 * i, 1, 1, QColor(200, 200, 200));
  }
}

// The pattern font: seven variants, each one line of 69 glyphs (see the glyph tables of the pattern view).
QImage PatternFont() {
  QImage rgb(kFontWidth, kLineHeight * kVariants, QImage::Format_RGB32);
  rgb.fill(Qt::black);
  QPainter p(&rgb);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::Antialiasing, true);
  static const char* kNotes[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int v = 0; v < kVariants; ++v) {
    const int y = v * kLineHeight;
    QFont font(FontFamily(kVariants_[v].file));
    font.setPixelSize(kVariants_[v].pixels);
    font.setBold(kVariants_[v].bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(Qt::white);
    DrawDots(p, 0, y, 2, false);
    for (int n = 0; n < 12; ++n) {
      DrawChar(p, 16 * (n + 1), y, QLatin1Char(kNotes[n][0]));
      if (kNotes[n][1] == '-') {
        p.fillRect(16 * (n + 1) + 10, y + 6, 4, 1, QColor(200, 200, 200));
      } else {
        DrawChar(p, 16 * (n + 1) + 8, y, QLatin1Char('#'));
      }
    }
    for (int d = 0; d < 10; ++d) DrawChar(p, 208 + 8 * d, y, QLatin1Char(static_cast<char>('0' + d)));
    DrawChar(p, 288, y, QLatin1Char('?'));
    DrawChar(p, 296, y, QLatin1Char('?'));
    p.fillRect(305, y + 5, 22, 2, Qt::white);  // note off
    for (int l = 0; l < 19; ++l) DrawChar(p, 328 + 8 * l, y, QLatin1Char(static_cast<char>('H' + l)));
    DrawTriangle(p, 480, y, true, true);
    DrawTriangle(p, 488, y, false, true);
    DrawTriangle(p, 496, y, true, false);
    DrawTriangle(p, 504, y, false, false);
    DrawArrow(p, 512, y, true);
    DrawArrow(p, 520, y, false);
    DrawDots(p, 528, y, 1, true);
    DrawClock(p, 536, y);
    DrawChip(p, 544, y);
  }
  p.end();
  QImage font(rgb.size(), QImage::Format_Indexed8);
  QList<QRgb> greys;
  for (int i = 0; i < 256; ++i) {
    const int g = std::min(255, i * 255 / 7);
    greys.push_back(qRgb(g, g, g));
  }
  font.setColorTable(greys);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) font.scanLine(y)[x] = Intensity(rgb.pixel(x, y));
  }
  return font;
}

// ---- Tool images: 16 x 16 each, magenta where transparent ------------------------------------------------
constexpr int kToolSize = 16;
constexpr int kToolImages = 48;
const QColor kMagenta(255, 0, 255);

using Painter = void (*)(QPainter&);

void PaperSheet(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
}
void Folder(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(230, 200, 80));
  p.drawPolygon(QPolygon({{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
}
void Disk(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(60, 60, 160));
  p.drawRect(2, 2, 11, 11);
  p.fillRect(5, 3, 6, 4, Qt::white);
  p.fillRect(5, 10, 6, 3, QColor(180, 180, 180));
}
void PlayTriangle(QPainter& p, const QColor& c) {
  p.setPen(Qt::black);
  p.setBrush(c);
  p.drawPolygon(QPolygon({{4, 2}, {12, 8}, {4, 14}}));
}
void Play(QPainter& p) {
  PlayTriangle(p, QColor(40, 170, 40));
}
void PlayPattern(QPainter& p) {
  PlayTriangle(p, QColor(40, 120, 200));
  p.fillRect(12, 3, 2, 10, QColor(40, 120, 200));
}
void PlayLoop(QPainter& p) {
  p.setPen(QPen(QColor(200, 120, 30), 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16);
  p.setBrush(QColor(200, 120, 30));
  p.drawPolygon(QPolygon({{11, 1}, {15, 4}, {11, 6}}));
}
void Stop(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(3, 3, 10, 10);
}
void Record(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(210, 30, 30));
  p.drawEllipse(3, 3, 10, 10);
}
void Mode(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(200, 200, 230));
  p.drawRect(1, 3, 9, 9);
  p.setBrush(QColor(230, 200, 200));
  p.drawRect(6, 6, 9, 9);
}
void Full(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(1, 1, 13, 13);
  p.drawLine(4, 4, 11, 11);
  p.drawLine(11, 4, 4, 11);
}
void Gear(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 110, 110));
  for (int a = 0; a < 8; ++a) {
    p.save();
    p.translate(8, 8);
    p.rotate(45.0 * a);
    p.drawRect(-1, -8, 3, 4);
    p.restore();
  }
  p.drawEllipse(3, 3, 10, 10);
  p.setBrush(kMagenta);
  p.drawEllipse(6, 6, 4, 4);
}
void Help(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(60, 110, 220));
  p.drawEllipse(1, 1, 13, 13);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
}
void Letter(QPainter& p, const QString& text, const QColor& c) {
  p.setPen(Qt::black);
  p.setBrush(c);
  p.drawRoundedRect(1, 1, 13, 13, 2, 2);
  QFont f = p.font();
  f.setPixelSize(text.size() > 1 ? 8 : 11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, text);
}
void Instrument(QPainter& p) {
  Letter(p, QStringLiteral("I"), QColor(240, 210, 120));
}
void Sample(QPainter& p) {
  p.setPen(QPen(QColor(30, 120, 30), 1));
  for (int x = 1; x < 15; ++x) p.drawLine(x, 8 - ((x * 5) % 7 - 3), x + 1, 8 - (((x + 1) * 5) % 7 - 3));
}
void Mixer(QPainter& p) {
  p.setPen(Qt::black);
  for (int i = 0; i < 3; ++i) {
    p.drawLine(3 + 5 * i, 2, 3 + 5 * i, 14);
    p.fillRect(1 + 5 * i, 4 + 3 * i, 5, 3, QColor(90, 90, 200));
  }
}
void Effects(QPainter& p) {
  Letter(p, QStringLiteral("FX"), QColor(200, 230, 200));
}
void Automation(QPainter& p) {
  p.setPen(QPen(QColor(200, 60, 60), 2));
  p.drawPolyline(QPolygon({{1, 13}, {5, 5}, {9, 10}, {14, 2}}));
}
void Drums(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(220, 80, 80));
  p.drawRect(2, 6, 12, 7);
  p.setBrush(QColor(240, 240, 240));
  p.drawEllipse(2, 3, 12, 5);
}
void PatternGrid(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 13, 13);
  for (int i = 4; i < 14; i += 3) p.drawLine(2, i, 13, i);
  p.drawLine(7, 2, 7, 13);
}
void Browser(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 13, 13);
  p.setBrush(QColor(230, 200, 80));
  p.drawRect(3, 4, 4, 3);
  p.drawRect(5, 9, 4, 3);
}
void Chat(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(250, 250, 200));
  p.drawRoundedRect(1, 2, 13, 9, 3, 3);
  p.drawPolygon(QPolygon({{4, 11}, {4, 14}, {7, 11}}));
}
void Plus(QPainter& p) {
  p.fillRect(7, 2, 2, 12, QColor(30, 140, 30));
  p.fillRect(2, 7, 12, 2, QColor(30, 140, 30));
}
void Minus(QPainter& p) {
  p.fillRect(2, 7, 12, 2, QColor(190, 30, 30));
}
void PlusPlus(QPainter& p) {
  Plus(p);
  p.fillRect(11, 1, 4, 1, QColor(30, 30, 140));
  p.fillRect(12, 0, 2, 3, QColor(30, 30, 140));
}
void Duplicate(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 9, 9);
  p.drawRect(5, 5, 9, 9);
}
void Transpose(QPainter& p) {
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(4, 13, 4, 3);
  p.drawLine(1, 6, 4, 3);
  p.drawLine(12, 3, 12, 13);
  p.drawLine(15, 10, 12, 13);
}
void Sequence(QPainter& p) {
  for (int i = 0; i < 4; ++i)
    p.fillRect(2, 2 + 3 * i, 12, 2, i == 1 ? QColor(200, 60, 60) : QColor(80, 80, 80));
}
void Eye(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawEllipse(1, 4, 14, 8);
  p.setBrush(Qt::black);
  p.drawEllipse(6, 6, 4, 4);
}
void Follow(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 120, 200));
  p.drawPolygon(QPolygon({{2, 3}, {14, 3}, {8, 13}}));
}
void Meter(QPainter& p) {
  for (int i = 0; i < 4; ++i) p.fillRect(2 + 3 * i, 13 - 3 * i, 2, 2 + 3 * i, QColor(40, 170, 40));
}
void Equaliser(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 200), 2));
  p.drawPolyline(QPolygon({{1, 10}, {5, 10}, {8, 4}, {11, 10}, {15, 10}}));
}
void Wave(QPainter& p) {
  Sample(p);
}
void Midi(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(1, 1, 14, 14);
  p.setBrush(Qt::white);
  for (const QPoint& c : {QPoint(4, 7), QPoint(6, 4), QPoint(10, 4), QPoint(12, 7)}) p.drawEllipse(c, 1, 1);
}
void Plugin(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(120, 180, 240));
  p.drawRect(2, 4, 12, 9);
  p.fillRect(5, 1, 2, 3, Qt::black);
  p.fillRect(9, 1, 2, 3, Qt::black);
}
void Cd(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(210, 210, 230));
  p.drawEllipse(1, 1, 14, 14);
  p.setBrush(kMagenta);
  p.drawEllipse(6, 6, 4, 4);
}
void Microphone(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(150, 150, 150));
  p.drawRoundedRect(5, 1, 6, 9, 3, 3);
  p.drawLine(8, 10, 8, 14);
  p.drawLine(5, 14, 11, 14);
}
void Rewire(QPainter& p) {
  Letter(p, QStringLiteral("RW"), QColor(220, 220, 220));
}
void Database(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(200, 200, 120));
  p.drawRect(2, 4, 12, 9);
  p.drawEllipse(2, 1, 12, 5);
}
void Properties(QPainter& p) {
  Letter(p, QStringLiteral("P"), QColor(220, 220, 250));
}
void Edit(QPainter& p) {
  p.setPen(QPen(QColor(160, 100, 30), 3));
  p.drawLine(3, 13, 12, 4);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(1, 15, 3, 13);
}
void Delete(QPainter& p) {
  p.setPen(QPen(QColor(200, 30, 30), 2));
  p.drawLine(3, 3, 13, 13);
  p.drawLine(13, 3, 3, 13);
}

// The chat's images: the chat button and the tab marks (a speech bubble, grey while disconnected, with a
// dot for unread lines and a red one for lines that matter), operators, the maker and the Status tab.
void Bubble(QPainter& p, const QColor& fill) {
  p.setPen(Qt::black);
  p.setBrush(fill);
  p.drawRoundedRect(1, 2, 13, 9, 3, 3);
  p.drawPolygon(QPolygon({{4, 11}, {4, 14}, {7, 11}}));
}
void ChatOffline(QPainter& p) {
  Bubble(p, QColor(190, 190, 190));
}
void ChatQuiet(QPainter& p) {
  Bubble(p, QColor(250, 250, 200));
}
void ChatNew(QPainter& p) {
  Bubble(p, QColor(250, 250, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 110, 220));
  p.drawEllipse(9, 0, 6, 6);
}
void ChatImportant(QPainter& p) {
  Bubble(p, QColor(250, 250, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(9, 0, 6, 6);
}
void Star(QPainter& p, const QColor& fill) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  p.drawPolygon(
      QPolygon({{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 14}, {8, 11}, {3, 14}, {5, 9}, {1, 6}, {6, 6}}));
}
void ChatOperator(QPainter& p) {
  Star(p, QColor(240, 200, 40));
}
void ChatMaker(QPainter& p) {
  Star(p, QColor(230, 60, 60));
  p.fillRect(7, 6, 2, 3, Qt::white);
}
void ChatStatus(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(70, 130, 210));
  p.drawEllipse(1, 1, 13, 13);
  p.fillRect(7, 3, 2, 2, Qt::white);
  p.fillRect(7, 6, 2, 6, Qt::white);
}

// By index: the images the tool bars, lists and menus name.
const Painter kToolPainters[kToolImages] = {
    Microphone,    Cd,           PaperSheet,  Folder,
    Disk,          Play,         PlayPattern, PlayLoop,  // 0-7
    Stop,          Record,       Mode,        Full,
    Gear,          Help,         Instrument,  Sample,  // 8-15
    Mixer,         Effects,      Automation,  Drums,
    PatternGrid,   Browser,      Chat,        Sequence,  // 16-23
    Transpose,     PlusPlus,     Plus,        Minus,
    Duplicate,     Eye,          Follow,      Wave,  // 24-31
    Meter,         Equaliser,    Rewire,      Database,
    Properties,    Edit,         Delete,      Midi,  // 32-39
    Plugin,        ChatOffline,  ChatQuiet,   ChatNew,
    ChatImportant, ChatOperator, ChatMaker,   ChatStatus,  // 40-47
};

QImage ToolStrip() {
  QImage strip(kToolSize * kToolImages, kToolSize, QImage::Format_RGB32);
  strip.fill(kMagenta);
  for (int i = 0; i < kToolImages; ++i) {
    QImage one(kToolSize, kToolSize, QImage::Format_RGB32);
    one.fill(kMagenta);
    QPainter p(&one);
    kToolPainters[i](p);
    p.end();
    QPainter s(&strip);
    s.drawImage(i * kToolSize, 0, one);
  }
  return strip;
}

// ---- Icons: the program icon, then ten document icons ----------------------------------------------------
QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, QColor(70, 90, 160));
  g.setColorAt(1, QColor(20, 30, 70));
  p.setBrush(g);
  p.setPen(QPen(Qt::black, 1));
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 200, 60));
  for (int i = 0; i < 4; ++i) p.drawRect(6 + 6 * i, 24 - 4 * i - 4, 4, 4 * i + 4);
  QFont f;
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 2, 32, 16), Qt::AlignCenter, QStringLiteral("SX"));
  return icon;
}

QImage DocumentIcon(const QString& label, const QColor& colour) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{5.5, 1.5}, {20.5, 1.5}, {26.5, 7.5}, {26.5, 30.5}, {5.5, 30.5}}));
  p.setBrush(colour);
  p.drawRect(QRectF(5.5, 16.5, 21, 10));
  QFont f;
  f.setPixelSize(label.size() > 3 ? 7 : 9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(5, 16, 22, 11), Qt::AlignCenter, label);
  return icon;
}

// The hint balloon's arrows, 32 x 32 on fuchsia (the see-through colour): one pointing down from under the
// balloon, one pointing up from above it, in the balloon's colours.
QImage HintArrow(bool down) {
  QImage arrow(32, 32, QImage::Format_RGB32);
  arrow.fill(QColor(255, 0, 255));
  QPainter p(&arrow);
  p.setPen(Qt::white);
  p.setBrush(QColor(64, 72, 96));
  if (down) {
    p.drawPolygon(QPolygon({{4, 0}, {20, 0}, {8, 24}}));
    p.setPen(QColor(64, 72, 96));
    p.drawLine(5, 0, 19, 0);  // open towards the balloon
  } else {
    p.drawPolygon(QPolygon({{4, 31}, {20, 31}, {8, 7}}));
    p.setPen(QColor(64, 72, 96));
    p.drawLine(5, 31, 19, 31);
  }
  return arrow;
}

// The logo the program shows at start-up, 512 x 192.
QImage Logo() {
  QImage logo(512, 192, QImage::Format_RGB32);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 192);
  g.setColorAt(0, QColor(40, 48, 72));
  g.setColorAt(1, QColor(12, 14, 28));
  p.fillRect(logo.rect(), g);
  // A row of level bars, as a tracker's meters.
  for (int i = 0; i < 24; ++i) {
    const int h = 20 + static_cast<int>(60 * (0.5 + 0.5 * std::sin(i * 0.55)));
    p.fillRect(24 + i * 20, 170 - h, 14, h, QColor(240, 200, 60, 70 + 6 * i));
  }
  QFont f;
  f.setPixelSize(64);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0, 0, 0, 140));
  p.drawText(QRect(4, 34, 512, 90), Qt::AlignCenter, QStringLiteral("Sorvinaxel"));
  p.setPen(Qt::white);
  p.drawText(QRect(0, 30, 512, 90), Qt::AlignCenter, QStringLiteral("Sorvinaxel"));
  QFont small;
  small.setPixelSize(16);
  p.setFont(small);
  p.setPen(QColor(224, 224, 224));
  p.drawText(QRect(0, 120, 512, 30), Qt::AlignCenter, QStringLiteral("music tracker 2.6.1"));
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 511, 191));
  return logo;
}

// The ReWire panel, 352 x 88: the name on the left, the scope's well at 80,31 (256 x 32) on the right.
QImage ReWirePanel() {
  QImage panel(352, 88, QImage::Format_RGB32);
  QPainter p(&panel);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 88);
  g.setColorAt(0, QColor(52, 60, 84));
  g.setColorAt(1, QColor(20, 24, 40));
  p.fillRect(panel.rect(), g);
  QFont name;
  name.setPixelSize(22);
  name.setBold(true);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(80, 2, 256, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sorvinaxel"));
  QFont small;
  small.setPixelSize(11);
  p.setFont(small);
  p.setPen(QColor(224, 224, 128));
  p.drawText(QRect(80, 66, 256, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ReWire"));
  // A speaker-like disc at the left, the program's mark on the panel.
  QRadialGradient disc(40, 44, 30);
  disc.setColorAt(0, QColor(240, 200, 60));
  disc.setColorAt(1, QColor(120, 80, 20));
  p.setBrush(disc);
  p.setPen(QPen(QColor(12, 14, 28), 2));
  p.drawEllipse(QPointF(40, 44), 28, 28);
  // The scope's well: a sunken frame around 80,31 - 336,63.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QColor(12, 14, 28));
  p.drawLine(78, 29, 337, 29);
  p.drawLine(78, 29, 78, 64);
  p.setPen(QColor(120, 128, 152));
  p.drawLine(79, 64, 337, 64);
  p.drawLine(337, 30, 337, 64);
  p.fillRect(80, 31, 256, 32, QColor(64, 72, 96));
  p.setPen(QColor(120, 128, 152));
  p.drawRect(0, 0, 351, 87);
  return panel;
}

// The display area's two logos, 256 x 96: the name over a wave, and the name over level bars.
QImage DisplayLogo(bool bars) {
  QImage logo(256, 96, QImage::Format_RGB32);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 96);
  g.setColorAt(0, bars ? QColor(56, 24, 40) : QColor(24, 40, 72));
  g.setColorAt(1, QColor(8, 10, 20));
  p.fillRect(logo.rect(), g);
  if (bars) {
    for (int i = 0; i < 16; ++i) {
      const int h = 10 + static_cast<int>(30 * (0.5 + 0.5 * std::cos(i * 0.7)));
      p.fillRect(8 + i * 15, 90 - h, 10, h, QColor(240, 120, 60, 90));
    }
  } else {
    QPainterPath wave;
    wave.moveTo(0, 70);
    for (int x = 0; x <= 256; x += 2) wave.lineTo(x, 70 + 14 * std::sin(x * 0.08) * std::cos(x * 0.013));
    p.setPen(QPen(QColor(90, 200, 255, 160), 2));
    p.drawPath(wave);
  }
  QFont f;
  f.setPixelSize(34);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 8, 256, 48), Qt::AlignCenter, QStringLiteral("Sorvinaxel"));
  return logo;
}

// The track scopes' overlays, 32 x 16 on black (they are ORed onto the scopes): at the left the "muted" sign
// (16 x 16), at the right the mark of a track chosen for multichannel entry (x 16, y 4, 16 x 12).
QImage ScopeOverlays() {
  QImage overlay(32, 16, QImage::Format_RGB32);
  overlay.fill(Qt::black);
  QPainter p(&overlay);
  p.setPen(QPen(QColor(255, 40, 40), 2));
  p.drawLine(3, 3, 12, 12);
  p.drawLine(12, 3, 3, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 0));
  p.drawPolygon(QPolygon({{20, 6}, {28, 10}, {20, 14}}));
  return overlay;
}

// The pen cursor, 32 x 32, its point (the hot spot) at (1, 30).
QImage PenCursor() {
  QImage cursor(32, 32, QImage::Format_ARGB32);
  cursor.fill(Qt::transparent);
  QPainter p(&cursor);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{1, 30}, {3, 23}, {20, 6}, {25, 11}, {8, 28}}));
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygonF({{1, 30}, {2, 26}, {5, 29}}));
  return cursor;
}

// The sample editor's scroll arrows and loop marks, 32 x 48: rows 0-15 the two arrow glyphs (non-black is
// glyph), rows 16-31 the marks' masks (white keeps the picture), rows 32-47 the marks' colours by colour
// number (green the darkest shade, white the lightest, greys the shades between, black see-through).
QImage SampleArrows() {
  QImage t(32, 48, QImage::Format_RGB32);
  t.fill(Qt::black);
  QPainter p(&t);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygon({{5, 7}, {9, 3}, {9, 11}}));
  p.drawPolygon(QPolygon({{16 + 10, 7}, {16 + 6, 3}, {16 + 6, 11}}));
  p.fillRect(0, 16, 32, 16, Qt::white);
  // The loop-start mark hangs from the top edge, the loop-end mark stands on the scroll bar.
  const QPolygon start({{3, 0}, {12, 0}, {12, 4}, {8, 8}, {3, 4}});
  const QPolygon end({{16 + 3, 15}, {16 + 12, 15}, {16 + 12, 11}, {16 + 8, 7}, {16 + 3, 11}});
  p.setBrush(Qt::black);
  p.drawPolygon(start.translated(0, 16));
  p.drawPolygon(end.translated(0, 16));
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawPolygon(start.translated(0, 32));
  p.drawPolygon(end.translated(0, 32));
  p.setPen(QColor(0, 255, 0));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(start.translated(0, 32));
  p.drawPolygon(end.translated(0, 32));
  p.setPen(Qt::white);
  p.drawLine(4, 33, 11, 33);
  p.drawLine(16 + 4, 46, 16 + 11, 46);
  return t;
}

// The sample editor's tool images, 16 x 16, magenta see-through: cut, copy, paste, zoom in, zoom out,
// zoom 1:1, zoom selection, see everything, modify.
QImage SampleTools() {
  constexpr int kCount = 9;
  QImage strip(kToolSize * kCount, kToolSize, QImage::Format_RGB32);
  strip.fill(kMagenta);
  QPainter p(&strip);
  const QColor ink(20, 20, 20), paper(250, 250, 250), blue(40, 80, 180);
  auto sheet = [&](int x, int dx, int dy) {
    p.setPen(ink);
    p.setBrush(paper);
    p.drawRect(x + dx, dy, 8, 10);
    for (int i = 0; i < 3; ++i) p.drawLine(x + dx + 2, dy + 3 + 2 * i, x + dx + 6, dy + 3 + 2 * i);
  };
  auto glass = [&](int x, const char* sign) {
    p.setPen(QPen(ink, 2));
    p.drawLine(x + 10, 10, x + 14, 14);
    p.setPen(ink);
    p.setBrush(QColor(200, 220, 250));
    p.drawEllipse(x + 1, 1, 10, 10);
    p.setPen(blue);
    QFont f;
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(x + 1, 1, 11, 11), Qt::AlignCenter, QString::fromLatin1(sign));
  };
  // Cut: scissors.
  p.setPen(QPen(ink, 1));
  p.drawLine(4, 1, 10, 10);
  p.drawLine(11, 1, 5, 10);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(2, 10, 4, 4);
  p.drawEllipse(9, 10, 4, 4);
  sheet(16, 1, 1);
  sheet(16, 6, 5);
  p.setPen(ink);
  p.setBrush(QColor(170, 120, 60));
  p.drawRect(32 + 2, 2, 11, 13);
  sheet(32, 6, 5);
  glass(48, "+");
  glass(64, "-");
  glass(80, "1");
  glass(96, "[]");
  glass(112, "*");
  // Modify: a small wave with a pencil.
  p.setPen(QPen(blue, 1));
  for (int x = 0; x < 12; ++x)
    p.drawPoint(128 + 1 + x, 8 + static_cast<int>(std::lround(4 * std::sin(x * 0.8))));
  p.setPen(QPen(ink, 2));
  p.drawLine(128 + 9, 14, 128 + 14, 5);
  return strip;
}

// The piano keyboard's pictures for one octave of 63 pixels, seven white keys of 9 pixels: the key at pitch
// p starts at kKeyOffsets[p].
constexpr int kKeyOffsets[12] = {1, 6, 10, 15, 19, 28, 33, 37, 42, 46, 51, 55};
constexpr int kWhitePitches[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackPitches[5] = {1, 3, 6, 8, 10};

// The position picture (63 x 48): a white key's pixels hold (index + 1) << 5 in red (C 1 .. B 7), a black
// key's (index + 1) << 5 in blue (C# 1 .. A# 5); no key is black.
QImage KeyboardPositions() {
  QImage image(63, 48, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int w = 0; w < 7; ++w) {
    for (int x = kKeyOffsets[kWhitePitches[w]]; x < std::min(63, kKeyOffsets[kWhitePitches[w]] + 9); ++x)
      for (int y = 0; y < 46; ++y) image.setPixel(x, y, qRgb((w + 1) << 5, 0, 0));
  }
  for (int h = 0; h < 5; ++h) {
    for (int x = kKeyOffsets[kBlackPitches[h]]; x < kKeyOffsets[kBlackPitches[h]] + 7; ++x)
      for (int y = 0; y < 27; ++y) image.setPixel(x, y, qRgb(0, 0, (h + 1) << 5));
  }
  return image;
}

// Whether pixel (x, y) of white key w's 9 x 46 picture lies under a neighbouring black key.
bool UnderBlackKey(int w, int x, int y) {
  if (y >= 27) return false;
  const int left = kKeyOffsets[kWhitePitches[w]];
  for (int p : kBlackPitches) {
    const int bx = kKeyOffsets[p];
    if (left + x >= bx && left + x < bx + 7) return true;
  }
  return false;
}

// The mask sheet (72 x 96): at (9w + 1, 49) the white key w's shape in black on white, so that ANDing it
// clears only the key's own pixels.
QImage KeyboardMask() {
  QImage image(72, 96, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int w = 0; w < 7; ++w)
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 46; ++y)
        if (x < 8 && !UnderBlackKey(w, x, y)) image.setPixel(9 * w + 1 + x, 49 + y, qRgb(0, 0, 0));
  return image;
}

// The key sheet (144 x 96): white keys marked at (9w + 1, y) and not marked at (9w + 73, y), black keys marked
// at (64, y) and not marked at (136, y), y 1 for the normal look and 49 lit; black outside the shapes.
QImage KeyboardKeys() {
  QImage image(144, 96, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QColor white(236, 236, 230), marked(120, 170, 235), lit(250, 210, 90), lit_marked(160, 220, 120);
  const QColor black(30, 30, 34), black_marked(40, 80, 170), black_lit(200, 120, 30), black_both(60, 140, 60);
  for (int lit_row = 0; lit_row < 2; ++lit_row) {
    const int y0 = lit_row ? 49 : 1;
    for (int m = 0; m < 2; ++m) {
      const QColor face = lit_row ? (m ? lit_marked : lit) : (m ? marked : white);
      for (int w = 0; w < 7; ++w)
        for (int x = 0; x < 8; ++x)
          for (int y = 0; y < 46; ++y) {
            if (UnderBlackKey(w, x, y)) continue;
            const QColor c = y == 45 || x == 7 ? face.darker(140) : face;
            image.setPixel((m ? 9 * w + 1 : 9 * w + 73) + x, y0 + y, c.rgb());
          }
      const QColor key = lit_row ? (m ? black_both : black_lit) : (m ? black_marked : black);
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 27; ++y) {
          const QColor c = y == 26 || x == 0 || x == 6 ? key.lighter(150) : key;
          image.setPixel((m ? 64 : 136) + x, y0 + y, c.rgb());
        }
    }
  }
  return image;
}

// The instrument editor's key pictures (72 x 96): the marked keys of the key sheet, normal in rows 0-47 and
// lit in rows 48-95; the editor builds the not-marked half from them.
QImage KeyboardBoard() {
  return KeyboardKeys().copy(0, 0, 72, 96);
}

// The outline mask (72 x 48) ANDed over the editor's tinted keys: white on the key faces, black round them,
// so that the tint leaves the gaps black.
QImage KeyboardOutline() {
  QImage image(72, 48, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QImage keys = KeyboardKeys();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 72; ++x)
      if ((keys.pixel(x, y) & 0xFFFFFF) != 0) image.setPixel(x, y, qRgb(255, 255, 255));
  return image;
}

// The track effects window's combo icons, 64 x 128, one bit: black strokes (the set pixels) on white. The
// left column holds the eight filter types' response curves, the right one the LFO waves, 32 x 16 each.
QImage EffectComboIcons() {
  QImage image(64, 128, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  const std::vector<std::vector<QPoint>> filters = {
      {{2, 4}, {15, 4}, {22, 8}, {29, 13}},                                          // low-pass
      {{2, 13}, {9, 8}, {16, 4}, {29, 4}},                                           // hi-pass
      {{2, 13}, {10, 10}, {16, 3}, {22, 10}, {29, 13}},                              // band-pass
      {{2, 4}, {12, 4}, {16, 13}, {20, 4}, {29, 4}},                                 // notch
      {{2, 4}, {7, 4}, {10, 13}, {13, 4}, {19, 4}, {22, 13}, {25, 4}, {29, 4}},      // bi-notch
      {{2, 11}, {12, 11}, {16, 3}, {20, 11}, {29, 11}},                              // peak
      {{2, 11}, {7, 11}, {10, 3}, {13, 11}, {19, 11}, {22, 3}, {25, 11}, {29, 11}},  // bi-peak
      {{2, 4}, {5, 12}, {8, 4}, {12, 12}, {16, 4}, {21, 12}, {26, 4}, {29, 8}},      // phaser
  };
  for (std::size_t i = 0; i < filters.size(); ++i) {
    QPolygon curve;
    for (const QPoint& at : filters[i]) curve << at + QPoint(0, 16 * static_cast<int>(i));
    p.drawPolyline(curve);
  }
  QPolygon sine;
  for (int x = 0; x <= 28; ++x)
    sine << QPoint(32 + 2 + x, 8 - static_cast<int>(std::lround(5 * std::sin(x * 2 * M_PI / 28))));
  p.drawPolyline(sine);
  p.end();
  return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "artwork: cannot write %s\n", qPrintable(path));
  return false;
}

// The setup window's two pictures: the vertical strip beside the pages and the header above them, both
// 8-bit images.
QImage SetupPicture(int width, int height, bool vertical) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient fill(0, 0, vertical ? 0 : width, vertical ? height : 0);
  fill.setColorAt(0, QColor(64, 72, 96));
  fill.setColorAt(1, QColor(24, 28, 44));
  p.fillRect(image.rect(), fill);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(FontFamily("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
  p.setPen(QColor(224, 224, 224));
  if (vertical) {
    for (int i = 0; i < 7; ++i) {
      p.setPen(QPen(QColor(96 + i * 16, 120 + i * 12, 176), 2));
      p.drawLine(8, 40 + i * 10, width - 8, 40 + i * 10 + (i % 2 ? 4 : -4));
    }
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(QColor(224, 224, 224));
    p.translate(width / 2 + 8, height - 16);
    p.rotate(-90);
    p.drawText(0, 0, QStringLiteral("Sorvinaxel 2"));
  } else {
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(12, 0, width - 24, height), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sorvinaxel 2"));
  }
  p.end();
  return image.convertToFormat(QImage::Format_Indexed8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--setup") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    return Save(SetupPicture(96, 352, true), out + QStringLiteral("/SETUPLOGO.png")) &&
                   Save(SetupPicture(416, 32, false), out + QStringLiteral("/SETUPHEADER.png"))
               ? 0
               : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: artwork <output folder> <embedded source>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  struct Item {
    const char* name;
    QImage image;
  };
  std::vector<Item> items = {{"FONTS", PatternFont()}, {"TOOLS", ToolStrip()}, {"VQ2", ProgramIcon()}};
  const char* labels[10] = {"SX", "XM", "IT", "MOD", "INS", "SMP", "PAT", "EXT", "ENV", "S3M"};
  const QColor colours[10] = {QColor(40, 60, 140),  QColor(160, 60, 40),  QColor(40, 130, 60),
                              QColor(120, 40, 130), QColor(180, 120, 20), QColor(20, 120, 140),
                              QColor(90, 90, 90),   QColor(140, 40, 80),  QColor(60, 100, 40),
                              QColor(30, 90, 170)};
  std::vector<std::string> icon_names;
  for (int i = 0; i < 10; ++i) icon_names.push_back("VQ2_" + std::to_string(i + 1));
  for (int i = 0; i < 10; ++i) items.push_back({icon_names[i].c_str(), DocumentIcon(labels[i], colours[i])});
  items.push_back({"CUR1", PenCursor()});
  items.push_back({"HINTDOWN", HintArrow(true)});
  items.push_back({"HINTUP", HintArrow(false)});
  items.push_back({"VQ2LOGO", Logo()});
  items.push_back({"REWIREPANEL", ReWirePanel()});
  items.push_back({"CARROWS", SampleArrows()});
  items.push_back({"STOOLS", SampleTools()});
  items.push_back({"LOGO1", DisplayLogo(false)});
  items.push_back({"LOGO2", DisplayLogo(true)});
  items.push_back({"IOSC", ScopeOverlays()});
  items.push_back({"KEYBOARDPOS", KeyboardPositions()});
  items.push_back({"KEYBOARDMASK", KeyboardMask()});
  items.push_back({"KEYBOARDKEYS", KeyboardKeys()});
  items.push_back({"KEYBOARDBOARD", KeyboardBoard()});
  items.push_back({"KEYBOARDOUTLINE", KeyboardOutline()});
  items.push_back({"FXICONS", EffectComboIcons()});

  std::string source =
      "// Written by tools/artwork at build time.\n#include \"tracker/shell/artwork/artwork.h\"\n\n"
      "namespace sorv {\nnamespace {\n";
  std::string table;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QString path = out + QLatin1Char('/') + QString::fromUtf8(items[i].name) + QStringLiteral(".png");
    if (!Save(items[i].image, path)) return 1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = f.readAll();
    source += "const unsigned char kData" + std::to_string(i) + "[] = {";
    for (int b = 0; b < bytes.size(); ++b) {
      if (b % 24 == 0) source += "\n";
      source += std::to_string(static_cast<unsigned char>(bytes[b])) + ",";
    }
    source += "\n};\n";
    table += "    {\"" + std::string(items[i].name) + "\", kData" + std::to_string(i) + ", sizeof kData" +
             std::to_string(i) + "},\n";
  }
  source +=
      "const ArtworkResource kResources[] = {\n" + table + "};\n}  // namespace\n\n" +
      "std::span<const ArtworkResource> ArtworkResources() { return kResources; }\n}  // namespace sorv\n";
  QFile src(QString::fromLocal8Bit(argv[2]));
  if (!src.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  src.write(source.data(), static_cast<qint64>(source.size()));
  return 0;
}
