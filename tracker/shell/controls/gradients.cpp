/*
 * Paints two-colour gradients and ties the shared planning routines to Qt's painter, screens and
 * palette. DrawGradient lets PlanGradient choose between nothing, one solid colour and a gradient,
 * then carries out the plan, with GradientFill painting line by line. ClampToWorkArea and
 * CreatePalettes find the nearest screen and the button face colour and pass them to overloads of
 * the same name. Colours keep red in the low byte.
 */
#include "tracker/shell/controls/gradients.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <limits>

#include "platform/forms/colors.h"
#include "tracker/song/song_services.h"

namespace sorv {

// The display switch that turns gradients in envelopes on.
constexpr int kGradientDisplaySwitch = 8;

// Each 8-bit channel moves to the high byte of its 16 bits, so 0x0000FF gives a red of 0xFF00.
Channels Channels16(std::uint32_t color) {
  return {static_cast<std::uint16_t>((color & 0xFF) << 8), static_cast<std::uint16_t>((color >> 8 & 0xFF) << 8),
          static_cast<std::uint16_t>((color >> 16 & 0xFF) << 8)};
}

void GradientFill(QPainter& painter, const Rect& r, const Channels& from, const Channels& to, bool vertical) {
  const int n = vertical ? r.Height() : r.Width();
  if (n <= 0 || r.Width() <= 0 || r.Height() <= 0) return;
  for (int i = 0; i < n; ++i) {
    std::uint32_t color = 0;
    for (int k = 0; k < 3; ++k) {
      const int a = from[static_cast<std::size_t>(k)], b = to[static_cast<std::size_t>(k)];
      // The product is taken in 64 bits because a full channel range times a large i would
      // overflow an int. Dividing by n means the last line stops one step short of the end colour:
      // from 0 to 0xFF00 over 4 lines gives 0, 63, 127 and 191.
      const int v = a + static_cast<int>((static_cast<long long>(b) - a) * i / n);
      color |= static_cast<std::uint32_t>(v >> 8 & 0xFF) << (8 * k);
    }
    const QRect line = vertical ? QRect(r.left, r.top + i, r.Width(), 1) : QRect(r.left + i, r.top, 1, r.Height());
    painter.fillRect(line, ToQColor(color));
  }
}

void DrawGradient(Canvas& canvas, int left, int top, double f, bool vertical, std::uint32_t c, std::uint32_t d,
                  int height, int width) {
  const bool gradient = GradientFillAvailable && Shell().DisplaySwitch(kGradientDisplaySwitch);
  const GradientPlan plan = PlanGradient(left, top, f, vertical, c, d, height, width, gradient);
  const Rect r{plan.left, plan.top, plan.right, plan.bottom};
  switch (plan.kind) {
    case GradientPlan::Kind::kNothing: break;
    case GradientPlan::Kind::kSolid: canvas.FillRect(r, plan.solid_color); break;
    case GradientPlan::Kind::kGradient: GradientFill(canvas.Painter(), r, plan.from, plan.to, plan.vertical); break;
  }
}

void ClampToWorkArea(std::int16_t& left, std::int16_t& top, std::int16_t width, std::int16_t height) {
  const QRect window(left, top, width, height);
  QScreen* nearest = nullptr;
  long long best = std::numeric_limits<long long>::max();
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    // Distance from the window to the screen: 0 when they meet, the larger overlap winning among those.
    const QRect common = g.intersected(window);
    // The lowest score wins. An overlap counts as minus its area, so a screen that meets the
    // window beats one that is merely near, whose score is a squared distance.
    long long score;
    if (!common.isEmpty()) {
      score = -static_cast<long long>(common.width()) * common.height();
    } else {
      const long long dx = std::max({g.left() - window.right(), window.left() - g.right(), 0});
      const long long dy = std::max({g.top() - window.bottom(), window.top() - g.bottom(), 0});
      score = dx * dx + dy * dy;
    }
    if (score < best) {
      best = score;
      nearest = s;
    }
  }
  std::optional<WorkArea> area;
  if (nearest) {
    const QRect a = nearest->availableGeometry();
    area = WorkArea{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  }
  // With no screen at all, area is passed on empty.
  ClampToWorkArea(left, top, width, height, area);
}

std::uint32_t ButtonFaceColor() {
  return ThemedLook ? kThemedButtonFace : FromQColor(QApplication::palette().color(QPalette::Button));
}

void CreatePalettes(std::span<const std::uint32_t, kSchemeColors> scheme) {
  CreatePalettes(scheme, ButtonFaceColor());
}

// Packs each entry with red in the low byte and leaves the top byte zero.
std::array<std::uint32_t, kPaletteEntries> PaletteColors(const TPaletteRecord& record) {
  std::array<std::uint32_t, kPaletteEntries> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const auto& e = record.Entries[i];
    colors[i] = std::uint32_t{e.Red} | std::uint32_t{e.Green} << 8 | std::uint32_t{e.Blue} << 16;
  }
  return colors;
}

}  // namespace sorv
