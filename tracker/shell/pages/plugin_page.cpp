/*
 * Keeps the list of loaded plug-ins and carries out the load, edit, delete and duplicate commands.
 * A row stores the pointer of its plug-in, and commands go from the selected row to that pointer
 * and, where needed, through SlotOf to the slot. Loading from the page runs from Pload, which asks
 * for a file, to LoadPluginFile, which loads it, may create an instrument or set the output, and
 * then updates the row. The slots are the real state and the list a view of them, while `peers_`
 * is told to refresh the other parts of the window.
 */
#include "tracker/shell/pages/plugin_page.h"

#include <QAction>
#include <QHeaderView>
#include <filesystem>

#include "platform/forms/form.h"
#include "platform/forms/prompts.h"
#include "platform/system/opener.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/services/windows/missing_plugins.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

// Outputs are numbered in one range: tracks below 64, drum outputs from 64 to 71, the master at
// 72.
constexpr int kMasterOutput = 72;
constexpr int kDrumOutputs = 64;
constexpr std::uint16_t kPlaysPluginFlag = 1 << 2;
constexpr int kPluginRole = Qt::UserRole + 1;
constexpr int kAutomaticInstrumentsSwitch = 3;

QString Tr(const char* french, const char* english) {
  return QString::fromUtf8(FormsEnglish() ? english : french);
}

// Finds the slot by pointer, or gives -1 when no slot holds the plug-in.
int SlotOf(const TVSTPlugin* plugin) {
  for (int s = 0; s < PluginCount; ++s)
    if (PluginSlots[s].Plugin.get() == plugin) return s;
  return -1;
}

}  // namespace

// Track 5 reads "Track 5", or "5 Bass" once it is named. Output 66 is drum output 2 and reads
// "Drums 2", or "D2 Kick" with a name.
std::string PluginOutputText(std::uint8_t output) {
  if (output == kMasterOutput) return "Master";
  const std::string_view name = TrackNames[output < kTrackSlots ? output : 0].View();
  if (output >= kDrumOutputs && output < kMasterOutput) {
    const int d = output - kDrumOutputs;
    return name.empty() ? "Drums " + std::to_string(d) : "D" + std::to_string(d) + " " + std::string(name);
  }
  return name.empty() ? "Track " + std::to_string(output) : std::to_string(output) + " " + std::string(name);
}

TPluginPage::TPluginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ppage"));
  ptools = new QToolBar(this);
  ptools->setObjectName(QStringLiteral("ptools"));
  tpload = ptools->addAction(Tr("Charger", "Load"));
  tpload->setObjectName(QStringLiteral("tpload"));
  tpload->setData(1);
  tpdup = ptools->addAction(Tr("Dupliquer", "Duplicate"));
  tpdup->setObjectName(QStringLiteral("tpdup"));
  tpedit = ptools->addAction(Tr("Editer", "Edit"));
  tpedit->setObjectName(QStringLiteral("tpedit"));
  tpdelete = ptools->addAction(Tr("Effacer", "Delete"));
  tpdelete->setObjectName(QStringLiteral("tpdelete"));
  ploadpopup = new QMenu(this);
  ploadpopup->setObjectName(QStringLiteral("ploadpopup"));
  pploadreplace = ploadpopup->addAction(Tr("Remplacer par...", "Replace by..."));
  pploadreplace->setObjectName(QStringLiteral("pploadreplace"));
  pploadnew = ploadpopup->addAction(Tr("Charger un nouveau plugin...", "Load a new plugin..."));
  pploadnew->setObjectName(QStringLiteral("pploadnew"));
  ploadpopupPopup(true);

  lplug = new QTreeWidget(this);
  lplug->setObjectName(QStringLiteral("lplug"));
  lplug->setRootIsDecorated(false);
  lplug->setSelectionBehavior(QAbstractItemView::SelectRows);
  lplug->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lplug->setHeaderLabels(
      {QStringLiteral("Plugin"), QStringLiteral("Preset"), Tr("E/S", "I/O"), Tr("Piste", "Track")});
  lplug->setGeometry(0, 26, 316, 156);

  // With no row selected there is nothing to replace, so the choice is skipped and the file goes
  // into a new slot.
  connect(tpload, &QAction::triggered, this, [this] {
    if (SelectedRow() < 0)
      Pload(1);
    else
      ploadpopup->popup(QCursor::pos());
  });
  // The tag is read when the item is chosen, not when it is connected, so ploadpopupPopup can
  // change what the two items do between showings.
  connect(pploadreplace, &QAction::triggered, this, [this] { Pload(pploadreplace->data().toInt()); });
  connect(pploadnew, &QAction::triggered, this, [this] { Pload(pploadnew->data().toInt()); });
  connect(tpedit, &QAction::triggered, this, [this] { PEdit(); });
  connect(tpdelete, &QAction::triggered, this, [this] { PDelete(); });
  connect(tpdup, &QAction::triggered, this, [this] { PDuplicate(); });
  connect(lplug, &QTreeWidget::itemSelectionChanged, this, [this] { lplugChange(); });
  connect(lplug, &QTreeWidget::itemDoubleClicked, this, [this] { PEdit(); });
  lplugChange();
}

