// The plug-in window around real plug-ins on the test display: a plug-in's own editor in `vstw`, the generic
// view driven by xdotool, programs, presets, panning, the side-chain menu, the information address, and the
// mixer's VST panel with two plug-ins on one track.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QUrl>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/mixer/plugin_window.h"
#include "tracker/editors/mixer/tests/mixer_fixture.h"
#include "tracker/editors/mixer/tests/xdo.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/plugins/plugin_slots.h"

// The real plug-ins (and the GL and sound libraries they load and unload themselves) keep memory that the
// reports can no longer name once the libraries are gone; this program's own code is leak-checked by the
// offscreen tests, which run the same windows without them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// The three plug-ins stand for the three window cases: a plug-in with its own editor, one shown in
// the generic view, and one with more than two inputs. SetUp skips the test if any of them is not
// installed.
const char* const kOwnEditor = "/usr/lib/vst/ZamComp-vst.so";
const char* const kNoEditor = "/usr/lib/vst/MaBitcrush-vst.so";
const char* const kSideChain = "/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so";


// Stands in for the program behind the plug-in slots. It makes real windows but records errors
// instead of showing them, so a failed load cannot block a test with a message box.
class WindowServices : public PluginSlotServices {
 public:
  std::unique_ptr<PluginWindow> CreatePluginWindow() override {
    // The caller gets ownership through the returned pointer, while last only borrows the window.
    // It must not be used once the slot has let the window go.
    auto* w = CreateForm<TVSTWindow>();
    last = w;
    return std::unique_ptr<PluginWindow>(w);
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  TVSTWindow* last = nullptr;
  std::vector<std::string> errors;
};

// Sets up a module, the slot services, the audio format and scripted prompts for each test, and
// undoes them in TearDown. Open does the common start: load, route, open the editor, wait until it
// is drawn.
class PluginWindowTest : public MixerModule {
 protected:
  void SetUp() override {
    // Skipping here leaves started false. GoogleTest still runs TearDown after a skipped SetUp,
    // and the flag stops it from undoing what was never set up.
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    for (const char* f : {kOwnEditor, kNoEditor, kSideChain})
      if (!fs::exists(f)) GTEST_SKIP() << f << " is missing";
    ::setenv("DISPLAY", std::getenv("SORVINAXEL_TEST_DISPLAY"), 1);
    MixerModule::SetUp();
    InstallPluginSlotServices(&services);
    InitPluginSlots();
    VSTPluginFolders = {};
    // 4 bytes per frame and a buffer of 4 * 512 = 2048 bytes give blocks of 512 frames.
    MixRate = 44100;
    BytesPerFrame = 4;
    BufferBytes = 4 * 512;
    // The raw pointer is taken before the move, because the prompt service owns the object
    // afterwards. It stays usable until TearDown removes the service.
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    // The process id in the name keeps the preset files of test programs running side by side
    // apart.
    folder = fs::temp_directory_path() / ("sorv_plugin_window_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    // The plug-ins go first, while the slot services and prompts they may still call are
    // installed. The fixture's services object dies after TearDown, so its pointer is withdrawn
    // next.
    ClosePlugin(nullptr, true);
    InstallPluginSlotServices(nullptr);
    SetPromptService(nullptr);
    fs::remove_all(folder);
    MixerModule::TearDown();
  }
  // Returns null if the plug-in does not load, loads only as a dummy, or its editor does not open.
  // The output is set before the window is made, so the window starts with the routing under test.
  TVSTWindow* Open(const char* file, int output = 72) {
    TVSTPlugin* plugin = LoadPlugin(file, nullptr, 0, 0);
    if (plugin == nullptr || plugin->IsDummy()) return nullptr;
    SetPluginOutput(plugin->SlotIndex, output);
    // Cleared first, so that last can only name a window made by this call.
    services.last = nullptr;
    if (!OpenPluginEditor(plugin)) return nullptr;
    TVSTWindow* w = services.last;
    // Waits up to 3 seconds for the window to be exposed. Before that, screen grabs and xdotool
    // clicks would miss it.
    test::ProcessUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 3000);
    // The condition is never true, so each round runs the event loop for its full 25 ms. Twenty
    // rounds give the plug-in half a second of idle calls to draw its editor.
    for (int i = 0; i < 20; ++i) {
      IdlePlugins();
      test::ProcessUntil([] { return false; }, 25);
    }
    return w;
  }
  QImage Grab(QWidget* w) {
    // Reads the pixels from the screen by window id. QWidget::grab would only render what Qt
    // paints and miss what a plug-in draws into the native child.
    return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
  }
  QPoint ParamPoint(TVSTWindow* w, int x, int y) { return w->params->mapToGlobal(QPoint(x, y)); }
  // xdotool moves the pointer in screen coordinates, so callers map widget points first. A failed
  // ASSERT leaves only this helper; the test body goes on.
  void MoveTo(QPoint p) {
    ASSERT_TRUE(RunXdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}));
  }
  // After the command the event loop runs 60 ms more, so that the handlers have acted before the
  // caller checks their effect.
  void Xdo(const QStringList& args) {
    ASSERT_TRUE(RunXdo(args)) << args.join(' ').toStdString();
    test::ProcessUntil([] { return false; }, 60);
  }

  WindowServices services;
  ScriptedPrompts* prompts = nullptr;
  fs::path folder;
  bool started = false;
};

