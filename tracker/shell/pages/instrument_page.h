#pragma once
// The instrument page `ipage`: the number panel `pinstr` ("#", the hexadecimal number and its arrows), the
// name edit, the instrument list and the page's tool bar with its pop-ups. The song core reaches it through
// the main window's shell services (list refills, rows, names); the commands are instrument_commands'.
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tracker/song/song_services.h"

class QLineEdit;

namespace sorv {

class UpDown;

// The three page buttons every page's tool bar starts with: 0 the instrument page, 1 the sample page, 2 the
// plug-in page. `show` is called with the page asked for.
void AddPageButtons(QToolBar* bar, const QImage& tools, const std::function<void(int)>& show);

class TInstrumentPage : public QWidget, public ShellServices {
 public:
  // Builds the page into `host` (the page control's first page) and the number panel into `pinstr`.
  TInstrumentPage(QWidget* host, QWidget* pinstr, const QImage& tools);

  QLineEdit *inbrt, *einamet;
  UpDown* inbrs;
  QListWidget* linstr;
  QToolBar* itools;
  QAction *tinew, *tiload, *tisave, *tiedit, *tidelete;
  QMenu *ipopup, *iloadpopup;
  QAction *psolo, *pon, *punsolo, *penable;
  QAction *piloadreplace, *piloadnew, *piloads, *piloads2;
  // Load sample(s)...: the files into the current instrument.
  std::function<void()> LoadSamples;

  // The folder the instrument dialogs start in and keep.
  std::string* InstrumentsFolder = nullptr;
  // The instrument editor: toggled by Edit, refreshed for a newly chosen instrument.
  std::function<void()> EditInstrument;
  std::function<void()> InstrumentChosen;
  // FT2 mode: a new instrument starts at its first sample (the sample page's number to "0").
  std::function<void()> FT2SampleReset;
  // The page control's caption for this page.
  std::function<void(const QString&)> SetCaption;

  // The number typed (or set by the program): selects the present instrument it leads to.
  void SetNumberText(const QString& hex);
  // Selects from a typed number (0 = the highest, count + 1 = the first).
  void SelectTyped(int typed);

  // ---- ShellServices: the song core's refills ----
  void ShowInstrumentList(std::span<const InstrumentListRow> rows, std::uint8_t selected,
                          std::string_view name) override;
  void SetInstrumentRow(std::uint8_t instrument, std::string_view caption) override;
  void ShowInstrumentName(std::string_view name) override;
  void SetInstrumentIcon(std::uint8_t instrument, int icon) override;
  void SetInstrumentRowCut(std::uint8_t instrument, bool cut) override;
  void inbrtChange() override;

  // ---- Handlers ----
  void einametChange();
  void linstrEdited(QListWidgetItem* item);
  void ipopupPopup();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QListWidgetItem* ItemOf(int instrument) const;
  void SelectListItem(int instrument);
  QIcon Icon(int index) const;
  QImage tools_;
  bool filling_ = false;
};

}  // namespace sorv
