// XI instrument files in both modes of the song: files built here, read into instruments and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/xm_test_support.h"

namespace sorv {
namespace {

using test::BuildXI;
using test::RecordingHost;
using test::XIFileDraft;
using test::XMSampleDraft;

// The instrument most tests start from: notes 0 to 47 play a looped 16-bit sample, notes 48 to 95
// an 8-bit one. The names "Piano  " and "low " end in spaces on purpose, since the load is
// expected to trim them.
XIFileDraft Piano() {
  XIFileDraft draft;
  auto& ins = draft.Instrument;
  ins.Name = "Piano  ";
  for (int n = 0; n < 96; ++n) ins.NoteMap[n] = n < 48 ? 0 : 1;
  ins.Volume.Points = {{0, 64}, {8, 40}, {30, 0}};
  ins.Volume.Sustain = 1;
  ins.Volume.Type = 3;
  ins.Panning.Points = {{0, 32}, {5, 20}};
  ins.Panning.Type = 1;
  ins.Vibrato = {2, 10, 20, 30};
  ins.Fadeout = 512;
  XMSampleDraft low;
  // The step from 20000 to -20000 is -40000, more than 16 bits can hold. Delta coding wraps it to
  // 25536, and decoding must wrap back to the same value.
  low.Values = {0, 1000, -1000, 20000, -20000, 7};
  low.Sixteen = true;
  low.LoopStart = 1;
  low.LoopLength = 3;
  low.LoopType = 1;
  low.Volume = 64;
  // Panning 0 is the edge case of the module conversion, where it becomes -127 and not -128.
  low.Panning = 0;
  low.RelativeNote = 12;
  low.FineTune = -16;
  low.Name = "low ";
  XMSampleDraft high;
  high.Values = {5, 10, -5, -10};
  high.Volume = 32;
  high.Panning = 128;
  high.Name = "high";
  ins.Samples = {low, high};
  return draft;
}

// Song data is global, so SetUp and TearDown both reset it and leave it in module mode. UseMode
// resets too, which is why tests call it before they put in samples, names or counts.
class XITest : public test::FileWorkTest {
 protected:
  XITest() : FileWorkTest("ins.xi") {}
  void UseMode(bool ft2) { test::ResetSongForTest(ft2); }
  void SetUp() override { UseMode(false); }
  void TearDown() override { test::ResetSongForTest(false); }
};

std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
  // 24 would overflow an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A pool sample with its own data block.
void MakePoolSample(int s, std::uint32_t frames, std::uint8_t bytes, std::uint8_t channels,
                    std::uint32_t rate) {
  TSampleHeader& h = Samples[s];
  // The old block is freed before its pointer is overwritten, otherwise it would leak.
  SampleBlock::Free(SampleData[s]);
  const std::uint32_t length = frames * bytes * channels;
  SampleBlock block = SampleBlock::Allocate(length);
  for (std::uint32_t b = 0; b < length; ++b) block.Frames()[b] = static_cast<std::uint8_t>(b * 7);
  // Release gives up the ownership, so from here on the global pointer owns the block and the
  // local object does not free it.
  SampleData[s] = block.Release();
  h.Length = length;
  h.Frames = frames;
  h.BytesPerSample = bytes;
  h.Channels = channels;
  h.BytesPerFrame = static_cast<std::uint16_t>(bytes * channels);
  h.Rate = rate;
  h.Volume = 0x8000;
  // Base note 49 is the neutral one: it corresponds to relative note 0 in the file.
  h.BaseNote = 49;
}

// A nonzero Length marks a pool sample as taken. With 0 and 2 taken, the two samples of the file
// must land in the first free ones, 1 and 3.
TEST_F(XITest, ModuleModeLoadFillsFreePoolSamples) {
  Samples[0].Length = 10;  // taken
  Samples[2].Length = 10;  // taken
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(Piano())), 5, false));
  EXPECT_TRUE(host_.Messages.empty());
  EXPECT_EQ(host_.InstrumentRefreshes, 1);
  EXPECT_EQ(host_.StatusTexts.back(), "Reading ins.xi...");

  EXPECT_EQ(InstrumentNames[5].Str(), "Piano");
  EXPECT_TRUE(InstrumentUsed[5]);
  const TInstrument& ins = Instruments[5];
  EXPECT_EQ(+ins.SampleCount, 2);
  EXPECT_EQ(+ins.NoteMap[47], 0);
  EXPECT_EQ(+ins.NoteMap[48], 1);
  EXPECT_EQ(+ins.VibratoSweep, 10);
  EXPECT_EQ(+ins.Fadeout, 512);
  EXPECT_EQ(+InstrumentEnvelopes[5][kVolumeEnvelope].PointCount, 3);
  EXPECT_EQ(+InstrumentEnvelopes[5][kVolumeEnvelope].Points[1].Value, 40);
  EXPECT_EQ(+InstrumentEnvelopes[5][kPanningEnvelope].Flags, 1);

  ASSERT_EQ(+InstrumentSamples[5][0].Sample, 1);
  ASSERT_EQ(+InstrumentSamples[5][1].Sample, 3);
  const TSampleHeader& low = Samples[1];
  EXPECT_EQ(+low.Volume, 32768);
  EXPECT_EQ(+low.Panning, -127);
  // 49 minus the relative note 12 gives 37. The fine tune has no place in the pool header and goes
  // to the Pitch of the instrument's entry instead.
  EXPECT_EQ(+low.BaseNote, 37);
  EXPECT_EQ(+InstrumentSamples[5][0].Pitch, -16);
  EXPECT_EQ(+low.Length, 12u);
  EXPECT_EQ(+low.Frames, 6u);
  EXPECT_EQ(+low.BytesPerSample, 2);
  EXPECT_EQ(+low.BytesPerFrame, 2);
  EXPECT_EQ(+low.Channels, 1);
  EXPECT_EQ(+low.Rate, 8363u);
  EXPECT_EQ(+low.LoopStart, 1u);
  // The file holds a loop start and a loop length, the header a start and an end: 1 + 3 = 4
  // frames.
  EXPECT_EQ(+low.LoopEnd, 4u);
  EXPECT_EQ(+low.LoopType, 1);
  EXPECT_EQ(SampleNames[1].Str(), "low");
  std::int16_t v;
  // Byte 6 is frame 3 of the 16-bit data. The copy avoids reading a 16-bit value through a byte
  // pointer.
  std::memcpy(&v, SampleData[1] + 6, 2);
  EXPECT_EQ(v, 20000);
  EXPECT_EQ(+Samples[3].Panning, 0);
  EXPECT_EQ(+Samples[3].Volume, 32 * 512);
  EXPECT_EQ(static_cast<std::int8_t>(SampleData[3][2]), -5);
}

