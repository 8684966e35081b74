#pragma once
// The options dialog TConfigForm: the program settings on seven pages (General, Audio, MIDI, Wave Export,
// Display, Network, Plugins), reloaded each time it is shown and applied by Apply, OK or Save. The ASIO
// outputs, the MIDI output delays and the MIDI function keys change the settings at once.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/services/options/options_rules.h"
#include "tracker/shell/settings/program_settings.h"

class QCheckBox;
class QMenu;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorv {

class ColorBox;

// The message the MIDI input posts while the dialog is the active window: WParam is the note value.
inline constexpr std::uint32_t kConfigMidiNote = kWmUser;

class TConfigForm : public Form {
 public:
  explicit TConfigForm(QWidget* parent = nullptr);
  ~TConfigForm() override;

  void ApplySettings();
  void applybClick();
  void okbClick();
  void cancelbClick();
  void savenowbClick();
  void loadnowbClick();
  void helpbClick();
  void windowsbClick();
  // Reloads every page from the settings and disables Apply.
  void LoadPages();

  // The dialog is the active window (read from the MIDI input's thread).
  bool ActiveForMidi() const { return active_.load(); }
  // The device list's entries in their order.
  const std::vector<OutputDeviceEntry>& DeviceEntries() const { return devices_; }

  QTabWidget* config;
  QWidget *general, *audio, *midi, *waveexport, *display, *network, *plugins;
  QPushButton *loadnowb, *savenowb, *helpb, *okb, *cancelb, *applyb;
  // General
  QLineEdit *modulep, *samplep, *instrp;
  QPushButton *moduleb, *sampleb, *instrb, *windowsb;
  QListWidget* optionsc;
  QSpinBox* rfs;
  QComboBox* vstposc;
  // Audio
  QComboBox* plist;
  QCheckBox *bitc, *stereoc, *callbackc, *mindelayc, *accuratec, *masterbpmc;
  QComboBox* frequencyc;
  QStackedWidget* pcaudio;
  QWidget *tsstd, *tsasio;
  QSpinBox *anbs, *abss, *gains;
  QListWidget* clasio;
  QPushButton* basiocfg;
  QCheckBox *autogainc, *polyc, *trackfxc, *rampc, *firc, *softclipc;
  QComboBox* mixc;
  // MIDI
  QComboBox *miplist, *moplist;
  QCheckBox *mveloc, *mnoteoffc;
  QTreeWidget *lmididelay, *keylist;
  QSlider* tmididelay;
  // Wave Export
  QComboBox *presetc, *formatc, *bfrequencyc, *bmixc, *cfilters;
  QCheckBox *bpolyc, *btrackfxc;
  // Display
  QComboBox *schemec, *fontc, *vuc;
  QPushButton *csaveb, *cdelb;
  QListWidget* displayc;
  QSlider* refresht;
  QLabel *fpsl, *Label21;
  QMenu* cpopup;
  // The colour box of each colour index, none for the colours without one.
  ColorBox* ColorBoxOf(int index) const;
  // The working copy of the colours, taken from ColorScheme at each showing.
  ColorTable WorkingColors{};
  void colorClick(int index);
  void mcopyClick();
  void mpasteClick();
  void csavebClick();
  void cdelbClick();
  // Plugins
  QLineEdit* vstp[3];
  QPushButton* vstb[3];
  QTreeWidget* lplugs;
  QComboBox* ecat;
  QPushButton *bdel, *brescan, *bvstclear;
  void FillPluginList();
  void bdelClick();
  void brescanClick();
  void bvstclearClick();
  void lplugsColumnClick(int column);
  void ecatSelect();
  // Network
  QCheckBox* proxyc;
  QLineEdit *httpproxye, *httpporte, *sockshoste, *socksporte, *ircporte;
  QRadioButton *socks4c, *socks5c;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::span<const DesignText> EnglishTexts() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGeneral();
  void BuildAudio();
  void BuildMidi();
  void BuildWaveExport();
  void BuildNetwork();
  void BuildDisplay();
  void LoadDisplay();
  void ApplyDisplay();
  void DisplayRefreshes();
  void FillSchemeList();
  void schemecChange();
  void vucChange(bool by_user);
  void UpdateGradientPreview();
  void refreshtChange();
  void RepaintColorBoxes();
  void BuildPlugins();
  void LoadPlugins();
  void ApplyPluginFolders();
  void selectvstfolder(int tag);
  void lplugsSelectItem(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void StoreCategory(QTreeWidgetItem* row, const QString& category);
  void FillDeviceLists();
  void LoadGeneral();
  void LoadAudio();
  void LoadMidi();
  void LoadWaveExport();
  void LoadNetwork();
  void ApplyGeneral();
  void ApplyAudio();
  void ApplyMidi();
  void ApplyWaveExport();
  void ApplyNetwork();
  void eapply();
  void selectfolder(int tag);
  void plistChange(bool by_user);
  void callbackcClick();
  void tsasioShow();
  void clasioClickCheck(int row);
  void lmididelayChange();
  void tmididelayChange();
  void change();
  void presetcChange();
  void proxycClick(bool by_user);
  void optionscClickCheck(int row);
  void ShowFunctionKey(int row);
  DeviceKind SelectedKind() const;

  std::vector<OutputDeviceEntry> devices_;
  std::vector<int> mix_modes_, export_modes_;  // the table index of each list item
  std::vector<int> shown_asio_channels_;       // the ASIOOutputs entry of each row
  std::int32_t shown_block_ms_ = 0;
  bool clasio_touched_ = false;
  bool loading_ = false;
  std::atomic<bool> active_{false};
  // Display: the change flags, kept until the refreshes have acted on them.
  bool colors_changed_ = false, vu_changed_ = false, envelope_changed_ = false, pattern_changed_ = false,
       font_changed_ = false;
  std::uint32_t copied_color_ = 0;
  int popup_box_ = -1;
  QImage meter_styles_;
  std::vector<ColorBox*> color_boxes_;
};

extern TConfigForm* ConfigForm;

// For the MIDI input: the dialog exists, is active, and takes a note (posted to its thread).
bool ConfigFormExists();
bool ConfigFormActive();
void PostConfigFormNote(std::uint8_t note);

}  // namespace sorv
