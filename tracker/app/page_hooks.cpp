/*
 * Builds the instrument, sample and plug-in pages inside the main window's host widgets and binds
 * the menu items to their commands. InstallInstrumentPage makes the instrument page first, because
 * the sample pages add their own links to it, and fills in the current number last. It also sets
 * the SetInstrumentField and SetSampleField hooks, through which other parts change the current
 * numbers by way of the page fields. Commands that differ in FT2 mode test FT2Mode when they run,
 * so a change of mode needs no new binding.
 */
#include "tracker/app/page_hooks.h"

#include <QAction>
#include <QCursor>

#include "platform/forms/form.h"
#include "tracker/app/unit_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/app/sequences.h"
#include "tracker/shell/pages/instrument_commands.h"
#include "tracker/shell/pages/instrument_page.h"
#include "tracker/shell/pages/sample_page.h"
#include "tracker/shell/main_window/header_values.h"
#include "tracker/shell/pattern/pattern_edit.h"
#include "tracker/shell/pages/online_menus.h"
#include "tracker/shell/pages/plugin_page.h"
#include "tracker/shell/pages/sample_commands.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// A plain pointer, set to null by the page's destroyed signal in InstallPluginPage. It also marks
// the page as already installed.
TPluginPage* plugin_page = nullptr;

}  // namespace

namespace {

// Looks the item up at each call, so an item enabled later works from then on, and a missing or
// disabled one is ignored.
void TriggerItem(TVQ2Form& window, const char* name) {
  if (auto* a = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name))))
    if (a->isEnabled()) a->trigger();
}

void InstallSamplePages(TVQ2Form& window, TInstrumentPage* instrument_page) {
  QWidget* shost = window.findChild<QWidget*>(QStringLiteral("spage"));
  QWidget* xhost = window.findChild<QWidget*>(QStringLiteral("xspage"));
  // Leaves everything untouched when a host widget is absent or the pages exist already, so a
  // second call cannot connect the items twice.
  if (shost == nullptr || xhost == nullptr || window.SamplePageView != nullptr) return;
  TVQ2Form* w = &window;
  auto* spage = new TSamplePage(shost, window.ToolImages());
  auto* xspage = new TXMSamplePage(xhost, window.ToolImages());
  // Both pages get the same links, as the mode decides which of them is in use.
  for (SamplePageLinks* links : {&spage->Links, &xspage->Links}) {
    links->SamplesFolder = &FolderSettings.Samples;
    links->SampleChosen = [] {
      if (Hooks().RefreshSampleEditor) Hooks().RefreshSampleEditor();
    };
    links->EditSample = [w] { TriggerItem(*w, "msparam"); };
    links->Record = [w] { TriggerItem(*w, "mrecord"); };
    links->ParseNumber = [](const QString& text, double fallback) { return ParseFloatText(text, fallback); };
    links->PreviewTrack = [] { return CursorTrack; };
  }
  spage->Links.SetCaption = [w](const QString& caption) { w->page->setTabText(1, caption); };
  AddPageButtons(spage->stools, window.ToolImages(), [w](int p) { w->ShowPage(p); });
  AddPageButtons(xspage->xtools, window.ToolImages(), [w](int p) { w->ShowPage(p); });
  // The pages are the window's children: they live as long as the window that forwards to them.
  window.SamplePageView = spage;
  window.XMSamplePageView = xspage;
  // The hook below holds plain pointers to the pages. Clearing it here keeps it from outliving
  // them; callers that find it empty, such as the wheel handler, set CurSample directly.
  QObject::connect(spage, &QObject::destroyed, [] { Hooks().SetSampleField = nullptr; });
  Hooks().SetSampleField = [spage, xspage](const std::string& hex) {
    if (FT2Mode) {
      // The FT2 field holds one digit, so only the last one is passed on: "0F" becomes "F". A
      // single digit or an empty text goes through unchanged.
      xspage->xsnbrt->setText(QString::fromStdString(hex.substr(hex.size() > 1 ? hex.size() - 1 : 0)));
    } else {
      spage->snbrt->setText(QString::fromStdString(hex));
    }
  };
  // Load sample(s)... of the instrument list: FT2 mode's sample load, else the files into the instrument.
  instrument_page->LoadSamples = [spage, xspage] {
    // The mode is tested on each load. Outside FT2 mode the current instrument is passed along,
    // unlike the plain "msload" command below.
    if (FT2Mode)
      xspage->SXload();
    else
      spage->SLoad(CurInstrument);
    if (Hooks().RefreshInstrumentEditor) Hooks().RefreshInstrumentEditor();
  };
  instrument_page->FT2SampleReset = [xspage] {
    // Setting a field to the text it already has signals no change, so with "0" showing the change
    // handler is called directly; otherwise the new text sets it off.
    if (xspage->xsnbrt->text() == QStringLiteral("0"))
      xspage->xsnbrtChange();
    else
      xspage->xsnbrt->setText(QStringLiteral("0"));
  };
  const std::pair<const char*, std::function<void()>> items[] = {
      {"msload",
       [spage, xspage] {
         if (FT2Mode)
           xspage->SXload();
         else
           spage->SLoad();
       }},
      {"mssave",
       [xspage] {
         // This half of "mssave" acts only in FT2 mode. InstallPluginPage connects the same item
         // for module mode, and the opposite tests let one of the two act per click.
         if (FT2Mode) xspage->SXSave();
       }},
      {"msdelete",
       [spage, xspage] {
         if (FT2Mode)
           xspage->SDelete();
         else
           spage->SDelete();
       }},
      {"msprop", [w] { w->ShowPage(1); }},
      {"miprop", [w] { w->ShowPage(0); }},
  };
  for (const auto& [name, run] : items) {
    if (auto* item = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name)))) {
      item->setEnabled(true);
      QObject::connect(item, &QAction::triggered, &window, run);
    }
  }
  // Runs the change handler once by hand, so the page takes up the number its field starts with.
  spage->snbrtChange();
}

}  // namespace

