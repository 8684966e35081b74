/*
 * Exercises the engine's voice handling: pitch steps, note starts, polyphony, tone portamento,
 * preview notes, routing, masks and sample detaching. The engine works on global tables, so a test
 * fills in samples, instruments or tracks, calls the engine function, and reads the outcome from
 * the voice blocks. VoicesTest resets shared tables before a test runs, and tests that point the
 * sample tables at local buffers or install a local neighbour object undo that before they return.
 * No mixing is done here, so flags such as kVoiceTrigger and kVoiceCut stay on the voice and can
 * be checked as requests to the mixer.
 */
#include "tracker/engine/voices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/tests/case_names.h"
#include "tracker/engine/tests/voice_fixture.h"

namespace sorv {
namespace {

using testing::PrintTo;
using testing::VoiceSongTest;

class VoicesTest : public VoiceSongTest {
 protected:
  // The base setup has to run first, because the lines after it overwrite parts of the shared
  // state. The preview queue is cleared because a test may end with entries still in it.
  void SetUp() override {
    VoiceSongTest::SetUp();
    for (auto& e : PreviewNotes) e = TPreviewNote{};
    InstrumentPlayFlags.fill({true, false});
    SamplePlayFlags.fill({true, false});
    // Instruments 1 and 2 both lead to sample 0, so switching between them changes the instrument
    // without changing the sample. The duplicate-check cases depend on that difference.
    InstrumentSamples[1][0] = TInstrumentSample{0, 128, 0, {}};
    InstrumentSamples[2][0] = TInstrumentSample{0, 128, 0, {}};
    // Instrument 2 starts from zero bytes: no plugin flag, no envelope and action word 0. A test
    // that needs more sets just those fields.
    std::memset(static_cast<void*>(&Instruments[2]), 0, sizeof(TInstrument));
    std::memset(static_cast<void*>(&InstrumentEnvelopes[2]), 0, sizeof InstrumentEnvelopes[2]);
    // With action 1 an older note keeps sounding without a cut, release or fade flag when a new
    // one pushes it to a background voice, which the polyphony tests count on.
    Instruments[1].NewNoteActions = 1;  // continue
    // Shows up as FadeSpeed 256 on a voice started with this instrument.
    Instruments[1].Fadeout = 256;
  }