int TPluginPage::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = lplug->selectedItems();
  return selected.isEmpty() ? -1 : lplug->indexOfTopLevelItem(selected[0]);
}

// An index out of range, including the -1 of SelectedRow, gives null, so callers can pass the
// selection on directly and test just the result.
TVSTPlugin* TPluginPage::RowPlugin(int row) const {
  if (row < 0 || row >= lplug->topLevelItemCount()) return nullptr;
  return static_cast<TVSTPlugin*>(lplug->topLevelItem(row)->data(0, kPluginRole).value<void*>());
}

// The slot must hold a plug-in, as it is dereferenced without a test.
void TPluginPage::FillRow(QTreeWidgetItem* item, int slot) {
  TVSTPlugin* plugin = PluginSlots[slot].Plugin.get();
  item->setText(0, QString::fromStdString(GetPluginDisplayName(slot, false)));
  item->setText(1, QString::fromStdString(plugin->GetProgramName()));
  item->setText(2, QStringLiteral("%1/%2").arg(plugin->numInputs).arg(plugin->numOutputs));
  item->setText(3, QString::fromStdString(PluginOutputText(PluginSlots[slot].Output)));
  // The row does not own the plug-in. The pointer identifies the row for UpdatePluginItem and
  // RemovePluginItem, so the row has to go when the plug-in is closed.
  item->setData(0, kPluginRole, QVariant::fromValue<void*>(plugin));
}

// Takes the first instrument from 1 to 255 that is not in use, has no samples and does not already
// play a plug-in, then makes it current. If none is free, nothing changes.
void TPluginPage::MakeSynthInstrument(int slot) {
  for (int i = 1; i <= 255; ++i) {
    if (InstrumentUsed[i] || Instruments[i].SampleCount != 0 || (Instruments[i].KindFlags & kPlaysPluginFlag))
      continue;
    {
      // The lock covers just the changes to the song data and is released before the window
      // refreshes. PDuplicate can get here with its own guard held, so the lock has to allow
      // nesting in one thread.
      AudioLockGuard lock;
      InstrumentUsed[i] = true;
      Instruments[i].KindFlags = static_cast<std::uint16_t>(Instruments[i].KindFlags | kPlaysPluginFlag);
      Instruments[i].Output = static_cast<std::int16_t>(slot);
      InstrumentNames[i] = GetPluginDisplayName(slot, false).substr(0, 32);
    }
    CurInstrument = static_cast<std::uint16_t>(i);
    peers_->RefreshInstrumentList();
    peers_->ShowInstrumentSynthSettings();
    return;
  }
}

