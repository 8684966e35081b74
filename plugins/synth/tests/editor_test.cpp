// The synthesizer's editor on the headless window backend: the pages as images (written to the build
// folder) checked at the layout's positions, the page toggle and its window size, the refresh protocol,
// knob modes, the mouse through scripted buttons, the option menu, the export dialog and a missing page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"
#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/framework/sys.h"
#include "plugins/synth/editor/synth_editor.h"
#include "plugins/synth/synth_plugin.h"
#include "plugins/synth/synth_support.h"

namespace {

namespace fs = std::filesystem;
using namespace sorv::synth;
using vstgui::CPoint;
using vstgui::CRect;

// What the editor asked of the host: parameter index with value, and window width with height.
struct HostLog {
  std::vector<std::pair<int, float>> automated;
  std::vector<std::pair<std::intptr_t, std::intptr_t>> sizes;
};
// Global because the host callback is a plain function without a pointer to the test; SetUp
// empties it.
HostLog g_log;

// Plays the host. It announces VST 2.4, records automation and size requests, and answers 1 to a
// size request to say it was accepted. Every other opcode gets 0.
std::intptr_t hostCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*,
                           float opt) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterAutomate) g_log.automated.emplace_back(index, opt);
  if (opcode == audioMasterSizeWindow) {
    g_log.sizes.emplace_back(index, value);
    return 1;
  }
  return 0;
}

fs::path outputDir() {
  fs::path dir = SORV_SYNTH_EDITOR_PNG_DIR;
  fs::create_directories(dir);
  return dir;
}

// A picture of the window, stored row by row. at() drops the top byte, so that only the colour is
// compared, and does not check its coordinates.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
  void save(const std::string& name) const {
    std::string error;
    EXPECT_TRUE(winui::WritePng((outputDir() / name).string(), px.data(), width, height, error)) << error;
  }
};

// The box holding every pixel that differs (empty: none).
CRect difference(const Image& a, const Image& b) {
  // Starts inside out, so the first differing pixel sets all four sides; a right side still at -1
  // means there was none. Right and bottom lie one past the last pixel. Both pictures must have
  // the same size, as the loops follow the first one.
  CRect box(1 << 20, 1 << 20, -1, -1);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y))
        box = CRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                    std::max(box.bottom, y + 1));
  return box.right < 0 ? CRect() : box;
}

// Gives each test a headless host window, a plug-in and its editor, which is created but not yet
// open. Tests open it themselves, because some check what happens before or instead of opening.
class SynthEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = {};
    backend = &winui::UseHeadlessBackend();
    // Answers queued by an earlier test would otherwise be taken by the next dialog or menu.
    winui::ClearScriptedAnswers();
    host = backend->addHostWindow(0, 0, 724, 266);
    plugin = std::make_unique<SynthPlugin>(&hostCallback);
    plugin->setParameter(87, 0);  // circular knobs; the setting outlives the plug-in
    editor = CreateSynthEditor(plugin.get());
  }
  void TearDown() override {
    // The script belonged to the test body that has just ended, so the pointer to it goes first.
    vstgui::SetInputSource(nullptr);
    plugin->setParameter(87, 0);
    // The editor belongs to the plug-in and must be closed while the plug-in still exists; the
    // host window goes only after both.
    editor->close();
    plugin.reset();
    backend->removeHostWindow(host);
    winui::SetBackend(nullptr);
  }
  void open() {
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
    settle();
  }
  // Changes are drawn at idle, not when they are made. Several rounds also cover work that the
  // first idle sets off.
  void settle() {
    for (int i = 0; i < 3; ++i) editor->idle();
  }
  // Reads what the window last presented and does not cause a redraw, so a test can also show that
  // nothing has been drawn yet.
  Image shot() {
    Image i;
    i.px = backend->presented(editor->getFrame()->getWindow(), &i.width, &i.height);
    return i;
  }
  // The area (x, y, w, h) of the window shows the bitmap's piece at (sx, sy).
  void expectPiece(const Image& img, int x, int y, int w, int h, int id, int sx, int sy, const char* what) {
    // Ids 128 and 399 yield no bitmap here and end in the failed assertion below, so this helper
    // cannot compare their pieces.
    vstgui::CBitmap* b = id == 128 || id == 399 ? nullptr : editor->Bitmap(id);
    ASSERT_TRUE(b) << what;
    // Counts the wrong pixels and reports one number instead of a failure for each.
    int wrong = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) wrong += img.at(x + i, y + j) != b->pixel(sx + i, sy + j);
    EXPECT_EQ(wrong, 0) << what;
  }
  winui::HeadlessBackend* backend = nullptr;
  std::uintptr_t host = 0;
  std::unique_ptr<SynthPlugin> plugin;
  SynthMainEditor* editor = nullptr;
};