TEST_F(PluginWindowTest, OwnEditorSitsInTheNativeChildAndTheWindowFollowsIt) {
  TVSTWindow* w = Open(kOwnEditor);
  ASSERT_NE(w, nullptr) << (services.errors.empty() ? "" : services.errors[0]);
  TVSTPlugin* plugin = w->WindowPlugin;
  const ERect r = plugin->GetEditorRect();
  // Without this check an empty editor rectangle would make the size comparisons below
  // meaningless.
  ASSERT_GT(r.right - r.left, 0);
  EXPECT_EQ(w->vstw->width(), r.right - r.left);
  EXPECT_EQ(w->vstw->height(), r.bottom - r.top);
  // The plug-in must have been given the window id of vstw itself, not that of the surrounding
  // form.
  EXPECT_EQ(plugin->EditorParent, static_cast<std::uintptr_t>(w->vstw->winId()));
  EXPECT_GE(w->Client()->height(), w->tvst->height() + w->vstw->height());
  EXPECT_FALSE(w->params->isVisible());
  EXPECT_EQ(w->Tag, 1);
  for (int i = 0; i < 20; ++i) {
    IdlePlugins();
    test::ProcessUntil([] { return false; }, 25);
  }
  test::SaveScreenshot(Grab(w), QStringLiteral("plugin_window_own_editor"));
  // A second request brings the same window forward.
  EXPECT_TRUE(OpenPluginEditor(plugin));
  EXPECT_EQ(PluginSlots[0].Window.get(), static_cast<PluginWindow*>(w));
  // Closing the window lets the slot go of it and closes the editor.
  w->close();
  // The slot may let go only once the event loop runs, hence the wait of up to a second. The
  // plug-in itself stays loaded, which is why it can still be asked about its editor.
  test::ProcessUntil([] { return PluginSlots[0].Window == nullptr; }, 1000);
  EXPECT_EQ(PluginSlots[0].Window, nullptr);
  EXPECT_FALSE(plugin->EditorOpen());
}

// The plug-in without an editor with the most parameters among those of the package (five is best: three rows).
std::string GenericPlugin() {
  std::string best;
  int most = 0;
  for (const char* f : {"/usr/lib/vst/MaFreeverb-vst.so", "/usr/lib/vst/MaGigaverb-vst.so",
                        "/usr/lib/vst/MaPitchshift-vst.so", "/usr/lib/vst/MaBitcrush-vst.so"}) {
    // A file that is not installed is treated like one that fails to load: both give null and are
    // passed over.
    TVSTPlugin* p = fs::exists(f) ? LoadPlugin(f, nullptr, 0, 0) : nullptr;
    if (!p) continue;
    // A plug-in with its own editor counts as 0 parameters. Since most starts at 0 and only a
    // larger count wins, it can never be chosen.
    const int n = p->EffectOptions.Has(TEffOption::HasEditor) ? 0 : p->GetNumParams();
    // Closed once its count is read, so that the candidates do not stay loaded when the test opens
    // its choice.
    ClosePlugin(p, true);
    if (n == 5) return f;
    if (n > most) {
      most = n;
      best = f;
    }
  }
  return best;
}

