/*
 * Shows the program's settings on seven tab pages and writes the edited values back. The
 * constructor builds the controls, FormCreate adds language, monitors and interpolation modes, and
 * FormShow refreshes outdated device lists before LoadPages copies the settings in. While loading_
 * is set, changes made by code do not count as edits; otherwise handlers call eapply, which
 * enables Apply. ApplySettings writes the values back and restarts the sound output only when its
 * settings need it. Function keys, MIDI delays and ASIO channel switches are written to the
 * program's data at once, without waiting for Apply.
 */
#include "tracker/services/options/config_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "platform/audio/midi.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/rewire/rewire_client.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/services/options/options_icons.h"
#include "tracker/services/options/options_shell.h"
#include "tracker/services/options/win_form.h"
#include "tracker/shell/settings/engine_setting_globals.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {

// The first form constructed puts itself here and takes itself out when destroyed. The free
// functions at the end of the code reach the dialog through it and must expect null.
TConfigForm* ConfigForm = nullptr;

namespace {

// One row for each entry of OptionSwitches: the row number in the list is also the index of the
// stored switch.
constexpr int kSwitchRows = 28;
// Rows, counted from 0, that have an effect beyond their stored value. Row 19, for instance, is
// "Sort plugins by alphabetical order". They must move along with the captions below.
constexpr int kRowSortPlugins = 19;
constexpr int kRowOldPatternManager = 20;
constexpr int kRowNewEngine = 21;
constexpr int kRowMultiProcessor = 22;
constexpr int kRowMultichannelEdit = 10;
constexpr int kRowKeyjazz = 6;
constexpr int kMaxFunctionKeyNote = 96;

struct Pair {
  const char* french;
  const char* english;
};

// The position of a caption decides which stored switch it shows. An entry put in the middle would
// give each later switch the wrong caption, so the order has to match OptionSwitches.
constexpr Pair kSwitchCaptions[kSwitchRows] = {
    {"Afficher le logo au démarrage", "Display logo on startup"},
    {"Sauver la configuration en quittant", "Save configuration on quitting"},
    {"Jouer après le chargement d'un module", "Play after loading a module"},
    {"Création automatique des instruments", "Automatic instrument creation"},
    {"Confirmer le remplacement des fichiers", "Confirm overwriting"},
    {"Créer des backups (*.bak)", "Create backups (*.bak)"},
    {"Keyjazz", "Keyjazz"},
    {"Remplacer l'élément en cours (Browser)", "Replace the current item (Browser)"},
    {"Arrêt en cas de surcharge du CPU", "Stop on CPU overhead"},
    {"Jouer/arrêter avec la même touche", "Start/Stop on the same key"},
    {"Édition multi-piste", "Multichannel edit"},
    {"Détection de la note des échantillons", "Sample note detection"},
    {"Confirmer la suppression des échantillons associés", "Confirm on deleting linked samples"},
    {"Pas d'aperçu des échantillons pendant la lecture", "No sample preview during playback"},
    {"Renommer les pistes uniquement à partir de la table de mixage", "Rename tracks only from the mixer"},
    {"Ne pas jouer en boucle", "Do not loop songs"},
    {"Se connecter sur le chat au démarrage", "Connect to the chat on startup"},
    {"Vérifier les mises à jour automatiquement", "Check for updates automatically"},
    {"Vérifier les dernières nouvelles automatiquement", "Check for latest news automatically"},
    {"Trier les plugins par ordre alphabétique", "Sort plugins by alphabetical order"},
    {"Ancienne gestion des patterns", "Old pattern manager"},
    {"Nouveau moteur (EXPERIMENTAL)", "New engine  (EXPERIMENTAL)"},
    {"Support multi-processeur et Hyper-Threading", "Multi-processor and Hyper-Threading support"},
    {"Voir les astuces au démarrage", "Show tips on startup"},
    {"Aller à la nouvelle position du pattern avec le click de la souris",
     "Go to new pattern position on mouse click"},
    {"Comportement de FastTracker 2 pour la barre d'espacement",
     "FastTracker 2 behaviour for the spacebar key"},
    {"Quantisation plus fine lors de l'enregistrement de notes", "Finer quantization when recording notes"},
    {"Ancien routage (moins de CPU mais plus limité)", "Old routing (less CPU but more limited)"},
};

// One tab: the object name of its page, its two captions, and the help topic, to which helpbClick
// adds ".htm".
struct PageInfo {
  const char* name;
  Pair caption;
  const char* topic;
};
// In tab order. The constructor pairs these entries with its pages array, and helpbClick uses the
// current tab index to look up the topic here.
constexpr PageInfo kPages[] = {
    {"general", {"Général", "General"}, "c_general"},
    {"audio", {"Audio", "Audio"}, "c_audio"},
    {"midi", {"MIDI", "MIDI"}, "c_midi"},
    {"waveexport", {"Wave Export", "Wave Export"}, "c_waveexport"},
    {"display", {"Affichage", "Display"}, "c_display"},
    {"network", {"Réseau", "Network"}, "c_network"},
    {"plugins", {"Plugins", "Plugins"}, "c_plugins"},
};

// The position is the index into MidiRemoteKeys, which is why the rows of keylist are made in this
// order.
constexpr const char* kFunctionNames[kMidiRemoteFunctions] = {
    "Edit", "Play", "Play pattern", "Play loop", "Stop", "Add -1", "Add +1", "Pause/Restart"};
constexpr const char* kRates[] = {"11 025 Hz", "22 050 Hz", "44 100 Hz", "48 000 Hz", "96 000 Hz"};
constexpr const char* kFormats[] = {"8-bit Mono",    "8-bit Stereo", "16-bit Mono",
                                    "16-bit Stereo", "24-bit Mono",  "24-bit Stereo"};
// Runs parallel to kFormats and holds bytes per sample, then channels. The 24-bit formats are
// stored as 4 bytes, so "24-bit Stereo" is {4, 2}.
constexpr std::uint8_t kFormatBytes[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {4, 1}, {4, 2}};
constexpr const char* kPresets[] = {"(User defined)", "Fast quality", "CD quality",
                                    "DAT quality",    "CD mastering", "DAT mastering"};
constexpr const char* kFilters[] = {"25-point (Playback)", "97-point (Hi-Q)", "129-point"};
// Runs parallel to kFilters. A filter reaches this many points to each side of its centre: 12
// gives 2 * 12 + 1 = 25 points, 48 gives 97 and 64 gives 129.
constexpr int kFilterHalfLengths[] = {12, 48, 64};

// Each entry holds an object name, a property and its English text, so the names must be those the
// controls are given when built. Tab captions, switch captions and list headers are not here;
// FormCreate sets them.
constexpr DesignText kEnglish[] = {
    {"loadnowb", "text", "Load"},
    {"savenowb", "text", "Save"},
    {"helpb", "text", "&Help"},
    {"cancelb", "text", "Cancel"},
    {"applyb", "text", "&Apply"},
    {"pathg", "title", "Default paths"},
    {"lsamplep", "text", "Samples:"},
    {"lmodulep", "text", "Modules:"},
    {"linstrp", "text", "Instruments:"},
    {"moduleb", "text", "Browse..."},
    {"sampleb", "text", "Browse..."},
    {"instrb", "text", "Browse..."},
    {"lrft", "text", "Recent files:"},
    {"windowsb", "text", "Windows configuration"},
    {"lvstposc", "text", "VST editor position:"},
    {"deviceg", "title", "Device"},
    {"stereoc", "text", "Stereo"},
    {"lfrequencyc", "text", "Frequency:"},
    {"labst", "text", "Size:"},
    {"callbackc", "text", "Use Callback"},
    {"mindelayc", "text", "Minimum delay"},
    {"accuratec", "text", "Accurate device"},
    {"masterbpmc", "text", "Tempo master in ReWire mode"},
    {"lbpmmaster", "text",
     "This will make Sorvinaxel responsible of the tempo, which may not be compatible with some ReWire "
     "hosts."},
    {"autogainc", "text", "Lower automatically"},
    {"polyc", "text", "Polyphony"},
    {"trackfxc", "text", "Track effects"},
    {"mdeviceg", "title", "Device"},
    {"lmiplist", "text", "Input:"},
    {"mveloc", "text", "Record velocity"},
    {"mnoteoffc", "text", "Record key releases"},
    {"msynchrog", "title", "Synchronization"},
    {"lmoplist", "text", "Device:"},
    {"mdelayg", "title", "Delay compensation"},
    {"keyg", "title", "Function keys"},
    {"keyl", "text", "To change a function key, press a key of your keyboard."},
    {"bdefaultg", "title", "Default options"},
    {"lformatc", "text", "For&mat:"},
    {"lbfrequencyc", "text", "&Frequ.:"},
    {"bpolyc", "text", "Polyphony"},
    {"btrackfxc", "text", "Track effects"},
    {"lcfilters", "text", "Fil&ters:"},
    {"proxyc", "text", "Connection thru proxy"},
    {"lhttpproxye", "text", "HTTP Proxy:"},
    {"lsockshoste", "text", "SOCKS Host:"},
    {"colorsg", "title", "Colors"},
    {"ltext", "text", "Text:"},
    {"lselection", "text", "Selection:"},
    {"lcursor", "text", "Cursor:"},
    {"lmarks", "text", "Marks:"},
    {"llines", "text", "Lines:"},
    {"lirctext", "text", "Text:"},
    {"lircinfo", "text", "Info:"},
    {"lircjoin", "text", "Join/Part:"},
    {"lirckick", "text", "Kick/Quit:"},
    {"lircnick", "text", "Nick/Topic:"},
    {"lircmode", "text", "Mode/Other:"},
    {"Label21", "text", "Gradient:"},
    {"lvuc", "text", " Vu-meters "},
    {"lschemec", "text", "Color scheme:"},
    {"csaveb", "text", "Save as..."},
    {"cdelb", "text", "Delete"},
    {"lfontc", "text", " Font "},
    {"lrefresht", "text", " Refresh rate "},
    {"mcopy", "text", "&Copy"},
    {"mpaste", "text", "&Paste"},
    {"vstg", "title", "VST folders"},
    {"vstb0", "text", "Browse..."},
    {"vstb1", "text", "Browse..."},
    {"vstb2", "text", "Browse..."},
    {"brescan", "text", "Re-scan VST plugins"},
    {"bvstclear", "text", "Clear all"},
};

// Object names matter here: the English texts are keyed by them, and plistChange finds controls
// and labels through them.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromUtf8(name));
  return widget;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y, int w = 70) {
  auto* label = Named(new QLabel(QString::fromUtf8(text), parent), name);
  label->setGeometry(x, y, w, 20);
  return label;
}