// Without a selected row the plug-in is added even if `new_slot` is false. Returns the slot, or -1
// if loading failed; the page and the mixer panel are refreshed either way.
int TPluginPage::LoadPluginFile(const std::string& path, bool new_slot, bool route) {
  const int row = SelectedRow();
  const bool adding = row < 0 || new_slot;
  TVSTPlugin* loaded = LoadPlugin(path, adding ? nullptr : RowPlugin(row), 0, 0);
  int result = -1;
  if (loaded != nullptr) {
    result = SlotOf(loaded);
    if (adding && OptionSwitches[kAutomaticInstrumentsSwitch] != 0 &&
        loaded->EffectOptions.Has(TEffOption::IsSynth))
      MakeSynthInstrument(result);
    if (route) {
      const int choice = peers_->MixerTrackChoice();
      const int tracks = TrackCount;
      // Choice 0 is the master, then come the tracks, then the drum outputs. With 16 tracks,
      // choice 1 gives output 0, choice 16 gives 15, and choice 17 gives 17 - 16 + 63 = 64, the
      // first drum output.
      const int output = choice == 0 ? kMasterOutput : choice <= tracks ? choice - 1 : choice - tracks + 63;
      SetPluginOutput(result, output);
    }
    auto* item = new QTreeWidgetItem();
    // Filled after the routing so that the track column shows the new output.
    FillRow(item, result);
    if (adding) {
      lplug->addTopLevelItem(item);
    } else {
      // A replacement keeps its place in the list: the old row is taken out and the new one goes
      // in at the same index.
      delete lplug->takeTopLevelItem(row);
      lplug->insertTopLevelItem(row, item);
    }
    lplug->clearSelection();
    item->setSelected(true);
    lplug->setCurrentItem(item);
    peers_->ShowInstrumentSynthSettings();
  }
  peers_->ShowPluginPage();
  peers_->RefreshMixerPluginPanel();
  return result;
}

// With a plug-in, refills its row and leaves the selection alone. With null, rebuilds the list
// from the slots, which drops the selection.
void TPluginPage::UpdatePluginItem(TVSTPlugin* plugin) {
  if (plugin != nullptr) {
    const int slot = SlotOf(plugin);
    for (int r = 0; r < lplug->topLevelItemCount() && slot >= 0; ++r)
      if (RowPlugin(r) == plugin) FillRow(lplug->topLevelItem(r), slot);
    return;
  }
  lplug->clear();
  for (int s = 0; s < PluginCount; ++s) {
    // Empty slots get no row, so row and slot numbers can differ: with slots 0 and 2 filled, row 1
    // is slot 2.
    if (!PluginSlots[s].Plugin) continue;
    auto* item = new QTreeWidgetItem();
    FillRow(item, s);
    lplug->addTopLevelItem(item);
  }
  lplugChange();
}

// The pointer is compared but not dereferenced, so this works for a plug-in already closed, and a
// second call for the same one finds no row. PDelete relies on both.
void TPluginPage::RemovePluginItem(TVSTPlugin* plugin) {
  for (int r = 0; r < lplug->topLevelItemCount(); ++r) {
    if (RowPlugin(r) == plugin) {
      delete lplug->takeTopLevelItem(r);
      break;
    }
  }
  lplugChange();
}

// Bit 0 asks for a new slot and bit 1 for routing to the mixer's chosen track, as Pload decodes
// them. From the page the tags are 0 and 1; otherwise both items also route, with 2 and 3.
void TPluginPage::ploadpopupPopup(bool from_page) {
  pploadreplace->setData(from_page ? 0 : 2);
  pploadnew->setData(from_page ? 1 : 3);
}