// Drives the generic view with real pointer and key events. The steps build on each other: the
// drags leave parameter 0 selected at 0.5, and the key table starts from there.
TEST_F(PluginWindowTest, GenericViewKnobDragKeysAndWheel) {
  const std::string file = GenericPlugin();
  TVSTWindow* w = Open(file.c_str());
  ASSERT_NE(w, nullptr);
  TVSTPlugin* plugin = w->WindowPlugin;
  const int count = plugin->GetNumParams();
  ASSERT_GE(count, 2);
  EXPECT_TRUE(w->params->isVisible());
  EXPECT_EQ(w->width(), 616);
  test::SaveScreenshot(Grab(w), QStringLiteral("plugin_window_generic_view"));
  if (count == 5) {
    // Three rows; the cell right of parameter 4 is the background.
    EXPECT_EQ(mixer::ParamRows(count), 3);
    const QImage view = w->params->grab().toImage();
    // Rows are 32 pixels high, so ParamTop + 2 * 32 + 10 lies in the third row. With five
    // parameters that row holds only parameter 4 at the left; x = 400 falls in the empty right
    // cell, x = 100 in the used one.
    const QRgb back = view.pixel(300 + 100, w->ParamTop + 2 * 32 + 10);
    EXPECT_EQ(back, w->palette().color(QPalette::Window).rgb());
    EXPECT_NE(view.pixel(100, w->ParamTop + 2 * 32 + 10), back);
  }
  std::printf("generic view of %s: %d parameters\n", file.c_str(), count);

  // Parameter 0 at 0: a press on its knob and 116 pixels to the right give 1.0.
  plugin->SetParameter(0, 0.0);
  w->params->update();
  const int y = w->ParamTop + 14;
  // At value 0 the knob begins at x = 66, and the press lands 5 pixels inside it. The same 5
  // pixels are added to each later point, so only the travel counts.
  MoveTo(ParamPoint(w, 66 + 5, y));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  // The pointer goes from x = 71 to 187 in steps, as a hand would drag, instead of one jump. The
  // full travel of 116 pixels covers the range 0 to 1.
  for (int dx : {30, 60, 90, 116}) MoveTo(ParamPoint(w, 66 + 5 + dx, y));
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_EQ(w->SelectedParam, 0);
  EXPECT_NEAR(plugin->GetParameter(0), 1.0, 1e-6);
  // Back 58 pixels: 0.5.
  MoveTo(ParamPoint(w, 66 + 116 + 5, y));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  // From x = 187 back to 129 is 58 of 116 pixels, so the value falls from 1.0 to 0.5. The press
  // before it also proves that the knob had moved with the value.
  MoveTo(ParamPoint(w, 66 + 58 + 5, y));
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_NEAR(plugin->GetParameter(0), 0.5, 1e-6);

  // Keys by scan code on the selected parameter (the plug-in may quantise: compare with its own answer).
  w->activateWindow();
  // xdotool sends keys to the window with the focus, so the window must be active first.
  test::ProcessUntil([&] { return w->isActiveWindow(); }, 1000);
  // Each row starts from the value the row before left: 0.5 + 0.1 = 0.6, then 1.0, then 1.0 - 0.01
  // = 0.99, then 0.0, then 0.01. The last step of -0.1 would go below zero and stops at 0.0.
  // Reordering the rows changes the expected values.
  const struct {
    const char* key;
    double expected;
  } keys[] = {{"Prior", 0.6}, {"Home", 1.0}, {"Left", 0.99}, {"End", 0.0}, {"Right", 0.01}, {"Next", 0.0}};
  for (const auto& k : keys) {
    Xdo({QStringLiteral("key"), QString::fromLatin1(k.key)});
    EXPECT_NEAR(plugin->GetParameter(0), k.expected, 1e-3) << k.key;
  }
  Xdo({QStringLiteral("key"), QStringLiteral("Down")});
  EXPECT_EQ(w->SelectedParam, 1);
  Xdo({QStringLiteral("key"), QStringLiteral("Up")});
  Xdo({QStringLiteral("key"), QStringLiteral("Up")});
  EXPECT_EQ(w->SelectedParam, count - 1);  // from the first to the last
  // The wheel forward lowers the selected parameter by 0.1 per notch.
  plugin->SetParameter(count - 1, 0.5);
  // Read back instead of assuming 0.5, because the plug-in may round what it is given.
  const double before = plugin->GetParameter(count - 1);
  // The pointer rests in the first row while the last parameter is selected. With five parameters
  // that one sits in the third row, so the wheel must follow the selection and not the row under
  // the pointer.
  MoveTo(ParamPoint(w, 320, w->ParamTop + 4));
  // X11 reports a wheel notch forward as button 4.
  Xdo({QStringLiteral("click"), QStringLiteral("4")});
  EXPECT_NEAR(plugin->GetParameter(count - 1), before - 0.1, 1e-3);
  Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_EQ(w->SelectedParam, -1);
  // Without a selection and with everything in view the wheel is not used.
  if (!w->scroll->isEnabled()) {
    EXPECT_FALSE(w->WheelChange(120));
  }
}