TEST_F(SynthEditorTest, PageOneAtTheDefaults) {
  ERect* r = nullptr;
  ASSERT_EQ(editor->getRect(&r), 1);
  EXPECT_EQ(r->right - r->left, 724);
  EXPECT_EQ(r->bottom - r->top, 266);
  open();
  const Image img = shot();
  ASSERT_EQ(img.width, 724);
  ASSERT_EQ(img.height, 266);
  img.save("page1-defaults.png");
  // Knobs: the strip frame of their value, from their knob set.
  struct Knob {
    int index, strip, x, y;
  };
  const Knob knobs[] = {{8, 221, 162, 25},  {11, 221, 62, 153},  {12, 312, 112, 153}, {17, 313, 312, 25},
                        {23, 314, 462, 25}, {44, 314, 512, 153}, {54, 313, 312, 220}, {25, 314, 637, 24}};
  for (const Knob& k : knobs) {
    auto* knob = dynamic_cast<StripKnob*>(editor->Link(k.index).Main());
    ASSERT_TRUE(knob) << k.index;
    EXPECT_EQ(knob->getViewSize(), CRect(k.x, k.y, k.x + 25, k.y + 25));
    // The expected frame comes from the plug-in's present position, so changed defaults do not
    // break this test. The pixels are then compared with the strip itself.
    const CPoint cell = knob->FrameCell(plugin->PositionOf(k.index));
    expectPiece(img, k.x, k.y, 25, 25, k.strip, cell.h * 25, cell.v * 25, "knob");
  }
  // Option menus on their backgrounds, the current entry written over them.
  expectPiece(img, 72, 19, 45, 1, 317, 0, 0, "Osc 1 Wave 1 menu top edge");
  // Only the top pixel row is compared, because the entry's text is written over the rows below
  // it.
  expectPiece(img, 391, 82, 98, 1, 282, 0, 0, "Mod.Dest. 1 menu top edge");
  // Compares the first four characters only, so padding after the name does not matter.
  EXPECT_EQ(editor->Link(0).Menu()->getEntry(editor->Link(0).Menu()->getCurrent()).substr(0, 4), "Sine");
  // Cycle switches: as wide as the bitmap, one state high.
  auto* envMode = editor->Link(14).Main();
  EXPECT_EQ(envMode->getViewSize(), CRect(209, 164, 229, 176));
  // States are stacked in the bitmap, 12 rows each: frame 1 starts at row 12.
  expectPiece(img, 209, 164, 20, 12, 227, 0, 12 * static_cast<CycleSwitch*>(envMode)->Frame(),
              "Filter Env Mode");
  EXPECT_EQ(editor->Link(46).Main()->getViewSize(), CRect(525, 82, 555, 94));
  // The grid: the unselected half with the selected cell from the lower half.
  auto* grid = static_cast<GridSelector*>(editor->Link(10).Main());
  EXPECT_EQ(grid->getViewSize(), CRect(60, 195, 184, 207));
  const CRect cell = grid->SelectedCell();
  // Selected cells are taken from the lower half of the bitmap, which starts at row 12, at the
  // same horizontal offset as in the grid.
  expectPiece(img, cell.left, 195, 31, 12, 274, cell.left - 60, 12, "selected filter type");
  // Picks a cell that is surely not selected: the first one, or the second at 91 when the first is
  // selected.
  const int other = cell.left == 60 ? 91 : 60;
  expectPiece(img, other, 195, 31, 12, 274, other - 60, 0, "unselected filter type");
  // The LED half as high as its bitmap, lit while the chorus is wet.
  EXPECT_EQ(editor->Link(93).Main()->getViewSize(), CRect(306, 213, 313, 220));
  // The lit picture lies 7 rows below the dark one; the threshold keeps a value of practically
  // zero dark.
  expectPiece(img, 306, 213, 7, 7, 310, 0, plugin->PositionOf(93) > 0.00001f ? 7 : 0, "chorus LED");
  // The amount displays: filled in the display colour.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(img.at(359, 83 + 10 * k), 0xACFFB1u) << k;
  // The program name field and the spin buttons are where the layout says.
  EXPECT_EQ(editor->Link(80).TextField()->getViewSize(), CRect(509, 208, 609, 221));
  EXPECT_EQ(editor->Link(47).Main()->getViewSize(), CRect(510, 99, 570, 114));
  EXPECT_EQ(editor->Link(51).Main()->getViewSize(), CRect(561, 164, 621, 179));
  EXPECT_EQ(editor->TableControl(59)->Kind(), kPageSwitch);
  EXPECT_EQ(editor->TableControl(85)->Kind(), kPageSwitch);
}

