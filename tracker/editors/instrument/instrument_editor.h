#pragma once
// TIParamForm, the instrument editor: a tool window with the General page (name, new-note actions, fade-out,
// vibrato, the sample list with the entry's volume and pitch, the note-map keyboard), the Synthesizer page
// (filter and MIDI or VST instrument output) and the Envelopes page. TSAddForm, the sample chooser it opens
// to add pool samples to the instrument's list or to replace the current entry's sample.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/editors/instrument/envelope_page.h"
#include "tracker/shell/pattern/piano_keyboard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class QGroupBox;

namespace sorv {

// The paint box of the note-map keyboard: shows the keyboard's picture and hands it the mouse.
class KeyboardBox : public QWidget {
 public:
  explicit KeyboardBox(QWidget* parent = nullptr);
  QImage Picture;
  std::unique_ptr<TKeyboard> Keyboard;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// The envelope view: the page's picture in a sunken frame, the mouse handed to the page.
class EnvelopeBox : public QWidget {
 public:
  EnvelopeBox(EnvelopePage& page, QWidget* parent = nullptr);
  std::function<void()> Changed;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  EnvelopePage& page_;
};

// What the editor runs of the main window; unset entries do nothing.
struct InstrumentEditorLinks {
  std::function<void()> LoadSample, SaveSample, DeleteSample, ShowSampleEditor;
  // The main window's sample number field (snbrt, xsnbrt in FT2 mode).
  std::function<void(const QString&)> SampleNumberShown;
  std::function<void(const WindowLayout&)> BoundsKept;
};

// One item of the output list: its text, whether it is a plug-in, its output code.
struct OutputItem {
  QString Text;
  bool Plugin = false;
  std::int16_t Code = 0;
};
// MIDI output devices (code: one's complement of the device), then the slots whose plug-in takes MIDI.
std::vector<OutputItem> BuildOutputList();

class TSAddForm : public Form {
 public:
  explicit TSAddForm(QWidget* owner = nullptr);
  QListWidget* lvspl;
  QPushButton *badd, *breplace;
  void FormActivate() override;
  void baddClick();
  void breplaceClick();

 protected:
  std::span<const DesignText> EnglishTexts() const override;
  void keyPressEvent(QKeyEvent* e) override;
};

class TIParamForm : public ToolWindow {
 public:
  explicit TIParamForm(QWidget* owner = nullptr);
  ~TIParamForm() override;

  InstrumentEditorLinks Links;
  EnvelopePage Envelope;
  std::array<std::uint8_t, 96> KeyStates{};
  std::vector<std::int16_t> OutputCodes;
  TSAddForm* Chooser = nullptr;

  // Operations other units call.
  void FormActivate() override;
  void ApplyToolbarStyle(bool flat);
  void ApplyModuleMode();
  void SelectEnvelope() { Envelope.SelectEnvelope(); }
  void FillSampleList();
  void ShowEnvelopeSettings(int flags);
  void ShowSynthSettings();
  void BuildKeyboardImages();
  void UpdatePlayMarkers();
  void samplecChange();
  void FillOutputList();
  void ShowActions();

  // Handlers the tests reach.
  void lvsamplesChange(bool from_main_window = false);
  void SSub();
  void SAdd();
  void mreplaceClick();
  void marClick();
  void mapplyClick(int tag);
  void moplistChange(int index);
  void channeltChange(int position);
  void programtChange(int position);
  void ESave(const QString& file);
  void ELoad(const QString& file);
  void DropFiles(const QStringList& files);

  // Controls.
  QTabWidget* pages;
  QWidget *generals, *synths, *envs;
  QLineEdit* inamet;
  QLabel *nnal, *dtl, *dal, *voll, *pitchl;
  QComboBox *nnac, *dtc, *dac;
  QSpinBox *fades, *vrates, *vdepths, *vsweeps;
  QListWidget* lvsamples;
  QToolBar* stools;
  QAction *tsopen, *tssave, *tsedit, *tsdelete, *tsadd, *tssub, *tsplus;
  QSlider *gvolb, *pitchb;
  QLineEdit *gvolt, *pitcht;
  KeyboardBox* mtkeys;
  QGroupBox *filterg, *midig;
  QCheckBox *filterc, *hipassc, *midic;
  QSlider *cutoffb, *resob, *attackb, *decayb, *dvolb, *dtranspb, *dpitchb;
  QLineEdit *cutofft, *resot, *attackt, *decayt, *dvolt, *dtranspt, *dpitcht;
  QComboBox* moplist;
  QToolButton* sedit;
  QSpinBox *channels, *programs;
  QMenu* popup4;
  QAction *mreplace, *mar, *mapply1, *mapply2, *mapply3;
  // The envelope page.
  EnvelopeBox* envp;
  QToolButton *evol, *epan, *eptc, *eflt, *eoptions;
  QCheckBox *ec, *esustc, *eloopc, *ezoomc;
  QSpinBox *esusts, *eloopss, *eloopes;
  QLabel *ex, *ey;
  QMenu* popup5;
  QAction *peload, *pesave, *pecopy, *pepaste, *pescale;

 protected:
  void FormCreate() override;
  void FormDeactivate() override;
  std::span<const DesignText> EnglishTexts() const override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void moveEvent(QMoveEvent* e) override;
  // Enter or Escape in an edit or list and a click on the pages take the focus from every control; the
  // mouse moving on the General page outside the keyboard releases the hovered key.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildGeneralPage();
  void BuildSynthPage();
  void BuildEnvelopePage();
  void ShowEntry();
  void evolClick(int kind);
  void DrawEnvelope();
  TInstrument* Current() const;
};

}  // namespace sorv
