// The mixer window on the test display with real events (xdotool): on and solo switches with the audible
// mask after each click, the DR switch, fader drags, the volume keys on a track and on the master, the wheel,
// equaliser drags and right clicks, renaming, the output menus; then the module is saved and loaded back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/mixer/tests/mixer_fixture.h"
#include "tracker/editors/mixer/tests/xdo.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_loader.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;


class MixerX11Test : public MixerModule {
 protected:
  void SetUp() override {
    if (test::X11App() == nullptr) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    if (!RunXdo({QStringLiteral("version")})) GTEST_SKIP() << "xdotool is missing";
    MixerModule::SetUp();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    form = CreateForm<TMixerForm>();
    form->move(10, 10);
    form->show();
    ASSERT_TRUE(test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    form->FormResize();
    form->activateWindow();
    test::ProcessUntil([&] { return form->isActiveWindow(); }, 1000);
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    delete form;
    SetPromptService(nullptr);
    MixerModule::TearDown();
  }
  // The strip that shows a track (drum strips come first).
  int StripX(int track) { return form->StripX(mixer::StripOfTrack(form->Strips, track, true)); }
  QPoint At(int x, int y) { return form->canvas->mapToGlobal(QPoint(x, y)); }
  void Xdo(const QStringList& args) {
    ASSERT_TRUE(RunXdo(args)) << args.join(' ').toStdString();
    test::ProcessUntil([] { return false; }, 40);
  }
  void Move(QPoint p) { Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}); }
  void Click(int x, int y, int button = 1) {
    Move(At(x, y));
    Xdo({QStringLiteral("click"), QString::number(button)});
  }
  void Key(const char* k) { Xdo({QStringLiteral("key"), QString::fromLatin1(k)}); }
  std::string Audible() const {
    std::string s;
    for (int t : {0, 1, 2, 3, 64, 65}) s += TrackAudible[t] ? '1' : '0';
    return s;
  }

  TMixerForm* form = nullptr;
  ScriptedPrompts* prompts = nullptr;
  bool started = false;
};

TEST_F(MixerX11Test, OnAndSoloClicksWithTheAudibleMaskAfterEach) {
  ASSERT_EQ(form->VisibleStrips, 16);
  const int header = form->L.HeaderTop + 6, solo = form->L.SoloTop + 6;
  const struct {
    char what;  // 's' solo switch, 'm' the master's solo button, 'o' on switch
    int track;
    const char* audible;
    bool solo_active;
  } steps[] = {
      {'s', 1, "010000", true},  {'s', 2, "011000", true},  {'m', 0, "111111", false},
      {'s', 3, "000100", true},  {'m', 0, "111111", false}, {'m', 0, "000100", true},
      {'s', 64, "000110", true}, {'o', 3, "000110", true},  {'s', 3, "000010", true},
      {'s', 64, "111011", false}, {'o', 0, "011011", false},
  };
  for (const auto& s : steps) {
    if (s.what == 's') {
      Click(StripX(s.track) + 24, solo);
    } else if (s.what == 'm') {
      Click(30, solo);
    } else {
      Click(StripX(s.track) + 36, header);
    }
    EXPECT_EQ(Audible(), s.audible) << s.what << " " << s.track;
    EXPECT_EQ(Tracks[72].Solo, s.solo_active) << s.what << " " << s.track;
  }
  // The DR switch hides and shows the drum strips.
  Click(67, header);
  EXPECT_FALSE(form->DrumsShown);
  EXPECT_EQ(form->Strips.Map[0], 0);
  Click(67, header);
  EXPECT_TRUE(form->DrumsShown);
  EXPECT_EQ(form->Strips.Map[0], 64);
}