TEST_F(PluginWindowTest, PanEditsProgramsPresetsAndTheInformationAddress) {
  TVSTWindow* w = Open(kNoEditor, 2);
  ASSERT_NE(w, nullptr);
  TVSTPlugin* plugin = w->WindowPlugin;
  TPluginSlot& slot = PluginSlots[0];
  // The order matters: L200 is out of range and must keep the -40 of the row before. The rows also
  // mix upper and lower case.
  const struct {
    const char* typed;
    int pan;
  } pans[] = {{"l40", -40}, {"L200", -40}, {"r12", 12}, {"P", -128}, {"MID", 0}};
  for (const auto& c : pans) {
    w->dpant->setText(QString::fromLatin1(c.typed));
    // The handler is called directly, so the check does not depend on which signal the text field
    // is wired to.
    w->dpantChange(QString::fromLatin1(c.typed));
    EXPECT_EQ(slot.Pan, c.pan) << c.typed;
    EXPECT_EQ(w->dpanb->value(), c.pan) << c.typed;
  }
  // The other direction: moving the slider must rewrite the text.
  w->dpanb->setValue(-40);
  EXPECT_EQ(w->dpant->text(), QStringLiteral("L40"));

  // Programs: one entry per program, or the current name alone without programs.
  if (plugin->numPrograms <= 0) {
    EXPECT_EQ(w->presetc->count(), 1);
    // Stepping with no programs to step through must leave the single entry alone.
    w->StepProgram(1);
    EXPECT_EQ(w->presetc->count(), 1);
  } else {
    EXPECT_EQ(w->presetc->count(), plugin->numPrograms);
  }

  // A saved preset loaded back restores the parameters.
  const int count = plugin->GetNumParams();
  // Even parameters get 0.25 and odd ones 0.75, so values restored to the wrong neighbour would
  // show. They are read back below because the plug-in may round them.
  for (int i = 0; i < count; ++i) plugin->SetParameter(i, 0.25 + 0.5 * (i % 2));
  std::vector<double> saved;
  for (int i = 0; i < count; ++i) saved.push_back(plugin->GetParameter(i));
  const QString file = QString::fromStdString((folder / "mine.fxp").string());
  // The answer has to be queued before the call that opens the dialog.
  prompts->Push({ScriptedPrompts::Kind::SaveDialog, 0, {}, FileDialogResult{{file}, 1}});
  w->SavePreset(false);
  ASSERT_TRUE(fs::exists(folder / "mine.fxp"));
  EXPECT_TRUE(prompts->Asked().back().dialog.file_name.endsWith(QStringLiteral(".fxp")));
  // 0.9 differs from both 0.25 and 0.75, so a load that did nothing would fail the comparison.
  for (int i = 0; i < count; ++i) plugin->SetParameter(i, 0.9);
  prompts->Push({ScriptedPrompts::Kind::OpenDialog, 0, {}, FileDialogResult{{file}, 1}});
  w->LoadPreset(false);
  for (int i = 0; i < count; ++i) EXPECT_NEAR(plugin->GetParameter(i), saved[i], 1e-6) << i;
  // A bank file is not a preset: ignored.
  prompts->Push({ScriptedPrompts::Kind::SaveDialog, 0, {}, FileDialogResult{{file + ".fxb"}, 1}});
  w->SavePreset(true);
  for (int i = 0; i < count; ++i) plugin->SetParameter(i, 0.9);
  prompts->Push({ScriptedPrompts::Kind::OpenDialog, 0, {}, FileDialogResult{{file + ".fxb"}, 1}});
  w->LoadPreset(false);
  EXPECT_NEAR(plugin->GetParameter(0), 0.9, 1e-6);

  // The information page: id, file name and title, each value encoded.
  std::string opened;
  // Catches the address instead of opening a browser. Links is static and the lambda refers to a
  // local variable, so it must be reset before the test ends.
  TVSTWindow::Links.OpenAddress = [&](const std::string& a) {
    opened = a;
    return true;
  };
  w->vstinfobClick();
  TVSTWindow::Links.OpenAddress = nullptr;
  EXPECT_EQ(opened, w->LastInfoAddress);
  EXPECT_EQ(opened, "https://" + TVSTWindow::WebHost + "/plugins.php?type=vst&id=" +
                        std::to_string(static_cast<std::uint32_t>(plugin->uIDi)) +
                        "&filename=MaBitcrush-vst.so&title=" +
                        QUrl::toPercentEncoding(QString::fromStdString(GetPluginDisplayName(0, false)))
                            .toStdString());

  // The bypass switch.
  w->onpClick();
  EXPECT_TRUE(plugin->Paused);
  w->onpClick();
  EXPECT_FALSE(plugin->Paused);
  // The output combo moves the slot.
  w->trackcChange(4);  // track 3
  EXPECT_EQ(slot.Output, 3);
}

