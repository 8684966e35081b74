// A Debian plug-in with more parameters than a target has envelopes, automated in the automation editor and
// played through the fake output: the parameter an envelope is pointed at follows it tick by tick.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <filesystem>

#include "platform/forms/tests/qt_test_app.h"
#include "tools/modtool/render_tool.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/transport.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

const char* const kPlugin = "/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so";
constexpr int kAutomatedParam = 25;  // "mk", the makeup gain: continuous, read back as written

const bool lsp_core_held = [] {
  for (const char* core :
       {"/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", "/usr/lib/liblsp-r3d-glx-lib-1.0.8.so"})
    if (std::filesystem::exists(core)) ::dlopen(core, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return true;
}();

// The envelope's value at a tick, as a plug-in parameter (32768 = 1.0): straight lines between the points,
// the last value after the last point.
double EnvelopeValueAt(const TAutomationEnvelope& env, int tick, int ticks_per_line) {
  const int count = static_cast<int>(env.PointCount);
  for (int k = 0; k + 1 < count; ++k) {
    const double t0 = env.Points[k].Position * ticks_per_line,
                 t1 = env.Points[k + 1].Position * ticks_per_line;
    if (tick > t1) continue;
    const double v0 = env.Points[k].Value, v1 = env.Points[k + 1].Value;
    return (v0 + (v1 - v0) * (tick - t0) / (t1 - t0)) / 32768.0;
  }
  return env.Points[count - 1].Value / 32768.0;
}

class PluginAutomation : public testing::OutputTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPlugin)) GTEST_SKIP() << kPlugin << " is not installed";
    test::OffscreenApp();
    FT2Mode = false;
    InitModuleData();
    TrackCount = 4;
    modtool::InstallRenderEngine();
    InstallPlayerNeighbours(&player_);
    InstallPluginSlotServices(&services_);
    InitPluginSlots();
    InstallPluginHooks();
    SongLength = 1;
    OrderList[0] = 0;
    CurPattern = 0;
    CurPosition = 0;
    PatternRows[0] = 16;
    TicksPerLine = 6;
    SamplesPerTick = 160.0;  // 125 BPM at the fake device's 8000 Hz
    plugin_ = LoadPlugin(kPlugin, nullptr, 0, 0);
    ASSERT_NE(plugin_, nullptr);
    ASSERT_FALSE(plugin_->IsDummy());
    form_ = CreateForm<TAutoForm>();
    form_->resize(640, 320);
    form_->show();
    ASSERT_TRUE(test::ProcessUntil([&] { return !form_->Picture.isNull(); }));
    form_->RefreshAll();
  }
  void TearDown() override {
    StopSound();
    InstallPlayerNeighbours(nullptr);
    delete form_;
    ClosePlugin(nullptr, true);
    InstallPluginSlotServices(nullptr);
    ResetModule(kResetAll);
    InstallEngineServices(nullptr);
  }
  void RightClick(double line, double value) {
    const QPoint at(
        GraphX(line, PatternRows[0], form_->Manager.Width),
        GraphY(value, AutomationValueRange(0, form_->AutoTarget, form_->AutoParam), form_->Manager.Height));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, form_->envp->mapToGlobal(at), Qt::RightButton,
                    type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(form_->envp, &e);
    }
  }
  // Clicks envelope node n of the plug-in's target and points it at `param` through paramc.
  void PointEnvelope(int n, int param) {
    QTreeWidgetItem* node = form_->vstRoot->child(0);
    emit form_->paraml->itemClicked(node->child(n), 0);
    ASSERT_EQ(form_->AutoTarget, kFirstPluginTarget);
    ASSERT_EQ(form_->AutoParam, n);
    emit form_->paramc->activated(param);
  }

  PluginPlayerNeighbours player_;
  PluginSlotServices services_;
  TVSTPlugin* plugin_ = nullptr;
  TAutoForm* form_ = nullptr;
};

TEST_F(PluginAutomation, AnEnvelopePointedPastTheSixteenthParameterDrivesItWhilePlaying) {
  const int params = plugin_->GetNumParams();
  ASSERT_GT(params, 20);
  QTreeWidgetItem* node = form_->vstRoot->child(0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->data(0, Qt::UserRole).toInt(), kFirstPluginTarget);
  ASSERT_EQ(node->childCount(), 16);  // as many envelopes as a target has, not one per parameter
  // Each is named by its parameter, also where a track's envelope of that number has a name of its own.
  for (int n = 0; n < 16; ++n)
    EXPECT_EQ(node->child(n)->text(0), QString::fromStdString(plugin_->GetParamName(n))) << n;

  // paramc lists every parameter; the envelope's node takes the name of the one it now drives.
  PointEnvelope(15, params - 1);
  EXPECT_EQ(form_->paramc->count(), params);
  EXPECT_EQ(AutomationParamMaps[0][15], params - 1);
  EXPECT_EQ(form_->vstRoot->child(0)->child(15)->text(0),
            QString::fromStdString(plugin_->GetParamName(params - 1)));

  constexpr int kDriven = kAutomatedParam;
  PointEnvelope(3, kDriven);
  EXPECT_EQ(AutomationParamMaps[0][3], kDriven);
  EXPECT_EQ(form_->paramc->currentIndex(), kDriven);
  EXPECT_EQ(form_->vstRoot->child(0)->child(3)->text(0),
            QString::fromStdString(plugin_->GetParamName(kDriven)));
  // Up over the first half, down to a quarter over the second.
  RightClick(5, 4000);  // the first point lands at 0
  RightClick(8, 30000);
  RightClick(16, 8192);
  const TAutomationEnvelope* env = AutomationEnvelopeAt(0, kFirstPluginTarget, 3);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->PointCount, 3u);
  EXPECT_EQ(env->Points[0].Position, 0);
  EXPECT_EQ(env->Points[1].Position, 8);
  EXPECT_EQ(env->Points[2].Position, 16);
  EXPECT_NEAR(env->Points[1].Value, 30000, 400);
  EXPECT_EQ(AutomationTable[0][kFirstPluginTarget].Mask, 1u << 3);
  test::SaveScreenshot(form_->grab().toImage(), QStringLiteral("automation_plugin_loaded"));

  const double parameter3 = plugin_->GetParameter(3);  // what envelope 3 drove before it was pointed away
  UseCallbackThread = false;
  AccurateDevice = true;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(StartPlayback(kPlaySong));
  const int ticks = TicksPerLine;
  int last = -1, checked = 0;
  double lowest = 2.0, highest = -1.0;
  // Each round mixes 512 frames, three ticks and a bit; after it the player stands at the next tick.
  WriteOffset = 0;
  for (int round = 0; round < 200; ++round) {
    timer.Fire();
    backend.Wave.Advance(512 * 125);
    const int next = PlayRow * ticks + PlayTick;
    if (next <= last || PlayOrder != 0) break;  // the song ended or wrapped
    last = next;
    if (next == 0) continue;
    const double value = plugin_->GetParameter(kDriven);
    EXPECT_NEAR(value, EnvelopeValueAt(*env, next - 1, ticks), 0.005) << "tick " << next - 1;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    ++checked;
  }
  EXPECT_GT(last, 14 * ticks) << "the song did not play through the pattern";
  EXPECT_GT(checked, 20);
  EXPECT_NEAR(highest, env->Points[1].Value / 32768.0, 0.02);
  EXPECT_LT(lowest, 0.2);
  EXPECT_DOUBLE_EQ(plugin_->GetParameter(3), parameter3);
}

}  // namespace
}  // namespace sorv