TEST_F(MixerX11Test, FaderDragKeysAndWheelOnATrackAndTheMaster) {
  const int top = form->L.MeterTop;
  const int x = StripX(2);
  // Drag the knob of track 2 down by 29 pixels from its unity place.
  const int o = (65535 - 32768) * 116 / 65535;
  Move(At(x + 12, top + o + 6));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int dy : {10, 20, 29}) Move(At(x + 12, top + o + 6 + dy));
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_EQ(Tracks[2].Volume, 65535 - (o + 29) * 65535 / 116);
  // A click above the knob adds 4096.
  const int before = Tracks[2].Volume;
  Click(x + 12, top + 2);
  EXPECT_EQ(Tracks[2].Volume, before + 4096);

  // Keys on the selected strip, by scan code.
  const struct {
    const char* key;
    int track_after, master_after;
  } keys[] = {
      {"Home", 32768, 32768}, {"Home", 65535, 32768}, {"End", 32768, 0},   {"End", 0, 0},
      {"Up", 256, 256},       {"Prior", 4352, 4352},  {"Down", 4096, 4096}, {"Next", 0, 0},
      {"Next", 0, 0},         {"Home", 32768, 32768}, {"Up", 33024, 32768},
  };
  Click(x + 12, top + 2);  // selects track 2
  Tracks[2].Volume = 1000;
  Key("End");
  EXPECT_EQ(Tracks[2].Volume, 0);
  for (const auto& k : keys) {
    Key(k.key);
    EXPECT_EQ(Tracks[2].Volume, k.track_after) << k.key;
  }
  Click(8 + 12, top + 120);  // the master's fader, below its knob: selects it
  Tracks[72].Volume = 1000;
  Key("End");
  for (const auto& k : keys) {
    Key(k.key);
    EXPECT_EQ(Tracks[72].Volume, k.master_after) << "master " << k.key;
  }
  // The wheel with the master selected: + 4096 per notch, held to 32768; Left from the master goes to the
  // last strip.
  Tracks[72].Volume = 20000;
  Move(At(400, 100));
  Xdo({QStringLiteral("click"), QStringLiteral("4")});
  EXPECT_EQ(Tracks[72].Volume, 24096);
  Key("Left");
  EXPECT_EQ(form->Selected, form->Strips.Count - 1);
  Key("Right");
  EXPECT_EQ(form->Selected, 72);
  // Without a selection the wheel scrolls the strips.
  Key("Escape");
  EXPECT_EQ(form->Selected, 255);
  form->Client()->resize(276 + 6 * 56, form->L.ClientHeight);
  form->FormResize();
  ASSERT_EQ(form->VisibleStrips, 6);
  Move(At(400, 100));
  Xdo({QStringLiteral("click"), QStringLiteral("5")});
  Xdo({QStringLiteral("click"), QStringLiteral("5")});
  EXPECT_EQ(form->FirstStrip, 2);
  EXPECT_EQ(Tracks[72].Volume, 24096);
}

TEST_F(MixerX11Test, EqualiserDragsRightClicksAndRename) {
  const int x = StripX(1), eq = form->L.EQTop;
  const auto& k0 = mixer::kEQKnobs[0];
  // Sideways: 100 pixels give 100 x 36 / 5000 dB; upwards ten times as much.
  Move(At(x + k0.cx, eq + k0.cy));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  Xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("100"), QStringLiteral("0")});
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_NEAR(TrackEQ[1].LowGain, 0.72f, 1e-4);
  Move(At(x + k0.cx, eq + k0.cy));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  Xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"), QStringLiteral("-100")});
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_NEAR(TrackEQ[1].LowGain, 0.72f + 7.2f, 1e-4);
  // The pointer comes back where the drag started.
  EXPECT_EQ(QCursor::pos(), At(x + k0.cx, eq + k0.cy));
  // Mid Frequency sideways: 100 pixels give 0.02.
  const auto& k3 = mixer::kEQKnobs[3];
  Move(At(x + k3.cx, eq + k3.cy));
  Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  Xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("100"), QStringLiteral("0")});
  Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  EXPECT_NEAR(TrackEQ[1].MidCentre, 0.52f, 1e-4);
  // A right click on a gain knob sets 0 dB; on Mid Frequency it changes nothing.
  Click(x + k3.cx, eq + k3.cy, 3);
  EXPECT_NEAR(TrackEQ[1].MidCentre, 0.52f, 1e-4);
  Click(x + k0.cx, eq + k0.cy, 3);
  EXPECT_EQ(TrackEQ[1].LowGain, 0.0f);
  // The corner switches the equaliser.
  Click(x + 6, eq + 4);
  EXPECT_FALSE(TrackEQOn[1]);

  // Rename: the answer is cut to 30 characters.
  prompts->Push({ScriptedPrompts::Kind::InputBox, 0, QStringLiteral("A bass line with a very long name indeed"), {}});
  Click(x + 26, form->L.MeterTop + 138);
  ASSERT_FALSE(prompts->Asked().empty());
  EXPECT_EQ(prompts->Asked().back().caption, QStringLiteral("Track label:"));
  EXPECT_EQ(TrackNames[1].Str(), "A bass line with a very long n");
  test::SaveScreenshot(form->canvas->grab().toImage(), QStringLiteral("mixer_x11_after_edits"));
}

