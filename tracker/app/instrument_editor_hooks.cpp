/*
 * Puts the instrument editor behind two program hooks, CreateSecondaryForms and
 * RefreshInstrumentEditor. The first builds the editor and its chooser, links them to the main
 * window's sample commands and binds the menu items that show and hide it; the second reloads what
 * it displays. Each new hook keeps the one it replaces and runs it first, so the order of
 * installation is the order of work. They share the `editor` pointer, which is null until the
 * forms hook has run.
 */
#include "tracker/app/instrument_editor_hooks.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>

#include "tracker/app/sample_editor_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/instrument/instrument_editor.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// The pointer turns null by itself when the form is destroyed, so Refresh and
// InstrumentEditorWindow then meet nullptr and not a dangling address.
QPointer<TIParamForm> editor;
constexpr int kInstrumentEditorWindow = 3;

// What the main window shows of a new current instrument.
void Refresh() {
  if (!editor) return;
  WriteDetached(editor->inamet, [] {
    // Slots count from 1. Number 0, or one above kInstrumentSlots, gives an empty name and never
    // indexes InstrumentNames.
    const bool valid = CurInstrument >= 1 && CurInstrument <= kInstrumentSlots;
    editor->inamet->setText(valid ? QString::fromStdString(InstrumentNames[CurInstrument].Str()) : QString());
  });
  editor->SelectEnvelope();
  editor->FillSampleList();
  editor->ShowEnvelopeSettings(3);
  editor->samplecChange();
  editor->ShowSynthSettings();
  editor->ShowActions();
}

}  // namespace

TIParamForm* InstrumentEditorWindow() {
  return editor.data();
}

void InstallInstrumentEditorHooks(TVQ2Form& window) {
  ProgramHooks& hooks = Hooks();
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    editor = CreateForm<TIParamForm>(&window);
    editor->Chooser = CreateForm<TSAddForm>(editor.data());
    editor->ApplyToolbarStyle(!ThemedLook && DisplaySwitchOn(5));
    editor->ApplyStayOnTop(TopWindows[kInstrumentEditorWindow] != 0);
    TWindowBounds& b = WindowLayout.Bounds[kInstrumentEditorWindow];
    // A kept width of 0 leaves the editor where it was created. Otherwise only the position is
    // restored here; width and height go no further than the clamping.
    if (b.Width != 0) {
      ClampToWorkArea(b.Left, b.Top, b.Width, b.Height);
      editor->move(b.Left, b.Top);
    }
    editor->Links.BoundsKept = [](const auto& l) {
      WindowLayout.Bounds[kInstrumentEditorWindow] = {
          static_cast<std::int16_t>(l.Left), static_cast<std::int16_t>(l.Top),
          static_cast<std::int16_t>(l.Width), static_cast<std::int16_t>(l.Height)};
    };
    editor->Links.ShowSampleEditor = [] {
      if (TSParamForm* samples = SampleEditorWindow()) {
        samples->show();
        samples->raise();
        samples->activateWindow();
      }
    };
    const auto item = [&window](const char* name) {
      return qobject_cast<QAction*>(window.Item(QString::fromLatin1(name)));
    };
    editor->Links.SampleNumberShown = [](const QString& hex) {
      // Without the hook the hexadecimal text is read directly: "1F" makes sample 31, and text
      // that is no number makes 0.
      if (Hooks().SetSampleField)
        Hooks().SetSampleField(hex.toStdString());
      else
        CurSample = static_cast<std::uint16_t>(hex.toUInt(nullptr, 16));
    };
    // The main window's sample commands, on the sample the list made current.
    const auto command = [item](const char* name) {
      // The item is looked up at each call, so a command that is missing or disabled at that
      // moment does nothing.
      return [item, name] {
        if (QAction* a = item(name); a != nullptr && a->isEnabled()) a->trigger();
      };
    };
    editor->Links.LoadSample = command("msload");
    editor->Links.SaveSample = command("mssave");
    editor->Links.DeleteSample = command("msdelete");
    editor->ApplyModuleMode();
    Refresh();
    for (const char* name : {"miparam", "pins"})
      if (QAction* a = item(name)) {
        a->setEnabled(true);
        // The editor is the connection's context: the connection ends with it, so the bare
        // `editor->` calls cannot run on a null pointer.
        QObject::connect(a, &QAction::triggered, editor, [] {
          if (editor->isVisible()) {
            editor->hide();
          } else {
            // Brings the fields up to date before the window becomes visible.
            Refresh();
            editor->show();
            editor->raise();
            editor->activateWindow();
          }
        });
      }
  };
  hooks.RefreshInstrumentEditor = [before = hooks.RefreshInstrumentEditor] {
    if (before) before();
    Refresh();
  };
}

}  // namespace sorv
