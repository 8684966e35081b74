#pragma once
// The plug-in page `ppage`: the list of the module's plug-in slots (name with " #n", preset, inputs and
// outputs, track) and the Plugin commands: load (into a new slot or replacing the selected plug-in),
// duplicate, edit and delete. The slots themselves are the engine's; the list follows them.
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <string>

class QAction;

namespace sorv {

class TVSTPlugin;

// The track column of a slot's Output byte: "Master", "D<d> name" / "Drums <d>", "<t> name" / "Track <t>".
std::string PluginOutputText(std::uint8_t output);

// What the page reaches elsewhere: the mixer's VST track choice and panel, the instrument list and editor,
// the page control. Every default does nothing.
class PluginPagePeers {
 public:
  virtual ~PluginPagePeers() = default;
  // The mixer's VST track choice: 0 the master, 1.. the tracks, then the drum tracks.
  virtual int MixerTrackChoice() { return 0; }
  virtual void RefreshMixerPluginPanel() {}
  virtual void RefreshInstrumentList() {}
  virtual void ShowInstrumentSynthSettings() {}
  virtual void ShowPluginPage() {}
};

class TPluginPage : public QWidget {
 public:
  explicit TPluginPage(QWidget* parent = nullptr);
  void SetPeers(PluginPagePeers* peers) { peers_ = peers != nullptr ? peers : &default_peers_; }
  // The folder of the last plug-in loaded.
  std::string PluginFolder;

  QTreeWidget* lplug;
  QToolBar* ptools;
  QAction *tpload, *tpdup, *tpedit, *tpdelete;
  QMenu* ploadpopup;
  QAction *pploadreplace, *pploadnew;

  // ---- Operations other units call ----
  int LoadPluginFile(const std::string& path, bool new_slot, bool route);
  // With a plug-in its row's preset and track; with none the whole list again.
  void UpdatePluginItem(TVSTPlugin* plugin);
  void RemovePluginItem(TVSTPlugin* plugin);

  // ---- Handlers ----
  void Pload(int tag);
  void PEdit();
  void PDelete();
  void PDuplicate();
  void lplugChange();
  // "from the page's tool bar" gives Tags 0 and 1, from the mixer's panel 2 and 3.
  void ploadpopupPopup(bool from_page);
  QString lplugInfoTip(int row) const;

 private:
  int SelectedRow() const;
  TVSTPlugin* RowPlugin(int row) const;
  void FillRow(QTreeWidgetItem* item, int slot);
  void MakeSynthInstrument(int slot);
  PluginPagePeers default_peers_;
  PluginPagePeers* peers_ = &default_peers_;
};

}  // namespace sorv