TEST_F(MixerX11Test, OutputMenusRouteOnlyToLaterTracksAndSurviveSaveAndLoad) {
  const int out = form->L.MeterTop + 155;
  // The last track: only "Master".
  Click(StripX(7) + 26, out, 3);
  ASSERT_TRUE(test::ProcessUntil([&] { return form->outpopup->isVisible(); }, 1000));
  ASSERT_EQ(form->outpopup->actions().size(), 1);
  EXPECT_EQ(form->outpopup->actions()[0]->text(), QStringLiteral("Master"));
  Key("Escape");
  // Track 2 to track 5, chosen in the menu.
  Click(StripX(2) + 26, out, 3);
  ASSERT_TRUE(test::ProcessUntil([&] { return form->outpopup->isVisible(); }, 1000));
  QAction* target = nullptr;
  for (QAction* a : form->outpopup->actions())
    if (a->text() == QStringLiteral("Track 5")) target = a;
  ASSERT_NE(target, nullptr);
  const QRect r = form->outpopup->actionGeometry(target);
  Move(form->outpopup->mapToGlobal(r.center()));
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_EQ(Tracks[2].Output, 5);
  EXPECT_EQ(mixer::OutputCaption(2), QStringLiteral("Track 5"));

  // What the module file keeps of the mixer (volumes, routing, labels, equalisers; the on, solo and
  // equaliser switches are play state, not song data), saved and loaded back.
  Tracks[4].Volume = 12345;
  TrackEQ[6] = {3.5f, -2.0f, 1.0f, 0.25f, 0.75f};
  TrackNames[2].Assign("Pad");
  const fs::path file = fs::temp_directory_path() / ("sorv_mixer_" + std::to_string(::getpid()) + ".vq2");
  ASSERT_TRUE(SaveVQ2Module(file));
  ResetModule(kResetAll);
  ASSERT_EQ(Tracks[2].Output, 0);
  ASSERT_TRUE(LoadModuleFile(file, false));
  fs::remove(file);
  const struct {
    int track;
    int volume, output;
    const char* name;
  } tracks[] = {{1, 32768, 0, ""}, {2, 32768, 5, "Pad"}, {3, 32768, 0, "A very long track label"},
                {4, 12345, 0, ""}};
  for (const auto& t : tracks) {
    EXPECT_EQ(Tracks[t.track].Volume, t.volume) << t.track;
    EXPECT_EQ(Tracks[t.track].Output, t.output) << t.track;
    EXPECT_EQ(TrackNames[t.track].Str(), t.name) << t.track;
  }
  EXPECT_FLOAT_EQ(TrackEQ[6].LowGain, 3.5f);
  EXPECT_FLOAT_EQ(TrackEQ[6].MidGain, -2.0f);
  EXPECT_FLOAT_EQ(TrackEQ[6].MidWidth, 0.75f);
}

// With the corpus: a routing chosen in the menu renders like the same routing set in code.
TEST_F(MixerX11Test, RoutingChosenInTheMenuRendersLikeRoutingSetInCode) {
  const char* corpus = std::getenv("SORVINAXEL_CORPUS");
  if (corpus == nullptr || *corpus == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  const fs::path song = fs::path(corpus) / "it" / "gd-ite.it";  // five channels
  const fs::path dir = fs::temp_directory_path() / ("sorv_mixer_render_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto load = [&] {
    ASSERT_TRUE(LoadModuleFile(song, false));
    ASSERT_FALSE(FT2Mode);
    // What passes through track 3's bus is heard through its equaliser.
    TrackEQ[3] = {-18.0f, -18.0f, -18.0f, 0.5f, 0.5f};
  };
  // By the menu: track 0 to track 3.
  load();
  form->ApplyModuleMode(false);
  form->FormResize();
  Click(StripX(0) + 26, form->L.MeterTop + 155, 3);
  ASSERT_TRUE(test::ProcessUntil([&] { return form->outpopup->isVisible(); }, 1000));
  QAction* target = nullptr;
  for (QAction* a : form->outpopup->actions())
    if (a->data().toInt() == 3 && !a->isSeparator()) target = a;
  ASSERT_NE(target, nullptr);
  Move(form->outpopup->mapToGlobal(form->outpopup->actionGeometry(target).center()));
  Xdo({QStringLiteral("click"), QStringLiteral("1")});
  ASSERT_EQ(Tracks[0].Output, 3);
  ASSERT_TRUE(SaveVQ2Module(dir / "menu.vq2"));
  // In code.
  load();
  Tracks[0].Output = 3;
  UpdateTrackRouting();
  ASSERT_TRUE(SaveVQ2Module(dir / "code.vq2"));
  // Unrouted.
  load();
  ASSERT_TRUE(SaveVQ2Module(dir / "plain.vq2"));

  auto render = [&](const char* name) {
    QProcess p;
    p.start(QStringLiteral(SORV_MODTOOL),
            {QStringLiteral("render"), QString::fromStdString((dir / name).string()),
             QString::fromStdString((dir / (std::string(name) + ".wav")).string()), QStringLiteral("--frames"),
             QStringLiteral("300000")});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::ifstream in(dir / (std::string(name) + ".wav"), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const auto menu = render("menu.vq2"), code = render("code.vq2"), plain = render("plain.vq2");
  ASSERT_GT(menu.size(), 1000u);
  EXPECT_TRUE(menu == code);
  EXPECT_FALSE(menu == plain);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace sorv::testing