  // Volume 0 means an empty volume column, so the sample's own volume applies. A set volume is
  // stored as 16 plus the value: 16 + 20 asks for 20, which the voice holds as 20 * 256.
  static TPatternCell Cell(std::uint8_t note, std::uint8_t instrument, std::uint8_t volume = 0) {
    return TPatternCell{note, instrument, volume, 0, 0, 0, 0};
  }
  // The voice index comes first and the track second, so Voice(1, 6) is voice 1 of track 6. The
  // result is a reference into the engine's block, so it shows later changes, including another
  // note moving into that slot.
  TVoice& Voice(int i, int track = 0) { return VoiceBlock(track).Voices[i]; }
};

double Pow2(double x) {
  return std::exp2(x);
}

// ---- Pitch -----------------------------------------------------------------------------------------------

struct ModulePitchCase {
  // A sample plays at its own rate when note equals base_note. Finetune counts 1/128 of a
  // semitone, since 1536 = 12 * 128, so -128 lowers the pitch by one semitone.
  std::uint32_t rate;
  int note, base_note, finetune;
  std::int32_t mix_rate;
};

class ModulePitch : public VoicesTest, public ::testing::WithParamInterface<ModulePitchCase> {};

// Checks the step formula twice: first by calling ModuleNoteStep directly with the finetune as an
// argument, then by playing a row, where the finetune has to arrive through the instrument's
// sample entry.
TEST_P(ModulePitch, FormulaAndNoteStart) {
  const ModulePitchCase& c = GetParam();
  MixRate = c.mix_rate;
  Samples[0].Rate = c.rate;
  Samples[0].BaseNote = static_cast<std::uint8_t>(c.base_note);
  InstrumentSamples[1][0].Pitch = static_cast<std::int8_t>(c.finetune);
  // The step is the number of sample frames per output frame. Note 61 over base note 49 at equal
  // rates gives 2^(12/12) = 2, and note 37 with a 22050 Hz sample at 44100 Hz gives 0.5 * 0.5 =
  // 0.25.
  const double want = c.rate * Pow2(c.finetune / 1536.0) * Pow2((c.note - 49) / 12.0) /
                      Pow2((c.base_note - 49) / 12.0) / c.mix_rate;
  // Compares the ratio with 1 so that the tolerance is relative; the steps range from well below 1
  // to far above 32.
  EXPECT_NEAR(ModuleNoteStep(Samples[0], c.note, c.finetune) / want, 1.0, 1e-6);

  PlayRowNote(Cell(static_cast<std::uint8_t>(c.note), 1));
  const TVoice& v = Voice(0);
  EXPECT_NEAR(v.NoteStep / want, 1.0, 1e-6);
  EXPECT_EQ(v.Step, v.NoteStep);
  EXPECT_EQ(v.TargetStep, v.NoteStep);
  // Rebuilds the 32.32 fixed-point step; 4294967296 is 2^32. The limit of 32 applies to this
  // stored pair alone, while NoteStep above keeps the full value.
  const double fixed = v.StepInteger + v.StepFraction / 4294967296.0;
  EXPECT_NEAR(fixed, std::min(want, 32.0), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, ModulePitch,
    ::testing::Values(ModulePitchCase{44100, 49, 49, 0, 44100}, ModulePitchCase{44100, 61, 49, 0, 44100},
                      ModulePitchCase{22050, 37, 49, 0, 44100}, ModulePitchCase{44100, 49, 61, 0, 48000},
                      ModulePitchCase{8363, 72, 40, 127, 44100}, ModulePitchCase{32000, 20, 49, -128, 22050},
                      // Above 32 frames per output frame: stored as 32.
                      ModulePitchCase{96000, 96, 1, 0, 8000}));

TEST_F(VoicesTest, FT2PitchWithRelativeNoteAndFineTune) {
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  TXMSampleHeader& h = XMSamples[1][0];
  // Clears whatever the header held, so that the rate, relative note and finetune set here are the
  // only inputs to the pitch.
  h = TXMSampleHeader{};
  h.Rate = 8363;
  h.RelativeNote = 5;
  h.FineTune = -40;
  std::vector<std::uint8_t> data(64 + 100, 1);
  // The sample pointer sits 32 bytes into the buffer, leaving room before the first frame as well
  // as after the last.
  XMSampleData[1][0] = data.data() + 32;
  Instruments[1].NoteMap[60 - 1] = 0;
  // The relative note adds to the played note: 60 - 49 + 5 = 16 semitones above the sample's rate,
  // then 40/128 of a semitone down.
  const double want = 8363 * Pow2(-40 / 1536.0) * Pow2((60 - 49 + 5) / 12.0) / 44100;
  PlayRowNote(TXMPatternCell{60, 1, 0, 0, 0});
  EXPECT_NEAR(Voice(0).NoteStep / want, 1.0, 1e-6);
  EXPECT_EQ(Voice(0).Data, data.data() + 32);
  // E5x replaces the sample's finetune by x * 16 - 128.
  const double e53 = 8363 * Pow2((3 * 16 - 128) / 1536.0) * Pow2((60 - 49 + 5) / 12.0) / 44100;
  // Parameter 0x53 is command 5 with x = 3, so the finetune becomes 3 * 16 - 128 = -80 for this
  // note in place of the header's -40.
  PlayRowNote(TXMPatternCell{60, 1, 0, 0x0E, 0x53});
  EXPECT_NEAR(Voice(0).NoteStep / e53, 1.0, 1e-6);
  // The table is global and the buffer is local, so the entry must go before the vector is
  // destroyed.
  XMSampleData[1][0] = nullptr;
}

// A drum cell has no note of its own: the pitch comes from the sample's base note and the cell's
// pitch value. Here the base note halves the rate and -64 takes off another half semitone, giving
// a step of about 0.486.
TEST_F(VoicesTest, DrumHitPlaysAtItsBaseNoteMovedByItsPitch) {
  DrumsOn = true;
  DrumSampleMap[2] = 0;
  Samples[0].BaseNote = 61;
  Samples[0].Rate = 44100;
  // PlayDrumHit takes the drum track from this global, not from an argument, so it must be set
  // before the call.
  MixTrack = 2;
  // The first byte holds the hit bit 0x80 and the tick, here 3, which must match the tick passed
  // in. The voice then keeps that tick in Note, the cell's volume in SampleVolume and the sample's
  // own volume in Volume.
  PlayDrumHit(TDrumCell{0x80 | 3, 100, -64, 0}, 3);
  const TVoice& v = DrumVoices[2].Voices[0];
  const double want = 44100 * Pow2(-64 / 1536.0) * Pow2((49 - 61) / 12.0) / 44100;
  EXPECT_NEAR(v.NoteStep / want, 1.0, 1e-6);
  EXPECT_EQ(v.Note, 3);
  EXPECT_EQ(v.SampleVolume, 100);
  EXPECT_EQ(v.Instrument, 0);
  EXPECT_NE(v.Flags & kVoiceTrigger, 0);
  EXPECT_EQ(v.Volume, Samples[0].Volume);
  EXPECT_EQ(DrumPitch, -64);
}

// A hit sounds when three conditions hold: the tick matches, bit 0x80 is set and InstrumentOn[0]
// is true. Each of the first three calls breaks one of them, and the fourth meets them all.
TEST_F(VoicesTest, DrumHitOnlyOnItsTickAndOnlyWhileDrumsSound) {
  DrumSampleMap[1] = 0;
  MixTrack = 1;
  PlayDrumHit(TDrumCell{0x80 | 2, 100, 0, 0}, 3);
  EXPECT_EQ(DrumVoices[1].Voices[0].Data, nullptr);
  PlayDrumHit(TDrumCell{2, 100, 0, 0}, 2);
  EXPECT_EQ(DrumVoices[1].Voices[0].Data, nullptr) << "no hit bit";
  // Drum voices carry instrument 0, so this entry is the one that mutes them.
  InstrumentOn[0] = false;
  PlayDrumHit(TDrumCell{0x80 | 2, 100, 0, 0}, 2);
  EXPECT_EQ(DrumVoices[1].Voices[0].Data, nullptr);
  InstrumentOn[0] = true;
  PlayDrumHit(TDrumCell{0x80 | 2, 100, 0, 0}, 2);
  EXPECT_NE(DrumVoices[1].Voices[0].Data, nullptr);
  // The next hit with polyphony moves the sounding one to voice 1, which is cut.
  PlayDrumHit(TDrumCell{0x80 | 2, 50, 0, 0}, 2);
  EXPECT_EQ(DrumVoices[1].Voices[1].SampleVolume, 100);
  EXPECT_NE(DrumVoices[1].Voices[1].Flags & kVoiceCut, 0);
  EXPECT_EQ(DrumVoices[1].Voices[0].SampleVolume, 50);
}

// A synchronised sample takes its step from the tempo and not from the note: SamplesPerBeat
// divided by the output frames in a beat. At 882 frames per tick, 6 ticks and 4 lines that is
// 21168 / 21168 = 1; halving the tick length doubles it to 2.
TEST_F(VoicesTest, SynchronisedSampleFollowsTheTempo) {
  Samples[0].Flags = kSampleSynchronised;
  Samples[0].SamplesPerBeat = 21168;
  TicksPerLine = 6;
  LinesPerBeat = 4;
  SamplesPerTick = 882.0;
  PlayRowNote(Cell(70, 1));
  EXPECT_DOUBLE_EQ(Voice(0).NoteStep, 21168.0 / (882.0 * 6 * 4));
  // A copy of the synchronised voice that is then pointed at an ordinary sample shows that
  // ApplyTempoChange decides by the sample's flag, not by the voice's present step.
  Voice(1) = Voice(0);
  Voice(1).Flags = 0;
  Samples[1] = Samples[0];
  Samples[1].Flags = 0;
  Voice(1).Sample = 1;  // not synchronised: left alone
  const double before = Voice(1).Step;
  SamplesPerTick = 441.0;
  ApplyTempoChange();
  EXPECT_DOUBLE_EQ(Voice(0).Step, 21168.0 / (441.0 * 6 * 4));
  EXPECT_DOUBLE_EQ(Voice(0).NoteStep, Voice(0).Step);
  EXPECT_EQ(Voice(0).StepInteger, 2);
  EXPECT_EQ(Voice(1).Step, before);
}

struct StepCase {
  double step;
  std::uint16_t integer;
  std::uint32_t fraction;
};

// The fraction is the part below 1 times 2^32, cut off and not rounded: 2.75 stores 2 and
// 0xC0000000, while 1e-12 * 2^32 is about 0.004 and stores 0. Above 32 the fraction is dropped
// too, so 40.5 becomes exactly 32.
TEST(VoiceStep, StoredByTruncationAndClamped) {
  for (const StepCase& c :
       {StepCase{0.5, 0, 0x80000000u}, StepCase{1.0, 1, 0}, StepCase{2.75, 2, 0xC0000000u},
        StepCase{32.0, 32, 0}, StepCase{40.5, 32, 0}, StepCase{1e-12, 0, 0}}) {
    TVoice v{};
    SetVoiceStep(v, c.step);
    EXPECT_EQ(v.StepInteger, c.integer) << c.step;
    EXPECT_EQ(v.StepFraction, c.fraction) << c.step;
  }
  // Zero, negative and NaN steps are refused and the previous step stays. NaN needs a test of its
  // own because every ordered comparison with it is false.
  for (double unchanged : {0.0, -1.0, std::nan("")}) {
    TVoice v{};
    v.StepInteger = 3;
    v.StepFraction = 7;
    SetVoiceStep(v, unchanged);
    EXPECT_EQ(v.StepInteger, 3);
    EXPECT_EQ(v.StepFraction, 7u);
  }
  // The sign is dropped: -2.5 converts to 2 plus a fraction of 0x80000000, which is one half.
  EXPECT_EQ(StepToFixed(-2.5), FixedFromInteger(2) | 0x80000000);
  EXPECT_EQ(StepToFixed(0.0), 0);
  EXPECT_EQ(StepToFixed(1e-310), 0);
}

// ---- Note start
// --------------------------------------------------------------------------------------------

TEST_F(VoicesTest, NoteWithoutInstrumentOnAFreshTrackDoesNothing) {
  PlayRowNote(Cell(49, 0));
  EXPECT_EQ(Voice(0).Data, nullptr);
  EXPECT_EQ(Voice(0).Note, 0);
  EXPECT_EQ(Voice(0).Flags, 0);
}

// Sample panning is signed around 0 while the voice's is centred on 128, so -40 becomes 88. A
// sample panning of -128 is a special case: it gives 128 with PanFlags 2, not 0.
TEST_F(VoicesTest, NoteStartTakesVolumeAndPanningFromCellOrSample) {
  Samples[0].Volume = 100 * 256;
  Samples[0].Panning = -40;
  PlayRowNote(Cell(49, 1));
  EXPECT_EQ(Voice(0).Volume, 100 * 256);
  EXPECT_EQ(Voice(0).Panning, 88);
  EXPECT_EQ(Voice(0).FadeSpeed, 256);
  EXPECT_EQ(Voice(0).FadeVolume, 32768);
  // The volume column overrides the sample's volume: 16 + 64 gives 64 * 256, in BaseVolume as well
  // as in Volume.
  PlayRowNote(Cell(49, 1, 16 + 2 * 32));
  EXPECT_EQ(Voice(0).Volume, 64 * 256);
  EXPECT_EQ(Voice(0).BaseVolume, 64 * 256);
  Samples[0].Panning = -128;
  PlayRowNote(Cell(49, 1));
  EXPECT_EQ(Voice(0).Panning, 128);
  EXPECT_EQ(Voice(0).PanFlags, 2);
}

// Blocks the note in three separate ways, by instrument mask, by loading instrument and by sample
// mask, lifting each before trying the next. The start that works comes last, since an earlier one
// would leave Data set and spoil the null checks.
TEST_F(VoicesTest, MaskedOrLoadingInstrumentLeavesTheVoiceSilent) {
  InstrumentOn[1] = false;
  PlayRowNote(Cell(49, 1));
  EXPECT_EQ(Voice(0).Data, nullptr);
  InstrumentOn[1] = true;
  LoadingInstrument = 1;
  PlayRowNote(Cell(49, 1));
  EXPECT_EQ(Voice(0).Data, nullptr);
  LoadingInstrument = 0;
  SampleOn[0] = false;
  PlayRowNote(Cell(49, 1));
  EXPECT_EQ(Voice(0).Data, nullptr);
  SampleOn[0] = true;
  PlayRowNote(Cell(49, 1));
  EXPECT_NE(Voice(0).Data, nullptr);
}

struct NoteOffCase {
  const char* name;
  bool ft2;
  bool volume_envelope;
  bool cut, fade_out;
};

class NoteOffCases : public VoicesTest, public ::testing::WithParamInterface<NoteOffCase> {};

// A note off sets the key-off flag in each case. Without a volume envelope there is nothing to
// carry the release, so the voice is cut as well; FT2 mode adds the fade-out whether or not there
// is an envelope.
TEST_P(NoteOffCases, CutAgainstRelease) {
  const NoteOffCase& c = GetParam();
  TVoice& v = Voice(0);
  v = PlainVoice();
  v.Instrument = 1;
  v.Note = 49;
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = c.volume_envelope ? kEnvelopeOn : 0;
  FT2Mode = c.ft2;
  if (c.ft2) {
    PlayRowNote(TXMPatternCell{kNoteOff, 0, 0, 0, 0});
  } else {
    PlayRowNote(Cell(kNoteOff, 0));
  }
  EXPECT_EQ(v.Note, kNoteOff);
  EXPECT_NE(v.Flags & kVoiceKeyOff, 0);
  EXPECT_EQ((v.Flags & kVoiceCut) != 0, c.cut);
  EXPECT_EQ((v.Flags & kVoiceFadeOut) != 0, c.fade_out);
  EXPECT_NE(v.Data, nullptr) << "the mixer ends the note";
}

INSTANTIATE_TEST_SUITE_P(
    Voices, NoteOffCases,
    ::testing::Values(NoteOffCase{"ModuleWithoutEnvelopeCuts", false, false, true, false},
                      NoteOffCase{"ModuleWithEnvelopeReleases", false, true, false, false},
                      NoteOffCase{"FT2WithEnvelopeReleasesAndFades", true, true, false, true},
                      NoteOffCase{"FT2WithoutEnvelopeCutsAndFades", true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An instrument number without a note resets the envelopes, the volume and the release flags but
// leaves the play position alone, so the sample runs on. The quick ramp flag and the zero ramp
// length let the volume change begin at once.
TEST_F(VoicesTest, InstrumentOnlyCellRestartsEnvelopesWithoutStartingTheSample) {
  PlayRowNote(Cell(49, 1));
  TVoice& v = Voice(0);
  v.Position = 77;
  v.VolEnvPos = 9;
  v.Flags = kVoiceKeyOff | kVoiceCut;  // the mixer has started the note (Trigger gone)
  v.RampLength = 5;
  PlayRowNote(Cell(0, 1, 16 + 20));
  EXPECT_EQ(v.Position, 77u);
  EXPECT_EQ(v.VolEnvPos, 0);
  EXPECT_EQ(v.Volume, 20 * 256);
  EXPECT_EQ(v.Flags & (kVoiceKeyOff | kVoiceCut | kVoiceTrigger), 0);
  EXPECT_NE(v.Flags & kVoiceQuickRamp, 0);
  EXPECT_EQ(v.RampLength, 0u);
}

// ---- Polyphony
// ---------------------------------------------------------------------------------------------

TEST_F(VoicesTest, FifthOverlappingNoteDropsTheOldestBackgroundVoice) {
  // Each new note takes voice 0 and moves the older ones up by one. With four voices on a track,
  // the fifth note pushes out 40, the first played.
  for (std::uint8_t note : {40, 41, 42, 43, 44}) PlayRowNote(Cell(note, 1));
  EXPECT_EQ(Voice(0).Note, 44);
  EXPECT_EQ(Voice(1).Note, 43);
  EXPECT_EQ(Voice(2).Note, 42);
  EXPECT_EQ(Voice(3).Note, 41);
  for (int i = 0; i < 4; ++i) EXPECT_NE(Voice(i).Data, nullptr) << i;
}

// A preview note goes to voice 3 and holds that slot, so row notes have voices 0 to 2 to move
// through. After four notes 40 is gone, though without a preview it would still be on voice 3.
TEST_F(VoicesTest, PreviewOnVoiceThreeKeepsTwoBackgroundVoices) {
  SampleData[kPreviewSample] = SampleData[0];
  PlayRowNote(Cell(kPreviewNote, 0));
  ASSERT_EQ(Voice(3).Preview, 1);
  ASSERT_NE(Voice(3).Data, nullptr);
  for (std::uint8_t note : {40, 41, 42, 43}) PlayRowNote(Cell(note, 1));
  EXPECT_EQ(Voice(0).Note, 43);
  EXPECT_EQ(Voice(1).Note, 42);
  EXPECT_EQ(Voice(2).Note, 41);
  EXPECT_EQ(Voice(3).Preview, 1);
  EXPECT_NE(Voice(3).Data, nullptr);
  EXPECT_EQ(Voice(3).Flags & kVoiceCut, 0) << "new-note actions pass over the preview";
}

// In the action word the low byte is the new-note action, bits 8 to 11 the check type (1 note, 2
// sample, 3 instrument) and bits 12 to 15 the check action. So 0x3301 means continue, but fade a
// duplicate of the same instrument.
struct ActionCase {
  const char* name;
  std::uint16_t new_note_actions;  // the instrument's word: action, check type, check action
  std::uint8_t second_instrument;  // 0 = the second note's cell has none
  std::uint8_t flags;              // of voice 1 (the old note) after the second note
};

class ActionCases : public VoicesTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionCases, OldNoteAfterANewOne) {
  const ActionCase& c = GetParam();
  Instruments[1].NewNoteActions = c.new_note_actions;
  // With a volume envelope a note off releases the voice without cutting it, so the note-off and
  // cut actions leave different flags.
  InstrumentEnvelopes[1][kVolumeEnvelope].Flags = kEnvelopeOn;
  Instruments[2].NewNoteActions = 1;
  PlayRowNote(Cell(40, 1));
  PlayRowNote(Cell(45, c.second_instrument));
  EXPECT_EQ(Voice(1).Flags & (kVoiceCut | kVoiceKeyOff | kVoiceFadeOut), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, ActionCases,
    ::testing::Values(ActionCase{"CutAction", 0x0000, 1, kVoiceCut},
                      ActionCase{"ContinueAction", 0x0001, 1, 0},
                      ActionCase{"NoteOffAction", 0x0002, 1, kVoiceKeyOff},
                      ActionCase{"FadeAction", 0x0003, 1, kVoiceFadeOut},
                      // Same instrument, cell without instrument: the duplicate's action (fade) replaces the
                      // new-note action (cut).
                      ActionCase{"DuplicateInstrumentWithoutCellInstrument", 0x3300, 0, kVoiceFadeOut},
                      ActionCase{"DuplicateInstrumentOtherInstrumentIsNoDuplicate", 0x3301, 2, 0},
                      ActionCase{"DuplicateNoteOtherNoteIsNoDuplicate", 0x0101, 1, 0},
                      ActionCase{"DuplicateSampleCutsIt", 0x0201, 1, kVoiceCut}),
    [](const auto& info) { return std::string(info.param.name); });

// With polyphony off the old note is overwritten in place and not moved to voice 1, so no new-note
// action has a voice to act on.
TEST_F(VoicesTest, WithoutPolyphonyTheNoteReplacesVoiceZeroOnly) {
  PolyphonyOn = false;
  PlayRowNote(Cell(40, 1));
  PlayRowNote(Cell(41, 1));
  EXPECT_EQ(Voice(0).Note, 41);
  EXPECT_EQ(Voice(1).Data, nullptr);
}

// Calls the action directly, outside a note start. Action 2 follows the note-off rule and so cuts
// when there is no volume envelope, and a number beyond the known ones, such as 9, fades out.
TEST_F(VoicesTest, ActionTable) {
  TVoice v = PlainVoice();
  v.Instrument = 1;
  ApplyVoiceAction(v, 2);
  EXPECT_EQ(v.Flags, kVoiceCut | kVoiceKeyOff) << "no volume envelope: note off cuts";
  v.Flags = 0;
  ApplyVoiceAction(v, 9);
  EXPECT_EQ(v.Flags, kVoiceFadeOut);
  v.Flags = 0;
  v.Instrument = 0;
  ApplyVoiceAction(v, 2);
  EXPECT_EQ(v.Flags, 0) << "a voice without instrument is left alone";
}

// ---- Tone portamento --------------------------------------------------------------------------------------

TEST_F(VoicesTest, TonePortamentoOnlySetsTheTarget) {
  PlayRowNote(Cell(49, 1));
  TVoice& v = Voice(0);
  v.Position = 300;
  const double step = v.Step;
  PlayTonePortaNote(Cell(61, 0));
  EXPECT_NEAR(v.TargetStep, 2.0 * step, 1e-6);
  EXPECT_EQ(v.Step, step);
  EXPECT_EQ(v.Note, 49);
  EXPECT_EQ(v.Position, 300u);
  // With an instrument number it restarts a stopped voice from RestartData.
  v.Data = nullptr;
  v.Volume = 5;
  PlayTonePortaNote(Cell(61, 1));
  EXPECT_EQ(v.Data, SampleFrames());
  EXPECT_EQ(v.Position, 0u);
  EXPECT_EQ(v.Volume, Samples[0].Volume);
}

// The missing instrument is the voice's, not the cell's: on a fresh track there is no sounding
// note to slide from, so the cell starts one as a normal row would, trigger included.
TEST_F(VoicesTest, TonePortamentoWithoutInstrumentStartsTheNote) {
  PlayTonePortaNote(Cell(49, 1));
  EXPECT_NE(Voice(0).Data, nullptr);
  EXPECT_NE(Voice(0).Flags & kVoiceTrigger, 0);
}

// ---- Preview queue ----------------------------------------------------------------------------------------

TEST_F(VoicesTest, QueueKeepsFourNewestFirstAndTheFirstQueuedStays) {
  for (std::uint8_t note : {10, 20, 30, 40}) QueuePreviewNote(2, 1, note, 0, 0);
  EXPECT_EQ(PreviewNotes[0].Note, 40);
  EXPECT_EQ(PreviewNotes[3].Note, 10);
  EXPECT_TRUE(IsPreviewNotePending(2));
  EXPECT_FALSE(IsPreviewNotePending(3));
  PlayPreviewNotes();
  EXPECT_EQ(Voice(0, 2).Note, 10);
  EXPECT_FALSE(IsPreviewNotePending(2));
  for (const TPreviewNote& e : PreviewNotes) EXPECT_EQ(e.Note, 0);

  for (std::uint8_t note : {10, 20, 30, 40, 50}) QueuePreviewNote(2, 1, note, 0, 0);
  EXPECT_EQ(PreviewNotes[3].Note, 20) << "the oldest entry is lost";
}

struct QueueCase {
  const char* name;
  bool ft2;
  std::uint8_t note;
  int volume, off_volume;
  std::uint8_t want_instrument, want_volume;
};

class QueueCases : public VoicesTest, public ::testing::WithParamInterface<QueueCase> {};

// Queued volumes use the same coding as a pattern cell: 64 is stored as 16 + 64 = 80. FT2 mode
// halves it first, rounding down, so 65 gives 16 + 32 = 48. A note off uses the off volume and
// carries instrument 0.
TEST_P(QueueCases, EntryBytes) {
  const QueueCase& c = GetParam();
  FT2Mode = c.ft2;
  QueuePreviewNote(5, 7, c.note, c.volume, c.off_volume);
  const TPreviewNote& e = PreviewNotes[0];
  EXPECT_EQ(e.Track, 5);
  EXPECT_EQ(e.Note, c.note);
  EXPECT_EQ(e.Instrument, c.want_instrument);
  EXPECT_EQ(e.Volume, c.want_volume);
  EXPECT_EQ(e.Zero[0] | e.Zero[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Voices, QueueCases,
                         ::testing::Values(QueueCase{"ModuleVolume", false, 49, 64, 0, 7, 80},
                                           QueueCase{"FT2VolumeHalved", true, 49, 65, 0, 7, 48},
                                           QueueCase{"NoVolumeMeansTheSampleDefault", false, 49, 0, 0, 7, 0},
                                           QueueCase{"NoteOffTakesTheOffVolume", false, kNoteOff, 64, 10, 0,
                                                     26},
                                           QueueCase{"NoteOffWithoutOffVolume", true, kNoteOff, 64, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows an entry through to the voice: a zero volume byte falls back to the sample's volume,
// while 32 travels as 48 and arrives as 32 * 256.
TEST_F(VoicesTest, QueuedNoteWithoutVolumePlaysAtTheSampleVolume) {
  Samples[0].Volume = 90 * 256;
  QueuePreviewNote(0, 1, 49, 0, 0);
  PlayPreviewNotes();
  EXPECT_EQ(Voice(0).Volume, 90 * 256);
  QueuePreviewNote(0, 1, 49, 32, 0);
  PlayPreviewNotes();
  EXPECT_EQ(Voice(0).Volume, 32 * 256);
}

// ---- Routing ------------------------------------------------------------------------------------------

struct RoutingCase {
  // A track's level is the longest chain of tracks feeding it. With 0 to 1, 1 to 3 and 2 to 3,
  // track 1 has level 1 and track 3 has level 2, because the path through track 1 outweighs the
  // direct one from track 2.
  const char* name;
  std::vector<std::pair<int, int>> outputs;  // (track, output)
  bool drums;
  std::vector<std::pair<int, int>> levels;  // (track, level)
  std::vector<int> receiving;
  int max_level;
};

class RoutingCases : public VoicesTest, public ::testing::WithParamInterface<RoutingCase> {};

// Compares the full arrays, so a track that a case does not list must come out with level 0 and no
// receive mark.
TEST_P(RoutingCases, Levels) {
  const RoutingCase& c = GetParam();
  DrumsOn = c.drums;
  for (auto [track, output] : c.outputs) Tracks[track].Output = static_cast<std::uint8_t>(output);
  UpdateTrackRouting();
  std::array<std::uint8_t, kVoiceBlocks> want_levels{};
  for (auto [track, level] : c.levels) want_levels[track] = static_cast<std::uint8_t>(level);
  EXPECT_EQ(RoutingLevel, want_levels);
  // A track counts as receiving when a lower-numbered one feeds it: 64 to 65 marks track 65, but
  // 65 to 4 does not mark track 4, although its level still rises.
  std::array<bool, kVoiceBlocks> want_receives{};
  for (int t : c.receiving) want_receives[t] = true;
  EXPECT_EQ(TrackReceives, want_receives);
  EXPECT_EQ(MaxRoutingLevel, c.max_level);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, RoutingCases,
    ::testing::Values(
        RoutingCase{"AllToMaster", {}, false, {}, {}, 0},
        RoutingCase{"ChainAndJoin", {{0, 1}, {1, 3}, {2, 3}}, false, {{1, 1}, {3, 2}}, {1, 3}, 2},
        RoutingCase{"FeedingAnEarlierTrackIsNoReceive", {{5, 2}}, false, {{2, 1}}, {}, 1},
        RoutingCase{"TracksBeyondTheCountAreIgnored", {{20, 21}}, false, {}, {}, 0},
        RoutingCase{"DrumTracksWhileDrumsAreOn", {{64, 65}, {65, 4}}, true, {{65, 1}, {4, 2}}, {65}, 2},
        RoutingCase{"DrumTracksWithoutDrumsOnlyReceive", {{64, 65}}, false, {}, {65}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Masks
// --------------------------------------------------------------------------------------------------

TEST_F(VoicesTest, InstrumentSoloSilencesTheOthers) {
  Voice(0, 0) = PlainVoice();
  Voice(0, 0).Instrument = 1;
  Voice(1, 3) = PlainVoice();
  Voice(1, 3).Instrument = 2;
  InstrumentPlayFlags[2].Solo = true;
  UpdateInstrumentMask();
  EXPECT_FALSE(InstrumentOn[1]);
  EXPECT_TRUE(InstrumentOn[2]);
  EXPECT_EQ(Voice(0, 0).Data, nullptr);
  EXPECT_EQ(Voice(0, 0).Instrument, 0);
  EXPECT_NE(Voice(1, 3).Data, nullptr);
  InstrumentPlayFlags[2].Solo = false;
  InstrumentPlayFlags[2].On = false;
  UpdateInstrumentMask();
  EXPECT_TRUE(InstrumentOn[1]);
  EXPECT_FALSE(InstrumentOn[2]);
  EXPECT_EQ(Voice(1, 3).Data, nullptr);
}

TEST_F(VoicesTest, SampleMaskSilencesItsVoices) {
  Voice(2, 1) = PlainVoice();
  Voice(2, 1).Instrument = 1;
  SamplePlayFlags[0].On = false;
  UpdateSampleMask();
  EXPECT_FALSE(SampleOn[0]);
  EXPECT_EQ(Voice(2, 1).Data, nullptr);
}

// Stands in for the parts of the program the voice code calls out to, and records the calls so
// that tests can check them.
class RecordingNeighbours : public VoiceNeighbours {
 public:
  void ClearEQStates() override { ++eq_cleared; }
  void PauseTrackPlugins(std::span<const bool, kVoiceBlocks> audible) override {
    // Copies the flags, because a span does not own them and the test reads them after the call
    // has returned.
    paused_view.assign(audible.begin(), audible.end());
  }
  void RedrawTrackHeaders() override { ++redraws; }
  void PlayPluginNote(TTrackVoices&, std::uint8_t note, std::uint8_t instrument, int volume,
                      int panning) override {
    plugin_notes.push_back({note, instrument, volume, panning});
  }
  int eq_cleared = 0;
  int redraws = 0;
  std::vector<bool> paused_view;
  std::vector<std::array<int, 4>> plugin_notes;
};

// Solo takes effect when the master's solo field is set and at least one track is solo. The three
// updates cover each half missing and both present; with no solo track left, the On flags decide.
TEST_F(VoicesTest, TrackSoloCountsOnlyWhileTheMasterSaysSo) {
  RecordingNeighbours rec;
  InstallVoiceNeighbours(&rec);
  for (int t = 0; t < kMaxTracks; ++t) Voice(0, t) = PlainVoice();
  Tracks[4].Solo = true;
  UpdateTrackMask();
  EXPECT_TRUE(TrackAudible[0]) << "the master's solo field is not set";
  Tracks[kMasterTrack].Solo = true;
  Tracks[7].On = false;
  UpdateTrackMask();
  EXPECT_TRUE(TrackAudible[4]);
  EXPECT_FALSE(TrackAudible[0]);
  EXPECT_EQ(Voice(0, 0).Data, nullptr);
  EXPECT_NE(Voice(0, 4).Data, nullptr);
  Tracks[4].Solo = false;
  UpdateTrackMask();
  EXPECT_TRUE(TrackAudible[0]);
  EXPECT_FALSE(TrackAudible[7]);
  EXPECT_EQ(rec.eq_cleared, 3);
  EXPECT_EQ(rec.redraws, 3);
  ASSERT_EQ(rec.paused_view.size(), std::size_t{kVoiceBlocks});
  EXPECT_FALSE(rec.paused_view[7]);
  // The recorder lives on this test's stack, so it is uninstalled before it goes out of scope. The
  // last update then rebuilds the global audible mask from the restored track fields.
  InstallVoiceNeighbours(nullptr);
  Tracks[kMasterTrack].Solo = false;
  Tracks[7].On = true;
  UpdateTrackMask();
}

// The note goes to the neighbour and no voice starts. Volume 16 + 40 arrives as 40 and panning 65
// as 64, each without its column offset; empty columns arrive as 128 for both.
TEST_F(VoicesTest, PluginInstrumentTakesTheNote) {
  RecordingNeighbours rec;
  InstallVoiceNeighbours(&rec);
  Instruments[2].KindFlags = kInstrumentPlaysOutput;
  TPatternCell cell = Cell(50, 2, 16 + 40);
  cell.Panning = 65;
  PlayRowNote(cell);
  PlayRowNote(Cell(51, 2));
  InstallVoiceNeighbours(nullptr);
  ASSERT_EQ(rec.plugin_notes.size(), 2u);
  EXPECT_EQ(rec.plugin_notes[0], (std::array<int, 4>{50, 2, 40, 64}));
  EXPECT_EQ(rec.plugin_notes[1], (std::array<int, 4>{51, 2, 128, 128}));
  EXPECT_EQ(Voice(0).Data, nullptr);
}

// ---- Editors' services
// -------------------------------------------------------------------------------------

TEST_F(VoicesTest, DetachSampleSilencesEveryVoiceThatCouldPlayIt) {
  PlayRowNote(Cell(49, 1));
  Voice(1, 6) = Voice(0);
  Voice(1, 6).Data = nullptr;  // stopped, but could restart from RestartData
  Voice(1, 6).Sample = 9;
  DrumVoices[0].Voices[0] = PlainVoice();  // drums are off
  Voice(0, 9) = PlainVoice();
  Voice(0, 9).Sample = 3;
  const std::uint8_t* data = SampleData[0];
  // Returns the old pointer and empties the table entry, so a second call for the same sample
  // returns null.
  EXPECT_EQ(DetachSample(0, 0, false), data);
  EXPECT_EQ(SampleData[0], nullptr);
  EXPECT_EQ(Voice(0).Data, nullptr);
  EXPECT_EQ(Voice(0).Instrument, 0);
  EXPECT_EQ(Voice(1, 6).RestartData, nullptr);
  EXPECT_EQ(DrumVoices[0].Voices[0].Data, nullptr);
  EXPECT_EQ(Voice(0, 9).Data, nullptr) << "it played the same data";
  EXPECT_EQ(DetachSample(0, 0, false), nullptr);
}

TEST_F(VoicesTest, DetachPreviewSampleSilencesPreviewVoices) {
  SampleData[kPreviewSample] = SampleData[0];
  // Leaves the preview slot as the one table entry for these frames, so the voice can be reached
  // through kPreviewSample alone.
  SampleData[0] = nullptr;
  PlayRowNote(Cell(kPreviewNote, 0));
  ASSERT_NE(Voice(3).Data, nullptr);
  EXPECT_EQ(DetachSample(0, kPreviewSample, false), SampleFrames());
  EXPECT_EQ(SampleData[kPreviewSample], nullptr);
  EXPECT_EQ(Voice(3).Data, nullptr);
}

// Two samples of one instrument have separate buffers, so detaching sample 1 must leave the voice
// on sample 2 playing. Instrument 0 has no FT2 samples, and asking for it returns null.
TEST_F(VoicesTest, DetachFT2SampleMatchesInstrumentAndSample) {
  FT2Mode = true;
  std::vector<std::uint8_t> a(80, 1), b(80, 1);
  XMSampleData[3][1] = a.data() + 32;
  XMSampleData[3][2] = b.data() + 32;
  Voice(0, 0) = PlainVoice();
  Voice(0, 0).Instrument = 3;
  Voice(0, 0).Sample = 1;
  Voice(0, 0).Data = Voice(0, 0).RestartData = a.data() + 32;
  Voice(0, 1) = Voice(0, 0);
  Voice(0, 1).Sample = 2;
  Voice(0, 1).Data = Voice(0, 1).RestartData = b.data() + 32;
  EXPECT_EQ(DetachSample(3, 1, true), a.data() + 32);
  EXPECT_EQ(XMSampleData[3][1], nullptr);
  EXPECT_EQ(Voice(0, 0).Data, nullptr);
  EXPECT_NE(Voice(0, 1).Data, nullptr);
  EXPECT_EQ(DetachSample(0, 1, true), nullptr) << "no instrument 0";
  // DetachSample has already cleared the entry for the first buffer; this one still points into a
  // local vector and has to be cleared by hand.
  XMSampleData[3][2] = nullptr;
}

// The arguments are instrument, sample and FT2 flag, then start and end. Module samples are found
// by sample number, here 12; FT2 samples need the instrument as well.
TEST_F(VoicesTest, SetSampleLoopStoresStartThenEnd) {
  SetSampleLoop(0, 12, false, 100, 200);
  EXPECT_EQ(Samples[12].LoopStart, 100u);
  EXPECT_EQ(Samples[12].LoopEnd, 200u);
  SetSampleLoop(4, 3, true, 7, 9);
  EXPECT_EQ(XMSamples[4][3].LoopStart, 7u);
  EXPECT_EQ(XMSamples[4][3].LoopEnd, 9u);
}

// The instrument to stop comes from CurInstrument, not an argument. Voices on other tracks and in
// background slots are compared by their own instrument, and drum voices are passed over.
TEST_F(VoicesTest, StopInstrumentVoicesLeavesOtherInstrumentsAndDrums) {
  CurInstrument = 2;
  Voice(0, 0) = PlainVoice();
  Voice(0, 0).Instrument = 2;
  Voice(2, 5) = PlainVoice();
  Voice(2, 5).Instrument = 1;
  DrumVoices[1].Voices[0] = PlainVoice();
  StopInstrumentVoices();
  EXPECT_EQ(Voice(0, 0).Data, nullptr);
  EXPECT_NE(Voice(2, 5).Data, nullptr);
  EXPECT_NE(DrumVoices[1].Voices[0].Data, nullptr);
  CurInstrument = 1;
}

}  // namespace
}  // namespace sorv
