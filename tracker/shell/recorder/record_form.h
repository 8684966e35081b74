#pragma once
// TRecordForm, the recorder: a small tool window that records a wave input into the current sample, with the
// input gain slider and a scope of the input while it is only monitored. The recording itself is the
// engine's (tracker/engine/recording); this window is its neighbour: it shows the buttons, the warnings and
// the scope, and polls the input's full buffers. The CD page is there but stays empty: no drive is listed.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/indexed_image.h"
#include "tracker/engine/recording/wave_recording.h"

namespace sorv {

inline constexpr int kScopeWidth = 224;
inline constexpr int kScopeHeight = 129;
// The scope's trace colour in the program palette.
inline constexpr std::uint8_t kScopeTraceColor = 7;

// The scope row of a column's height: the middle row minus the height from the centre. 8-bit columns come
// as 0..127 with silence at 64, 16-bit ones as -64..63 with silence at 0; both put silence on row 64.
int ScopeRow(int column, int bits);

class TRecordForm : public ToolWindow, public RecordingNeighbours {
 public:
  explicit TRecordForm(QWidget* owner = nullptr);
  ~TRecordForm() override;

  QComboBox* sourcec;
  QSlider* volb;
  QStackedWidget* scroll;
  QCheckBox *bitc, *stereoc;
  QLineEdit* lent;
  QComboBox* frequencyc;
  QPushButton* recb;
  QComboBox* trackc;
  QLineEdit *sm, *ss, *sf, *lm, *ls, *lf;
  QPushButton* cdrecb;
  QFrame* scopef;
  OffscreenView* scopev;

  // What the window reaches elsewhere: the sample editor's refresh and the end of a keyboard block
  // selection (the program binds them; unset they do nothing).
  std::function<void()> OnRefreshSampleEditor;
  std::function<void()> OnEndShiftSelection;

  // ---- Handlers ----
  void sourcecChange();
  void recbClick();
  // Applies and releases the program palette around a palette rebuild.
  void RealizePalette();
  void ReleasePalette();
  // The scope bitmap, for the tests and the paint.
  const IndexedImage& Scope() const { return scope_; }

  // ---- RecordingNeighbours ----
  void ShowWarning(const std::string& caption, const std::string& text) override;
  void ShowWavePage() override;
  void SetGainEnabled(bool enabled) override;
  void SetStartButton(bool enabled, const std::string& caption) override;
  void SetBusyCursor(bool busy) override;
  void RefreshSampleEditor() override;
  void ProcessMessages() override;
  int GainPosition() override;
  std::string LengthText() override;
  void DrawScope(const std::vector<int>& columns) override;

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void closeEvent(QCloseEvent* e) override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::span<const DesignText> EnglishTexts() const override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void CloseSources();
  void ShowScope();
  IndexedImage scope_;
  QTimer* poll_;
  int open_bits_ = 16;
  bool busy_cursor_ = false;
};

}  // namespace sorv