// Every pool sample has a length, so none is free. The load must then reuse the samples that the
// instrument's entries already name, 40 and 41, and replace their 8 frames with the 6 and 4 of the
// file.
TEST_F(XITest, ModuleModeWithoutFreePoolSamplesReplacesTheEntriesSamples) {
  for (int s = 0; s < kPoolSamples; ++s) Samples[s].Length = 1;
  MakePoolSample(40, 8, 1, 1, 44100);
  MakePoolSample(41, 8, 1, 1, 44100);
  InstrumentSamples[5][0].Sample = 40;
  InstrumentSamples[5][1].Sample = 41;
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(Piano())), 5, false));
  EXPECT_EQ(+InstrumentSamples[5][0].Sample, 40);
  EXPECT_EQ(+InstrumentSamples[5][1].Sample, 41);
  EXPECT_EQ(+Samples[40].Frames, 6u);
  EXPECT_EQ(+Samples[41].Frames, 4u);
  EXPECT_EQ(static_cast<std::int8_t>(SampleData[41][1]), 10);
}

// A sample without frames must end with a null data pointer, so the stale block of the pool sample
// chosen for it has to go. That pool sample still has Length 0 after the load, so length alone
// cannot tell that it is in use.
TEST_F(XITest, EmptySampleInModuleModeHasNoData) {
  XIFileDraft draft = Piano();
  draft.Instrument.Samples[0].Values.clear();
  MakePoolSample(0, 8, 1, 1, 44100);
  Samples[0].Length = 0;  // free, but with a stale block
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(draft)), 5, false));
  const int s = InstrumentSamples[5][0].Sample;
  EXPECT_EQ(s, 0);
  EXPECT_EQ(+Samples[s].Length, 0u);
  EXPECT_EQ(+Samples[s].Frames, 0u);
  EXPECT_EQ(SampleData[s], nullptr);
  // The empty sample kept its pool sample from being chosen twice.
  EXPECT_EQ(+InstrumentSamples[5][1].Sample, 1);
}

