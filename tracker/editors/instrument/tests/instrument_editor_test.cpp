// The instrument editor's output list and MIDI channel with a real VST instrument in a slot (offscreen).
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/instrument/instrument_editor.h"
#include "tracker/editors/instrument/tests/instrument_fixture.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/song_buffers.h"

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
    // gtest calls TearDown even when SetUp was skipped. The flag is set as SetUp's last step, so a
    // skipped test closes nothing it did not open.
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
  // A plug-in item's Code is its slot number, the same value that Output holds. The synthesizer in
  // slot 1 therefore has code 1, and code 0 would be the effect.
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
  // With no matching item the list must show no selection; keeping the old row would display an
  // output the instrument does not have.
  form->FillOutputList();
  EXPECT_EQ(form->moplist->currentIndex(), -1);
  form->moplistChange(form->moplist->count() - 1);
  EXPECT_EQ(Instruments[1].Output, 1);

  // The channel up-down: all notes off on the old channel (3) reaches the slot's event block.
  PluginSlots[1].Events.reset();
  // The control counts channels from 1 and the record from 0, so 8 is stored as 7. The silencing
  // messages must still use the previous stored channel, 2.
  form->channels->setValue(8);
  EXPECT_EQ(Instruments[1].MidiChannel, 7);
  ASSERT_TRUE(PluginSlots[1].Events);
  const TPluginEventBlock& block = PluginSlots[1].Events->Block;
  ASSERT_EQ(block.numEvents, 2);
  for (int i = 0; i < 2; ++i) {
    const auto* e = reinterpret_cast<const VstMidiEvent*>(block.events[i]);
    // 0xB2 is a MIDI control change (0xB0) on zero-based channel 2. Where char is signed the byte
    // is negative, so it would not equal 0xB2 without the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(e->midiData[0]), 0xB2) << i;
  }
  // Controller 123 is all notes off and 120 is all sound off, which also cuts notes that are still
  // ringing out.
  EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(block.events[0])->midiData[1], 123);
  EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(block.events[1])->midiData[1], 120);
  form->programs->setValue(20);
  EXPECT_EQ(Instruments[1].MidiProgram, 19);
  delete form;
}

}  // namespace
}  // namespace sorv::testing

// ---- What the window's edits do to the sound ----------------------------------------------------------

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class InstrumentSound : public InstrumentFixture {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    InstrumentFixture::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    folder = fs::temp_directory_path() / ("instr_sound_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    InstrumentFixture::TearDown();
  }
  // One track: a looped sine on C-4 at row 0, released at row 8 of 16.
  static void MakeSong() {
    // Each call starts from a full reset, so the renders differ only by what is done to the
    // instrument afterwards.
    ResetModule(kResetAll);
    SetTrackCount(1);
    SongLength = 1;
    OrderList[0] = 0;
    // Release hands the block over to the raw pointer in PatternData; a pattern that is already
    // there is reused.
    if (PatternData[0] == nullptr) PatternData[0] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[0] = 16;
    PatternCellAt(PatternData[0], 0, 0)->Note = kNoteC4;
    PatternCellAt(PatternData[0], 0, 0)->Instrument = 1;
    // The release leaves eight rows in which the envelope beyond its sustain point and the fadeout
    // can shape the sound. A note held to the end would not show them.
    PatternCellAt(PatternData[0], 8, 0)->Note = kNoteOff;
    InstrumentUsed[1] = true;
    Instruments[1].SampleCount = 1;
    InstrumentSamples[1][0].Sample = 0;
    TSampleHeader& h = Samples[0];
    h = TSampleHeader{1000, 44100, 1, 1, 0, 1, 0, 1000, 128 * 256, 0, kNoteC4, 0, 1000, 1};
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    // A step of 0.0628 is about two pi / 100, so a cycle takes 100 frames and ten cycles fill the
    // sample, which lets the loop join almost without a jump. The peak of 100 fits a signed byte.
    for (std::uint32_t f = 0; f < h.Length; ++f)
      SampleData[0][f] =
          static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(100 * std::sin(f * 0.0628))));
  }
  // The render runs in a separate process, so it hears only what SaveVQ2Module wrote to the file.
  // The single quotes keep paths with spaces whole.
  fs::path SaveAndRender(const char* name) {
    const fs::path module = folder / (std::string(name) + ".vq2"),
                   out = folder / (std::string(name) + ".wav");
    EXPECT_TRUE(SaveVQ2Module(module));
    test::RunCommand(std::string(SORV_MODTOOL) + " render '" + module.string() + "' '" + out.string() +
                     "' --rate 44100 >/dev/null 2>&1");
    return out;
  }
  fs::path folder;
};

