// The plug-in page on Debian's VST 2 plug-ins in this process: the rows, the duplicate of a chunk plug-in
// and of a parameter plug-in, the synth's instrument, the routing of "Load a new plugin..." from the mixer,
// and the web page of a missing plug-in at a BROWSER script. Each case skips when its package is missing.
#include "tracker/shell/pages/plugin_page.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>

#include <QApplication>

#include "platform/forms/prompts.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/shell/pages/tests/browser_script.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

// Leaks inside the plug-ins' and Qt's font and bus libraries are their own. (This test makes its own Qt
// application, so that these suppressions are the only ones.)
extern "C" const char* __lsan_default_suppressions() {
  // The leak sanitizer calls this function by its name, hence the C linkage. It reads one pattern
  // per line and drops leaks whose stack matches one.
  return "leak:ZynAddSubFX.so\nleak:lsp-plugins-vst2-\nleak:liblsp-r3d-\nleak:libfontconfig.so\nleak:libdbus-"
         "1.so\n";
}

namespace sorv {
namespace {

void OffscreenApp() {
  // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
  // and not locals of a call that returns.
  static int argc = 1;
  static char name[] = "plugin_page_test";
  static char* argv[] = {name, nullptr};
  // The static initializer runs once however many fixtures ask for it. The platform has to be in
  // the environment before the constructor reads it, and the application is left to live until the
  // process ends.
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

const std::string kEq = "/usr/lib/vst/3BandEQ-vst.so";
const std::string kComp = "/usr/lib/vst/ZamComp-vst.so";
const std::string kZyn = "/usr/lib/vst/ZynAddSubFX.so";

bool Installed(const std::string& path) {
  return std::filesystem::exists(path);
}

// Stands in for the other pages: a test sets the track choice the mixer would report and counts
// how often the instrument list was told to refresh.
struct Peers : PluginPagePeers {
  int MixerTrackChoice() override { return choice; }
  void RefreshInstrumentList() override { ++instrument_lists; }
  int choice = 0, instrument_lists = 0;
};

// The application comes before the page the fixture holds.
struct ApplicationFirst {
  // Base classes are constructed before members, so deriving the fixture from this struct makes
  // the application exist before the page's widgets. A call in the fixture's own constructor body
  // would come too late.
  ApplicationFirst() { OffscreenApp(); }
};

class PluginPage : public ::testing::Test, private ApplicationFirst {
 protected:
  // Slots, instruments, track names and the track count are globals shared by all the tests here,
  // so each test starts by putting them into a known state.
  PluginPage() {
    InitPluginSlots();
    VSTPluginFolders = {};
    MixRate = 44100;
    // Eight tracks fix where the mixer's choices change from tracks to drums; the routing test
    // depends on this number.
    TrackCount = 8;
    for (int i = 1; i <= 255; ++i) {
      Instruments[i] = TInstrument{};
      InstrumentUsed[i] = false;
    }
    for (auto& name : TrackNames) name = "";
    page.SetPeers(&peers);
  }
  ~PluginPage() override {
    OptionSwitches[3] = 0;
    // The destructor body runs before the members are destroyed, so plug-ins are closed while the
    // page and its peers still exist.
    ClosePlugin(nullptr, true);
    for (int i = 1; i <= 255; ++i) {
      Instruments[i] = TInstrument{};
      InstrumentUsed[i] = false;
    }
    TrackCount = 16;
  }
  std::vector<std::string> Row(int r) const {
    std::vector<std::string> cells;
    // topLevelItem gives a null pointer for a row that is not there, so r must be below the
    // current row count.
    for (int c = 0; c < 4; ++c) cells.push_back(page.lplug->topLevelItem(r)->text(c).toStdString());
    return cells;
  }
  void Select(int r) {
    // Clearing first leaves r as the single selected row, which the commands for the selected
    // plug-in rely on.
    page.lplug->clearSelection();
    page.lplug->topLevelItem(r)->setSelected(true);
  }

  // Declared before the page, which is given its address, so it is built earlier and destroyed
  // later than the page.
  Peers peers;
  TPluginPage page;
};

// Outputs below 64 are tracks, 64 and up are drums counted from 64, and 72 is the master: 65 gives
// D1. A named channel shows its number and name, an unnamed one the word Track or Drums with the
// number.
TEST(PluginOutputs, TheTrackColumnNamesMasterDrumsAndTracks) {
  for (auto& name : TrackNames) name = "";
  TrackNames[65] = "Kick";
  TrackNames[5] = "Bass";
  struct Case {
    int output;
    std::string text;
  } cases[] = {{72, "Master"}, {64, "Drums 0"}, {65, "D1 Kick"},
               {0, "Track 0"}, {5, "5 Bass"},   {63, "Track 63"}};
  for (const Case& c : cases)
    EXPECT_EQ(PluginOutputText(static_cast<std::uint8_t>(c.output)), c.text) << c.output;
  for (auto& name : TrackNames) name = "";
}

TEST_F(PluginPage, RowsShowNumberedNamesPresetInputsOutputsAndTrack) {
  if (!Installed(kEq) || !Installed(kComp)) GTEST_SKIP() << "dpf-plugins-vst or zam-plugins missing";
  // LoadPluginFile returns the index of the slot it filled, so the results 0, 1 and 2 also prove
  // that each load took a new slot.
  ASSERT_EQ(page.LoadPluginFile(kEq, true, false), 0);
  ASSERT_EQ(page.LoadPluginFile(kComp, true, false), 1);
  ASSERT_EQ(page.LoadPluginFile(kEq, true, false), 2);
  ASSERT_EQ(page.lplug->topLevelItemCount(), 3);
  // The preset's name is asked of the plug-in, so the test does not depend on what the installed
  // package calls it.
  const std::string preset = PluginSlots[0].Plugin->GetProgramName();
  EXPECT_EQ(Row(0),
            (std::vector<std::string>{"3 Band EQ", preset, "2/2", PluginOutputText(PluginSlots[0].Output)}));
  EXPECT_EQ(Row(1)[0], "ZamComp");
  EXPECT_EQ(Row(1)[2], "2/1");
  EXPECT_EQ(Row(2)[0], "3 Band EQ #2");
  EXPECT_TRUE(page.lplug->topLevelItem(2)->isSelected());
  // Routed to a track: the row follows.
  TrackNames[3] = "Lead";
  // This changes the slot alone; the row shows the new track after UpdatePluginItem.
  SetPluginOutput(1, 3);
  page.UpdatePluginItem(PluginSlots[1].Plugin.get());
  EXPECT_EQ(Row(1)[3], "3 Lead");
  // Replacing the selected plug-in keeps its row's place.
  Select(1);
  // The second argument false replaces the selected plug-in and does not add one, so the returned
  // slot is 1 again and the row count stays at three. The new plug-in is the second equalizer in
  // the list and gets the #2.
  ASSERT_EQ(page.LoadPluginFile(kEq, false, false), 1);
  EXPECT_EQ(page.lplug->topLevelItemCount(), 3);
  EXPECT_EQ(Row(1)[0], "3 Band EQ #2");
  // Deleting every plug-in leaves an empty list with Edit and Delete disabled.
  for (int i = 0; i < 3; ++i) {
    // The rows below move up after a deletion, so row 0 is the right one each time.
    Select(0);
    page.PDelete();
  }
  EXPECT_EQ(page.lplug->topLevelItemCount(), 0);
  EXPECT_EQ(PluginCount, 0);
  EXPECT_FALSE(page.tpedit->isEnabled());
  EXPECT_FALSE(page.tpdelete->isEnabled());
  for (auto& name : TrackNames) name = "";
}

TEST_F(PluginPage, DuplicateCopiesAChunkOrEachParameter) {
  if (!Installed(kEq) || !Installed(kZyn)) GTEST_SKIP() << "dpf-plugins-vst or zynaddsubfx-vst missing";
  ASSERT_EQ(page.LoadPluginFile(kEq, true, false), 0);
  TVSTPlugin* eq = PluginSlots[0].Plugin.get();
  // The two plug-ins are chosen for the two ways of copying: this one offers no chunk and is
  // copied parameter by parameter, ZynAddSubFX offers one. The assertions stop the test if an
  // installed package behaves otherwise.
  ASSERT_FALSE(eq->EffectOptions.Has(TEffOption::ProgramChunks));
  eq->SetParameter(0, 0.3);
  eq->SetParameter(1, 0.7);
  SetPluginOutput(0, 72);
  Select(0);
  page.PDuplicate();
  ASSERT_EQ(PluginCount, 2);
  TVSTPlugin* eq_copy = PluginSlots[1].Plugin.get();
  // Compared with what the original reports, not with 0.3, since a plug-in may round the value it
  // is given.
  EXPECT_NEAR(eq_copy->GetParameter(0), eq->GetParameter(0), 1e-6);
  EXPECT_NEAR(eq_copy->GetParameter(1), eq->GetParameter(1), 1e-6);
  EXPECT_EQ(PluginSlots[1].Output, 72);
  EXPECT_EQ(Row(1)[0], "3 Band EQ #2");

  ASSERT_EQ(page.LoadPluginFile(kZyn, true, false), 2);
  TVSTPlugin* zyn = PluginSlots[2].Plugin.get();
  ASSERT_TRUE(zyn->EffectOptions.Has(TEffOption::ProgramChunks));
  zyn->SetParameter(0, 0.2);  // away from the defaults
  void* data = nullptr;
  const int size = zyn->GetChunk(data, false);
  ASSERT_GT(size, 0);
  // The buffer behind data belongs to the plug-in and may change with later calls, so its bytes
  // are copied before the duplicate is made.
  const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data),
                                        static_cast<std::uint8_t*>(data) + size);
  Select(2);
  page.PDuplicate();
  ASSERT_EQ(PluginCount, 4);
  data = nullptr;
  const int copied = PluginSlots[3].Plugin->GetChunk(data, false);
  ASSERT_EQ(copied, size);
  EXPECT_EQ(
      std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + copied),
      chunk);
}