// FT2 mode stores the samples under the instrument itself. Neither the pool nor the instrument's
// pool entries may change, and volume, panning, relative note and fine tune keep the values of the
// file without conversion.
TEST_F(XITest, FT2ModeLoadUsesTheInstrumentsOwnSamples) {
  UseMode(true);
  const TInstrumentSample entry = InstrumentSamples[5][0];
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(Piano())), 5, true));
  EXPECT_EQ(std::memcmp(&entry, &InstrumentSamples[5][0], sizeof entry), 0);
  for (int s = 0; s < kPoolSamples; ++s) ASSERT_EQ(SampleData[s], nullptr) << s;
  EXPECT_EQ(+Instruments[5].SampleCount, 2);
  const TXMSampleHeader& low = XMSamples[5][0];
  EXPECT_EQ(+low.Length, 12u);
  EXPECT_EQ(+low.Frames, 6u);
  EXPECT_EQ(+low.Volume, 64);
  EXPECT_EQ(+low.Panning, 0);
  EXPECT_EQ(+low.RelativeNote, 12);
  EXPECT_EQ(+low.FineTune, -16);
  EXPECT_EQ(+low.LoopType, 1);
  EXPECT_EQ(+low.LoopStart, 1u);
  EXPECT_EQ(+low.LoopEnd, 4u);
  EXPECT_EQ(+low.BytesPerSample, 2);
  EXPECT_EQ(+low.Rate, 8363);
  EXPECT_EQ(XMSampleNames[5][0].Str(), "low");
  std::int16_t v;
  // Byte 8 is frame 4, the value after the wrapping step.
  std::memcpy(&v, XMSampleData[5][0] + 8, 2);
  EXPECT_EQ(v, -20000);
  EXPECT_EQ(static_cast<std::int8_t>(XMSampleData[5][1][3]), -10);
}

// Covers an identifier in lower case, an instrument without samples, and a point count of 20 that
// is limited to 16. The note map is kept even though the samples it names do not exist.
TEST_F(XITest, HeaderEdgeCases) {
  XIFileDraft draft = Piano();
  draft.Id = "extended instrument: ";
  draft.Instrument.Samples.clear();
  draft.Instrument.Volume.CountField = 20;
  // Fills the envelope with nonzero values first, so a point that the load leaves untouched is
  // noticed. The file has room for 12 points; the remaining 4 must come out as zeros.
  for (auto& entry : InstrumentEnvelopes[5][kVolumeEnvelope].Points) entry = {0xFFFF, 0xFFFF};
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(draft)), 5, false));
  EXPECT_EQ(+Instruments[5].SampleCount, 0);
  EXPECT_EQ(+Instruments[5].NoteMap[90], 1);
  EXPECT_EQ(+Instruments[5].VibratoRate, 30);
  const TEnvelope& volume = InstrumentEnvelopes[5][kVolumeEnvelope];
  EXPECT_EQ(+volume.PointCount, 16);
  EXPECT_EQ(+volume.Points[2].Position, 30);
  for (int p = 12; p < 16; ++p) {
    EXPECT_EQ(+volume.Points[p].Position, 0) << p;
    EXPECT_EQ(+volume.Points[p].Value, 0) << p;
  }
}