template <class W>
W* Place(W* widget, int x, int y, int w, int h) {
  widget->setGeometry(x, y, w, h);
  return widget;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y, int w = 140) {
  return Place(Named(new QCheckBox(QString::fromUtf8(text), parent), name), x, y, w, 17);
}

QGroupBox* Group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h) {
  return Place(Named(new QGroupBox(QString::fromUtf8(title), parent), name), x, y, w, h);
}

// The object name can differ from the member that holds the box: anbs is named "anbt" and abss
// "abst", and plistChange searches for these names. The range clamps values set by code as well as
// typed ones.
QSpinBox* UpDown(QWidget* parent, const char* name, int x, int y, int low, int high, int step = 1) {
  auto* spin = Place(Named(new QSpinBox(parent), name), x, y, 56, 20);
  spin->setRange(low, high);
  spin->setSingleStep(step);
  return spin;
}

// A fixed list with nothing selected gives an empty string. An editable box may have no current
// item and still hold typed text, which is returned.
std::string ComboText(const QComboBox* combo) {
  return combo->currentIndex() < 0 && !combo->isEditable() ? std::string()
                                                           : combo->currentText().toStdString();
}

// Selects the item whose digits give `value`, or shows the value typed.
void ShowRate(QComboBox* combo, std::uint64_t value) {
  // Compares the digits only, so 44100 finds "44 100 Hz" in spite of the space and the unit. A
  // rate missing from the list, such as 32000, is written into the edit field as "32000 Hz".
  for (int i = 0; i < combo->count(); ++i) {
    if (RateDigits(combo->itemText(i).toStdString()) == value) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->setCurrentIndex(-1);
  combo->setEditText(QString::number(value) + QStringLiteral(" Hz"));
}

// The reverse of reading mix_modes_ or export_modes_ by combo index. A value not found gives -1,
// which leaves a combo box without a selection.
int IndexOf(const std::vector<int>& items, int value) {
  const auto it = std::find(items.begin(), items.end(), value);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

bool Checked(const QListWidget* list, int row) {
  return list->item(row)->checkState() == Qt::Checked;
}

void SetRowChecked(QListWidget* list, int row, bool on) {
  list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Only the enabled flag changes; a check mark on the row stays and is still read when the settings
// are applied.
void SetRowEnabled(QListWidget* list, int row, bool on) {
  QListWidgetItem* item = list->item(row);
  item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

}  // namespace

TConfigForm::TConfigForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(QStringLiteral("Configuration"));
  resize(520, 419);
  setMinimumSize(520, 411);
  config = Place(Named(new QTabWidget(Client()), "config"), 4, 4, 504, 356);
  // Must list the pages in the order of kPages, since the loop pairs the two by index.
  QWidget** pages[] = {&general, &audio, &midi, &waveexport, &display, &network, &plugins};
  for (std::size_t i = 0; i < std::size(kPages); ++i) {
    *pages[i] = Named(new QWidget(config), kPages[i].name);
    config->addTab(*pages[i], QString::fromUtf8(kPages[i].caption.french));
  }
  // The width follows from the position: the buttons from x = 308 on (OK, Cancel, Apply) are 64
  // wide, those to the left 48.
  const auto button = [this](const char* name, const char* text, int x) {
    return Place(Named(new QPushButton(QString::fromUtf8(text), Client()), name), x, 364, x >= 308 ? 64 : 48,
                 24);
  };
  loadnowb = button("loadnowb", "Charger", 4);
  savenowb = button("savenowb", "Sauver", 56);
  helpb = button("helpb", "&Aide", 108);
  okb = button("okb", "OK", 308);
  cancelb = button("cancelb", "Annuler", 376);
  applyb = button("applyb", "A&ppliquer", 444);
  okb->setDefault(true);
  // The Build methods put their controls on the pages made above, so they cannot run earlier.
  BuildGeneral();
  BuildAudio();
  BuildMidi();
  BuildWaveExport();
  BuildNetwork();
  BuildDisplay();
  BuildPlugins();
  connect(okb, &QPushButton::clicked, this, [this] { okbClick(); });
  connect(cancelb, &QPushButton::clicked, this, [this] { cancelbClick(); });
  connect(applyb, &QPushButton::clicked, this, [this] { applybClick(); });
  connect(savenowb, &QPushButton::clicked, this, [this] { savenowbClick(); });
  connect(loadnowb, &QPushButton::clicked, this, [this] { loadnowbClick(); });
  connect(helpb, &QPushButton::clicked, this, [this] { helpbClick(); });
  if (ConfigForm == nullptr) ConfigForm = this;
}

TConfigForm::~TConfigForm() {
  // Another form may be the registered one, so only the own entry is cleared.
  if (ConfigForm == this) ConfigForm = nullptr;
}

std::span<const DesignText> TConfigForm::EnglishTexts() const {
  return kEnglish;
}

void TConfigForm::BuildGeneral() {
  auto* pathg = Group(general, "pathg", "Chemins par défaut", 4, 0, 488, 92);
  // Modules, samples, instruments: the same order is used by names, by the tag given to
  // selectfolder and by the kind in ApplyGeneral, so all of them have to change together.
  QLineEdit** edits[] = {&modulep, &samplep, &instrp};
  QPushButton** browse[] = {&moduleb, &sampleb, &instrb};
  const char* names[][4] = {{"modulep", "lmodulep", "Modules :", "moduleb"},
                            {"samplep", "lsamplep", "Echantillons :", "sampleb"},
                            {"instrp", "linstrp", "Instruments :", "instrb"}};
  for (int i = 0; i < 3; ++i) {
    Label(pathg, names[i][1], names[i][2], 8, 16 + 24 * i);
    *edits[i] = Place(Named(new QLineEdit(pathg), names[i][0]), 80, 16 + 24 * i, 328, 20);
    // textEdited is raised by typing and not by setText, so filling the page does not get here;
    // selectfolder has to call eapply itself.
    connect(*edits[i], &QLineEdit::textEdited, this, [this] { eapply(); });
    *browse[i] = Place(Named(new QPushButton(QStringLiteral("Parcourir..."), pathg), names[i][3]), 416,
                       16 + 24 * i, 64, 20);
    connect(*browse[i], &QPushButton::clicked, this, [this, i] { selectfolder(i); });
  }
  auto* optionsg = Group(general, "optionsg", "Options", 4, 96, 488, 228);
  optionsc = Place(Named(new QListWidget(optionsg), "optionsc"), 8, 16, 320, 202);
  for (const Pair& caption : kSwitchCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(caption.french), optionsc);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // itemChanged is raised for changes made by code too, such as LoadGeneral setting the check
  // marks, so the handler is skipped while loading_ is set.
  connect(optionsc, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!loading_) optionscClickCheck(optionsc->row(item));
  });
  Label(optionsg, "lrft", "Fichiers récents :", 336, 16, 90);
  rfs = UpDown(optionsg, "rft", 428, 16, 0, 16);
  connect(rfs, &QSpinBox::valueChanged, this, [this] { eapply(); });
  windowsb = Place(Named(new QPushButton(QStringLiteral("Configuration des fenêtres"), optionsg), "windowsb"),
                   336, 44, 144, 24);
  connect(windowsb, &QPushButton::clicked, this, [this] { windowsbClick(); });
  Label(optionsg, "lvstposc", "Position de l'éditeur VST:", 336, 72, 148);
  vstposc = Place(Named(new QComboBox(optionsg), "vstposc"), 336, 88, 144, 20);
  connect(vstposc, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
}

void TConfigForm::BuildAudio() {
  auto* deviceg = Group(audio, "deviceg", "Périphérique", 4, 0, 320, 256);
  plist = Place(Named(new QComboBox(deviceg), "plist"), 8, 16, 304, 24);
  plist->setIconSize(QSize(16, 16));
  // Filling the list and selecting the stored device also change the index. LoadAudio calls
  // plistChange itself with false, so that counts as no edit.
  connect(plist, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_) plistChange(true);
  });
  bitc = Check(deviceg, "bitc", "16 bits", 8, 48, 60);
  stereoc = Check(deviceg, "stereoc", "Stéréo", 72, 48, 70);
  Label(deviceg, "lfrequencyc", "Fréquence :", 146, 46, 68);
  frequencyc = Place(Named(new QComboBox(deviceg), "frequencyc"), 212, 46, 100, 20);
  frequencyc->setEditable(true);
  for (const char* rate : kRates) frequencyc->addItem(QString::fromUtf8(rate));
  // clicked comes from the user only, not from setChecked. Controls that depend on a check box are
  // therefore updated by hand after loading.
  for (QCheckBox* box : {bitc, stereoc}) connect(box, &QCheckBox::clicked, this, [this] { eapply(); });
  connect(frequencyc, &QComboBox::currentTextChanged, this, [this] { eapply(); });
  // Two panels in the same place: tsstd with buffer settings, and tsasio with the ASIO channels.
  // plistChange picks the one that suits the device.
  pcaudio = Place(Named(new QStackedWidget(deviceg), "pcaudio"), 4, 80, 312, 168);
  tsstd = Named(new QWidget(pcaudio), "tsstd");
  tsasio = Named(new QWidget(pcaudio), "tsasio");
  pcaudio->addWidget(tsstd);
  pcaudio->addWidget(tsasio);
  Label(tsstd, "lanbt", "Buffers :", 0, 0, 46);
  anbs = UpDown(tsstd, "anbt", 48, 0, 2, 16);
  Label(tsstd, "labst", "Taille :", 0, 24, 46);
  // The size is in milliseconds, 2 to 300. The program keeps it as a number of bytes in
  // BlockBytes, and LoadAudio and ApplyAudio convert between the two.
  abss = UpDown(tsstd, "abst", 48, 24, 2, 300, 5);
  for (QSpinBox* spin : {anbs, abss}) connect(spin, &QSpinBox::valueChanged, this, [this] { eapply(); });
  callbackc = Check(tsstd, "callbackc", "Utiliser le Callback", 156, 0, 150);
  connect(callbackc, &QCheckBox::clicked, this, [this] { callbackcClick(); });
  mindelayc = Check(tsstd, "mindelayc", "Délai minimum", 156, 16, 150);
  accuratec = Check(tsstd, "accuratec", "Périférique précis", 156, 32, 150);
  masterbpmc = Check(tsstd, "masterbpmc", "Maître du tempo en ReWire", 0, 63, 300);
  for (QCheckBox* box : {mindelayc, accuratec, masterbpmc})
    connect(box, &QCheckBox::clicked, this, [this] { eapply(); });
  auto* lbpmmaster =
      Label(tsstd, "lbpmmaster",
            "Ceci rendra Sorvinaxel responsable du tempo, ce qui ne sera pas focrément compatible "
            "avec certains hôtes ReWire.",
            16, 82, 290);
  lbpmmaster->setWordWrap(true);
  lbpmmaster->setGeometry(16, 82, 290, 44);
  clasio = Place(Named(new QListWidget(tsasio), "clasio"), 0, 0, 304, 128);
  connect(clasio, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!loading_) clasioClickCheck(clasio->row(item));
  });
  basiocfg =
      Place(Named(new QPushButton(QStringLiteral("ASIO Config"), tsasio), "basiocfg"), 224, 138, 80, 24);
  connect(basiocfg, &QPushButton::clicked, this, [this] {
    if (plist->currentIndex() >= 0) ShowASIOControlPanel(plist->currentText().toStdString());
  });

  auto* woptionsg = Group(audio, "woptionsg", "Options", 332, 0, 160, 177);
  Label(woptionsg, "lgaint", "Gain :", 8, 16, 38);
  gains = UpDown(woptionsg, "gaint", 48, 16, 0, kMaxOutputGain);
  connect(gains, &QSpinBox::valueChanged, this, [this] { eapply(); });
  autogainc = Check(woptionsg, "autogainc", "Réduire automatiquement", 8, 40, 150);
  mixc = Place(Named(new QComboBox(woptionsg), "mixc"), 8, 68, 144, 20);
  connect(mixc, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
  polyc = Check(woptionsg, "polyc", "Polyphonie", 8, 92);
  trackfxc = Check(woptionsg, "trackfxc", "Effets de piste", 8, 108);
  rampc = Check(woptionsg, "rampc", "Volume ramping", 8, 124);
  firc = Check(woptionsg, "firc", "Hi-Q Filters", 8, 140);
  softclipc = Check(woptionsg, "softclipc", "Soft clipping", 8, 156);
  for (QCheckBox* box : {autogainc, polyc, trackfxc, rampc, firc, softclipc})
    connect(box, &QCheckBox::clicked, this, [this] { eapply(); });
}

