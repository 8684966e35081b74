#pragma once
// The texts of the module header edits: hexadecimal and tempo texts, the tempo's arrow-key steps, the
// samples per tick they stand for, and the Escape check of long exports.
#include <QString>
#include <optional>
#include <string_view>

namespace sorv {

// The system's decimal separator (the locale's).
QChar DecimalSeparator();
// The number that the digits and the first decimal separator of the text make; `fallback` when none.
double ParseFloatText(std::string_view text, double fallback, char separator);
double ParseFloatText(const QString& text, double fallback);
// A hexadecimal edit's text ("$0" before it, so that an empty text is 0); `fallback` when it is no number.
int ParseHexText(const QString& text, int fallback);
// A decimal edit's text; `fallback` when it is no number.
int ParseDecimalText(const QString& text, int fallback);

inline constexpr double kMinTempo = 10.0;
inline constexpr double kMaxTempo = 999.999;
// The tempo as the edit shows it: three decimals with the system's separator.
QString TempoText(double tempo);

struct TempoStepResult {
  double Tempo;
  QString Text;
  int Caret;
};
// Up (or Down) with the caret at `caret` of the tempo text: the digit left of the caret gives the step;
// nothing with the caret at the start.
std::optional<TempoStepResult> StepTempo(const QString& text, int caret, bool up);

// One tick at 44 100 Hz for the mode's timing values.
double BaseSamplesPerTick(bool ft2, int ticks_per_line, int lines_per_beat, double tempo);
// At the mixing rate.
double MixerSamplesPerTick(double base, double mix_rate);

// Dispatches waiting paint work, then takes every waiting key press out of the queue: false when one of them
// was Escape. Other input stays where it is.
bool CheckUserAbort();

}  // namespace sorv