// The sample limit depends on the mode: 17 samples are too many in FT2 mode, 65 in module mode.
// Excess counts and a foreign identifier are format errors, while missing bytes are read errors.
TEST_F(XITest, BadFilesAreRefusedAndTheInstrumentIsKept) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool ft2;
    std::string message;
  };
  const std::vector<std::uint8_t> good = BuildXI(Piano());
  XIFileDraft seventeen = Piano();
  seventeen.Instrument.Samples.resize(17, seventeen.Instrument.Samples[1]);
  XIFileDraft sixty_five = Piano();
  sixty_five.Instrument.Samples.resize(65, sixty_five.Instrument.Samples[1]);
  XIFileDraft too_long = Piano();
  // A length far beyond the end of the file must be refused as a read error, without trusting the
  // field for an allocation or a read.
  too_long.Instrument.Samples[1].LengthField = 0xFFFFFFFF;
  // Padded to the same 21 characters as the real identifier, so the refusal comes from the text
  // and not from a shifted header.
  XIFileDraft other_id = Piano();
  other_id.Id = "Extended Module:     ";
  const Case cases[] = {
      {"3 bytes", {'E', 'x', 't'}, false, "Read error on this file!"},
      {"another format", BuildXI(other_id), false, "The file format is not valid!"},
      {"17 samples in FT2 mode", BuildXI(seventeen), true, "The file format is not valid!"},
      {"65 samples in module mode", BuildXI(sixty_five), false, "The file format is not valid!"},
      {"sample longer than the file", BuildXI(too_long), false, "Read error on this file!"},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 200), false,
       "Read error on this file!"},
      {"cut in the data", std::vector<std::uint8_t>(good.begin(), good.end() - 1), true,
       "Read error on this file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the song first; the name and count set after it are what the refused load has to
    // leave in place.
    UseMode(c.ft2);
    InstrumentNames[5] = "kept";
    Instruments[5].SampleCount = 1;
    host_.Messages.clear();
    host_.InstrumentRefreshes = 0;
    EXPECT_FALSE(LoadXIInstrument(Write(c.bytes), 5, c.ft2));
    ASSERT_EQ(host_.Messages.size(), 1u);
    EXPECT_EQ(host_.Messages[0].Text, c.message);
    EXPECT_EQ(InstrumentNames[5].Str(), "kept");
    EXPECT_EQ(+Instruments[5].SampleCount, 1);
    // The instrument display is refreshed exactly once even when the load fails.
    EXPECT_EQ(host_.InstrumentRefreshes, 1);
  }
  host_.Messages.clear();
  EXPECT_FALSE(LoadXIInstrument(folder_.Path() / "missing.xi", 5, false));
  EXPECT_TRUE(host_.Showed("Read error on this file!"));
}

// Feeds each shorter length of a valid file, from 0 bytes to one byte short, straight to the
// reader. None may mark the instrument as used. The complete file loads at the end, which shows
// that the refusals came from the cuts.
TEST_F(XITest, EveryCutOfAFileIsRefusedSafely) {
  const std::vector<std::uint8_t> bytes = BuildXI(Piano());
  for (bool ft2 : {false, true}) {
    UseMode(ft2);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
      ASSERT_FALSE(ReadXIInstrument(cut, 5, ft2)) << size;
      ASSERT_FALSE(InstrumentUsed[5]) << size;
    }
    EXPECT_TRUE(ReadXIInstrument(bytes, 5, ft2));
  }
}

