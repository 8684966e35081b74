#include "tracker/app/sample_editor_hooks.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>

#include "tracker/app/message_loop.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

QPointer<TSParamForm> editor;
constexpr int kSampleEditorWindow = 4;

QString CurrentSampleName() {
  if (FT2Mode) {
    if (CurInstrument < 1 || CurInstrument > 128 || CurSample >= kXMSamplesPerInstrument) return {};
    return QString::fromStdString(std::string(XMSampleNames[CurInstrument][CurSample].View()));
  }
  if (CurSample >= kPoolSamples) return {};
  return QString::fromStdString(std::string(SampleNames[CurSample].View()));
}

}  // namespace

TSParamForm* SampleEditorWindow() {
  return editor.data();
}

void InstallSampleEditorHooks(TVQ2Form& window) {
  ProgramHooks& hooks = Hooks();
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    editor = CreateForm<TSParamForm>(&window);
    editor->ApplyToolbarStyle(!ThemedLook && DisplaySwitchOn(5));
    editor->ApplyStayOnTop(TopWindows[kSampleEditorWindow] != 0);
    // The bounds of window 4, kept on the work area, come back at the first showing.
    TWindowBounds& b = WindowLayout.Bounds[kSampleEditorWindow];
    if (b.Width != 0) {
      ClampToWorkArea(b.Left, b.Top, b.Width, b.Height);
      editor->Layout = {b.Left, b.Top, b.Width, b.Height};
    }
    editor->Links.BoundsKept = [](const auto& l) {
      WindowLayout.Bounds[kSampleEditorWindow] = {
          static_cast<std::int16_t>(l.Left), static_cast<std::int16_t>(l.Top),
          static_cast<std::int16_t>(l.Width), static_cast<std::int16_t>(l.Height)};
    };
    for (const char* name : {"msparam", "pspl"})
      if (auto* item = qobject_cast<QAction*>(window.Item(QString::fromLatin1(name)))) {
        item->setEnabled(true);
        QObject::connect(item, &QAction::triggered, editor, [] {
          if (editor->isVisible()) {
            editor->hide();
          } else {
            editor->show();
            editor->raise();
            editor->activateWindow();
          }
        });
      }
  };
  hooks.FormWheel = [before = hooks.FormWheel](int form, int delta, bool middle) {
    if (form == static_cast<int>(WheelForm::SampleEditor) && editor) {
      editor->WheelScroll(delta, middle);
      return true;
    }
    return before && before(form, delta, middle);
  };
  hooks.RefreshSampleEditor = [] {
    if (!editor) return;
    WriteDetached(editor->snamet, [] { editor->snamet->setText(CurrentSampleName()); });
    editor->FormActivate();
    editor->ShowWholeSample();
  };
}

}  // namespace sorv