void TConfigForm::BuildMidi() {
  auto* mdeviceg = Group(midi, "mdeviceg", "Périphérique", 4, 0, 320, 100);
  Label(mdeviceg, "lmiplist", "Entrée :", 8, 14, 100);
  miplist = Place(Named(new QComboBox(mdeviceg), "miplist"), 8, 32, 304, 22);
  miplist->setIconSize(QSize(16, 16));
  mveloc = Check(mdeviceg, "mveloc", "Enregistrer la vélocité", 8, 60, 250);
  mnoteoffc = Check(mdeviceg, "mnoteoffc", "Enregistrer les relachements", 8, 76, 250);
  connect(miplist, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
  for (QCheckBox* box : {mveloc, mnoteoffc}) connect(box, &QCheckBox::clicked, this, [this] { eapply(); });
  // The MIDI output choice sits in the synchronisation group, which is not shown.
  auto* msynchrog = Group(midi, "msynchrog", "Synchronisation", 4, 256, 320, 64);
  msynchrog->hide();
  Label(msynchrog, "lmoplist", "Périphérique :", 8, 14, 100);
  // Although hidden, this box is filled by FillDeviceLists, set by LoadMidi and read back by
  // ApplyMidi, so it has to exist.
  moplist = Place(Named(new QComboBox(msynchrog), "moplist"), 8, 32, 304, 22);
  connect(moplist, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
  auto* mdelayg = Group(midi, "mdelayg", "Compensation de délai", 4, 104, 320, 148);
  lmididelay = Place(Named(new QTreeWidget(mdelayg), "lmididelay"), 8, 16, 304, 96);
  lmididelay->setRootIsDecorated(false);
  lmididelay->setHeaderLabels({QStringLiteral("Périphérique"), QStringLiteral("Délai")});
  lmididelay->setColumnWidth(0, 224);
  lmididelay->setColumnWidth(1, 56);
  lmididelay->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(lmididelay, &QTreeWidget::itemSelectionChanged, this, [this] { lmididelayChange(); });
  tmididelay = Place(Named(new QSlider(Qt::Horizontal, mdelayg), "tmididelay"), 8, 116, 304, 26);
  tmididelay->setRange(-100, 100);
  tmididelay->setPageStep(10);
  tmididelay->setTickInterval(10);
  tmididelay->setTickPosition(QSlider::TicksBelow);
  // Stays disabled until a device row is selected, because the slider edits the delay of that row.
  tmididelay->setEnabled(false);
  connect(tmididelay, &QSlider::valueChanged, this, [this] { tmididelayChange(); });
  auto* keyg = Group(midi, "keyg", "Touches de fonctions", 332, 0, 160, 272);
  keylist = Place(Named(new QTreeWidget(keyg), "keylist"), 8, 16, 144, 200);
  keylist->setRootIsDecorated(false);
  keylist->setHeaderLabels({QStringLiteral("Fonction"), QStringLiteral("Touche")});
  keylist->setColumnWidth(0, 88);
  keylist->setColumnWidth(1, 52);
  for (const char* name : kFunctionNames) new QTreeWidgetItem(keylist, {QString::fromUtf8(name), QString()});
  // Lets eventFilter see the Delete key before the list does.
  keylist->installEventFilter(this);
  auto* keyl = Label(
      keyg, "keyl", "Pour changer une touche de fonction, pressez une touche de votre clavier.", 8, 220, 144);
  keyl->setWordWrap(true);
  keyl->setGeometry(8, 220, 144, 44);
}

void TConfigForm::BuildWaveExport() {
  auto* bdefaultg = Group(waveexport, "bdefaultg", "Options par défaut", 4, 0, 192, 212);
  Label(bdefaultg, "lpresetc", "&Preset:", 8, 16, 46);
  presetc = Place(Named(new QComboBox(bdefaultg), "presetc"), 56, 16, 128, 20);
  for (const char* preset : kPresets) presetc->addItem(QString::fromUtf8(preset));
  Label(bdefaultg, "lformatc", "For&mat :", 8, 48, 46);
  formatc = Place(Named(new QComboBox(bdefaultg), "formatc"), 56, 48, 128, 20);
  for (const char* format : kFormats) formatc->addItem(QString::fromUtf8(format));
  Label(bdefaultg, "lbfrequencyc", "&Frequ. :", 8, 72, 46);
  bfrequencyc = Place(Named(new QComboBox(bdefaultg), "bfrequencyc"), 56, 72, 128, 20);
  bfrequencyc->setEditable(true);
  for (const char* rate : kRates) bfrequencyc->addItem(QString::fromUtf8(rate));
  bmixc = Place(Named(new QComboBox(bdefaultg), "bmixc"), 8, 104, 176, 20);
  bpolyc = Check(bdefaultg, "bpolyc", "Polyphonie", 8, 128);
  btrackfxc = Check(bdefaultg, "btrackfxc", "Effets de piste", 8, 144);
  Label(bdefaultg, "lcfilters", "Fil&tres :", 7, 164, 100);
  cfilters = Place(Named(new QComboBox(bdefaultg), "cfilters"), 7, 180, 177, 20);
  // The half length travels with the item as its data, so loading and applying do not depend on
  // the position in the list.
  for (std::size_t i = 0; i < std::size(kFilters); ++i)
    cfilters->addItem(QString::fromUtf8(kFilters[i]), kFilterHalfLengths[i]);
  // activated is raised only by the user's choice. A format or rate change sets the preset through
  // change(), and that must not come back and overwrite what was just typed.
  connect(presetc, &QComboBox::activated, this, [this] { presetcChange(); });
  connect(formatc, &QComboBox::currentIndexChanged, this, [this] { change(); });
  connect(bfrequencyc, &QComboBox::currentTextChanged, this, [this] { change(); });
  for (QComboBox* combo : {bmixc, cfilters})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { eapply(); });
  for (QCheckBox* box : {bpolyc, btrackfxc}) connect(box, &QCheckBox::clicked, this, [this] { eapply(); });
}

void TConfigForm::BuildNetwork() {
  auto* proxyg = Group(network, "proxyg", "Proxy", 4, 0, 312, 128);
  proxyc = Check(proxyg, "proxyc", "Connexion via un proxy", 8, 16, 200);
  connect(proxyc, &QCheckBox::clicked, this, [this] { proxycClick(true); });
  Label(proxyg, "lhttpproxye", "Proxy HTTP :", 8, 40);
  httpproxye = Place(Named(new QLineEdit(proxyg), "httpproxye"), 80, 40, 136, 20);
  Label(proxyg, "lhttpporte", "Port:", 222, 40, 28);
  httpporte = Place(Named(new QLineEdit(proxyg), "httpporte"), 252, 40, 52, 20);
  Label(proxyg, "lsockshoste", "Hôte SOCKS :", 8, 64);
  sockshoste = Place(Named(new QLineEdit(proxyg), "sockshoste"), 80, 64, 136, 20);
  Label(proxyg, "lsocksporte", "Port:", 222, 64, 28);
  socksporte = Place(Named(new QLineEdit(proxyg), "socksporte"), 252, 64, 52, 20);
  // Radio buttons with the same parent exclude each other, so LoadNetwork only has to check one of
  // the two.
  socks4c = Place(Named(new QRadioButton(QStringLiteral("SOCKS 4"), proxyg), "socks4c"), 80, 88, 100, 17);
  socks5c = Place(Named(new QRadioButton(QStringLiteral("SOCKS 5"), proxyg), "socks5c"), 80, 104, 100, 17);
  auto* ircg = Group(network, "ircg", "IRC", 4, 132, 312, 49);
  Label(ircg, "lircporte", "IRC Server Port:", 8, 16, 86);
  ircporte = Place(Named(new QLineEdit(ircg), "ircporte"), 96, 16, 56, 20);
  // Five digits are enough for the largest port, 65535.
  for (QLineEdit* port : {httpporte, socksporte, ircporte}) port->setMaxLength(5);
  httpporte->setText(QStringLiteral("0"));
  socksporte->setText(QStringLiteral("0"));
  ircporte->setText(QStringLiteral("6667"));
  for (QLineEdit* edit : {httpproxye, httpporte, sockshoste, socksporte, ircporte})
    connect(edit, &QLineEdit::textEdited, this, [this] { eapply(); });
  for (QRadioButton* radio : {socks4c, socks5c})
    connect(radio, &QRadioButton::clicked, this, [this] { eapply(); });
}

void TConfigForm::FormCreate() {
  // The tabs and switch rows are indexed tables rather than named controls, so their language is
  // chosen here and not through kEnglish.
  const bool english = FormsEnglish();
  for (int i = 0; i < config->count(); ++i)
    config->setTabText(i, QString::fromUtf8(english ? kPages[i].caption.english : kPages[i].caption.french));
  for (int row = 0; row < kSwitchRows; ++row)
    optionsc->item(row)->setText(
        QString::fromUtf8(english ? kSwitchCaptions[row].english : kSwitchCaptions[row].french));
  if (english) {
    lmididelay->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Delay")});
    keylist->setHeaderLabels({QStringLiteral("Function"), QStringLiteral("Key")});
  }
  config->setCurrentIndex(0);
  setWindowIcon(OptionsPeers().ToolIcon(8));
  // The monitors: "Default", then one entry a screen numbered from 1.
  vstposc->addItem(QStringLiteral("Default"));
  const QString monitor = english ? QStringLiteral("Monitor ") : QStringLiteral("Moniteur ");
  for (qsizetype i = 0; i < QGuiApplication::screens().size(); ++i)
    vstposc->addItem(monitor + QString::number(i + 1));
  // Item 0 is "Default" and item n is monitor n. A stored number beyond the last screen is
  // limited: 3 with a single screen leaves two items, so index 1 is selected.
  WriteDetached(vstposc, [this] {
    vstposc->setCurrentIndex(std::min<int>(static_cast<int>(VSTMonitor), vstposc->count() - 1));
  });
  // The controls sit at the places of the design, which was drawn for an 11-pixel interface font.
  QFont f = font();
  if (!InterfaceFont.Name.empty()) f.setFamily(QString::fromStdString(InterfaceFont.Name));
  f.setPixelSize(11);
  setFont(f);
  // Each combo box takes only the modes whose flag allows that use, so its index is not the mode
  // number. If modes 0 and 2 were the first for playback, item 1 would be mode 2. mix_modes_ and
  // export_modes_ keep this mapping, and a mode may be in both.
  for (int i = 0; i < InterpolationModeCount; ++i) {
    const TInterpolationMode& mode = InterpolationModes[static_cast<std::size_t>(i)];
    const QString name = QString::fromStdString(mode.Name.Str());
    if (mode.Flags & kModeForPlayback) {
      mixc->addItem(name);
      mix_modes_.push_back(i);
    }
    if (mode.Flags & kModeForExport) {
      bmixc->addItem(name);
      export_modes_.push_back(i);
    }
  }
  FillDeviceLists();
}

// Rebuilds the output and MIDI lists under loading_, since clearing and filling them raises change
// signals. The stored devices are not selected again here; LoadPages does that, and in FormShow it
// follows this call.
void TConfigForm::FillDeviceLists() {
  loading_ = true;
  // Kept beside plist with the same indexes; SelectedKind and LoadAudio read the device kind from
  // here.
  devices_ = OutputDeviceEntries();
  plist->clear();
  for (const OutputDeviceEntry& entry : devices_)
    plist->addItem(DeviceIcon(entry.Kind), QString::fromStdString(entry.Name));
  audio::MidiSystem& system = audio::CurrentMidiSystem();
  miplist->clear();
  moplist->clear();
  lmididelay->clear();
  const QIcon midi_icon = MidiDeviceIcon();
  for (int id = 0; id < MidiInDeviceCount; ++id) {
    std::string name;
    // Inputs whose name cannot be read get no item. LoadMidi selects by name, so the gap does no
    // harm.
    if (system.InDeviceName(id, name)) miplist->addItem(midi_icon, QString::fromStdString(name));
  }
  // The delays have room for 64 devices; later ones get no row.
  for (int id = 0; id < std::min(MidiOutDeviceCount, kMidiPortSlots); ++id) {
    std::string name;
    // A skipped device makes row numbers and device numbers differ: if device 1 has no name,
    // device 2 sits in row 1. The row therefore carries its own device number, which the delay
    // code uses as index into MidiOutDelays.
    if (!system.OutDeviceName(id, name)) continue;
    moplist->addItem(midi_icon, QString::fromStdString(name));
    auto* row = new QTreeWidgetItem(lmididelay, {QString::fromStdString(name), QString()});
    row->setData(0, Qt::UserRole, id);
  }
  loading_ = false;
}

void TConfigForm::FormShow() {
  OptionsPeers().NormalizeSelection();
  // The program makes this dialog while its devices are still being listed on another thread: lists made
  // before that ended are made again.
  const std::vector<OutputDeviceEntry> entries = OutputDeviceEntries();
  // The sizes are compared first because this form of std::equal reads as many entries of devices_
  // as there are in entries.
  const bool same =
      entries.size() == devices_.size() &&
      std::equal(entries.begin(), entries.end(), devices_.begin(),
                 [](const auto& a, const auto& b) { return a.Name == b.Name && a.Kind == b.Kind; });
  if (!same || miplist->count() != MidiInDeviceCount ||
      lmididelay->topLevelItemCount() != std::min(MidiOutDeviceCount, kMidiPortSlots))
    FillDeviceLists();
  LoadPages();
}

void TConfigForm::FormActivate() {
  active_ = true;
}

void TConfigForm::FormDeactivate() {
  active_ = false;
}

void TConfigForm::LoadPages() {
  // Held over all pages, so the signals raised by filling controls do not enable Apply.
  // FillDeviceLists sets it back to false at its end, so it must not be called between these
  // lines.
  loading_ = true;
  LoadGeneral();
  LoadAudio();
  LoadMidi();
  LoadWaveExport();
  LoadDisplay();
  LoadNetwork();
  LoadPlugins();
  loading_ = false;
  // The controls now equal the settings, so there is nothing to apply. okbClick reads the state of
  // this button to decide whether it has to apply anything.
  applyb->setEnabled(false);
}

void TConfigForm::LoadGeneral() {
  modulep->setText(QString::fromStdString(FolderSettings.Modules));
  samplep->setText(QString::fromStdString(FolderSettings.Samples));
  instrp->setText(QString::fromStdString(FolderSettings.Instruments));
  // Raises itemChanged for a row whose mark changes; loading_ keeps the handler from treating that
  // as a click.
  for (int row = 0; row < kSwitchRows; ++row)
    SetRowChecked(optionsc, row, OptionSwitches[static_cast<std::size_t>(row)] != 0);
  WriteDetached(rfs, [this] { rfs->setValue(LastFilesCount); });
  WriteDetached(vstposc, [this] {
    vstposc->setCurrentIndex(std::min<int>(static_cast<int>(VSTMonitor), vstposc->count() - 1));
  });
}

void TConfigForm::LoadAudio() {
  int selected = -1;
  for (int i = 0; i < static_cast<int>(devices_.size()); ++i) {
    const OutputDeviceEntry& entry = devices_[static_cast<std::size_t>(i)];
    // In ReWire mode the ReWire entry is selected whatever OutputDeviceName holds; otherwise the
    // first entry with the stored name. If none fits, selected stays -1 and the box shows no
    // device.
    if (ReWireMode ? entry.Kind == DeviceKind::ReWire : SameDeviceName(entry.Name, OutputDeviceName)) {
      selected = i;
      break;
    }
  }
  plist->setCurrentIndex(selected);
  bitc->setChecked(BytesPerSample == 2);
  stereoc->setChecked(OutputChannels == 2);
  // A negative rate would turn into a huge number in the unsigned type, so it is raised to 0
  // first.
  ShowRate(frequencyc, static_cast<std::uint64_t>(std::max(MixRate, 0)));
  anbs->setValue(BufferCount);
  // The last argument must follow the same rule as "doubled" in ApplyAudio, or the shown
  // milliseconds would not lead back to the stored block size.
  abss->setValue(
      ShownBlockMilliseconds(BlockBytes, MixRate, BytesPerFrame, UseDirectSound || !UseCallbackThread));
  // Taken from the box after it has limited the value to its range. ApplyAudio compares
  // milliseconds with this number, so a difference caused by converting bytes to milliseconds is
  // not mistaken for an edit.
  shown_block_ms_ = abss->value();
  callbackc->setChecked(UseCallbackThread);
  mindelayc->setChecked(MinimumDelay);
  accuratec->setChecked(AccurateDevice);
  masterbpmc->setChecked(ReWireTempoMaster);
  // Comes after callbackc is set, because its state decides whether accuratec is enabled. For an
  // ASIO device this also fills the channel list.
  plistChange(false);
  clasio_touched_ = false;
  gains->setValue(OutputGain);
  autogainc->setChecked(AutoGainReduction);
  mixc->setCurrentIndex(IndexOf(mix_modes_, InterpolationMode));
  polyc->setChecked(PolyphonyOn);
  trackfxc->setChecked(TrackEffectsOn);
  rampc->setChecked(VolumeRampingOn);
  // Any half length above the default shows as Hi-Q, not just kHiQFilterHalfLength.
  firc->setChecked(FilterHalfLength > kDefaultFilterHalfLength);
  softclipc->setChecked(SoftClippingOn);
}

void TConfigForm::LoadMidi() {
  // findText gives -1 for a stored device that is not connected now, and the box then shows no
  // selection.
  miplist->setCurrentIndex(miplist->findText(QString::fromStdString(MidiInDeviceName)));
  moplist->setCurrentIndex(moplist->findText(QString::fromStdString(MidiOutDeviceName)));
  mveloc->setChecked(MidiOptions[0] != 0);
  mnoteoffc->setChecked(MidiOptions[1] != 0);
  for (int row = 0; row < lmididelay->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = lmididelay->topLevelItem(row);
    // The device number comes from the row's data, since devices without a readable name have no
    // row.
    const int id = item->data(0, Qt::UserRole).toInt();
    item->setText(1, QString::number(MidiOutDelays[static_cast<std::size_t>(id)]) + QStringLiteral(" ms"));
  }
  // Brings the slider in line with the selected row, whose delay may have changed with the
  // settings.
  lmididelayChange();
  for (int row = 0; row < kMidiRemoteFunctions; ++row) ShowFunctionKey(row);
}

void TConfigForm::LoadWaveExport() {
  ShowRate(bfrequencyc, BuildPreferences.SamplingRate);
  // Item 3 is "16-bit Stereo", shown when the stored bytes and channels match no listed format.
  int format = 3;
  for (int i = 0; i < static_cast<int>(std::size(kFormatBytes)); ++i) {
    if (kFormatBytes[i][0] == BuildPreferences.BytesPerSample &&
        kFormatBytes[i][1] == BuildPreferences.Channels)
      format = i;
  }
  formatc->setCurrentIndex(format);
  // Searches the item data set in BuildWaveExport: 48 selects the 97-point filter. A half length
  // that is not listed falls back to the first item.
  const int filter = cfilters->findData(static_cast<int>(BuildPreferences.FilterHalfLength));
  cfilters->setCurrentIndex(filter < 0 ? 0 : filter);
  // Works out the preset from the format and the rate, so both must be set before. loading_ keeps
  // it from enabling Apply.
  change();
  bmixc->setCurrentIndex(IndexOf(export_modes_, BuildPreferences.InterpolationMode));
  bpolyc->setChecked(WaveExportSettings.Polyphony != 0);
  btrackfxc->setChecked(WaveExportSettings.TrackEffects != 0);
}

void TConfigForm::LoadNetwork() {
  proxyc->setChecked(NetworkSettings.UseProxy);
  httpproxye->setText(QString::fromStdString(NetworkSettings.HTTPHost));
  httpporte->setText(QString::fromStdString(NetworkSettings.HTTPPort));
  sockshoste->setText(QString::fromStdString(NetworkSettings.SOCKSHost));
  socksporte->setText(QString::fromStdString(NetworkSettings.SOCKSPort));
  (NetworkSettings.SOCKSVersion == 4 ? socks4c : socks5c)->setChecked(true);
  ircporte->setText(QString::fromStdString(NetworkSettings.IRCPort));
  // setChecked raises no clicked signal, so the proxy fields are enabled or disabled by this call;
  // false keeps it from counting as an edit.
  proxycClick(false);
}

// Change handlers end here. The loading_ test lets them be connected to signals that are raised by
// code as well as by the user.
void TConfigForm::eapply() {
  if (!loading_) applyb->setEnabled(true);
}

// tag is 0 for modules, 1 for samples and 2 for instruments, as bound in BuildGeneral. Without a
// chosen folder the path stays as it was. The new path is only put in the edit field; ApplyGeneral
// stores it.
void TConfigForm::selectfolder(int tag) {
  static constexpr TextKey kTitles[] = {TextKey::SelectModulesPathTitle, TextKey::SelectSamplesPathTitle,
                                        TextKey::SelectInstrumentsPathTitle};
  QLineEdit* edits[] = {modulep, samplep, instrp};
  const auto chosen =
      OptionsPeers().SelectFolder(std::string(Text(kTitles[tag])), edits[tag]->text().toStdString());
  if (!chosen) return;
  edits[tag]->setText(QString::fromStdString(*chosen));
  eapply();
}

// The multi-processor row can be used only while the new engine is ticked. Changing its flags
// raises itemChanged for that row as well, which comes back here and ends in eapply without a
// further change.
void TConfigForm::optionscClickCheck(int row) {
  if (row == kRowNewEngine) SetRowEnabled(optionsc, kRowMultiProcessor, Checked(optionsc, kRowNewEngine));
  eapply();
}

// With nothing selected, or an index outside devices_, the answer is WaveOut, so the dialog then
// shows the controls of a standard device.
DeviceKind TConfigForm::SelectedKind() const {
  const int index = plist->currentIndex();
  if (index < 0 || index >= static_cast<int>(devices_.size())) return DeviceKind::WaveOut;
  return devices_[static_cast<std::size_t>(index)].Kind;
}

// Enables what the chosen kind of device can use. Sample format and block size are off for ASIO
// and ReWire; rate and gain are off for ReWire only; buffer count and callback need WaveOut, and
// the minimum delay needs DirectSound. Disabled controls keep their values, and ApplyAudio still
// reads them. by_user is false when the settings are being loaded, so that Apply stays off.
void TConfigForm::plistChange(bool by_user) {
  const DeviceKind kind = SelectedKind();
  const bool asio = kind == DeviceKind::ASIO;
  const bool rewire = kind == DeviceKind::ReWire;
  const bool standard = !asio && !rewire;
  const bool wave = kind == DeviceKind::WaveOut;
  pcaudio->setCurrentWidget(asio ? tsasio : tsstd);
  // Found by object name because the labels, such as "labst", are not kept in members.
  for (const char* name : {"bitc", "stereoc", "abst", "labst"}) {
    if (auto* w = findChild<QWidget*>(QString::fromUtf8(name))) w->setEnabled(standard);
  }
  for (const char* name : {"frequencyc", "lfrequencyc", "gaint", "lgaint"}) {
    if (auto* w = findChild<QWidget*>(QString::fromUtf8(name))) w->setEnabled(!rewire);
  }
  for (const char* name : {"anbt", "lanbt"}) {
    if (auto* w = findChild<QWidget*>(QString::fromUtf8(name))) w->setEnabled(standard && wave);
  }
  callbackc->setEnabled(standard && wave);
  mindelayc->setEnabled(kind == DeviceKind::DirectSound);
  accuratec->setEnabled(standard && wave && !callbackc->isChecked());
  if (asio) tsasioShow();
  if (by_user) eapply();
}

// Follows the rule for accuratec in plistChange: it needs a WaveOut device without the callback.
// The two places have to stay alike.
void TConfigForm::callbackcClick() {
  accuratec->setEnabled(SelectedKind() == DeviceKind::WaveOut && !callbackc->isChecked());
  eapply();
}

void TConfigForm::tsasioShow() {
  // This runs inside LoadPages, where loading_ has to stay set afterwards, and also after a choice
  // by the user, where it has to be false again. The former value is therefore restored.
  const bool was_loading = loading_;
  loading_ = true;
  clasio->clear();
  shown_asio_channels_.clear();
  TASIOChannelList channels;
  if (plist->currentIndex() >= 0) GetASIOChannels(plist->currentText().toStdString(), channels);
  // With Shift held down, the channel number follows the name, as in "Out (3)".
  const bool numbers = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  // i indexes ASIOOutputSwitches below, and channels from kMaxASIOOutputs on get no row.
  for (std::size_t i = 0; i < channels.size() && i < kMaxASIOOutputs; ++i) {
    const audio::ASIOChannelInfo& info = channels[i];
    // strnlen stops at the end of the array, so a name that fills it without a closing zero is not
    // read past its end.
    QString text = QString::fromUtf8(info.name, static_cast<qsizetype>(strnlen(info.name, sizeof info.name)));
    if (numbers) text += QStringLiteral(" (") + QString::number(info.channel) + QStringLiteral(")");
    auto* item = new QListWidgetItem(text, clasio);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ASIOOutputSwitches[i] != 0 ? Qt::Checked : Qt::Unchecked);
    shown_asio_channels_.push_back(static_cast<int>(i));
  }
  loading_ = was_loading;
}