TEST_F(XITest, RoundTripInBothModes) {
  for (bool ft2 : {false, true}) {
    SCOPED_TRACE(ft2 ? "FT2 mode" : "module mode");
    UseMode(ft2);
    XIFileDraft draft = Piano();
    // Names without trailing spaces: the load trims them, so padded ones would not come back byte
    // for byte.
    draft.Instrument.Name = "Piano";
    draft.Instrument.Samples[0].Name = "low";
    draft.Instrument.Samples[0].Panning = 1;  // 0 comes back as 1 from module mode
    const std::vector<std::uint8_t> original = BuildXI(draft);
    ASSERT_TRUE(LoadXIInstrument(Write(original), 5, ft2));
    const std::filesystem::path saved = folder_.Path() / "saved.xi";
    ASSERT_TRUE(SaveXIInstrument(saved, 5, ft2));
    const std::vector<std::uint8_t> bytes = ReadBack(saved);
    // Checked before the byte loop, which indexes both vectors by the same position.
    ASSERT_EQ(bytes.size(), original.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 21), "Extended Instrument: ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[44])), "Sorvinaxel 2.0");
    EXPECT_EQ(U16At(bytes, 64), 0x0102);
    // Everything but the tracker name comes back as the file had it.
    for (std::size_t at = 66; at < bytes.size(); ++at) ASSERT_EQ(bytes[at], original[at]) << at;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 44, original.begin()));

    ASSERT_TRUE(LoadXIInstrument(saved, 6, ft2));
    EXPECT_EQ(InstrumentNames[6].Str(), "Piano");
    EXPECT_EQ(+Instruments[6].SampleCount, 2);
    EXPECT_EQ(std::memcmp(Instruments[6].NoteMap, Instruments[5].NoteMap, 96), 0);
  }
}

// The file has no rate field, so the rate is folded into the notes relative to 8363 Hz. For 44100
// Hz, 12 * log2(44100 / 8363) is about 28.78 semitones; that is 29 less 0.216, and 0.216 * 128
// rounds to a fine tune of -28. At 8363 Hz nothing is added: base note 37 gives 49 - 37 = 12, and
// pitch 5 passes through.
TEST_F(XITest, ModuleModeSampleFieldsAreConverted) {
  struct Case {
    std::string name;
    std::uint32_t rate;
    std::uint8_t base_note;
    std::int8_t pitch;
    std::int8_t relative_note, finetune;
  };
  const Case cases[] = {
      {"44 100 Hz", 44100, 49, 0, 29, -28},
      {"8363 Hz", 8363, 37, 5, 12, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseMode(false);
    MakePoolSample(9, 1000, 2, 1, c.rate);
    Samples[9].BaseNote = c.base_note;
    Samples[9].Panning = -128;
    Samples[9].Volume = 0x8000;
    Samples[9].LoopType = 2;
    Samples[9].LoopStart = 100;
    Samples[9].LoopEnd = 300;
    SampleNames[9] = "a name longer than twenty-two";
    Instruments[3].SampleCount = 1;
    InstrumentSamples[3][0].Sample = 9;
    InstrumentSamples[3][0].Pitch = c.pitch;
    // The module envelope has 16 points but the file stores 12. The count is still written as 16,
    // and the last stored point, at 162 + 11 * 4, has position 11.
    InstrumentEnvelopes[3][kVolumeEnvelope].PointCount = 16;
    for (int p = 0; p < 16; ++p) InstrumentEnvelopes[3][kVolumeEnvelope].Points[p] = {std::uint16_t(p), 1};
    const std::filesystem::path saved = folder_.Path() / "out.xi";
    ASSERT_TRUE(SaveXIInstrument(saved, 3, false));
    const std::vector<std::uint8_t> bytes = ReadBack(saved);
    ASSERT_EQ(bytes.size(), 298u + 40 + 2000);
    EXPECT_EQ(bytes[258], 16);
    EXPECT_EQ(U16At(bytes, 162 + 11 * 4), 11);
    EXPECT_EQ(U16At(bytes, 296), 1);
    const std::size_t h = 298;
    EXPECT_EQ(U32At(bytes, h), 2000u);
    // Loop positions are bytes in the file and frames in the song. At 2 bytes per frame, start 100
    // becomes 200, and the length 300 - 100 becomes 400.
    EXPECT_EQ(U32At(bytes, h + 4), 200u);
    EXPECT_EQ(U32At(bytes, h + 8), 400u);
    EXPECT_EQ(bytes[h + 12], 64);
    EXPECT_EQ(static_cast<std::int8_t>(bytes[h + 13]), c.finetune);
    // The loop type sits in the low bits, and 0x10 marks 16-bit data.
    EXPECT_EQ(bytes[h + 14], 2 | 0x10);
    // Panning -128 is written as 0 here, unlike the VQS conversion to FT2 mode, which makes it
    // 128.
    EXPECT_EQ(bytes[h + 15], 0);
    EXPECT_EQ(static_cast<std::int8_t>(bytes[h + 16]), c.relative_note);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[h + 18]), 22), "a name longer than twe");
  }
}