TEST_F(PluginPage, ASynthMakesItsInstrumentWithOptionThreeUnlessEveryOneIsTaken) {
  if (!Installed(kZyn)) GTEST_SKIP() << "zynaddsubfx-vst missing";
  OptionSwitches[3] = 1;
  // Instruments 1 and 2 are in use and 3 will hold a sample, so the first free one is 4.
  InstrumentUsed[1] = InstrumentUsed[2] = true;
  Instruments[3].SampleCount = 1;  // has samples: not free
  ASSERT_EQ(page.LoadPluginFile(kZyn, true, false), 0);
  EXPECT_TRUE(InstrumentUsed[4]);
  // The mask looks at this one bit and lets the other flags be what they are.
  EXPECT_EQ(Instruments[4].KindFlags & 4, 4);
  EXPECT_EQ(Instruments[4].Output, 0);
  EXPECT_EQ(InstrumentNames[4].View(), "ZynAddSubFX");
  EXPECT_EQ(CurInstrument, 4);
  EXPECT_EQ(peers.instrument_lists, 1);
  // Every instrument present: none is made.
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = true;
  ASSERT_EQ(page.LoadPluginFile(kZyn, true, false), 1);
  // The count is still 1 from the first load, so no further instrument was announced.
  EXPECT_EQ(peers.instrument_lists, 1);
  // Off: none.
  OptionSwitches[3] = 0;
  // With all of them free an instrument would go to number 1, so number 1 staying unused proves
  // that none was made.
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
  ASSERT_EQ(page.LoadPluginFile(kZyn, true, false), 2);
  EXPECT_FALSE(InstrumentUsed[1]);
  OptionSwitches[3] = 1;
  // An effect makes none either.
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
  // Checked here and not at the top, so that a missing effect package skips this last step and not
  // the whole test.
  if (Installed(kEq)) {
    page.LoadPluginFile(kEq, true, false);
    EXPECT_FALSE(InstrumentUsed[1]);
  }
}