void InstallInstrumentPage(TVQ2Form& window) {
  QWidget* host = window.findChild<QWidget*>(QStringLiteral("ipage"));
  QWidget* pinstr = window.findChild<QWidget*>(QStringLiteral("pinstr"));
  // Both host widgets must exist, and a page made earlier is kept.
  if (host == nullptr || pinstr == nullptr || window.InstrumentPageView != nullptr) return;
  auto* page = new TInstrumentPage(host, pinstr, window.ToolImages());
  page->InstrumentsFolder = &FolderSettings.Instruments;
  TVQ2Form* w = &window;
  AddPageButtons(page->itools, window.ToolImages(), [w](int p) { w->ShowPage(p); });
  page->SetCaption = [w](const QString& caption) { w->page->setTabText(0, caption); };
  // The editors' window items (made with the secondary forms) show and hide them.
  page->EditInstrument = [w] { TriggerItem(*w, "miparam"); };
  page->InstrumentChosen = [] {
    if (Hooks().RefreshInstrumentEditor) Hooks().RefreshInstrumentEditor();
  };
  // "miedit" and "msedit" only forward to the window items. Those are enabled when the secondary
  // forms are made, and until then TriggerItem ignores the click.
  for (auto [item, target] : {std::pair{"miedit", "miparam"}, {"msedit", "msparam"}}) {
    if (auto* a = qobject_cast<QAction*>(window.Item(QString::fromUtf8(item)))) {
      a->setEnabled(true);
      // `target = target` makes a real copy, since a structured binding cannot be captured by name
      // before C++20.
      QObject::connect(a, &QAction::triggered, &window, [w, target = target] { TriggerItem(*w, target); });
    }
  }
  window.InstrumentPageView = page;
  // SetInstrumentField captures the page as a plain pointer and so must be emptied when the page
  // is destroyed.
  QObject::connect(page, &QObject::destroyed, [] { Hooks().SetInstrumentField = nullptr; });
  Hooks().SetInstrumentField = [page](const std::string& hex) { page->SetNumberText(QString::fromStdString(hex)); };
  InstallSamplePages(window, page);
  RefreshInstrumentList();
  // Two upper-case hexadecimal digits: instrument 10 shows as "0A". It is set last, so that
  // whatever the change sets off finds the links, the sample pages and the list in place.
  page->SetNumberText(QStringLiteral("%1").arg(CurInstrument & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
}

void InstallPluginPage(TVQ2Form& window) {
  QWidget* host = window.findChild<QWidget*>(QStringLiteral("ppage"));
  // Without a host there is no page, and none of the menu items bound further down are enabled
  // either.
  if (host == nullptr || plugin_page != nullptr) return;
  plugin_page = new TPluginPage(host);
  plugin_page->resize(host->size());
  TVQ2Form* w = &window;
  AddPageButtons(plugin_page->ptools, window.ToolImages(), [w](int p) { w->ShowPage(p); });
  QObject::connect(plugin_page, &QObject::destroyed, [] { plugin_page = nullptr; });
  // The plug-in library menu drops down from the page's tool bar; its items load into the page.
  auto* library = new PluginDatabaseMenu([] { return LibraryDatabase(); },
                                         [](const std::string& file, bool new_slot, bool route) {
                                           // Checked because the menu's callback looks at the
                                           // shared pointer only when an item is chosen.
                                           if (plugin_page)
                                             plugin_page->LoadPluginFile(file, new_slot, route);
                                         },
                                         plugin_page);
  // The window flags are passed again because setParent with a parent alone resets them, and the
  // menu would become an embedded child instead of a popup.
  library->pdb->setParent(plugin_page, library->pdb->windowFlags());
  QAction* tpdb = plugin_page->ptools->addAction(QStringLiteral("DB"));
  tpdb->setObjectName(QStringLiteral("tpdb"));
  tpdb->setMenu(library->pdb);
  QObject::connect(tpdb, &QAction::triggered, plugin_page, [library] {
    // Both fields are set before the menu opens, so they are in place when an item is chosen.
    library->FromPluginList = false;
    library->SourceTag = 0;
    library->pdb->popup(QCursor::pos());
  });
  // The Plugin menu's items run the page's commands.
  const std::pair<const char*, std::function<void()>> items[] = {
      {"mplugload", [] { plugin_page->Pload(1); }},
      {"mplugdup", [] { plugin_page->PDuplicate(); }},
      {"mplugedit", [] { plugin_page->PEdit(); }},
      {"mplugdelete", [] { plugin_page->PDelete(); }},
  };
  // The Instrument menu and the Sample menu's save and revert (module mode) run the pages' commands.
  const std::pair<const char*, std::function<void()>> song_items[] = {
      {"minew", [] { INew(FormsEnglish()); }},
      {"miload", [] { ILoad(false, FolderSettings.Instruments); }},
      {"misave", [] { ISave(FolderSettings.Instruments); }},
      {"midelete", [] { IDelete(FormsEnglish()); }},
      {"mssave",
       [] {
         // The module-mode half of "mssave"; the current sample and folder are read at the click,
         // not at installation.
         if (!FT2Mode) SSave(CurSample, FolderSettings.Samples);
       }},
      {"msrevert",
       [] {
         if (!FT2Mode) SRevert(CurSample);
       }},
  };
  for (const auto& [name, run] : items) {
    if (auto* item = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name)))) {
      item->setEnabled(true);
      // The page is the context here because these commands use `plugin_page` without a check: the
      // connections go when the page does.
      QObject::connect(item, &QAction::triggered, plugin_page, run);
    }
  }
  for (const auto& [name, run] : song_items) {
    if (auto* item = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name)))) {
      item->setEnabled(true);
      // These commands do not touch the plug-in page, so they are bound to the window and last as
      // long as it does.
      QObject::connect(item, &QAction::triggered, &window, run);
    }
  }
}

void RemovePluginPageItem(int slot) {
  // The range is tested before the array is read, and an empty slot has no plug-in whose item
  // could be removed. The plug-in must therefore still be in its slot when this is called.
  if (plugin_page != nullptr && slot >= 0 && slot < kPluginSlots && PluginSlots[slot].Plugin)
    plugin_page->RemovePluginItem(PluginSlots[slot].Plugin.get());
}

void RefreshPluginPage() {
  if (plugin_page != nullptr) plugin_page->UpdatePluginItem(nullptr);
}

}  // namespace sorv