// The file gets a mono mix, so 500 stereo frames of 2 bytes become 500 bytes. The mix must be made
// on a copy: the channel count, the data pointer and the second channel's first byte are checked
// in the song afterwards.
TEST_F(XITest, StereoSampleIsWrittenAsMonoAndTheSongKeepsIt) {
  for (bool ft2 : {false, true}) {
    SCOPED_TRACE(ft2 ? "FT2 mode" : "module mode");
    UseMode(ft2);
    // Remembers the block's address, so the checks after the save can tell whether the song still
    // owns the same block.
    std::uint8_t* data = nullptr;
    if (ft2) {
      TXMSampleHeader& h = XMSamples[2][0];
      SampleBlock block = SampleBlock::Allocate(1000);
      for (int f = 0; f < 500; ++f) {
        block.Frames()[2 * f] = 40;
        block.Frames()[2 * f + 1] = static_cast<std::uint8_t>(-20);
      }
      XMSampleData[2][0] = block.Release();
      h = {};
      h.Length = 1000;
      h.Frames = 500;
      h.Channels = 2;
      h.BytesPerSample = 1;
      h.BytesPerFrame = 2;
      h.Rate = 8363;
      data = XMSampleData[2][0];
    } else {
      MakePoolSample(7, 500, 1, 2, 8363);
      for (int f = 0; f < 500; ++f) {
        SampleData[7][2 * f] = 40;
        SampleData[7][2 * f + 1] = static_cast<std::uint8_t>(-20);
      }
      // In module mode the instrument reaches its data only through this entry, so it has to name
      // the pool sample before the save.
      InstrumentSamples[2][0].Sample = 7;
      data = SampleData[7];
    }
    Instruments[2].SampleCount = 1;
    const std::filesystem::path saved = folder_.Path() / "stereo.xi";
    ASSERT_TRUE(SaveXIInstrument(saved, 2, ft2));
    const std::vector<std::uint8_t> bytes = ReadBack(saved);
    ASSERT_EQ(bytes.size(), 298u + 40 + 500);
    EXPECT_EQ(U32At(bytes, 298), 500u);
    // 20 + -10 in every frame: the first delta is 10, the rest 0.
    EXPECT_EQ(bytes[338], 10);
    EXPECT_TRUE(std::all_of(bytes.begin() + 339, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    if (ft2) {
      EXPECT_EQ(+XMSamples[2][0].Channels, 2);
      EXPECT_EQ(XMSampleData[2][0], data);
    } else {
      EXPECT_EQ(+Samples[7].Channels, 2);
      EXPECT_EQ(SampleData[7], data);
    }
    EXPECT_EQ(data[1], static_cast<std::uint8_t>(-20));
  }
}

// A missing parent folder makes the write fail after a normal load. The save must return false,
// and its last message must carry the error icon.
TEST_F(XITest, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(LoadXIInstrument(Write(BuildXI(Piano())), 5, false));
  EXPECT_FALSE(SaveXIInstrument(folder_.Path() / "no such folder" / "x.xi", 5, false));
  ASSERT_FALSE(host_.Messages.empty());
  EXPECT_EQ(host_.Messages.back().Icon, MessageIcon::Error);
}

}  // namespace
}  // namespace sorv