TEST_F(PluginPage, LoadANewPluginFromTheMixerRoutesToItsTrackChoice) {
  if (!Installed(kEq)) GTEST_SKIP() << "dpf-plugins-vst missing";
  auto scripted = std::make_unique<ScriptedPrompts>();
  // SetPromptService takes over the object, so this raw pointer serves to push answers and read
  // questions until the service is replaced at the end.
  ScriptedPrompts* prompts = scripted.get();
  SetPromptService(std::move(scripted));
  // Six answers cover the five mixer cases and the one load from the tool bar. The last trigger
  // finds no answer left, which counts as a cancelled dialog.
  for (int i = 0; i < 6; ++i)
    prompts->Push({ScriptedPrompts::Kind::OpenDialog, kIdOk, std::nullopt,
                   FileDialogResult{{QString::fromStdString(kEq)}, 1}});
  // Choice 0 is the master, output 72. Choices 1 to 8 are the eight tracks, one lower as outputs,
  // so 8 gives 7. From 9 on come the drums at 64 + choice - 9, so 11 gives 66.
  struct Case {
    int choice, output;
  } cases[] = {{0, 72}, {1, 0}, {8, 7}, {9, 64}, {11, 66}};
  page.ploadpopupPopup(false);
  for (const Case& c : cases) {
    peers.choice = c.choice;
    page.pploadnew->trigger();
    // The distance of c from the start of the array is its index, so after the third case three
    // plug-ins must be loaded. This needs c to be a reference into the array.
    ASSERT_EQ(PluginCount, static_cast<int>(&c - cases) + 1);
    EXPECT_EQ(PluginSlots[PluginCount - 1].Output, c.output) << c.choice;
  }
  EXPECT_EQ(page.PluginFolder, "/usr/lib/vst");
  // From the page's own tool bar the same item loads without routing.
  page.ploadpopupPopup(true);
  // Choice 5 would route to output 4, so the 0 below shows that the choice was not used.
  peers.choice = 5;
  page.pploadnew->trigger();
  EXPECT_EQ(PluginSlots[PluginCount - 1].Output, 0);
  ASSERT_FALSE(prompts->Asked().empty());
  EXPECT_EQ(prompts->Asked()[0].dialog.title, "Load a plugin");
  EXPECT_EQ(prompts->Asked()[0].dialog.filter, "VST Plugin (*.so)|*.so");
  // The last dialog starts in the folder of the plug-in loaded before it.
  EXPECT_EQ(prompts->Asked().back().dialog.folder, "/usr/lib/vst");
  // Cancelled: nothing is loaded.
  const int before = PluginCount;
  page.pploadnew->trigger();
  EXPECT_EQ(PluginCount, before);
  SetPromptService(nullptr);
}