// Writes the switch at once, -1 for on and 0 for off. shown_asio_channels_ translates the row into
// the index of the switch, and a row outside it is ignored.
void TConfigForm::clasioClickCheck(int row) {
  if (row < 0 || row >= static_cast<int>(shown_asio_channels_.size())) return;
  ASIOOutputSwitches[static_cast<std::size_t>(shown_asio_channels_[static_cast<std::size_t>(row)])] =
      Checked(clasio, row) ? -1 : 0;
  // The switch is already stored, so ApplyAudio could not find a difference later. This flag tells
  // it to restart the output.
  clasio_touched_ = true;
  eapply();
}

// An item can be current without being selected, so both are tested. Without a selection the
// slider is disabled and keeps its last position; otherwise it takes the delay of the selected
// device.
void TConfigForm::lmididelayChange() {
  QTreeWidgetItem* item = lmididelay->currentItem();
  const bool selected = item != nullptr && item->isSelected();
  tmididelay->setEnabled(selected);
  if (!selected) return;
  const int id = item->data(0, Qt::UserRole).toInt();
  WriteDetached(tmididelay, [&] { tmididelay->setValue(MidiOutDelays[static_cast<std::size_t>(id)]); });
}

// Stores the delay in milliseconds while the slider moves. It does not wait for Apply and does not
// enable the button, and Cancel does not bring the former value back.
void TConfigForm::tmididelayChange() {
  QTreeWidgetItem* item = lmididelay->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  const int id = item->data(0, Qt::UserRole).toInt();
  MidiOutDelays[static_cast<std::size_t>(id)] = tmididelay->value();
  item->setText(1, QString::number(tmididelay->value()) + QStringLiteral(" ms"));
}