TEST_F(SynthEditorTest, PageToggleAsksTheHostAndIsKeptOverCloseAndOpen) {
  open();
  // A click in the bottom zone of page 1 leads to page 2.
  backend->click(510, 250);
  settle();
  EXPECT_TRUE(editor->Page2Shown());
  // The host must be asked exactly once, with width and height in that order.
  EXPECT_EQ(g_log.sizes, (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{724, 266}}));
  const Image page2 = shot();
  page2.save("page2-version.png");
  // Counts the bright pixels where the version text stands. The mask accepts any colour with all
  // three channels at 0xC0 or more, so smoothed edges do not need exact white.
  int white = 0;
  for (int y = 74; y < 86; ++y)
    for (int x = 377; x < 425; ++x) white += (page2.at(x, y) & 0xC0C0C0) == 0xC0C0C0;
  EXPECT_GT(white, 10) << "the version text";
  auto* knobMode = static_cast<CycleSwitch*>(editor->Link(87).Main());
  EXPECT_EQ(knobMode->getViewSize(), CRect(444, 100, 484, 112));
  expectPiece(page2, 444, 100, 40, 12, 240, 0, 12 * knobMode->Frame(), "knob movement switch");
  editor->close();
  EXPECT_EQ(editor->getFrame(), nullptr);
  open();
  EXPECT_TRUE(editor->Page2Shown());
  // The picture after opening again must equal the one from before the close, pixel for pixel.
  const CRect changed = difference(page2, shot());
  EXPECT_EQ(changed, CRect()) << "opened again on page 2";
  backend->click(300, 30);  // the top zone leads back
  settle();
  EXPECT_FALSE(editor->Page2Shown());
  // One request was logged before the close; opening on page 2 and returning to page 1 bring the
  // total to three.
  EXPECT_EQ(g_log.sizes.size(), 3u);
}

TEST_F(SynthEditorTest, AHostChangeRedrawsOnlyItsControlAtTheNextIdle) {
  open();
  const Image before = shot();
  // The parameter is set the way a host does it, past the control, so the editor has to pick up
  // the change by itself.
  plugin->setParameter(11, 0.9f);
  EXPECT_EQ(difference(before, shot()), CRect()) << "nothing before the idle";
  // A single idle instead of settle(), because the change has to show at the very next one.
  editor->idle();
  const Image after = shot();
  after.save("page1-cutoff-0.9.png");
  const CRect changed = difference(before, after);
  EXPECT_GT(changed.width(), 0);
  // The limits are the rectangle of knob 11, which starts at (62, 153) and is 25 pixels wide and
  // high. A pixel changed outside it means that more than this control was redrawn.
  EXPECT_GE(changed.left, 62);
  EXPECT_GE(changed.top, 153);
  EXPECT_LE(changed.right, 87);
  EXPECT_LE(changed.bottom, 178);
}

// Counts the refresh calls the protocol makes.
class CountingEditor : public SynthMainEditor {
 public:
  using SynthMainEditor::SynthMainEditor;
  // Counts first and then does the real work, so the editor under test behaves as usual.
  void RefreshAll() override {
    ++all;
    SynthMainEditor::RefreshAll();
  }
  // Also counts the calls that a full refresh makes for single parameters, which is why the test
  // expects both counters to rise then.
  void RefreshParameter(int index) override {
    ++single;
    SynthMainEditor::RefreshParameter(index);
  }
  int all = 0, single = 0;
};