TEST_F(PluginPage, EditOfAMissingPluginOpensItsPageWithTheValuesEncoded) {
  test::BrowserScript browser;
  // The host is a global setting, kept here and put back at the end.
  const std::string host = NetworkSettings.WebHost;
  NetworkSettings.WebHost = "www.example.test";
  // No such file exists, so the slot gets a placeholder that keeps name and id. The name holds a
  // space, "&" and "=", which would break the query string if they were sent as they are. The id
  // 0x41424344 is the decimal 1094861636 in the address below.
  TVSTPlugin* missing = LoadPlugin("my plug&in=1.so", nullptr, 0, 0x41424344);
  ASSERT_NE(missing, nullptr);
  ASSERT_TRUE(missing->IsDummy());
  // LoadPlugin was called past the page, so the list has to be brought up to date before a row can
  // be selected.
  page.UpdatePluginItem(nullptr);
  ASSERT_EQ(page.lplug->topLevelItemCount(), 1);
  Select(0);
  page.PEdit();
  const std::vector<std::string> opened = browser.Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  const std::string prefix = "https://www.example.test/plugins.php?type=vst&id=1094861636&filename=";
  ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
  const std::string rest = opened[0].substr(prefix.size());
  // "&title=" has seven characters, so a distance of 7 from its start to the end means the title
  // is there and empty.
  ASSERT_EQ(rest.size() - rest.rfind("&title="), 7u) << rest;
  const std::string encoded = rest.substr(0, rest.rfind("&title="));
  EXPECT_EQ(encoded.find_first_of(" &="), std::string::npos) << encoded;
  // Decoding has to give back the name in the row, which shows that the encoding lost nothing.
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(encoded)).toStdString(), Row(0)[0]);
  NetworkSettings.WebHost = host;
}

}  // namespace
}  // namespace sorv