void TConfigForm::ShowFunctionKey(int row) {
  keylist->topLevelItem(row)->setText(
      1, QString::fromStdString(FunctionKeyText(MidiRemoteKeys[static_cast<std::size_t>(row)])));
}

// Takes a note posted by PostConfigFormNote as the new key of the selected function. Any
// kConfigMidiNote message is reported as handled, also when the conditions for using it are not
// met. The key is stored at once, without Apply.
bool TConfigForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (message != kConfigMidiNote) return Form::MessageReceived(message, wparam, lparam);
  // Only a note value names a key; the row must be chosen on the MIDI page with the list focused.
  if (!AcceptedFunctionKey(wparam) || config->currentWidget() != midi || !keylist->hasFocus()) return true;
  QTreeWidgetItem* item = keylist->currentItem();
  if (item == nullptr || !item->isSelected()) return true;
  const int row = keylist->indexOfTopLevelItem(item);
  // The row is also the function's index, because keylist was filled in the order of
  // kFunctionNames.
  MidiRemoteKeys[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(wparam);
  ShowFunctionKey(row);
  return true;
}

// Delete in the function list sets the key of the selected row to 0. That key press is swallowed;
// other keys and other widgets go to the base class.
bool TConfigForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == keylist && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    QTreeWidgetItem* item = keylist->currentItem();
    if ((key->key() == Qt::Key_Delete || key->nativeVirtualKey() == 211) && item != nullptr &&
        item->isSelected()) {
      const int row = keylist->indexOfTopLevelItem(item);
      MidiRemoteKeys[static_cast<std::size_t>(row)] = 0;
      ShowFunctionKey(row);
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

// Shows the preset that fits the current format and rate. A rate that cannot be read is looked up
// as 0.
void TConfigForm::change() {
  const auto rate = RateDigits(bfrequencyc->currentText().toStdString());
  WriteDetached(
      presetc, [&] { presetc->setCurrentIndex(ExportPresetFor(formatc->currentIndex(), rate.value_or(0))); });
  eapply();
}

// When the preset stands for fixed values, its format and rate are selected; otherwise both stay
// as they are. format_item and rate_item are positions in kFormats and kRates, so those lists
// cannot be reordered on their own.
void TConfigForm::presetcChange() {
  if (const auto choice = ExportPresetChoice(presetc->currentIndex())) {
    WriteDetached(formatc, [&] { formatc->setCurrentIndex(choice->format_item); });
    WriteDetached(bfrequencyc, [&] { bfrequencyc->setCurrentIndex(choice->rate_item); });
  }
  eapply();
}

// The address fields and the SOCKS version can be edited only while the proxy is on. Their
// contents stay when it is switched off, and ApplyNetwork stores them all the same.
void TConfigForm::proxycClick(bool by_user) {
  const bool on = proxyc->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{httpproxye, httpporte, sockshoste, socksporte, socks4c, socks5c})
    w->setEnabled(on);
  if (by_user) eapply();
}

