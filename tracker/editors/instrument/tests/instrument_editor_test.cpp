// The instrument editor's output list and MIDI channel with a real VST instrument in a slot (offscreen).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/instrument/instrument_editor.h"
#include "tracker/editors/instrument/tests/instrument_fixture.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"

namespace sorv::testing {
namespace {

const std::string kNekobi = "/usr/lib/vst/Nekobi-vst.so";
const std::string kEq = "/usr/lib/vst/3BandEQ-vst.so";

class InstrumentOutputs : public InstrumentFixture {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kNekobi) || !std::filesystem::exists(kEq))
      GTEST_SKIP() << "the test plug-ins of dpf-plugins-vst are missing";
    test::OffscreenApp();
    InstrumentFixture::SetUp();
    InitPluginSlots();
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    ClosePlugin(nullptr, true);
    InstrumentFixture::TearDown();
  }
  bool started = false;
};

TEST_F(InstrumentOutputs, ListOffersMidiPluginsAndChannelChangesSilenceTheOldChannel) {
  // Slot 0 an effect without MIDI input, slot 1 the synthesizer.
  ASSERT_NE(LoadPlugin(kEq, nullptr, 0, 0), nullptr);
  TVSTPlugin* synth = LoadPlugin(kNekobi, nullptr, 0, 0);
  ASSERT_NE(synth, nullptr);
  ASSERT_TRUE(synth->EffectOptions.Has(TEffOption::CanMIDI));
  Instruments[1].Output = 1;
  Instruments[1].MidiChannel = 2;
  Instruments[1].KindFlags = kInstrumentPlaysOutput;

  TIParamForm* form = CreateForm<TIParamForm>();
  form->ShowSynthSettings();
  const std::vector<OutputItem> items = BuildOutputList();
  ASSERT_FALSE(items.empty());
  const OutputItem& last = items.back();
  EXPECT_EQ(last.Text.toStdString(), GetPluginDisplayName(1, false));
  EXPECT_NE(last.Text.indexOf(QStringLiteral("Nekobi")), -1) << last.Text.toStdString();
  EXPECT_TRUE(last.Plugin);
  EXPECT_EQ(last.Code, 1);
  for (const OutputItem& item : items) EXPECT_NE(item.Code, 0) << "the effect is not offered";
  EXPECT_EQ(form->moplist->currentIndex(), form->moplist->count() - 1);
  EXPECT_TRUE(form->sedit->isEnabled());

  // Choosing an item sets the output code; an output that matches no item selects none.
  Instruments[1].Output = -30000;
  form->FillOutputList();
  EXPECT_EQ(form->moplist->currentIndex(), -1);
  form->moplistChange(form->moplist->count() - 1);
  EXPECT_EQ(Instruments[1].Output, 1);

  // The channel up-down: all notes off on the old channel (3) reaches the slot's event block.
  PluginSlots[1].Events.reset();
  form->channels->setValue(8);
  EXPECT_EQ(Instruments[1].MidiChannel, 7);
  ASSERT_TRUE(PluginSlots[1].Events);
  const TPluginEventBlock& block = PluginSlots[1].Events->Block;
  ASSERT_EQ(block.numEvents, 2);
  for (int i = 0; i < 2; ++i) {
    const auto* e = reinterpret_cast<const VstMidiEvent*>(block.events[i]);
    EXPECT_EQ(static_cast<std::uint8_t>(e->midiData[0]), 0xB2) << i;
  }
  EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(block.events[0])->midiData[1], 123);
  EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(block.events[1])->midiData[1], 120);
  form->programs->setValue(20);
  EXPECT_EQ(Instruments[1].MidiProgram, 19);
  delete form;
}

}  // namespace
}  // namespace sorv::testing
