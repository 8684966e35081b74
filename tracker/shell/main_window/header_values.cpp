/*
 * Converts between the header edits' texts and their numbers, and works out tempo steps and tick
 * lengths from them. The parsers return a fallback for text without a usable number, so a
 * half-typed value does no harm to the caller's state. StepTempo combines ParseFloatText and
 * TempoText with the caret position. CheckUserAbort is separate: it pumps the event queue under a
 * temporary filter and reports whether Escape was among the keys.
 */
#include "tracker/shell/main_window/header_values.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace sorv {

QChar DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.isEmpty() ? QLatin1Char('.') : point.front();
}

double ParseFloatText(std::string_view text, double fallback, char separator) {
  std::string kept;
  bool separator_seen = false;
  for (char c : text) {
    // Other characters are skipped, not treated as the end: with a point as separator, 1.2x5.7 is
    // read as 1.257.
    if (c >= '0' && c <= '9') {
      kept += c;
    } else if (c == separator && !separator_seen) {
      separator_seen = true;
      kept += '.';
    }
  }
  if (kept.empty() || kept == ".") return fallback;
  return std::strtod(kept.c_str(), nullptr);
}

double ParseFloatText(const QString& text, double fallback) {
  const QChar sep = DecimalSeparator();
  const std::string latin = text.toStdString();
  // toLatin1 gives 0 for a separator outside Latin-1; the point is used then.
  return ParseFloatText(latin, fallback, sep.toLatin1() ? sep.toLatin1() : '.');
}

int ParseHexText(const QString& text, int fallback) {
  bool ok = false;
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  const int v = t.toInt(&ok, 16);
  return ok && v >= 0 ? v : fallback;
}

int ParseDecimalText(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  return ok ? v : fallback;
}

QString TempoText(double tempo) {
  QString t = QString::number(tempo, 'f', 3);
  t.replace(QLatin1Char('.'), DecimalSeparator());
  return t;
}

std::optional<TempoStepResult> StepTempo(const QString& text, int caret, bool up) {
  // With 125.000 and the caret at 2, the digit is the 2, one more digit stands before the
  // separator, and the step is 10. With the caret at 5 the step is 0.1.
  if (caret <= 0 || caret > text.size()) return std::nullopt;
  const QChar sep = DecimalSeparator();
  int separator = text.indexOf(sep);
  const int end = separator < 0 ? static_cast<int>(text.size()) : separator;
  // The digit left of the caret; the separator itself stands for the units digit before it.
  int digit = caret - 1;
  if (digit == separator) --digit;
  if (digit < 0 || !text[digit].isDigit()) return std::nullopt;
  double step = 1.0;
  if (digit < end) {
    for (int i = digit + 1; i < end; ++i) {
      if (text[i].isDigit()) step *= 10.0;
    }
  } else {
    for (int i = end + 1; i <= digit; ++i) {
      if (text[i].isDigit()) step /= 10.0;
    }
  }
  // The small tolerances absorb the rounding of repeated division by ten, so that the third
  // decimal still counts.
  if (step < 0.001 - 1e-12 || step > 100.0 + 1e-9) return std::nullopt;
  const double now = ParseFloatText(text, kMinTempo);
  const double tempo = std::clamp(std::round((now + (up ? step : -step)) * 1000.0) / 1000.0, kMinTempo, kMaxTempo);
  TempoStepResult r{tempo, TempoText(tempo), 0};
  // The caret keeps its distance from the separator, not from the start: in 99.000 with the caret
  // at 1, a step up gives 109.000 and the caret at 2, still behind the tens digit.
  const int from_separator = (separator < 0 ? static_cast<int>(text.size()) : separator) - caret;
  r.Caret = std::clamp(static_cast<int>(r.Text.indexOf(sep)) - from_separator, 0, static_cast<int>(r.Text.size()));
  return r;
}

double BaseSamplesPerTick(bool ft2, int ticks_per_line, int lines_per_beat, double tempo) {
  if (tempo <= 0) tempo = kMinTempo;
  if (ft2) return 110250.0 / tempo;
  // 2646000 is 44100 x 60. Six ticks, four lines and tempo 125 give 2646000 / 3000 = 882, the same
  // as the FT2 formula's 110250 / 125.
  return 2646000.0 / (std::max(ticks_per_line, 1) * std::max(lines_per_beat, 1) * tempo);
}

double MixerSamplesPerTick(double base, double mix_rate) { return base * mix_rate / 44100.0; }

namespace {

// Takes the key presses out of the event stream while the waiting events are dispatched; the rest of the
// input is held back and posted again afterwards, so that it stays waiting.
class AbortFilter : public QObject {
 public:
  bool escape = false;
  // Dispatching may destroy a target before its event is posted again; the QPointer then reads as
  // null.
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held;

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) escape = true;
        return true;
      case QEvent::KeyRelease:
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        held.emplace_back(target, e->clone());
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

bool CheckUserAbort() {
  AbortFilter filter;
  qApp->installEventFilter(&filter);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&filter);
  for (auto& [target, e] : filter.held) {
    // postEvent takes ownership, hence the release; events whose target has gone are deleted with
    // the filter.
    if (target) QCoreApplication::postEvent(target, e.release());
  }
  return !filter.escape;
}

}  // namespace sorv