// ---- Applying ----

void TConfigForm::ApplyGeneral() {
  std::string* folders[] = {&FolderSettings.Modules, &FolderSettings.Samples, &FolderSettings.Instruments};
  QLineEdit* edits[] = {modulep, samplep, instrp};
  for (int kind = 0; kind < 3; ++kind) {
    const std::string text = edits[kind]->text().toStdString();
    // DefaultFolderChanged is called only for a path that differs from the stored one, so applying
    // other options does not trigger it.
    if (text == *folders[kind]) continue;
    *folders[kind] = text;
    OptionsPeers().DefaultFolderChanged(kind, text);
  }
}

// Writes the pages to the settings and passes changes on to the shell and the engine. Apply and
// Save both use it. It does not look at the Apply button, so unchanged values may be written
// again; parts with costly effects compare for themselves.
void TConfigForm::ApplySettings() {
  ApplyGeneral();
  ApplyPluginFolders();
  // Switches.
  OptionsShell& shell = OptionsPeers();
  // These two tests compare the list with the old switches, so they must stand before the loop
  // that overwrites them.
  if (Checked(optionsc, kRowSortPlugins) != (OptionSwitches[kRowSortPlugins] != 0)) shell.MarkPluginMenu();
  if (Checked(optionsc, kRowOldPatternManager) != (OptionSwitches[kRowOldPatternManager] != 0))
    shell.SelectPatternManagerPage(Checked(optionsc, kRowOldPatternManager));
  for (int row = 0; row < kSwitchRows; ++row)
    OptionSwitches[static_cast<std::size_t>(row)] = Checked(optionsc, row) ? 1 : 0;
  // From here on the switches hold the new values, which the engine and the toolbar buttons take
  // over.
  OptionsOutput().SetSMPMode(OptionSwitches[kRowMultiProcessor] != 0);
  shell.SetMultichannelEditButton(OptionSwitches[kRowMultichannelEdit] != 0);
  shell.SetKeyjazzButton(OptionSwitches[kRowKeyjazz] != 0);
  LastFilesCount = static_cast<std::uint8_t>(rfs->value());
  // No selection is -1 and would become a huge unsigned number; it is stored as 0, the "Default"
  // item.
  VSTMonitor = static_cast<std::uint32_t>(std::max(vstposc->currentIndex(), 0));
  ApplyAudio();
  ApplyMidi();
  ApplyWaveExport();
  shell.RestoreStatusText();
  shell.ClearPatternStatusPanel();
  ApplyDisplay();
  ApplyNetwork();
}