// Renders one song three times: untouched, edited through the window, and with the same values
// written by code. The last two must match; the first must differ, or edits that have no effect at
// all would pass.
TEST_F(InstrumentSound, WindowEditsRenderAsTheSameInstrumentBuiltInCode) {
  const std::vector<std::pair<int, int>> points = {{0, 64}, {40, 48}, {120, 16}, {200, 0}};
  MakeSong();
  const fs::path plain = SaveAndRender("plain");

  MakeSong();
  CurInstrument = 1;
  TIParamForm* form = CreateForm<TIParamForm>();
  form->ShowEnvelopeSettings(3);
  const auto& m = form->Envelope.Manager;
  for (auto [p, v] : points) {
    const QPointF at(std::ceil(p * m.ScaleX) + 4, 184 - std::ceil(v * m.ScaleY));
    QMouseEvent press(QEvent::MouseButtonPress, at, form->envp->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, form->envp->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so each point is in the envelope before the next click adds
    // another.
    QCoreApplication::sendEvent(form->envp, &press);
    QCoreApplication::sendEvent(form->envp, &release);
  }
  form->ec->click();
  form->esustc->click();
  // Comes after the clicks, because the sustain index is held to the points that exist.
  form->esusts->setValue(1);
  form->fades->setValue(300);
  form->vrates->setValue(20);
  form->vdepths->setValue(8);
  form->vsweeps->setValue(0);
  delete form;
  const fs::path edited = SaveAndRender("edited");

  // The reset removes the window's edits, so none of them can leak into this render. No tables are
  // built here, since the renderer loads the envelope from the module file.
  MakeSong();
  TEnvelope& e = InstrumentEnvelopes[1][kVolumeEnvelope];
  e.Flags = kEnvelopeOn | kEnvelopeSustain;
  e.PointCount = static_cast<std::uint8_t>(points.size());
  e.SustainPoint = 1;
  for (std::size_t i = 0; i < points.size(); ++i)
    e.Points[i] = {static_cast<std::uint16_t>(points[i].first), static_cast<std::uint16_t>(points[i].second)};
  Instruments[1].Fadeout = 300;
  Instruments[1].VibratoRate = 20;
  Instruments[1].VibratoDepth = 8;
  Instruments[1].VibratoSweep = 0;
  const fs::path coded = SaveAndRender("coded");

  const auto a = ReadAll(edited), b = ReadAll(coded), c = ReadAll(plain);
  // Without this check two failed renders would both read as empty and count as equal.
  ASSERT_GT(a.size(), 44100u);
  EXPECT_EQ(a, b) << "sample for sample";
  EXPECT_NE(a, c) << "the edits are heard";
}

}  // namespace
}  // namespace sorv::testing

namespace sorv::testing {
namespace {

// The not-marked half of the key sheet: the key pictures darkened to half and lifted by 32, inside the
// outline only; the marked half is the pictures as they are.
TEST(InstrumentKeySheet, TheRightHalfIsTheTintedPicturesInsideTheOutline) {
  test::OffscreenApp();
  TIParamForm* form = CreateForm<TIParamForm>();
  const QImage& sheet = form->mtkeys->Keyboard->KeyPictures;
  const QImage board = LoadArtwork("KEYBOARDBOARD").convertToFormat(QImage::Format_RGB32);
  const QImage outline = LoadArtwork("KEYBOARDOUTLINE").convertToFormat(QImage::Format_RGB32);
  // Two halves of 72 columns, each with two rows of pictures 48 high. The loops index by these
  // sizes, so a mismatch has to stop the test.
  ASSERT_EQ(sheet.size(), QSize(144, 96));
  int tinted = 0;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 72; ++x) {
      ASSERT_EQ(sheet.pixel(x, y), board.pixel(x, y)) << x << "," << y;
      // The outline is one picture row high and serves both rows: y 60 uses its row 12.
      const int row = y % 48;
      const bool inside = (outline.pixel(x, row) & 0xFFFFFF) != 0;
      // Row 0 keeps its colours, and columns 64 to 71 are tinted only from row 1 to row 27.
      const bool tint = row >= 1 && (x < 64 || row <= 27);
      const QRgb c = board.pixel(x, y);
      // For example, 200 becomes 132 and 0 becomes 32.
      const auto shade = [&](int v) { return tint ? std::min(255, v / 2 + 32) : v; };
      const QRgb want = inside ? qRgb(shade(qRed(c)), shade(qGreen(c)), shade(qBlue(c))) : qRgb(0, 0, 0);
      ASSERT_EQ(sheet.pixel(72 + x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
      tinted += inside && tint;
    }
  }
  // An outline that is black throughout would make each expected pixel black, and the loop could
  // pass without testing a key. The count rules that out.
  EXPECT_GT(tinted, 1000);
  delete form;
}

}  // namespace
}  // namespace sorv::testing