TEST_F(SynthEditorTest, RefreshProtocolAndKnobModes) {
  auto* counting = new CountingEditor(plugin.get());
  // The plug-in takes over the new editor and drops the old one. The fixture's pointer must follow
  // at once, or TearDown would close an object that is gone.
  plugin->setEditor(counting);  // the first editor goes
  editor = counting;
  open();
  // The numbers on both sides of the limit: 32 waiting parameters are refreshed one by one, while
  // a 33rd turns them into one full refresh.
  for (int n : {32, 33}) {
    // Opening has already refreshed the controls, so the counters are set back before each round.
    counting->all = counting->single = 0;
    for (int i = 0; i < n; ++i) counting->NotifyParameter(i);
    counting->idle();
    EXPECT_EQ(counting->all, n == 33 ? 1 : 0) << n;
    // The full refresh makes 98 single calls, one for each of the 94 parameters and four for the
    // amount displays.
    EXPECT_EQ(counting->single, n == 33 ? 94 + 4 : 32) << n << " (a full refresh also updates the displays)";
  }
  counting->NotifyParameter(54);
  EXPECT_EQ(counting->PendingCount(), 2) << "the chorus LED follows";
  counting->idle();
  // Mod.Dest. 1 sets the time mode of the first amount display.
  SynthParam* destination = plugin->GetAutomationParam(76);
  ASSERT_TRUE(destination);
  for (auto [value, mode] : {std::pair{9, 12}, {2, 24}, {3, 24}, {0, 0}}) {
    // Works on a copy, which turns the raw value into a position from 0 to 1 without changing the
    // plug-in's own parameter. The plug-in then gets that position through setParameter.
    SynthParam probe = *destination;
    probe.SetValue(value);
    plugin->setParameter(76, probe.Position());
    counting->idle();
    EXPECT_EQ(static_cast<ValueDisplay*>(counting->Link(40).Main())->TimeMode(), mode) << value;
  }
  // Modes 0 and 1 mean circular and store 0 in parameter 87; 2 and the out-of-range 7 mean linear
  // and store 1. The knobs checked must all follow the switch.
  for (auto [mode, circular] : {std::pair{2, false}, {0, true}, {1, true}, {7, false}}) {
    EXPECT_EQ(counting->setKnobMode(mode), 1);
    EXPECT_FLOAT_EQ(plugin->PositionOf(87), circular ? 0.0f : 1.0f) << mode;
    for (int index : {8, 11, 44, 56}) EXPECT_EQ(counting->Link(index).Main()->Circular(), circular) << mode;
  }
}

TEST_F(SynthEditorTest, MouseOnKnobsAndMenus) {
  open();
  vstgui::ScriptedInput drag;
  // The press lands on the knob's centre, which changes nothing in linear mode. The move to y 195
  // then counts as 30 pixels down.
  drag.hold(vstgui::kLButton, CPoint(74, 165), 30).hold(vstgui::kLButton, CPoint(74, 195), 30);
  vstgui::SetInputSource(&drag);
  editor->setKnobMode(2);  // linear: 30 pixels down is an eighth of the range
  const float start = plugin->PositionOf(11);
  backend->click(74, 165);
  settle();
  // Must hold before the last entry is read, since back() needs a list that is not empty.
  ASSERT_FALSE(g_log.automated.empty());
  EXPECT_EQ(g_log.automated.back().first, 11);
  // An eighth of the range is 30 / 240 = 0.125; the lower limit covers a start below that.
  EXPECT_NEAR(plugin->PositionOf(11), std::max(start - 30.0f / 240, 0.0f), 0.01f);
  vstgui::ScriptedInput reset;
  // Ctrl with the left button puts the knob back to its default, undoing the drag above.
  reset.hold(vstgui::kLButton | vstgui::kControl, CPoint(74, 165), 20);
  vstgui::SetInputSource(&reset);
  backend->click(74, 165);
  settle();
  EXPECT_FLOAT_EQ(plugin->PositionOf(11), editor->Link(11).Main()->getDefaultValue());
  // A menu entry picked: Osc 1 Wave 1 becomes the third wave.
  vstgui::SetInputSource(nullptr);
  // The answer is queued before the click because the menu asks for it while the click is being
  // handled. Answers count from 1, so "3" is entry 2.
  winui::QueueScriptedAnswer("3");
  backend->click(80, 25);
  settle();
  char text[64] = {};
  plugin->getParameterDisplay(0, text);
  EXPECT_STREQ(text, "Sawtooth");
  EXPECT_EQ(editor->Link(0).Menu()->getCurrent(), 2);
}