// Works in two steps. The mixer's options take effect without stopping the sound; device, format,
// rate, buffers and filter length need the output to be stopped and started, which is done only if
// one of them changed.
void TConfigForm::ApplyAudio() {
  OptionsEngine& engine = OptionsOutput();
  // Step A: the mixer's options.
  OutputGain = static_cast<std::uint8_t>(gains->value());
  AutoGainReduction = autogainc->isChecked();
  PolyphonyOn = polyc->isChecked();
  TrackEffectsOn = trackfxc->isChecked();
  VolumeRampingOn = rampc->isChecked();
  ReWireTempoMaster = masterbpmc->isChecked();
  SoftClippingOn = softclipc->isChecked();
  // Only chosen here. FilterHalfLength is changed after the output has been stopped, further down.
  const std::int32_t filter = firc->isChecked() ? kHiQFilterHalfLength : kDefaultFilterHalfLength;
  // With no item selected the stored mode stays. mix_modes_ turns the item into the mode number,
  // and the engine is told only about a real change.
  if (mixc->currentIndex() >= 0) {
    const int mode = mix_modes_[static_cast<std::size_t>(mixc->currentIndex())];
    if (mode != InterpolationMode) {
      InterpolationMode = static_cast<std::uint8_t>(mode);
      engine.SelectInterpolation();
    }
  }
  // Step B: the output.
  const int index = plist->currentIndex();
  const std::string device = index < 0 ? std::string(kNoDeviceName) : plist->currentText().toStdString();
  const std::uint8_t bytes = bitc->isChecked() ? 2 : 1;
  const std::uint8_t channels = stereoc->isChecked() ? 2 : 1;
  // Relies on plist listing the WaveOut devices first: with two of them, indexes 0 and 1 are
  // WaveOut and 2 onwards are not. No selection, -1, counts as WaveOut.
  const bool not_wave_out = index >= static_cast<int>(WaveOutDeviceNames.size());
  const bool callback = callbackc->isChecked();
  // Has to agree with the flag LoadAudio passes to ShownBlockMilliseconds, UseDirectSound ||
  // !UseCallbackThread.
  const bool doubled = not_wave_out || !callback;
  // The typed rate is taken only if it can be read and OutputFitsSettings accepts it with the
  // chosen size, format and buffer count. Otherwise the present rate stays in use.
  std::int32_t rate = MixRate;
  if (const auto typed = TypedRate(frequencyc->currentText().toStdString());
      typed && OutputFitsSettings(*typed, abss->value(), bytes * channels, doubled, anbs->value()))
    rate = static_cast<std::int32_t>(*typed);
  // The block size is compared in milliseconds with the number last shown, not in bytes. A changed
  // ASIO switch counts as a new format.
  const bool same_format = bytes == BytesPerSample && !clasio_touched_ && channels == OutputChannels &&
                           rate == MixRate && anbs->value() == BufferCount &&
                           abss->value() == shown_block_ms_ && filter == FilterHalfLength &&
                           callback == UseCallbackThread;
  // In ReWire mode, or with the same device and format, the output keeps running and only the two
  // delay options are taken over. Without a selected device this shortcut does not apply, so the
  // output is set up again under kNoDeviceName.
  if (ReWireMode || (index >= 0 && SameDeviceName(device, OutputDeviceName) && same_format)) {
    if (mindelayc->isChecked() != MinimumDelay || accuratec->isChecked() != AccurateDevice) {
      MinimumDelay = mindelayc->isChecked();
      AccurateDevice = accuratec->isChecked();
      engine.SyncWaveOutPosition();
    }
    return;
  }
  // Remembered so that playback can resume at the end in the same mode. Playback and sound stop
  // before any output value changes.
  const std::uint8_t play_state = PlayState;
  PlayState = kPlayStopped;
  engine.StopPlayback(false);
  engine.StopSound();
  OutputDeviceName = device;
  UseDirectSound = not_wave_out;
  UseCallbackThread = callback;
  MinimumDelay = mindelayc->isChecked();
  AccurateDevice = accuratec->isChecked();
  BytesPerSample = bytes;
  OutputChannels = channels;
  MixRate = rate;
  // The order matters, as each size is built on the one before. 16-bit stereo gives 2 * 2 = 4
  // bytes a frame; a block of 4096 bytes then holds 1024 frames, and four buffers take 16384
  // bytes.
  BytesPerFrame = static_cast<std::uint8_t>(bytes * channels);
  BufferCount = anbs->value();
  BlockBytes = static_cast<std::int32_t>(OutputBlockBytes(MixRate, abss->value(), BytesPerFrame, doubled));
  OutputFrames = BlockBytes / BytesPerFrame;
  // Depends on the new MixRate, so the tick length has to be worked out again after a change of
  // rate.
  SamplesPerTick = MixRateSamplesPerTick(ModuleSamplesPerTick, static_cast<std::uint32_t>(MixRate));
  BufferBytes = BlockBytes * BufferCount;
  // The window is reset only for a new filter length, and while the sound is still stopped.
  if (filter != FilterHalfLength) {
    FilterHalfLength = filter;
    engine.ResetFilterWindow();
  }
  engine.StartSound();
  for (int track = 0; track < TrackCount; ++track) engine.UpdateTrackEffect(track, 256);
  // Without FT2Mode the mixer tracks from 64 to kMixTracks - 1 are updated as well.
  if (!FT2Mode) {
    for (int track = 64; track < kMixTracks; ++track) engine.UpdateTrackEffect(track, 256);
  }
  // The applied values become the base for the next comparison; without this, a second Apply would
  // restart the output for nothing.
  clasio_touched_ = false;
  shown_block_ms_ = abss->value();
  // "no device" plays nothing.
  if (play_state != kPlayStopped && SoundOn && index >= 0) engine.StartPlayback(play_state);
}

