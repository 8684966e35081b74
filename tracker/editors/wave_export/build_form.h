#pragma once
// The Wave export dialog TBuildForm: how the song is rendered to an audio file (target, sample format and
// rate, interpolation mode and filter length, gain, the tracks that sound, the range of order positions,
// real-time rendering, the song summary). It renders nothing itself: Close stores the dialog into
// WaveExportSettings and TrackAudible, Export does the same after checking the target, Cancel stores
// nothing. The Wave export command reads CloseAction afterwards and renders only when it is 6.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace sorv {

class SorUpDown;

inline constexpr int kCloseActionNone = 0;
inline constexpr int kCloseActionExport = 6;
inline constexpr int kCloseActionClose = 7;

// The rules of the dialog that need no window.
struct QualityPreset {
  const char* Name;
  int Format;  // formatc item, -1 for "(User defined)"
  std::uint32_t Rate;
};
inline constexpr QualityPreset kQualityPresets[] = {
    {"(User defined)", -1, 0}, {"Fast quality", 1, 22050}, {"CD quality", 3, 44100},
    {"DAT quality", 3, 48000}, {"CD mastering", 5, 44100}, {"DAT mastering", 5, 48000},
};
// The preset whose (format item, rate) pair matches, else 0.
int PresetOf(int format, std::uint32_t rate);
// The value of the digits of a text ("44 100 Hz" is 44100); 0 without digits.
std::uint32_t DigitsValue(const QString& text);
// A position text as two hexadecimal digits; `invalid` when it is no hexadecimal number.
int HexPosition(const QString& text, int invalid);
// The three lines of the estimate: size, size in bytes, length at `rate` (empty without a rate).
QString SizeEstimateText(std::uint64_t frames, int bytes_per_frame, std::uint32_t rate, bool english);

class TBuildForm : public Form {
 public:
  explicit TBuildForm(QWidget* parent = nullptr);

  int CloseAction = kCloseActionNone;
  // The interpolation mode of each mixc item.
  std::vector<int> ModeOfItem;

  void ApplyToolbarStyle();
  void UpdateSizeEstimate();
  void presetcChange();
  void change();
  void wavefileChange();
  void browsebClick();
  void summarybClick();
  void rangecClick(int tag);
  void fromtChange();
  void totChange();
  void fromsClick(int step);
  void tosClick(int step);
  void mallClick();
  void mnothingClick();
  void minvertClick();
  void mactiveClick();
  void resetbClick();
  void closebClick();
  void buildbClick();

  // What the dialog asks of the program; tests replace them.
  std::function<void(const std::string& topic)> ShowHelp;
  std::function<void(int position)> MovePosition;
  std::function<void()> ShowSummary;
  // Ends a keyboard block selection in the pattern view.
  std::function<void()> EndShiftSelection;

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label9, *gainl;
  QLineEdit *wavefile, *fromt, *tot;
  QPushButton *browseb, *summaryb, *helpb, *resetb, *buildb, *closeb, *cancelb;
  QGroupBox *qualityg, *optionsg, *tracksg, *positionsg;
  QComboBox *presetc, *formatc, *frequencyc, *cfilters, *mixc;
  QSpinBox* gains;
  QCheckBox *infoc, *realtimec;
  QListWidget* trackl;
  QMenu* popup1;
  QAction *mall, *mnothing, *minvert, *mactive;
  QRadioButton *allc, *loopc, *patternc, *rangec;
  SorUpDown *froms, *tos;
  QPlainTextEdit* sizet;
  QToolBar* tools;
  QAction *tplayb, *tstopb, *tprevb, *tnextb;

  // The up-downs' positions and their common maximum.
  int FromPosition() const { return from_; }
  int ToPosition() const { return to_; }

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void SetFrom(int position);
  void SetTo(int position);
  void SelectRate(std::uint32_t rate);
  void SelectFormat(int bytes_per_sample, int channels);
  void SelectFilter(int half_length);
  void SelectMode(int mode);
  int RowCount() const;
  bool ProbeTarget(const std::filesystem::path& file) const;

  int from_ = 0;
  int to_ = 0;
  int max_ = 0;
};

// The one dialog, made on first use.
TBuildForm& BuildForm(QWidget* parent = nullptr);
// Shows it modally; true when it closed by Export.
bool RunBuildDialog();

}  // namespace sorv