TEST_F(PluginWindowTest, SideChainSourcesOfAPlugInWithMoreThanTwoInputs) {
  const struct {
    int output;
    int entries;  // Default + sources
    bool default_enabled;
  } cases[] = {{0, 1, false}, {66, 1 + 8 + 2, true}, {72, 1 + 8 + 8, true}};
  // The number of sources depends on the plug-in's output: none for 0, which also disables
  // Default, 8 + 2 for 66 and 8 + 8 for 72. Default adds one entry in each case, giving 1, 11 and
  // 17.
  for (const auto& c : cases) {
    TVSTWindow* w = Open(kSideChain, c.output);
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->WindowPlugin->numInputs, 2);
    EXPECT_TRUE(w->tvst->findChild<QAction*>(QStringLiteral("pinputaction"))->isVisible());
    QMenu* menu = w->BuildSideChainMenu();
    ASSERT_EQ(menu->actions().size(), c.entries) << c.output;
    EXPECT_EQ(menu->actions()[0]->isEnabled(), c.default_enabled);
    if (c.output == 66) {
      EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Drums 1"));
      menu->actions().back()->trigger();
      // SideChain holds 66 where the caption is asked for with 65: the stored number is one above
      // the track index.
      EXPECT_EQ(PluginSlots[0].SideChain, 66);
      EXPECT_EQ(w->linput->text(), mixer::TrackMenuCaption(65));
    }
    if (c.output == 72) {
      // popup returns at once, where exec would wait for the user and stop the test.
      menu->popup(w->mapToGlobal(QPoint(20, 20)));
      test::ProcessUntil([&] { return menu->isVisible(); }, 500);
      test::SaveScreenshot(menu->grab().toImage(), QStringLiteral("plugin_window_side_chain_master"));
      menu->hide();
    }
    // Closes the plug-in so that the next case loads into slot 0 again, the slot checked above.
    ClosePlugin(nullptr, true);
  }
}

