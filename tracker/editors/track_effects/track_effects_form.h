#pragma once
// TFXForm, the track effects window: the track and effect choosers, the effect switch, one page per
// built-in effect and a generic page of eight bars for the effects extensions register, and the popup that
// copies and pastes an effect's parameters between tracks.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <QImage>

#include "platform/forms/form.h"
#include "tracker/editors/track_effects/track_effect_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QStackedWidget;
class QAction;

namespace sorv {

inline constexpr std::uint32_t kTrackEffectChangedMessage = 0x401;
inline constexpr int kGenericPage = 7;

// What the window runs of other windows; unset entries do nothing. (The mixer strip is drawn through the
// engine's track effect views.)
struct TrackEffectsLinks {
  std::function<void(int track)> ShowAutomation;
};

class TFXForm : public ToolWindow {
 public:
  explicit TFXForm(QWidget* owner = nullptr);

  TrackEffectsLinks Links;

  // A bar with its edit on a page: the parameter it edits and how its edit reads and shows it.
  struct ParamRow {
    QSlider* Bar = nullptr;
    QLineEdit* Edit = nullptr;
    int Page = 0;
    int Param = 0;
    FxEditKind Kind = FxEditKind::Plain;
    bool Delay = false;       // the delay bars: the unit combo decides what a position means
    bool OnExitOnly = false;  // the period edits act on exit or Enter
    QComboBox* Unit = nullptr;
  };

  void FormActivate() override;
  void ShowParameters(std::uint32_t mask);
  void SetTrackEffectOn(int track, bool on);
  void ResetAllParameters();
  // A track chosen from elsewhere (an effect's OnEdit): shown when it is in the list.
  void ShowTrack(int track);
  // The track's effect changed elsewhere: the combo, the page and the parameters follow.
  void ShowTrackEffect(int track);

  // Handlers the tests reach.
  void tracklChange();
  void effectcChange(bool by_user);
  void pcopyClick();
  void ppasteClick();
  void delaycChange(const ParamRow& row);
  // The filter-type and wave icons of the combos in the current colours (at creation and when the colours
  // change): drawp holds the strokes of the artwork's one-bit picture in the text colour (left half) and the
  // highlighted text colour (right half, from x 64).
  void BuildComboIcons();
  QImage drawp;

  QComboBox *trackl, *effectc;
  QScrollBar* tracks;
  QCheckBox* onc;
  QPushButton* autob;
  QStackedWidget* effectpc;
  std::array<QWidget*, 8> pagesByTag{};
  QMenu* popup1;
  QAction *pcopy, *ppaste;
  QComboBox *delayc = nullptr, *sdelayc = nullptr, *ftypec = nullptr, *swavec = nullptr, *fwavec = nullptr,
            *awavec = nullptr;
  std::array<QLabel*, 8> lparam{};
  std::array<QSlider*, 8> tbparam{};
  std::array<QLineEdit*, 8> eparam{};
  std::deque<ParamRow> Rows;  // stable addresses: the handlers hold them
  std::vector<int> TrackMap, EffectMap;

 protected:
  std::span<const DesignText> EnglishTexts() const override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void changeEvent(QEvent* e) override;

 private:
  void BuildPages();
  ParamRow& AddRow(int page, const char* bar, const char* edit, int param, int low, int high, int value,
                   int x, int y, FxEditKind kind = FxEditKind::Plain);
  void BarChanged(ParamRow& row, bool from_edit);
  void EditChanged(ParamRow& row);
  void ShowRow(int param);
  void FilterTypeChanged();
  void FillEffectList();
  bool writing_ = false;  // the window writes values into its own controls: no parameter writes
};

}  // namespace sorv
