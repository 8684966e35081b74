#pragma once
// The sample pages of the main window: `spage` for the module-mode sample pool (number, name, volume,
// panning, base note, the tempo synchronisation and the keep-on-disk and interpolation switches) and
// `xspage` for the samples of the current instrument in FT2 mode (number, name, volume, panning, finetune
// and relative note). Their texts and values are sample_page_values'; the file commands sample_commands'.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <string>

#include "tracker/song/song_services.h"

namespace sorv {

class UpDown;

// What both pages reach elsewhere.
struct SamplePageLinks {
  // The sample editor shows the current sample again.
  std::function<void()> SampleChosen;
  std::function<void()> EditSample;
  std::function<void()> Record;
  // The page control's caption for the page.
  std::function<void(const QString&)> SetCaption;
  // The tempo texts' reader (digits and one decimal separator); the fallback when there is no number.
  std::function<double(const QString&, double)> ParseNumber;
  std::string* SamplesFolder = nullptr;
  // The track the load dialog's previews play on (the pattern cursor's).
  std::function<int()> PreviewTrack;
};

// The load dialogs' preview: each file browsed is loaded quietly (at most 256 KiB) into the preview sample and
// played on the preview track while the output runs; the current sample is not touched, so leaving the
// dialog either way keeps it as it was. The preview's data goes when the dialog closes.
void PreviewSampleFile(const QString& file, const SamplePageLinks& links);
void EndSamplePreview();

// An up-down with a position inside a range, as the pages' number and note arrows are.
struct PositionArrows {
  UpDown* Arrows = nullptr;
  int Position = 0, Minimum = 0, Maximum = 0;
};

class TSamplePage : public QWidget, public ShellServices {
 public:
  TSamplePage(QWidget* host, const QImage& tools);
  SamplePageLinks Links;

  QLineEdit *snbrt, *snamet, *svolt, *spant, *notet, *sbeats, *sbpm;
  PositionArrows snbrs, notes;
  UpDown* octaves;
  QSlider *svolb, *spanb;
  QCheckBox *skeep, *ssynchro, *snointerp;
  QToolBar* stools;
  QAction *tsload, *tssave, *tsedit, *tsdelete, *tsrec;

  // Shows `CurSample` again (the number's change handler).
  void snbrtChange();
  void RefreshSamplePage() override { snbrtChange(); }

  // ---- Handlers ----
  void svolbChange();
  void svoltChange();
  void spanbChange();
  void spantChange();
  void notetChange();
  void SetBaseNote(int note);
  void FlagClick(int bit, bool on);
  void sbeatsChange();
  void sbpmChange();
  // The open dialog, then the chosen files into the slots from the current one (one file replaces the
  // current sample). False when cancelled or nothing loaded.
  // With `target` (an instrument), the files go only into slots without data, each into the instrument's
  // sample list.
  bool SLoad(int target = 0);
  void SDelete();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool showing_ = false;
};

class TXMSamplePage : public QWidget, public ShellServices {
 public:
  TXMSamplePage(QWidget* host, const QImage& tools);
  SamplePageLinks Links;

  QLineEdit *xsnbrt, *xsnamet, *xsvolt, *xspant, *xptcht, *xnotet;
  PositionArrows xsnbrs, xnotes;
  UpDown* xoctaves;
  QSlider *xsvolb, *xspanb, *xptchb;
  QToolBar* xtools;
  QAction *txload, *txsave, *txedit, *txdelete, *txrec;

  void xsnbrtChange();
  void RefreshXMSamplePage() override { xsnbrtChange(); }

  void xsvolbChange();
  void xsvoltChange();
  void xspanbChange();
  void xspantChange();
  void xptchbChange();
  void xptchtChange();
  void xnotetChange();
  void SetNote(int note);
  bool SXload();
  bool SXSave();
  void SDelete();

 private:
  bool showing_ = false;
};

}  // namespace sorv