TEST_F(SynthEditorTest, ExportDialogWritesAProgramFileThatLoadsTheSameChunk) {
  open();
  const fs::path dir = outputDir() / "export";
  // Removes the output of earlier runs, so finding the file below proves that this run wrote it.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "pad.fxp";
  SynthParam* cutoff = plugin->GetAutomationParam(11);
  ASSERT_TRUE(cutoff);
  plugin->setParameter(11, 0.3f);
  // The dialog takes its file name from the queue, so the answer has to be there before the button
  // is clicked.
  winui::QueueScriptedAnswer(file.string());
  backend->click(660, 214);
  // The click alone does not finish the export; the idle calls carry it through.
  for (int i = 0; i < 4; ++i) editor->idle();
  ASSERT_TRUE(fs::exists(file));
  std::string kept;
  EXPECT_TRUE(ReadSettingString("FileDialog", kept));
  EXPECT_EQ(fs::path(kept), dir) << "the folder is kept, the process's directory is not touched";
  // A second plug-in knows nothing of the first one's values, so the matching position can only
  // have come from the file.
  SynthPlugin second(&hostCallback);
  ASSERT_TRUE(second.ReadFxp(file.string()));
  plugin->BuildInstrumentChunk(0, 0);
  second.BuildInstrumentChunk(0, 0);
  EXPECT_FLOAT_EQ(second.PositionOf(11), plugin->PositionOf(11));
  // Saving onto it again and answering No leaves the file alone.
  const auto size = fs::file_size(file);
  const auto time = fs::last_write_time(file);
  plugin->setParameter(11, 0.8f);
  winui::QueueScriptedAnswer(file.string());
  // Answers are used in the order queued: first the file name, then No to the question about
  // replacing the file.
  winui::QueueScriptedAnswer("IDNO");
  backend->click(660, 214);
  for (int i = 0; i < 5; ++i) editor->idle();
  EXPECT_EQ(fs::file_size(file), size);
  EXPECT_EQ(fs::last_write_time(file), time);
}