// Closes and opens the MIDI devices again only if a device or one of the two recording options
// changed. A box without a selection is stored as kNoDeviceName.
void TConfigForm::ApplyMidi() {
  const std::string in = miplist->currentIndex() < 0 ? std::string(kNoDeviceName) : ComboText(miplist);
  const std::string out = moplist->currentIndex() < 0 ? std::string(kNoDeviceName) : ComboText(moplist);
  const bool velocity = mveloc->isChecked();
  const bool releases = mnoteoffc->isChecked();
  if (in == MidiInDeviceName && out == MidiOutDeviceName && velocity == (MidiOptions[0] != 0) &&
      releases == (MidiOptions[1] != 0))
    return;
  MidiInDeviceName = in;
  MidiOutDeviceName = out;
  MidiOptions[0] = velocity ? 1 : 0;
  MidiOptions[1] = releases ? 1 : 0;
  // The new names are already stored, and the old devices are closed before the new ones are
  // opened.
  OptionsOutput().CloseMidiDevices();
  OptionsOutput().OpenMidiDevices();
  // Shows the state MidiOn has after the reopening.
  OptionsPeers().SetMidiMenuChecked(MidiOn);
}

void TConfigForm::ApplyWaveExport() {
  // No selection would be -1 and index outside kFormatBytes; it is taken as the first format.
  const int format = std::max(formatc->currentIndex(), 0);
  BuildPreferences.BytesPerSample = kFormatBytes[format][0];
  BuildPreferences.Channels = kFormatBytes[format][1];
  // A rate that TypedRate does not accept leaves the stored one unchanged, as does a missing
  // selection for the interpolation mode below.
  if (const auto rate = TypedRate(bfrequencyc->currentText().toStdString()))
    BuildPreferences.SamplingRate = *rate;
  if (bmixc->currentIndex() >= 0)
    BuildPreferences.InterpolationMode =
        static_cast<std::uint8_t>(export_modes_[static_cast<std::size_t>(bmixc->currentIndex())]);
  BuildPreferences.FilterHalfLength = static_cast<std::uint8_t>(cfilters->currentData().toInt());
  WaveExportSettings.Polyphony = bpolyc->isChecked() ? 1 : 0;
  WaveExportSettings.TrackEffects = btrackfxc->isChecked() ? 1 : 0;
}

void TConfigForm::ApplyNetwork() {
  NetworkSettings.UseProxy = proxyc->isChecked();
  NetworkSettings.HTTPHost = httpproxye->text().toStdString();
  NetworkSettings.HTTPPort = httpporte->text().toStdString();
  NetworkSettings.SOCKSHost = sockshoste->text().toStdString();
  NetworkSettings.SOCKSPort = socksporte->text().toStdString();
  // Stored as 4 or 5; LoadNetwork reads any value other than 4 as SOCKS 5.
  NetworkSettings.SOCKSVersion = socks4c->isChecked() ? 4 : 5;
  NetworkSettings.IRCPort = ircporte->text().toStdString();
}

// Leaves the dialog open. The display is refreshed after the settings are written, and the button
// goes off last, when the controls and the settings agree.
void TConfigForm::applybClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ApplySettings();
  DisplayRefreshes();
  applyb->setEnabled(false);
  QApplication::restoreOverrideCursor();
}

// A disabled Apply button means that nothing was edited since the last load or apply, so a plain
// OK does not write the settings again.
void TConfigForm::okbClick() {
  if (applyb->isEnabled()) applybClick();
  SetModalResult(kModalOk);
  close();
}

// Takes entries 6 and 7 of WorkingColors back from ColorScheme, then refreshes the keyboard images
// and the instrument and sample list. Edits still waiting for Apply are just left unapplied;
// LoadPages overwrites them when the dialog is next shown.
void TConfigForm::cancelbClick() {
  WorkingColors[6] = ColorScheme[6];
  WorkingColors[7] = ColorScheme[7];
  OptionsPeers().Refresh(DisplayRefresh::KeyboardImages);
  OptionsPeers().Refresh(DisplayRefresh::InstrumentSampleList);
  SetModalResult(kModalCancel);
  close();
}

// Applies the pages before saving, so the saved settings include edits that were not applied yet.
// The visible windows are noted first, before SaveSettings runs.
void TConfigForm::savenowbClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  OptionsPeers().RememberVisibleWindows();
  ApplySettings();
  OptionsOutput().SaveSettings();
  QApplication::restoreOverrideCursor();
}

// Loads the settings with the sound stopped, since they replace the values the output works with,
// and resumes playback in its former mode. LoadPages then shows the new values, and applybClick
// passes them on to menus, buttons and display.
void TConfigForm::loadnowbClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  OptionsEngine& engine = OptionsOutput();
  const std::uint8_t play_state = PlayState;
  PlayState = kPlayStopped;
  engine.StopPlayback(false);
  engine.StopSound();
  engine.LoadSettings();
  engine.StartSound();
  if (play_state != kPlayStopped) engine.StartPlayback(play_state);
  LoadPages();
  // Sets and restores a cursor of its own; override cursors are stacked, so the one set above
  // stays until the last line.
  applybClick();
  QApplication::restoreOverrideCursor();
}

// The tab index selects the topic: the second tab opens "c_audio.htm". Without a current tab
// nothing happens.
void TConfigForm::helpbClick() {
  const int page = config->currentIndex();
  if (page < 0) return;
  OptionsPeers().ShowHelpTopic(std::string(kPages[page].topic) + ".htm");
}

void TConfigForm::windowsbClick() {
  if (WinForm != nullptr) WinForm->ShowModal();
}

bool ConfigFormExists() {
  return ConfigForm != nullptr;
}

bool ConfigFormActive() {
  return ConfigForm != nullptr && ConfigForm->ActiveForMidi();
}

// Posts the note instead of handling it here; MessageReceived decides later whether it becomes a
// function key. Without a dialog the note is dropped.
void PostConfigFormNote(std::uint8_t note) {
  if (ConfigForm != nullptr) PostMessage(ConfigForm->Messages(), kConfigMidiNote, note);
}

}  // namespace sorv