void TPluginPage::Pload(int tag) {
  FileDialogRequest request;
  request.title = QStringLiteral("Load a plugin");
  request.filter = QStringLiteral("VST Plugin (*.so)|*.so");
  request.folder = QString::fromStdString(PluginFolder);
  const std::optional<FileDialogResult> chosen = Prompts().OpenDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  const std::string file = chosen->files[0].toStdString();
  // The folder is remembered before loading, so it is kept even if the file fails to load. A
  // cancelled dialog leaves it unchanged.
  PluginFolder = std::filesystem::path(file).parent_path().string();
  LoadPluginFile(file, (tag & 1) != 0, (tag & 2) != 0);
}

void TPluginPage::PEdit() {
  const int row = SelectedRow();
  if (row < 0) {
    Pload(1);
    return;
  }
  TVSTPlugin* plugin = RowPlugin(row);
  // The web page is reached just when OpenPluginEditor returns false.
  if (plugin == nullptr || OpenPluginEditor(plugin)) return;
  // A missing plug-in has no editor: its page on the program's web site.
  OpenAddress(PluginInfoAddress(NetworkSettings.WebHost, static_cast<std::uint32_t>(plugin->uIDi),
                                lplug->topLevelItem(row)->text(0).toStdString()));
}

void TPluginPage::PDelete() {
  TVSTPlugin* plugin = RowPlugin(SelectedRow());
  if (plugin == nullptr) return;
  ClosePlugin(plugin, true);
  peers_->ShowInstrumentSynthSettings();
  // ClosePlugin asks the list to drop the row; a list not bound to the slots' services drops it here.
  RemovePluginItem(plugin);
}

void TPluginPage::PDuplicate() {
  // The source is fetched before loading because LoadPluginFile moves the selection to the new
  // row.
  TVSTPlugin* source = RowPlugin(SelectedRow());
  if (source == nullptr) return;
  AudioLockGuard lock;
  const int from = SlotOf(source);
  // Loaded unrouted, since the output is copied from the source just below.
  const int slot = LoadPluginFile(source->VSTFile, true, false);
  if (slot < 0 || from < 0) return;
  PluginSlots[slot].Output = PluginSlots[from].Output;
  PluginSlots[slot].Pan = PluginSlots[from].Pan;
  TVSTPlugin* copy = PluginSlots[slot].Plugin.get();
  // The copy stays paused while its state is set. The program is selected first because in VST the
  // name and the parameters belong to the current program.
  copy->SetPaused(true);
  copy->SetProgramNr(source->GetProgramNr());
  copy->SetProgramName(source->GetProgramName());
  // A plug-in that supports chunks hands over its state as one block; otherwise the parameters are
  // copied one by one.
  if (source->EffectOptions.Has(TEffOption::ProgramChunks)) {
    void* data = nullptr;
    const int size = source->GetChunk(data, false);
    if (size > 0 && data != nullptr) copy->SetChunk(data, size, false);
  } else {
    for (int p = source->GetNumParams() - 1; p >= 0; --p) copy->SetParameter(p, source->GetParameter(p));
  }
  copy->SetPaused(false);
  // LoadPluginFile filled the row before the output and program name were copied, so it is filled
  // again.
  UpdatePluginItem(copy);
}

// Runs on selection changes and is also called directly after the list is rebuilt or a row
// removed, so the two buttons match the current selection.
void TPluginPage::lplugChange() {
  const bool selected = SelectedRow() >= 0;
  tpedit->setEnabled(selected);
  tpdelete->setEnabled(selected);
}

QString TPluginPage::lplugInfoTip(int row) const {
  TVSTPlugin* plugin = RowPlugin(row);
  if (plugin == nullptr) return {};
  // The two texts go in through one arg call, so a "%3" inside the product name is not taken for
  // the vendor's place.
  return QStringLiteral("Version: %1\nProduct: %2\nVendor: %3")
      .arg(plugin->GetVendorVersion())
      .arg(QString::fromStdString(plugin->GetProductString()),
           QString::fromStdString(plugin->GetVendorString()));
}

}  // namespace sorv