// The link's creation operations the editor does not use: each gives its kind, and knob labels show the
// parameter's name and display text.
TEST_F(SynthEditorTest, FurtherCreationOperations) {
  open();
  // Links are held by pointer, so the address handed out for one stays valid while the vector
  // grows.
  std::vector<std::unique_ptr<ParamLink>> links;
  auto link = [&] { return links.emplace_back(std::make_unique<ParamLink>()).get(); };
  GuiPage* page = editor->Page1();
  vstgui::CBitmap* led = editor->Bitmap(310);
  // Each case makes one kind of control for the same parameter. The order matters: the checks
  // after the loop take the knob as the first link and the label as the last view on the page.
  struct Case {
    const char* what;
    std::function<vstgui::CView*(ParamLink*)> make;
    int kind;
  };
  const Case cases[] = {
      {"knob",
       [&](ParamLink* l) {
         return l->CreateKnob(57, editor, plugin.get(), page, 600, 236, editor->Bitmap(221), 40);
       },
       kLinkKnob},
      {"bitmap slider",
       [&](ParamLink* l) {
         return l->CreateBitmapSlider(57, editor, plugin.get(), page, 40, 240, 140, 8, led, 30);
       },
       kLinkBitmapSlider},
      {"slider",
       [&](ParamLink* l) {
         return l->CreateSlider(57, editor, plugin.get(), page, 60, 250, 4, 1, editor->Bitmap(274));
       },
       kLinkSlider},
      {"number display",
       [&](ParamLink* l) {
         return l->CreateNumberDisplay(57, editor, plugin.get(), page, 200, 240, 30, 10, {0, 0, 0});
       },
       kLinkNumberDisplay},
      {"preview pad",
       [&](ParamLink* l) { return l->CreatePreviewPad(57, editor, plugin.get(), page, 240, 240, led); },
       kLinkPreviewPad},
      {"label",
       [&](ParamLink* l) { return l->CreateLabel(57, editor, plugin.get(), page, 250, 240, 40, 10); },
       kLinkAttached},
  };
  for (const Case& c : cases) {
    ParamLink* l = link();
    vstgui::CView* made = c.make(l);
    ASSERT_TRUE(made) << c.what;
    EXPECT_EQ(l->Kind(), c.kind) << c.what;
    // The new control must have joined the page, which from then on removes it together with the
    // other views.
    EXPECT_TRUE(page->isChild(made)) << c.what;
  }
  char name[64] = {}, display[64] = {};
  plugin->getParameterName(57, name);
  plugin->getParameterDisplay(57, display);
  // The first link is the knob, whose value label must show the text the plug-in gives to a host.
  EXPECT_STREQ(links[0]->ValueLabel()->Text(), display);
  EXPECT_STREQ(static_cast<LabelButton*>(page->views().back())->Text(), name);
  // A separate link, so that a failed creation cannot be hidden by a control made earlier.
  ParamLink none;
  EXPECT_EQ(none.CreateKnob(57, editor, plugin.get(), page, 0, 0, nullptr, 40), nullptr)
      << "no strip, no knob";
  editor->close();  // the page goes with its controls while the links still exist
}

TEST_F(SynthEditorTest, AMissingPageBitmapBuildsNoWindow) {
  // Replaces the lookup for the whole process: id 128 is reported missing and every other id still
  // comes from the library.
  vstgui::CBitmap::SetResourceLookup([](long id, std::size_t* size) -> const std::uint8_t* {
    if (id == 128) return nullptr;
    return sys::get_resource("BITMAP", std::to_string(id).c_str(), size);
  });
  SynthPlugin other(&hostCallback);
  SynthMainEditor blind(&other);
  // Taken before the attempt, so an equal count afterwards shows that the failed open left no
  // surface behind.
  const std::size_t surfaces = backend->surfaceCount();
  EXPECT_EQ(blind.open(reinterpret_cast<void*>(host)), 0);
  EXPECT_EQ(blind.getFrame(), nullptr);
  EXPECT_EQ(backend->surfaceCount(), surfaces);
  // Puts the normal lookup back for later tests. The checks above do not end the test when they
  // fail, so this line is reached in any case.
  UseLibraryBitmaps();
}