TEST_F(PluginWindowTest, MixerPanelListsTwoPlugInsInSlotOrderMovesAndBypassesThem) {
  TVSTPlugin* a = LoadPlugin(kNoEditor, nullptr, 0, 0);
  TVSTPlugin* b = LoadPlugin(kOwnEditor, nullptr, 0, 0);
  ASSERT_TRUE(a && b);
  // Both plug-ins go to the same output, so one strip has to list them together, in slot order.
  SetPluginOutput(a->SlotIndex, 1);
  SetPluginOutput(b->SlotIndex, 1);
  TMixerForm* mixer = CreateForm<TMixerForm>();
  mixer->move(10, 10);
  mixer->show();
  ASSERT_TRUE(test::ProcessUntil([&] { return mixer->windowHandle() && mixer->windowHandle()->isExposed(); }, 3000));
  mixer->raise();
  mixer->activateWindow();
  test::ProcessUntil([&] { return mixer->isActiveWindow(); }, 1000);
  mixer->SelectStrip(8 + 1);  // track 1 behind the drum strips
  ASSERT_EQ(mixer->vstl->count(), 2);
  // Each row carries its slot number as user data.
  EXPECT_EQ(mixer->vstl->item(0)->data(Qt::UserRole).toInt(), 0);
  EXPECT_EQ(mixer->vstl->item(1)->data(Qt::UserRole).toInt(), 1);
  EXPECT_TRUE(mixer->vstl->item(0)->text().contains(QString::fromStdString(GetPluginDisplayName(0, false))));
  EXPECT_EQ(mixer::VSTLine(1), QStringLiteral("2 VSTs"));
  test::SaveScreenshot(mixer->canvas->grab().toImage(), QStringLiteral("mixer_vst_panel_two_plugins"));
  // Down moves the first plug-in to slot 1.
  mixer->vstl->setCurrentRow(0);
  EXPECT_FALSE(mixer->pup->isEnabled());
  EXPECT_TRUE(mixer->pdown->isEnabled());
  mixer->pdown->trigger();
  EXPECT_EQ(PluginSlots[1].Plugin.get(), a);
  EXPECT_EQ(PluginSlots[0].Plugin.get(), b);
  // The selection moves along with the plug-in, so the Up action that follows brings the same one
  // back.
  EXPECT_EQ(mixer->vstl->currentRow(), 1);
  mixer->pup->trigger();
  EXPECT_EQ(PluginSlots[0].Plugin.get(), a);
  // A click on the state icon bypasses.
  const QRect r = mixer->vstl->visualItemRect(mixer->vstl->item(1));
  // visualItemRect is relative to the viewport, so the point is mapped from there. It lies 6
  // pixels from the row's left edge, on the icon, at half height.
  const QPoint icon = mixer->vstl->viewport()->mapToGlobal(r.topLeft() + QPoint(6, r.height() / 2));
  MoveTo(icon);
  // Waits until Qt sees the pointer at the icon, so that the click cannot arrive at the old
  // position.
  test::ProcessUntil([&] { return QCursor::pos() == icon; }, 1000);
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  test::ProcessUntil([&] { return b->Paused; }, 1000);
  EXPECT_TRUE(b->Paused);
  EXPECT_TRUE(mixer->vstl->item(1)->text().startsWith(QStringLiteral("[off]")));
  // The form goes while the plug-ins it lists still exist; TearDown closes them afterwards.
  delete mixer;
}

}  // namespace
}  // namespace sorv::testing
