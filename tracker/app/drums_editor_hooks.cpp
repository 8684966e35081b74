/*
 * Makes the drum editor and the groove window and connects them to the player, the song model, the
 * keys and the main window. InstallDrumsEditorHooks itself only wraps two program hooks; the forms
 * are made when the CreateSecondaryForms hook runs. The guarded pointers editor and groove are
 * shared by the callbacks here and become null when their forms are destroyed, so code that may
 * run outside a form's life tests them first.
 */
#include "tracker/app/drums_editor_hooks.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "tracker/app/message_loop.h"
#include "tracker/app/sample_editor_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/drums/drums_editor.h"
#include "tracker/editors/sample/sample_editor.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

QPointer<TDrumsForm> editor;
QPointer<TGrooveForm> groove;
// Indexes both WindowLayout.Bounds and TopWindows.
constexpr int kDrumsWindow = 2;

// The song model's calls to the drum editor; the other editors' calls go on to the services installed
// before.
class DrumsEditorServices : public EditorServices {
 public:
  // Holds a reference only, so the earlier services must outlive this object.
  explicit DrumsEditorServices(EditorServices& before) : before_(before) {}
  void ResetAllParameters() override { before_.ResetAllParameters(); }
  // Ends here and is not passed on to the earlier services, as is cdpatttChange.
  void UpdateSampleList() override {
    if (editor) editor->UpdateSampleList();
  }
  void cdpatttChange() override {
    if (!editor) return;
    // Only the low byte is shown, so pattern 0x102 appears as 2. The handler is then called
    // directly and runs even if the number did not change.
    WriteDetached(editor->cdpattt, [] { editor->cdpattt->setValue(CurDrumPattern & 0xFF); });
    editor->cdpatttChange();
  }
  void PostTrackEffectsMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    before_.PostTrackEffectsMessage(m, w, l);
  }
  void PostMixerMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    before_.PostMixerMessage(m, w, l);
  }

 private:
  EditorServices& before_;
};

void ShowFloating(bool show) {
  // A docked editor is left alone, because its visibility belongs to the drums panel.
  if (!editor || editor->Docked()) return;
  if (show) {
    editor->show();
    editor->raise();
  } else {
    editor->hide();
  }
}

}  // namespace

TDrumsForm* DrumsEditorWindow() {
  return editor.data();
}

void InstallDrumsEditorHooks(TVQ2Form& window) {
  ProgramHooks& hooks = Hooks();
  // The hook set earlier is captured before it is replaced and runs first, so its forms exist by
  // the time these are made.
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    TVQ2Form* w = &window;
    // The floating bounds of window 2, or the screen's width under the main window's title.
    TWindowBounds& b = WindowLayout.Bounds[kDrumsWindow];
    // A width of 0 marks bounds that were never set. As b is a reference, the default goes into
    // WindowLayout itself; 1024 stands in when there is no screen.
    if (b.Width == 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      b = {0, 32, static_cast<std::int16_t>(screen != nullptr ? screen->geometry().width() : 1024), 261};
    }
    ClampToWorkArea(b.Left, b.Top, b.Width, b.Height);
    editor = CreateForm<TDrumsForm>(w);
    groove = CreateForm<TGrooveForm>(w);
    editor->AttachGroove(groove);
    editor->Layout = {b.Left, b.Top, b.Width, b.Height};
    // The form keeps its own height here; the stored height goes only into Layout.
    editor->setGeometry(b.Left, b.Top, b.Width, editor->height());
    editor->ApplyToolbarStyle(!ThemedLook && DisplaySwitchOn(5));
    editor->ApplyStayOnTop(TopWindows[kDrumsWindow] != 0);
    // The links are set before SetDocked further down, so that the panel is known by the time the
    // editor docks.
    editor->Links.DockPanel = [w] { return w->pdrums; };
    editor->Links.BoundsKept = [](const auto& l) {
      WindowLayout.Bounds[kDrumsWindow] = {
          static_cast<std::int16_t>(l.Left), static_cast<std::int16_t>(l.Top),
          static_cast<std::int16_t>(l.Width), static_cast<std::int16_t>(l.Height)};
    };
    editor->Links.DockedClosed = [w] { w->DrumsW(false); };
    editor->Links.Following = [] { return FollowPlay; };
    editor->Links.MayTakePlayPattern = [] { return PlayState != 0; };
    editor->Links.ShowSample = [](int sample) {
      // Sample 10 is sent as the two-digit hexadecimal text 0A. Without the hook the number goes
      // straight into CurSample.
      if (Hooks().SetSampleField) {
        Hooks().SetSampleField(QStringLiteral("%1").arg(sample, 2, 16, QLatin1Char('0')).toUpper().toStdString());
      } else {
        CurSample = static_cast<std::uint16_t>(sample);
      }
      if (TSParamForm* s = SampleEditorWindow()) {
        s->FormActivate();
        s->ShowWholeSample();
        s->show();
        s->raise();
      }
    };
    if (PatternDocked != 0) editor->SetDocked(true);
    // Built on the first run only, around the services installed at that moment. A later run
    // installs the same object again instead of wrapping it around itself.
    static DrumsEditorServices services(Editors());
    InstallEditorServices(&services);
    WindowKeyHandlers()["TDrumsForm"] = [](std::uint8_t scan) {
      return editor && editor->DrumEditorKey(scan, CtrlDown);
    };
    // The floating editor follows the drums window button; the docked one lives in the drums panel.
    if (auto* pwdrums = qobject_cast<QAction*>(w->Item(QStringLiteral("pwdrums"))))
      QObject::connect(pwdrums, &QAction::toggled, editor, [](bool on) { ShowFloating(on && DrumsOn); });
    // The play marker follows the player's drum line.
    auto* marker = new QTimer(editor);
    // The lambda keeps the last drawn row between ticks, hence mutable, and redraws only when
    // PlayDrumRow differs. It starts at -1 so that row 0 counts as new.
    QObject::connect(marker, &QTimer::timeout, editor, [last = -1]() mutable {
      if (!editor || !editor->isVisible() || !DrumsOn || PlayState == 0) return;
      if (PlayDrumRow == last) return;
      last = PlayDrumRow;
      editor->DrawPlayPosition();
    });
    marker->start(20);
  };
  // Takes the wheel only for the drum editor while it exists. Other forms go to the earlier hook,
  // and without one the answer is false.
  hooks.FormWheel = [before = hooks.FormWheel](int form, int delta, bool middle) {
    if (form == static_cast<int>(WheelForm::DrumEditor) && editor) {
      editor->WheelScroll(delta);
      return true;
    }
    return before && before(form, delta, middle);
  };
}

}  // namespace sorv