// Every control class at several values, drawn from the editor's pictures.
TEST_F(SynthEditorTest, GalleryOfTheControls) {
  vstgui::COffscreenContext off(nullptr, 400, 300);
  off.setFillColor({30, 36, 64});
  off.fillRect(CRect(0, 0, 400, 300));
  vstgui::CBitmap* page = nullptr;
  // Declared before the list of controls, so the bitmap is destroyed after the controls that were
  // given it as a background.
  vstgui::CBitmap background(128);
  page = &background;
  ParamInfo range{};
  range.maximum = 100;
  range.decimals = 1;
  std::vector<std::unique_ptr<GuiControl>> controls;
  const float values[] = {0, 0.5f, 1};
  // One band of controls for each value, starting at y 10, 100 and 190.
  for (int i = 0; i < 3; ++i) {
    const int y = 10 + 90 * i;
    // Sets the value, draws at once and hands the control over to the list. Anything else a
    // control needs, such as its text or mode, must be set before this call.
    auto add = [&](GuiControl* c) {
      c->setValue(values[i]);
      c->draw(&off);
      controls.emplace_back(c);
    };
    add(new StripKnob(CRect(10, y, 35, y + 25), nullptr, 0, page, editor->Bitmap(221), 55));
    add(new NeedleKnob(CRect(40, y, 65, y + 25), nullptr, 0, page, editor->Bitmap(310)));
    add(new CycleSwitch(CRect(70, y, 100, y + 12), nullptr, 0, editor->Bitmap(285), 4));
    add(new LedControl(CRect(105, y, 112, y + 7), nullptr, 0, editor->Bitmap(310)));
    add(new GridSelector(CRect(120, y, 244, y + 12), nullptr, 0, 4, 1, true, editor->Bitmap(274)));
    auto* display = new ValueDisplay(CRect(250, y, 282, y + 10), nullptr, 0, page, range);
    display->SetFillColor(ParamLink::kDisplayColour);
    // Only the middle band uses time mode, so the picture shows both ways of writing a value.
    display->SetTimeMode(i == 1 ? 12 : 0);
    add(display);
    auto* spin = SpinButton::Standard(290, y, nullptr, 0, page, {255, 255, 255});
    spin->SetText(i == 0 ? "Off" : i == 1 ? "12" : "24");
    add(spin);
    auto* label = new LabelButton(CRect(10, y + 40, 80, y + 52), nullptr, 0, page, vstgui::kNormalFontSmall,
                                  ParamLink::kLabelColour, vstgui::kLeftText);
    label->SetText("Label");
    add(label);
    add(new ListSelector(CRect(90, y + 40, 120, y + 52), nullptr, 0, editor->Bitmap(285),
                         ParamInfo{kChoice, 0, 3}));
    add(new NumberDisplay(CRect(130, y + 40, 170, y + 52), nullptr, 0, page, ParamInfo{kLevel, 0, 100},
                          {255, 255, 255}));
    add(new SliderControl(CRect(180, y + 40, 304, y + 52), nullptr, 0, editor->Bitmap(274), 4, 1));
    auto* range3 = new RangeSlider(CRect(10, y + 60, 110, y + 80), nullptr, 0, 3, page);
    range3->SetSamples({0, 0.5f, -0.5f, 1, -1, 0.25f}, false);
    // Tags 1 and 2 tie the second and third value to their own parameters, so they are set by tag,
    // while the first one follows setValue.
    range3->SetLinkTag(1, 1);
    range3->SetLinkTag(2, 2);
    range3->SetValueOfTag(1, 0.5f);
    range3->SetValueOfTag(2, 0.8f);
    add(range3);
    add(new StaticPicture(CRect(120, y + 60, 127, y + 74), nullptr, 0, editor->Bitmap(310)));
    add(new BitmapSlider(CRect(140, y + 60, 280, y + 70), nullptr, 0, page, editor->Bitmap(310)));
    add(new PictureControl(CRect(290, y + 40, 300, y + 80), nullptr, 0, page, editor->Bitmap(310), 7));
    add(new KeyboardControl(CRect(310, y + 40, 400, y + 80), nullptr, 0, nullptr, 1));
    add(new PreviewPad(CRect(380, y, 387, y + 7), nullptr, 0, editor->Bitmap(310), plugin.get()));
  }
  Image img;
  img.width = 400;
  img.height = 300;
  // Goes through the rows first, because Image expects the pixels row by row.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) img.px.push_back(off.pixel(x, y));
  img.save("controls-gallery.png");
  // Frame rules: the strip's last frame at column 4, row 10; the cycle switch's and the LED's frames.
  for (int i = 0; i < 3; ++i) {
    const int y = 10 + 90 * i;
    // Each band adds 17 controls with the strip knob first, so the knobs are at 0, 17 and 34. A
    // control added to the band changes these indexes.
    const CPoint cell =
        static_cast<StripKnob*>(controls[static_cast<std::size_t>(17 * i)].get())->FrameCell(values[i]);
    expectPiece(img, 10, y, 25, 25, 221, cell.h * 25, cell.v * 25, "strip frame");
    // Four states give frames 0 to 3: the value 0.5 gives 1.501, cut to frame 1. The added 0.001
    // keeps a product just below a whole number from losing a frame.
    expectPiece(img, 70, y, 30, 12, 285, 0, 12 * static_cast<int>(3 * values[i] + 0.001f), "cycle frame");
    expectPiece(img, 105, y, 7, 7, 310, 0, values[i] > 0.00001f ? 7 : 0, "LED frame");
  }
  EXPECT_EQ(static_cast<StripKnob*>(controls[34].get())->FrameCell(1), CPoint(4, 10));
}

}  // namespace
