/*
 * Tests the IT import from its smallest conversions up to whole modules loaded into the song. The
 * writer structs describe a file, ITFileSpec::Build turns them into bytes, and the tests hand
 * those either to BuildITImport, to look at the intermediate ITImport, or to the loader, to look
 * at the song's own state. Sample decompression is checked with streams from the shared helpers
 * and with hand-written codes. The refusal tests damage one good file at known offsets, so they
 * depend on the exact layout Build writes. The last test compares real modules with a reference
 * decoder and is skipped without a corpus or that decoder.
 */
#include "tracker/song/formats/it.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "tracker/song/effect_numbers.h"
#include "tracker/song/formats/it_sample_decompression.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/it_s3m_test_support.h"
#include "tracker/song/tests/message_log.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

using test::PatchU32;
using test::PutName;
using test::PutU16;
using test::PutU32;
using test::PutU8;

// ---- A small IT writer --------------------------------------------------------------------------------

struct ITEnvelopeSpec {
  // Bit 0 turns the envelope on, bit 1 its loop and bit 2 its sustain loop; 0x80 on the third
  // envelope makes it drive the filter instead of the pitch.
  std::uint8_t Flags = 0;
  std::uint8_t LoopBegin = 0;
  std::uint8_t LoopEnd = 0;
  std::uint8_t SustainBegin = 0;
  std::uint8_t SustainEnd = 0;
  // Pairs of (value, tick). Values are signed because panning and pitch points lie around 0. The
  // record has 25 slots while the count byte takes the vector's size, so keep to 25 points or
  // fewer.
  std::vector<std::pair<std::int8_t, std::uint16_t>> Points;
};

struct ITInstrumentSpec {
  std::string Name = "Instrument";
  std::uint8_t Nna = 0, Dct = 0, Dca = 0;
  std::uint16_t Fadeout = 0;
  std::uint8_t Cutoff = 0, Resonance = 0;
  // (note, sample) of each key; by default every key plays itself with sample 1.
  std::array<std::pair<std::uint8_t, std::uint8_t>, 120> Keyboard = [] {
    std::array<std::pair<std::uint8_t, std::uint8_t>, 120> k{};
    for (int i = 0; i < 120; ++i) k[i] = {static_cast<std::uint8_t>(i), 1};
    return k;
  }();
  // In file order: volume, panning, then pitch or filter.
  std::array<ITEnvelopeSpec, 3> Envelopes{};
  // Any other text, such as "XXXX" in a test below, gives a record that the import counts but
  // leaves unread.
  std::string Magic = "IMPI";
};

struct ITSampleSpec {
  std::string Name = "Sample";
  // Bits as the tests use them: 0x01 has data, 0x02 16-bit, 0x04 stereo, 0x08 compressed, 0x10
  // loop, and 0x40 with 0x10 for the loop that becomes LoopType 2.
  std::uint8_t Flags = 0x01;
  std::uint8_t Volume = 64;
  // Bit 0 marks signed data, bit 2 the IT 2.15 double deltas of a compressed sample.
  std::uint8_t Convert = 0x01;
  // Bit 7 switches the pan on; the lower bits hold 0 to 64.
  std::uint8_t Pan = 0;
  // Frames count per channel, so a stereo 8-bit sample of 2 frames has 4 bytes of Data. Build does
  // not check that the two agree, which lets a test make them differ.
  std::uint32_t Frames = 0;
  std::uint32_t LoopBegin = 0, LoopEnd = 0;
  std::uint32_t Rate = 8363;
  std::vector<std::uint8_t> Data;  // as stored in the file
  std::string Magic = "IMPS";
};

struct ITPatternSpec {
  std::uint16_t Rows = 64;
  std::vector<std::uint8_t> Packed;
  // Leaves the pattern's offset at 0 and writes no record for it; the import then gives an empty
  // pattern of 64 rows.
  bool AtOffsetZero = false;
};

struct ITFileSpec {
  std::string Title = "Test song";
  // A low value such as 0x100 makes the import pass over the instruments, whose older layout
  // differs.
  std::uint16_t Compatible = 0x214;
  // Bit 2 (value 4) is instrument mode; without it the pattern's instrument numbers name samples.
  std::uint16_t Flags = 0;
  // Bit 0 goes with a song message; Build does not set it by itself when Message has text.
  std::uint16_t Special = 0;
  std::uint8_t GlobalVolume = 128, Speed = 6, Tempo = 125;
  // Pattern numbers, with 254 as a skipped position and 255 as the end of the song.
  std::vector<std::uint8_t> Orders{0, 255};
  std::array<std::uint8_t, 64> ChannelVolumes = [] {
    std::array<std::uint8_t, 64> v{};
    v.fill(64);
    return v;
  }();
  std::string Message;
  std::vector<ITInstrumentSpec> Instruments;
  std::vector<ITSampleSpec> Samples;
  std::vector<ITPatternSpec> Patterns;

  // Writes the header, orders, offset table, message, instruments, sample headers, sample data and
  // patterns in that order. Offsets are not known in advance, so their places are filled with 0
  // and patched once the block's position is reached.
  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> f;
    f.insert(f.end(), {'I', 'M', 'P', 'M'});
    PutName(f, Title, 26);
    PutU16(f, 0x1004);
    PutU16(f, static_cast<unsigned>(Orders.size()));
    PutU16(f, static_cast<unsigned>(Instruments.size()));
    PutU16(f, static_cast<unsigned>(Samples.size()));
    PutU16(f, static_cast<unsigned>(Patterns.size()));
    PutU16(f, 0x214);
    PutU16(f, Compatible);
    PutU16(f, Flags);
    PutU16(f, Special);
    PutU8(f, GlobalVolume);
    PutU8(f, 48);
    PutU8(f, Speed);
    PutU8(f, Tempo);
    PutU8(f, 128);
    PutU8(f, 0);
    PutU16(f, static_cast<unsigned>(Message.size()));
    // The message offset sits at byte 56, a place the refusal test writes to directly.
    const std::size_t message_offset_at = f.size();
    PutU32(f, 0);
    PutU32(f, 0);
    // These 64 pan bytes and the 64 channel volumes bring the header from 64 to 192 bytes, where
    // the orders start.
    for (int c = 0; c < 64; ++c) PutU8(f, 32);
    f.insert(f.end(), ChannelVolumes.begin(), ChannelVolumes.end());
    f.insert(f.end(), Orders.begin(), Orders.end());
    const std::size_t offsets_at = f.size();
    // resize fills the table with zeros, so a slot that is never patched reads as offset 0. It
    // holds four bytes each for instruments, then samples, then patterns, and slot moves through
    // it in that same order; the three loops below must keep it.
    f.resize(f.size() + 4 * (Instruments.size() + Samples.size() + Patterns.size()));
    std::size_t slot = offsets_at;

    if (!Message.empty()) {
      PatchU32(f, message_offset_at, static_cast<std::uint32_t>(f.size()));
      f.insert(f.end(), Message.begin(), Message.end());
    }
    for (const ITInstrumentSpec& ins : Instruments) {
      PatchU32(f, slot, static_cast<std::uint32_t>(f.size()));
      slot += 4;
      const std::size_t start = f.size();
      PutName(f, ins.Magic, 4);
      PutName(f, "", 13);
      PutU8(f, ins.Nna);
      PutU8(f, ins.Dct);
      PutU8(f, ins.Dca);
      PutU16(f, ins.Fadeout);
      PutName(f, "", 10);
      PutName(f, ins.Name, 26);
      PutU8(f, ins.Cutoff);
      PutU8(f, ins.Resonance);
      PutName(f, "", 4);
      for (const auto& [note, sample] : ins.Keyboard) {
        PutU8(f, note);
        PutU8(f, sample);
      }
      for (const ITEnvelopeSpec& e : ins.Envelopes) {
        PutU8(f, e.Flags);
        PutU8(f, static_cast<unsigned>(e.Points.size()));
        PutU8(f, e.LoopBegin);
        PutU8(f, e.LoopEnd);
        PutU8(f, e.SustainBegin);
        PutU8(f, e.SustainEnd);
        for (std::size_t k = 0; k < 25; ++k) {
          // Slots past the last point are written as zeros, so an envelope takes 6 + 25 x 3 + 1 =
          // 82 bytes whatever its point count.
          const auto point = k < e.Points.size() ? e.Points[k] : std::pair<std::int8_t, std::uint16_t>{};
          PutU8(f, static_cast<std::uint8_t>(point.first));
          PutU16(f, point.second);
        }
        PutU8(f, 0);
      }
      // The fields above come to 64 + 240 + 3 x 82 = 550 bytes; the resize pads the record to its
      // fixed 554, on which the offsets in MalformedFilesAreRefused rely.
      f.resize(start + 554);
    }
    // The sample data follows all the sample headers, so the place of each data offset (byte 72 of
    // the record) is remembered until the data is written.
    std::vector<std::size_t> pointer_at;
    for (const ITSampleSpec& s : Samples) {
      PatchU32(f, slot, static_cast<std::uint32_t>(f.size()));
      slot += 4;
      const std::size_t start = f.size();
      PutName(f, s.Magic, 4);
      PutName(f, "", 13);
      PutU8(f, 64);
      PutU8(f, s.Flags);
      PutU8(f, s.Volume);
      PutName(f, s.Name, 26);
      PutU8(f, s.Convert);
      PutU8(f, s.Pan);
      PutU32(f, s.Frames);
      PutU32(f, s.LoopBegin);
      PutU32(f, s.LoopEnd);
      PutU32(f, s.Rate);
      PutU32(f, 0);
      PutU32(f, 0);
      pointer_at.push_back(f.size());
      PutU32(f, 0);
      f.resize(start + 80);
    }
    for (std::size_t i = 0; i < Samples.size(); ++i) {
      PatchU32(f, pointer_at[i], static_cast<std::uint32_t>(f.size()));
      f.insert(f.end(), Samples[i].Data.begin(), Samples[i].Data.end());
    }
    for (const ITPatternSpec& p : Patterns) {
      // The slot must move on even for a pattern at offset zero, or the next pattern's offset
      // would land in the wrong entry.
      if (!p.AtOffsetZero) PatchU32(f, slot, static_cast<std::uint32_t>(f.size()));
      slot += 4;
      if (p.AtOffsetZero) continue;
      PutU16(f, static_cast<unsigned>(p.Packed.size()));
      PutU16(f, p.Rows);
      PutU32(f, 0);
      f.insert(f.end(), p.Packed.begin(), p.Packed.end());
    }
    return f;
  }
};

// EXPECT records a refused file but lets the test run on with whatever the import then holds;
// tests that expect a refusal call BuildITImport themselves.
ITImport Build(const ITFileSpec& draft) {
  ITImport import;
  EXPECT_EQ(BuildITImport(draft.Build(), import), ModuleImportError::None);
  return import;
}

const TPatternCell& Cell(const PatternBuffer& buffer, int row, int track) {
  return *PatternCellAt(buffer.Get(), row, track);
}

// ---- Cell conversions ---------------------------------------------------------------------------------

TEST(ITConversionTest, VolumeColumnGivesNativeVolumeAndPanning) {
  struct Case {
    std::uint8_t In, Volume, Panning;
  };
  // The rows take the ends of each range. Volumes 0 to 64 become 16 + 2 x v, so 64 gives 144. The
  // next four groups of ten map to 0xD0, 0xC0, 0xB0 and 0xA0 plus the step: 70 is 0xD0 + 5. Pans
  // 128 to 192 become (v - 128) x 4, kept within 1 to 255 since 0 means no panning: 160 gives 128,
  // 192 gives 255 instead of 256. Other values set neither.
  const Case cases[] = {
      {0, 16, 0},    {64, 144, 0},  {65, 0xD0, 0}, {70, 0xD5, 0}, {74, 0xD9, 0},  {75, 0xC0, 0},
      {84, 0xC9, 0}, {85, 0xB0, 0}, {94, 0xB9, 0}, {95, 0xA0, 0}, {100, 0xA5, 0}, {104, 0xA9, 0},
      {105, 0, 0},   {127, 0, 0},   {128, 0, 1},   {129, 0, 4},   {160, 0, 128},  {192, 0, 255},
      {193, 0, 0},   {203, 0, 0},   {255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.In));
    const ITVolumeColumn v = ConvertITVolumeColumn(c.In);
    EXPECT_EQ(v.Volume, c.Volume);
    EXPECT_EQ(v.Panning, c.Panning);
  }
}

// A key becomes its number less 11, kept within 1 to 96: 60 gives 49, 5 gives 1 and 115 gives 96.
// Of the special values, 254 gives no note, because a note cut is carried by the cell's effect
// instead.
TEST(ITConversionTest, NotesBecomeNativeNotes) {
  struct Case {
    std::uint8_t In, Out;
  };
  // IT C-5 (60) is the native C-4 (49); the native range ends at B-7 (96) and 97 is the note-off.
  const Case cases[] = {{60, 49},  {0, 1},    {5, 1},    {11, 1},   {12, 1},   {107, 96}, {108, 96},
                        {109, 96}, {115, 96}, {119, 96}, {120, 97}, {253, 97}, {255, 97}, {254, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.In));
    EXPECT_EQ(ConvertITNote(c.In), c.Out);
  }
}

TEST(ITConversionTest, EffectsKeepTheirLetterAndParameter) {
  TPatternCell cell{};
  // ITLetter gives the letter's place in the alphabet, so D is 4; the cell keeps it in Param2 and
  // the effect's own parameter in Param1.
  ConvertITEffect(ITLetter('D'), 0x0F, cell);
  EXPECT_EQ(cell.Command, kCmdImpulseTracker);
  EXPECT_EQ(cell.Param1, 0x0F);
  EXPECT_EQ(cell.Param2, 4);

  // Letter 0 is no effect: a note cut already in the cell stays.
  TPatternCell cut{};
  cut.Param1 = 0xC0;
  cut.Param2 = kFTExtended;
  ConvertITEffect(0, 0x33, cut);
  EXPECT_EQ(cut.Command, kCmdFastTracker);
  EXPECT_EQ(cut.Param1, 0xC0);
  EXPECT_EQ(cut.Param2, kFTExtended);
}

TEST(ITConversionTest, FilterCutoffFollowsTheFourthPowerCurve) {
  // The values fit 10000 x (c / 255)^4: 128 gives about 634.9, rounded to 635.
  EXPECT_EQ(ITFilterCutoff(255), 10000);
  EXPECT_EQ(ITFilterCutoff(128), 635);
  // The curve's low end lies below what the filter takes.
  EXPECT_EQ(ITFilterCutoff(1), 100);
}

// ---- Patterns -----------------------------------------------------------------------------------------

TEST(ITPatternTest, MasksNewValuesAndRepeatsBecomeCells) {
  // A channel byte holds the channel plus 1, with bit 7 set when a mask byte follows, and 0 ends
  // the row. The mask's low four bits announce a new note, instrument, volume and effect; the high
  // four repeat the channel's last ones without any data. So 0x83, 0x01, 254 is a note cut on
  // channel 2.
  const std::vector<std::uint8_t> packed = {
      // Row 0: channel 0 with everything; channel 2 a note cut.
      0x81, 0x0F, 60, 2, 70, ITLetter('D'), 0x0F, 0x83, 0x01, 254, 0,
      // Row 1: channel 0 repeats all four (new mask 0xF0); channel 2 a note cut that an effect replaces.
      0x81, 0xF0, 0x83, 0x09, 254, ITLetter('A'), 0x03, 0,
      // Row 2: channel 0 reuses its last mask (0xF0) without a mask byte.
      0x01, 0,
      // Row 3: channel 5 a panning volume byte and an instrument only.
      0x86, 0x06, 7, 160, 0};
  // The count goes in as a minimum and comes out raised to the highest channel used plus one:
  // channel 5 makes it 6.
  std::uint16_t tracks = 2;
  const PatternBuffer p = UnpackITPattern(packed, 64, tracks);
  ASSERT_TRUE(p);
  EXPECT_EQ(tracks, 6);
  // Rows 0 to 2 state the same cell in three ways: in full, by repeat bits, and by repeat bits
  // from a remembered mask.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const TPatternCell& c = Cell(p, row, 0);
    EXPECT_EQ(c.Note, 49);
    EXPECT_EQ(c.Instrument, 2);
    EXPECT_EQ(c.Volume, 0xD5);
    EXPECT_EQ(c.Panning, 0);
    EXPECT_EQ(c.Command, kCmdImpulseTracker);
    EXPECT_EQ(c.Param1, 0x0F);
    EXPECT_EQ(c.Param2, ITLetter('D'));
  }
  // The cut 254 leaves the note empty and takes the effect columns as the extended command with
  // 0xC0.
  const TPatternCell& cut = Cell(p, 0, 2);
  EXPECT_EQ(cut.Note, 0);
  EXPECT_EQ(cut.Command, kCmdFastTracker);
  EXPECT_EQ(cut.Param1, 0xC0);
  EXPECT_EQ(cut.Param2, kFTExtended);
  // Cell columns hold one effect, so the effect read after the note overwrites the cut.
  const TPatternCell& replaced = Cell(p, 1, 2);
  EXPECT_EQ(replaced.Command, kCmdImpulseTracker);
  EXPECT_EQ(replaced.Param1, 0x03);
  EXPECT_EQ(replaced.Param2, ITLetter('A'));
  const TPatternCell& pan = Cell(p, 3, 5);
  EXPECT_EQ(pan.Note, 0);
  EXPECT_EQ(pan.Instrument, 7);
  EXPECT_EQ(pan.Volume, 0);
  EXPECT_EQ(pan.Panning, 128);
  // Row 3 does not mention channel 0, and the remembered values must not leak into it.
  EXPECT_EQ(Cell(p, 3, 0).Note, 0);
}

TEST(ITPatternTest, StopsAtTheRowCountAndAtTheEndOfTheData) {
  // Three rows of data for a two-row pattern, the last channel 63.
  const std::vector<std::uint8_t> rows = {0x81, 0x01, 60, 0, 0x81, 0x01, 61, 0, 0xC0, 0x01, 62, 0};
  std::uint16_t tracks = 2;
  // Decoding stops after two rows, so the third row neither fills a cell nor raises the track
  // count to 64.
  const PatternBuffer two = UnpackITPattern(rows, 2, tracks);
  EXPECT_EQ(Cell(two, 1, 0).Note, 50);
  EXPECT_EQ(Cell(two, 2, 63).Note, 0);
  EXPECT_EQ(tracks, 2);

  // Data that ends inside a cell keeps the rows before it.
  for (std::size_t cut = 0; cut < rows.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::uint16_t t = 2;
    const std::vector<std::uint8_t> part(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(cut));
    const PatternBuffer p = UnpackITPattern(part, 64, t);
    // The first cell needs the bytes 0x81, 0x01 and 60, so it appears once cut reaches 3. An empty
    // stream still gives a pattern.
    EXPECT_EQ(Cell(p, 0, 0).Note, cut >= 3 ? 49 : 0);
  }
  // The full data is the counterpart: 0xC0 is channel 63 with a mask byte, so the count rises to
  // 64, and key 62 gives note 51.
  std::uint16_t all = 2;
  const PatternBuffer three = UnpackITPattern(rows, 64, all);
  EXPECT_EQ(Cell(three, 2, 63).Note, 51);
  EXPECT_EQ(all, 64);
}

// ---- Compressed samples -------------------------------------------------------------------------------

std::vector<int> Wave(std::size_t n, bool sixteen) {
  // A repeatable sequence without random numbers: x lies within -125 to 125, and the factor 260
  // spreads it to about 32500 either way for 16 bits, with i % 3 varying the low byte too.
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int x = static_cast<int>((i * 7919) % 251) - 125;
    v[i] = sixteen ? x * 260 + static_cast<int>(i % 3) : x;
  }
  // Full-scale steps make the integrators wrap.
  if (n > 4) {
    v[2] = sixteen ? 32767 : 127;
    v[3] = sixteen ? -32768 : -128;
  }
  return v;
}

std::vector<std::uint8_t> AsBytes(const std::vector<int>& values, bool sixteen) {
  // Gives the form the decoder writes: two's complement, low byte first. The value -2 is 0xFE in 8
  // bits and 0xFE, 0xFF in 16.
  std::vector<std::uint8_t> out;
  for (int v : values) {
    if (sixteen)
      PutU16(out, static_cast<unsigned>(v) & 0xFFFF);
    else
      PutU8(out, static_cast<unsigned>(v) & 0xFF);
  }
  return out;
}

TEST(ITSampleDecompressionTest, BlocksDecodeInBothWidthsAndBothDeltaLevels) {
  for (const bool sixteen : {false, true}) {
    for (const bool it215 : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "16-bit " << sixteen << " 2.15 " << it215);
      const std::vector<int> values = Wave(1000, sixteen);
      const std::vector<std::uint8_t> block = test::CompressITBlock(values, sixteen, it215);
      // The fill of 0xAA makes bytes that the decoder leaves unwritten differ from the expected
      // data, which zeros could hide near quiet values.
      std::vector<std::uint8_t> out(values.size() * (sixteen ? 2 : 1), 0xAA);
      ASSERT_TRUE(UnpackITSampleBlock(block, out, sixteen ? 2 : 1, it215));
      EXPECT_EQ(out, AsBytes(values, sixteen));
      // Read with the other delta level, the same stream gives other values.
      std::vector<std::uint8_t> other(out.size());
      // The stream itself stays readable, since the delta level changes only how the codes are
      // summed and not their widths.
      ASSERT_TRUE(UnpackITSampleBlock(block, other, sixteen ? 2 : 1, !it215));
      EXPECT_NE(other, out);
    }
  }
}

TEST(ITSampleDecompressionTest, EscapeCodesChangeTheWidth8Bit) {
  test::BitWriter bits;
  bits.Put(5, 9);          // delta 5
  bits.Put(0x100 | 3, 9);  // widest code with bit 8: width (259 + 1) & 255 = 4
  bits.Put(0b1110, 4);     // delta -2
  bits.Put(3, 4);          // delta 3
  bits.Put(8, 4);          // 1 << 3: a new width follows in 3 bits
  bits.Put(5, 3);          // n = 6, not below 4: width 7
  bits.Put(0x76, 7);       // delta -10
  bits.Put(59 + 8, 7);     // border (63 - 4) + 8: n = 8, not below 7: width 9
  bits.Put(1, 9);          // delta 1
  // Width changes give no output, so the stream yields five values from its deltas 5, -2, 3, -10
  // and 1: 5, 3, 6, -4 (0xFC) and -3 (0xFD).
  std::vector<std::uint8_t> out(5);
  ASSERT_TRUE(UnpackITSampleBlock(bits.Bytes(), out, 1, false));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{5, 3, 6, 0xFC, 0xFD}));
}

TEST(ITSampleDecompressionTest, EscapeCodesChangeTheWidth16Bit) {
  test::BitWriter bits;
  bits.Put(1000, 17);
  bits.Put(0x10000 | 4, 17);  // width 5
  bits.Put(31, 5);            // delta -1
  bits.Put(2, 5);             // delta 2
  bits.Put(16, 5);            // 1 << 4: a new width follows in 4 bits
  bits.Put(10, 4);            // n = 11, not below 5: width 12
  bits.Put(0xC18, 12);        // delta -1000
  bits.Put(2039 + 16, 12);    // border (2047 - 8) + 16: n = 16, not below 12: width 17
  bits.Put(300, 17);
  // Five 16-bit values make ten bytes. The deltas 1000, -1, 2, -1000 and 300 add up to 1000, 999,
  // 1001, 1 and 301.
  std::vector<std::uint8_t> out(10);
  ASSERT_TRUE(UnpackITSampleBlock(bits.Bytes(), out, 2, false));
  EXPECT_EQ(out, AsBytes({1000, 999, 1001, 1, 301}, true));
}

TEST(ITSampleDecompressionTest, BrokenStreamsAreRefused) {
  const std::vector<int> values = Wave(100, false);
  const std::vector<std::uint8_t> block = test::CompressITBlock(values, false, false);
  std::vector<std::uint8_t> out(values.size());
  // Cut short: 99 values need 891 bits.
  EXPECT_FALSE(UnpackITSampleBlock(std::span(block).first(111), out, 1, false));
  // 112 bytes hold 896 bits, enough for 99 codes of 9 bits with 5 bits left over; 111 bytes hold
  // 888, three short.
  EXPECT_TRUE(UnpackITSampleBlock(std::span(block).first(112), std::span(out).first(99), 1, false));

  test::BitWriter to_zero;
  to_zero.Put(0x1FF, 9);  // (511 + 1) & 255 = 0
  to_zero.Put(0, 16);
  EXPECT_FALSE(UnpackITSampleBlock(to_zero.Bytes(), out, 1, false));
  test::BitWriter too_wide;
  too_wide.Put(0x100 | 9, 9);  // width 10
  too_wide.Put(0, 16);
  EXPECT_FALSE(UnpackITSampleBlock(too_wide.Bytes(), out, 1, false));
  test::BitWriter too_wide16;
  too_wide16.Put(0x10000 | 17, 17);  // width 18
  too_wide16.Put(0, 24);
  std::vector<std::uint8_t> out16(4);
  EXPECT_FALSE(UnpackITSampleBlock(too_wide16.Bytes(), out16, 2, false));
}

TEST(ITSampleDecompressionTest, SamplesSpanBlocksAndStopAtTheData) {
  // 0x8000 + 5 values: two blocks, each starting from 0 again.
  const std::vector<int> values = Wave(0x8005, false);
  // The first block packs 0x8000 codes into 36864 bytes and the second 5 codes into 6, each after
  // a two-byte count. AtEnd below shows that the decoder used both counts to find its way.
  const std::vector<std::uint8_t> packed = test::CompressITSample(values, false, false);
  std::vector<std::uint8_t> out(values.size());
  ByteReader in(packed);
  ASSERT_TRUE(UnpackITSample(in, out, 1, false));
  EXPECT_EQ(out, AsBytes(values, false));
  EXPECT_TRUE(in.AtEnd());

  // A byte count that runs past the data.
  std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 1);
  ByteReader short_in(cut);
  EXPECT_FALSE(UnpackITSample(short_in, out, 1, false));
  // No byte count can be read here although values are still wanted, so an empty source is an
  // error and not a silent sample.
  ByteReader nothing{std::span<const std::uint8_t>{}};
  EXPECT_FALSE(UnpackITSample(nothing, out, 1, false));
}

// ---- Whole files --------------------------------------------------------------------------------------

ITSampleSpec PlainSample(std::string name, std::vector<std::uint8_t> data) {
  // Keeps the default flags for signed, uncompressed, mono 8-bit data. Only there is the byte
  // count also the frame count, so a caller that changes the format must set Frames again.
  ITSampleSpec s;
  s.Name = std::move(name);
  s.Frames = static_cast<std::uint32_t>(data.size());
  s.Data = std::move(data);
  return s;
}

TEST(ITImportTest, HeaderOrdersAndMessage) {
  ITFileSpec draft;
  draft.Title = "Header test";
  draft.Speed = 0;
  draft.Tempo = 0;
  draft.GlobalVolume = 64;
  draft.ChannelVolumes[1] = 32;
  draft.ChannelVolumes[31] = 200;
  draft.Orders = {0, 1, 255, 2};
  draft.Special = 1;
  draft.Message = "line 1\rline 2";
  // Both patterns have records; the first has 64 rows and no packed bytes, and must still come out
  // as a pattern.
  draft.Patterns = {ITPatternSpec{}, ITPatternSpec{32, {0x81, 0x01, 60, 0}, false}};
  const ITImport import = Build(draft);
  EXPECT_EQ(import.Title, "Header test");
  // Speed 0 is raised to 1 and tempo 0 replaced by 125, as neither can drive playback.
  EXPECT_EQ(import.TicksPerLine, 1);
  EXPECT_EQ(import.Tempo, 125);
  // The file's 128 stands for full volume 0x8000, so 64 gives 64 x 256 = 16384.
  EXPECT_EQ(import.GlobalVolume, 16384);
  EXPECT_EQ(import.TrackVolumes[0], 0x8000);
  // Channel volumes run to 64, so 32 gives 32 x 512 = 16384, and the 200 of channel 31 is held at
  // 64.
  EXPECT_EQ(import.TrackVolumes[1], 16384);
  EXPECT_EQ(import.TrackVolumes[31], 0x8000);
  // The 255 at index 2 ends the song at two positions. It is stored as 0, while the order after it
  // is kept but gets no pattern of its own.
  EXPECT_EQ(import.SongLength, 2);
  EXPECT_EQ(import.Orders[2], 0);
  EXPECT_EQ(import.Orders[3], 2);
  EXPECT_TRUE(import.ShowMessage);
  EXPECT_EQ(import.Message, "line 1\rline 2");
  EXPECT_EQ(import.PatternCount, 2);
  EXPECT_EQ(import.PatternRows[1], 32);
  EXPECT_EQ(Cell(import.Patterns[1], 0, 0).Note, 49);
  EXPECT_TRUE(import.Patterns[0]);
  EXPECT_FALSE(import.Patterns[2]);
}

TEST(ITImportTest, SamplesWithoutInstrumentModeKeepTheirHeaders) {
  ITFileSpec draft;
  draft.Samples.resize(4);
  // The three empty samples keep their places, so the fourth stays at index 3 and pattern numbers
  // still match.
  for (ITSampleSpec& s : draft.Samples) s.Flags = 0;  // no data
  ITSampleSpec& s = draft.Samples[3];
  s = PlainSample("Fourth", {0x80, 0x90, 0x00, 0xFF});
  s.Convert = 0;  // unsigned
  s.Flags = 0x01 | 0x10 | 0x40;
  s.LoopBegin = 1;
  s.LoopEnd = 9;  // past the end: kept to the frames
  s.Volume = 32;
  s.Pan = 0x80 | 64;
  s.Rate = 22050;
  const ITImport import = Build(draft);
  ASSERT_EQ(import.Samples.size(), 4u);
  const ITImportSample& got = import.Samples[3];
  EXPECT_EQ(got.Name, "Fourth");
  // The unary plus hands EXPECT_EQ a value; without it the macro would bind a reference to the
  // header field itself, which a packed field does not allow.
  EXPECT_EQ(+got.Header.Frames, 4u);
  EXPECT_EQ(+got.Header.Length, 4u);
  EXPECT_EQ(got.Header.LoopType, 2);
  EXPECT_EQ(+got.Header.LoopStart, 1u);
  EXPECT_EQ(+got.Header.LoopEnd, 4u);
  // Volume 32 of 64 is half of 0x8000. The pan of 64 gives (64 - 32) x 4 = 128, held at 127.
  EXPECT_EQ(got.Header.Volume, 16384);
  EXPECT_EQ(got.Header.Panning, 127);
  EXPECT_EQ(+got.Header.Rate, 22050u);
  // The bytes checked next are unsigned in the file, so each moves by 0x80 to become signed: 0x90
  // gives 0x10 and 0x00 gives 0x80.
  ASSERT_TRUE(got.Data);
  EXPECT_EQ(std::vector<std::uint8_t>(got.Data.Frames(), got.Data.Frames() + 4),
            (std::vector<std::uint8_t>{0x00, 0x10, 0x80, 0x7F}));
  EXPECT_FALSE(import.Samples[0].Data);
  EXPECT_EQ(+import.Samples[0].Header.Length, 0u);
}

TEST(ITImportTest, SampleHeaderEdgeValues) {
  struct Case {
    std::uint8_t Pan;
    std::int8_t Panning;
  };
  // IT pans 0 (left) to 64 (right) with 32 in the middle; without bit 7 the pan is not used.
  const Case cases[] = {{0x80 | 0, -127}, {0x80 | 32, 0}, {0x80 | 16, -64}, {0x80 | 64, 127}, {32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Pan));
    ITFileSpec draft;
    draft.Samples = {PlainSample("s", {1, 2})};
    draft.Samples[0].Pan = c.Pan;
    draft.Samples[0].Flags = 0x01 | 0x10;
    draft.Samples[0].LoopBegin = 2;
    draft.Samples[0].LoopEnd = 2;  // empty loop: none
    const ITImport import = Build(draft);
    // The pan is (p - 32) x 4 within -127 to 127: 16 gives -64, and 0 gives -128, held at -127.
    EXPECT_EQ(import.Samples[0].Header.Panning, c.Panning);
    EXPECT_EQ(import.Samples[0].Header.LoopType, 0);
  }
}

TEST(ITImportTest, CompressedAndStereoSampleData) {
  const std::vector<int> mono8 = Wave(300, false);
  const std::vector<int> mono16 = Wave(200, true);
  const std::vector<int> left = Wave(50, true);
  std::vector<int> right(50);
  std::iota(right.begin(), right.end(), -25);
  ITFileSpec draft;
  ITSampleSpec a;
  a.Flags = 0x01 | 0x08;
  a.Frames = 300;
  a.Data = test::CompressITSample(mono8, false, false);
  ITSampleSpec b;
  b.Flags = 0x01 | 0x02 | 0x08;
  b.Convert = 0x01 | 0x04;  // IT 2.15
  b.Frames = 200;
  b.Data = test::CompressITSample(mono16, true, true);
  ITSampleSpec c;
  c.Flags = 0x01 | 0x02 | 0x04 | 0x08;
  c.Frames = 50;
  // A compressed stereo sample is two complete streams, one after the other, each with its own
  // block counts and deltas that start from 0.
  c.Data = test::CompressITSample(left, true, false);
  const std::vector<std::uint8_t> r = test::CompressITSample(right, true, false);
  c.Data.insert(c.Data.end(), r.begin(), r.end());
  ITSampleSpec d;  // plain stereo 8-bit: the left channel, then the right
  d.Flags = 0x01 | 0x04;
  d.Frames = 2;
  d.Data = {1, 2, 0xF1, 0xF2};
  draft.Samples = {a, b, c, d};
  const ITImport import = Build(draft);

  const auto bytes = [&](int s) {
    const ITImportSample& x = import.Samples[s];
    // Length counts bytes over both channels, while Frames of the file spec counts frames; 50
    // stereo 16-bit frames make 200 bytes.
    return std::vector<std::uint8_t>(x.Data.Frames(), x.Data.Frames() + x.Header.Length);
  };
  EXPECT_EQ(bytes(0), AsBytes(mono8, false));
  EXPECT_EQ(bytes(1), AsBytes(mono16, true));
  // The file keeps the channels apart, but the import gives them frame by frame: left, right,
  // left, right.
  std::vector<int> interleaved;
  for (std::size_t i = 0; i < left.size(); ++i) interleaved.insert(interleaved.end(), {left[i], right[i]});
  EXPECT_EQ(import.Samples[2].Header.Channels, 2);
  EXPECT_EQ(import.Samples[2].Header.BytesPerFrame, 4);
  EXPECT_EQ(+import.Samples[2].Header.Length, 200u);
  EXPECT_EQ(bytes(2), AsBytes(interleaved, true));
  EXPECT_EQ(bytes(3), (std::vector<std::uint8_t>{1, 0xF1, 2, 0xF2}));
}

TEST(ITImportTest, InstrumentsReadTheirRecord) {
  ITFileSpec draft;
  draft.Flags = 4;
  ITInstrumentSpec ins;
  ins.Name = "Lead";
  ins.Nna = 2;
  ins.Dct = 1;
  ins.Dca = 3;
  ins.Fadeout = 100;
  ins.Cutoff = 128;
  ins.Resonance = 101;
  // Keys below C-5 play sample 2, the others sample 1; B-0 (key 11) plays sample 2.
  for (int k = 0; k < 60; ++k) ins.Keyboard[k] = {static_cast<std::uint8_t>(k), 2};
  // Flags, loop 0 to 2, sustain loop 1 to 3, then the points as (value, tick).
  ins.Envelopes[0] = {0x01 | 0x02 | 0x04, 0, 2, 1, 3, {{0, 0}, {64, 10}, {32, 20}, {16, 30}, {0, 40}}};
  ins.Envelopes[1] = {0x01 | 0x02, 1, 0, 0, 0, {{-32, 0}, {32, 5}, {0, 9}}};
  ins.Envelopes[2] = {0x80 | 0x01 | 0x04, 0, 0, 1, 1, {{-32, 0}, {20, 100}}};
  ITInstrumentSpec none;
  none.Magic = "XXXX";
  draft.Instruments = {ins, none};
  draft.Samples = {PlainSample("one", {1}), PlainSample("two", {2})};
  const ITImport import = Build(draft);
  ASSERT_EQ(import.Instruments.size(), 2u);
  EXPECT_FALSE(import.Instruments[1].Read);
  const ITImportInstrument& got = import.Instruments[0];
  EXPECT_TRUE(got.Read);
  EXPECT_EQ(got.Name, "Lead");
  // One number holds all three fields: 2 in the low byte, 1 from bit 8 and 3 from bit 12, which
  // makes 12546.
  EXPECT_EQ(got.NewNoteActions, 2 | 1 << 8 | 3 << 12);
  // The file's fadeout is multiplied by 32, and the resonance of 101 below is halved and rounded
  // down.
  EXPECT_EQ(got.Fadeout, 3200);
  EXPECT_EQ(got.Cutoff, 635);
  EXPECT_EQ(got.Resonance, 50);
  EXPECT_EQ(got.KindFlags, kInstrumentFilterOn);
  ASSERT_EQ(got.SampleCount, 2);
  EXPECT_EQ(got.SampleList[0], 1);  // B-0's sample 2, pool sample 1
  EXPECT_EQ(got.SampleList[1], 0);
  // Native note n is key 11 + n: keys 12..59 (notes 1..48) play entry 0, the others entry 1.
  EXPECT_EQ(got.NoteMap[0], 0);
  // NoteMap counts from 0, so index 47 is note 48, key 59, the last one with sample 2; index 48 is
  // key 60, the first with sample 1.
  EXPECT_EQ(got.NoteMap[47], 0);
  EXPECT_EQ(got.NoteMap[48], 1);
  EXPECT_EQ(got.NoteMap[95], 1);
  EXPECT_EQ(import.BaseNotes[0], kNoteC4);
  EXPECT_EQ(import.BaseNotes[1], kNoteC4);

  const TEnvelope& volume = got.Envelopes[kVolumeEnvelope];
  EXPECT_EQ(volume.Flags, kEnvelopeOn | kEnvelopeLoop | kEnvelopeSustain);
  EXPECT_EQ(volume.PointCount, 5);
  EXPECT_EQ(volume.SustainPoint, 3);
  // The sustain loop 1..3 takes the place of the loop 0..2.
  EXPECT_EQ(volume.LoopStart, 1);
  EXPECT_EQ(volume.LoopEnd, 3);
  // The file stores value before tick, so the point {64, 10} becomes position 10 with value 64.
  EXPECT_EQ(volume.Points[1].Position, 10);
  EXPECT_EQ(volume.Points[1].Value, 64);
  const TEnvelope& pan = got.Envelopes[kPanningEnvelope];
  EXPECT_EQ(pan.Flags, kEnvelopeOn | kEnvelopeLoop);
  EXPECT_EQ(pan.LoopStart, 1);
  // Panning values move from -32..32 to 0..64 by adding 32; the filter envelope's 20 becomes 52 in
  // the same way.
  EXPECT_EQ(pan.Points[0].Value, 0);
  EXPECT_EQ(pan.Points[1].Value, 64);
  EXPECT_EQ(pan.Points[2].Value, 32);
  // A pitch envelope that drives the filter becomes the filter envelope, without its bit 7.
  const TEnvelope& filter = got.Envelopes[kFilterEnvelope];
  EXPECT_EQ(filter.Flags, kEnvelopeOn | kEnvelopeSustain);
  EXPECT_EQ(filter.Points[1].Position, 100);
  EXPECT_EQ(filter.Points[1].Value, 52);
  // The third envelope went to the filter, so the pitch envelope must stay empty; filling both
  // would bend the pitch as well.
  EXPECT_EQ(got.Envelopes[kPitchEnvelope].PointCount, 0);
}

TEST(ITImportTest, KeyboardEdgeCases) {
  struct Case {
    const char* Name;
    int Transpose;  // note given for each key, relative to the key
    int B0Sample;   // sample of key 11
    std::uint8_t Base, FirstEntry;
  };
  // A keyboard that shifts all notes alike becomes a changed base note in the opposite direction:
  // two semitones up gives 49 - 2 = 47, an octave down 49 + 12 = 61. Key 11 is clamped to note 0
  // in the octave case and would give 60, so the shift has to come from an unclamped key. The last
  // case shows that entry 0 stays kept for B-0, as 255, when that key has no sample.
  const Case cases[] = {
      {"two semitones up", 2, 1, 47, 0},
      {"one octave down", -12, 1, 61, 0},
      {"no sample at B-0", 0, 0, kNoteC4, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ITFileSpec draft;
    draft.Flags = 4;
    ITInstrumentSpec ins;
    for (int k = 0; k < 120; ++k)
      ins.Keyboard[k] = {static_cast<std::uint8_t>(std::clamp(k + c.Transpose, 0, 119)), 1};
    ins.Keyboard[11].second = static_cast<std::uint8_t>(c.B0Sample);
    draft.Instruments = {ins};
    draft.Samples = {PlainSample("s", {0})};
    const ITImport import = Build(draft);
    EXPECT_EQ(import.BaseNotes[0], c.Base);
    EXPECT_EQ(import.Instruments[0].SampleList[0], c.FirstEntry);
  }
}

TEST(ITImportTest, EnvelopeIndicesStayInsideThePoints) {
  ITFileSpec draft;
  draft.Flags = 4;
  ITInstrumentSpec ins;
  // Two points allow only the indices 0 and 1, so 40, 200, 9 and 250 all come down to 1. The value
  // 200 turns into -56 in the signed pair, but Build writes the same byte, 200.
  ins.Envelopes[0] = {0x07, 40, 200, 9, 250, {{64, 0}, {200, 5}}};
  draft.Instruments = {ins};
  const ITImport import = Build(draft);
  const TEnvelope& e = import.Instruments[0].Envelopes[kVolumeEnvelope];
  EXPECT_EQ(e.SustainPoint, 1);
  EXPECT_EQ(e.LoopStart, 1);
  EXPECT_EQ(e.LoopEnd, 1);
  EXPECT_EQ(e.Points[1].Value, 64);  // 200 is no volume
}

TEST(ITImportTest, OldCompatibleVersionSkipsInstruments) {
  ITFileSpec draft;
  draft.Flags = 4;
  draft.Compatible = 0x100;
  draft.Instruments = {ITInstrumentSpec{}};
  draft.Samples = {PlainSample("kept", {1, 2, 3})};
  draft.Patterns = {ITPatternSpec{64, {0x81, 0x01, 60, 0}, false}};
  const ITImport import = Build(draft);
  // The instrument still has its place in the list; only its contents are left out, and samples
  // and patterns load as usual.
  EXPECT_FALSE(import.Instruments[0].Read);
  EXPECT_TRUE(import.Samples[0].Data);
  EXPECT_EQ(Cell(import.Patterns[0], 0, 0).Note, 49);
}

TEST(ITImportTest, OrdersGetPatternsAndCountsStayInsideTheModel) {
  ITFileSpec draft;
  // The file has a single pattern, yet the orders name 7 and 9, so the import must make empty
  // patterns of 64 rows for them. The 254 counts as a position but is a marker, so no pattern 254
  // is made.
  draft.Orders = {0, 7, 254, 9, 255};
  draft.Patterns = {ITPatternSpec{64, {}, true}};
  const ITImport import = Build(draft);
  EXPECT_EQ(import.SongLength, 4);
  EXPECT_TRUE(import.Patterns[0]);
  EXPECT_TRUE(import.Patterns[7]);
  EXPECT_TRUE(import.Patterns[9]);
  EXPECT_FALSE(import.Patterns[254]);
  EXPECT_EQ(import.PatternRows[7], 64);
}

// The fields of a built file that the refusal cases change.
std::vector<std::uint8_t> SmallFile() {
  // Holds one of each block (message, instrument, compressed sample, pattern), so each offset in
  // the table has something to damage. The packed pattern is 8 bytes long, which the tests below
  // use to count back from the end.
  ITFileSpec draft;
  draft.Flags = 4;
  draft.Special = 1;
  draft.Message = "hi";
  draft.Instruments = {ITInstrumentSpec{}};
  ITSampleSpec compressed;
  compressed.Flags = 0x09;
  compressed.Frames = 64;
  compressed.Data = test::CompressITSample(Wave(64, false), false, false);
  draft.Samples = {compressed};
  draft.Patterns = {ITPatternSpec{64, {0x81, 0x0F, 60, 1, 64, 1, 6, 0}, false}};
  return draft.Build();
}

TEST(ITImportTest, MalformedFilesAreRefused) {
  const std::vector<std::uint8_t> good = SmallFile();
  ITImport import;
  // The undamaged file must load first, or the refusals below would prove nothing.
  ASSERT_EQ(BuildITImport(good, import), ModuleImportError::None);
  // Offsets in the small file: the header (192), 2 orders, 3 offsets, then the message.
  const std::size_t instrument_at = 192 + 2 + 12 + 2;
  // An instrument record takes 554 bytes, and the pattern's 8-byte header and 8 packed bytes are
  // the last 16 of the file. A change to Build or SmallFile must be carried over to these
  // positions.
  const std::size_t sample_at = instrument_at + 554;
  const std::size_t pattern_at = good.size() - 16;
  struct Case {
    const char* Name;
    std::size_t At;
    std::vector<std::uint8_t> Bytes;
    ModuleImportError Expected;
  };
  // Bytes are low first: {0x00, 0x01} is 256 and {0, 0, 1, 0} is 65536. The counts lie at 34, 36
  // and 38 of the header. In a sample record the frames are at 48 and the data offset at 72; a
  // pattern record starts with its packed length, then its rows.
  const Case cases[] = {
      {"magic", 0, {'I', 'M', 'P', 'X'}, ModuleImportError::InvalidFormat},
      {"256 instruments", 34, {0x00, 0x01}, ModuleImportError::InvalidFormat},
      {"257 samples", 36, {0x01, 0x01}, ModuleImportError::InvalidFormat},
      {"257 patterns", 38, {0x01, 0x01}, ModuleImportError::InvalidFormat},
      {"message past the end", 56, {0xFF, 0xFF, 0, 0}, ModuleImportError::ReadError},
      {"instrument offset past the end", 192 + 2, {0xFF, 0xFF, 0, 0}, ModuleImportError::ReadError},
      {"sample offset past the end", 192 + 6, {0xFF, 0xFF, 0, 0}, ModuleImportError::ReadError},
      {"pattern offset past the end", 192 + 10, {0xFF, 0xFF, 0, 0}, ModuleImportError::ReadError},
      {"sample data past the end", sample_at + 72, {0xFF, 0xFF, 0, 0}, ModuleImportError::ReadError},
      {"sample frames beyond the data", sample_at + 48, {0, 0, 1, 0}, ModuleImportError::ReadError},
      {"huge sample", sample_at + 48, {0xFF, 0xFF, 0xFF, 0xFF}, ModuleImportError::ReadError},
      {"pattern of 0 rows", pattern_at + 2, {0, 0}, ModuleImportError::InvalidFormat},
      {"pattern of 257 rows", pattern_at + 2, {0x01, 0x01}, ModuleImportError::InvalidFormat},
      {"packed length past the end", pattern_at, {0xFF, 0x00}, ModuleImportError::ReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case damages a fresh copy, so the result belongs to that change alone.
    std::vector<std::uint8_t> bad = good;
    std::copy(c.Bytes.begin(), c.Bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.At));
    EXPECT_EQ(BuildITImport(bad, import), c.Expected);
  }
  // A damaged compressed stream: the first block's byte count cut to 1.
  std::vector<std::uint8_t> bad = good;
  const std::size_t data_at = sample_at + 80;
  // One byte cannot hold even the first 9-bit code, so the block runs dry at once.
  bad[data_at] = 1;
  bad[data_at + 1] = 0;
  EXPECT_EQ(BuildITImport(bad, import), ModuleImportError::ReadError);
}

TEST(ITImportTest, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> good = SmallFile();
  for (std::size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    ITImport import;
    // The last bytes are pattern data, which may end early; everything before is needed.
    const ModuleImportError error = BuildITImport(std::span(good).first(n), import);
    // The last 8 bytes are the packed pattern. A cut before them loses the pattern header or
    // something earlier and must fail; for a cut inside them either result is accepted.
    if (n < good.size() - 8) {
      EXPECT_NE(error, ModuleImportError::None);
    }
  }
}

// ---- Into the song, through the loader ----------------------------------------------------------------

using test::MessageLog;

class ITSongTest : public testing::SongFileFixture {};

TEST_F(ITSongTest, LoadingAnITFileFillsTheSong) {
  // Starts in the other mode, so that the check below sees the load switch it off.
  FT2Mode = true;
  ResetModule(kResetAll);
  ITFileSpec draft;
  draft.Title = "Loaded";
  draft.Tempo = 150;
  draft.GlobalVolume = 64;
  draft.ChannelVolumes[2] = 16;
  draft.Special = 1;
  draft.Message = "a\rb";
  draft.Samples.resize(4);
  for (ITSampleSpec& s : draft.Samples) s.Flags = 0;
  draft.Samples[3] = PlainSample("Fourth", {1, 2, 3});
  draft.Orders = {1, 0, 255};
  // Pattern 1 puts key 60 with instrument 4 on channel 2, which also sets the track count of 3.
  draft.Patterns = {ITPatternSpec{}, ITPatternSpec{16, {0x83, 0x03, 60, 4, 0}, false}};
  const std::filesystem::path path = Write("song.it", draft.Build());

  MessageLog log;
  ASSERT_TRUE(LoadModuleFile(path, false));
  EXPECT_TRUE(log.Messages.empty());
  ASSERT_FALSE(log.Status.empty());
  EXPECT_EQ(log.Status.front(), "Reading song.it...");
  // Back at 0, so each suspension during the load has been released.
  EXPECT_EQ(SuspendCount, 0);

  EXPECT_FALSE(FT2Mode);
  EXPECT_EQ(ModuleTitle.View(), "Loaded");
  EXPECT_EQ(Tempo, 150.0f);
  // That is 735 samples per tick.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 110250.0 / 150);
  EXPECT_EQ(Tracks[kMasterTrack].Volume, 16384);
  // Channel volume 16 of 64 gives 16 x 512 = 8192.
  EXPECT_EQ(Tracks[2].Volume, 8192);
  EXPECT_EQ(Tracks[40].Volume, 0x8000);
  EXPECT_TRUE(ShowMessage);
  // The file ends lines with a lone carriage return; the song's message has a line feed added.
  EXPECT_STREQ(ModuleMessage.data(), "a\r\nb");
  EXPECT_EQ(SongLength, 2);
  EXPECT_EQ(OrderList[0], 1);
  EXPECT_EQ(PatternCount, 2);
  EXPECT_EQ(PatternRows[1], 16);
  EXPECT_EQ(TrackCount, 3);
  EXPECT_EQ(PatternCellAt(PatternData[1], 0, 2)->Note, 49);
  EXPECT_EQ(PatternCellAt(PatternData[1], 0, 2)->Instrument, 4);

  // Without instrument mode, sample 3 (the only one with data) gets instrument 4.
  EXPECT_EQ(SampleCount, 4);
  EXPECT_EQ(SampleNames[3].View(), "Fourth");
  EXPECT_EQ(+Samples[3].Frames, 3u);
  ASSERT_NE(SampleData[3], nullptr);
  EXPECT_EQ(SampleData[3][2], 3);
  EXPECT_EQ(SampleData[0], nullptr);
  ASSERT_TRUE(InstrumentUsed[4]);
  EXPECT_EQ(InstrumentNames[4].View(), "Fourth");
  EXPECT_EQ(Instruments[4].SampleCount, 1);
  EXPECT_EQ(InstrumentSamples[4][0].Sample, 3);
  EXPECT_TRUE(std::all_of(std::begin(Instruments[4].NoteMap), std::end(Instruments[4].NoteMap),
                          [](std::uint8_t e) { return e == 0; }));
  // Samples 0 to 2 have no data and get no instrument, so the count of 4 below is the highest
  // number in use and not how many are used.
  EXPECT_FALSE(InstrumentUsed[1]);
  EXPECT_EQ(InstrumentCount, 4);
  // The facts report what the file itself contains: no instruments, although one was made for the
  // sample, and all four sample headers.
  EXPECT_EQ(LoadedModuleFacts.Instruments, 0);
  EXPECT_EQ(LoadedModuleFacts.Samples, 4);
}

TEST_F(ITSongTest, InstrumentModeSetsInstrumentsFiltersAndBaseNotes) {
  ITFileSpec draft;
  draft.Flags = 4;
  ITInstrumentSpec ins;
  ins.Name = "Filtered";
  ins.Cutoff = 255;
  // The shift of two semitones upward must reach the song as base note 47 of the sample; min keeps
  // the top keys within the 120 notes.
  for (int k = 0; k < 120; ++k) ins.Keyboard[k] = {static_cast<std::uint8_t>(std::min(k + 2, 119)), 1};
  draft.Instruments = {ITInstrumentSpec{}, ins};
  draft.Instruments[0].Name = "Plain";
  draft.Samples = {PlainSample("s", {9})};
  // The upper-case extension must be accepted as well.
  const std::filesystem::path path = Write("inst.IT", draft.Build());
  fake.Keep = {"Engine.UpdateInstrumentFilter"};
  ASSERT_TRUE(LoadModuleFile(path, false));
  EXPECT_EQ(InstrumentCount, 2);
  EXPECT_EQ(InstrumentNames[1].View(), "Plain");
  EXPECT_TRUE(InstrumentUsed[2]);
  EXPECT_EQ(Instruments[2].Cutoff, 10000);
  EXPECT_EQ(Instruments[2].KindFlags, kInstrumentFilterOn);
  EXPECT_EQ(Instruments[1].KindFlags, 0);
  EXPECT_EQ(Instruments[1].Cutoff, 4000);  // the reset's value stays
  EXPECT_EQ(Samples[0].BaseNote, 47);
  // The reset updates every instrument's filter once; the import updates the filtered one again, last.
  ASSERT_FALSE(fake.Calls.empty());
  EXPECT_EQ(fake.Calls.back(), "Engine.UpdateInstrumentFilter(2)");
  EXPECT_EQ(fake.Count("Engine.UpdateInstrumentFilter(2)"), 2);
  EXPECT_EQ(fake.Count("Engine.UpdateInstrumentFilter(1)"), 1);
  EXPECT_EQ(LoadedModuleFacts.Instruments, 2);
}

TEST_F(ITSongTest, RefusedFilesLeaveTheSongAlone) {
  ModuleTitle = "Keep me";
  // A title and a note are put in first, so that a song cleared or half replaced by the failed
  // load would show.
  PatternCellAt(PatternData[0], 3, 3)->Note = 30;
  std::vector<std::uint8_t> truncated = SmallFile();
  // Takes away the 16 bytes of the pattern and the last 4 of the sample data, so the file ends
  // before all its blocks are there.
  truncated.resize(truncated.size() - 20);
  std::vector<std::uint8_t> foreign = SmallFile();
  foreign[3] = 'X';
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
    MessageIcon Icon;
  };
  // A read error shows the error icon, while a file that is not an IT module at all gets only a
  // warning.
  const Case cases[] = {
      {"cut.it", truncated, "Read error on this file!", MessageIcon::Error},
      {"foreign.it", foreign, "The file format is not valid!", MessageIcon::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MessageLog log;
    EXPECT_FALSE(LoadModuleFile(Write(c.Name, c.Bytes), false));
    EXPECT_EQ(log.Messages, (std::vector<std::string>{c.Message}));
    EXPECT_EQ(log.Icons, (std::vector<MessageIcon>{c.Icon}));
    EXPECT_EQ(log.Status.back(), "(restored)");
    EXPECT_EQ(ModuleTitle.View(), "Keep me");
    EXPECT_EQ(PatternCellAt(PatternData[0], 3, 3)->Note, 30);
    EXPECT_EQ(SuspendCount, 0);
  }
  MessageLog log;
  EXPECT_FALSE(LoadModuleFile(folder_.Path() / "missing.it", false));
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_EQ(log.Icons[0], MessageIcon::Error);
}

TEST_F(ITSongTest, ModuleStartOffsetCountsFromTheEmbeddedModule) {
  ITFileSpec draft;
  draft.Title = "Inside";
  draft.Samples = {PlainSample("s", {5, 6})};
  // The offsets inside the module count from its own first byte, so each seek has to add the 100
  // bytes in front. The filler is not zero, so a read from the wrong place does not pass for empty
  // fields.
  std::vector<std::uint8_t> package(100, 0xEE);
  const std::vector<std::uint8_t> module = draft.Build();
  package.insert(package.end(), module.begin(), module.end());
  const std::filesystem::path path = Write("package.bin", package);
  ModuleStartOffset = 100;
  ASSERT_TRUE(ImportITModule(path));
  ModuleStartOffset = 0;
  EXPECT_EQ(ModuleTitle.View(), "Inside");
  ASSERT_NE(SampleData[0], nullptr);
  EXPECT_EQ(SampleData[0][1], 6);
}

// ---- The shared corpus --------------------------------------------------------------------------------

std::vector<std::filesystem::path> CorpusFiles(const char* folder, const char* extension) {
  // An unset or empty variable gives an empty list, which the caller takes as a reason to skip.
  // The files are sorted because directory order is unspecified, and the extension must match in
  // case.
  std::vector<std::filesystem::path> files;
  const char* root = std::getenv("SORVINAXEL_CORPUS");
  if (root == nullptr || *root == '\0') return files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(root) / folder))
    if (e.path().extension() == extension) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// "" when the sample data agrees with the reference's up to `frames`, else where and how it first differs.
// The reference rewrites the frames after a loop's end for its own playback (a ping-pong loop is unrolled
// there), so a looped sample is compared up to its loop end.
std::string FirstDifference(std::span<const std::uint8_t> ours, std::span<const std::uint8_t> reference,
                            std::uint32_t frames, int bytes_per_sample) {
  // The shortest of the three lengths bounds the loop, so neither span is read past its end. A
  // 16-bit sample with loop end 100 is compared over 200 bytes; differences after that are passed
  // over, but unequal sizes are still reported.
  const std::size_t n = std::min({ours.size(), reference.size(), std::size_t{frames} * bytes_per_sample});
  for (std::size_t i = 0; i < n; ++i)
    if (ours[i] != reference[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(ours[i]) + " against " +
             std::to_string(reference[i]);
  return ours.size() == reference.size() ? "" : "sizes differ";
}

TEST_F(ITSongTest, CorpusSamplesDecodeAsTheReferenceDecodes) {
  const std::vector<std::filesystem::path> files = CorpusFiles("it", ".it");
  if (files.empty()) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  if (!test::ReferenceDecoderBuilt()) GTEST_SKIP() << "the reference decoder is not built";
  int compressed = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(LoadModuleFile(file, false));
    const auto reference = test::ReferenceSamples(file);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(static_cast<int>(reference->size()), SampleCount);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(file, bytes, error));
    for (int s = 0; s < SampleCount; ++s) {
      SCOPED_TRACE(s);
      const test::ReferenceSample& ref = (*reference)[s];
      EXPECT_EQ(+Samples[s].Frames, ref.Frames);
      EXPECT_EQ(Samples[s].BytesPerSample * 8, ref.Bits);
      // Without equal, nonzero frame counts there is nothing to compare byte by byte; a mismatch
      // has already been recorded above.
      if (Samples[s].Frames != ref.Frames || ref.Frames == 0) continue;
      ASSERT_NE(SampleData[s], nullptr);
      const std::span<const std::uint8_t> ours(SampleData[s], ref.Data.size());
      EXPECT_EQ(FirstDifference(ours, ref.Data, Samples[s].LoopType != 0 ? Samples[s].LoopEnd : ref.Frames,
                                Samples[s].BytesPerSample),
                "")
          << "loop end " << Samples[s].LoopEnd;
      // Count the compressed ones (flags at record offset 18, bit 3).
      ByteReader in(bytes);
      // Reads the order and instrument counts, which stand next to each other, to find the
      // sample's slot in the offset table. With 2 orders and 1 instrument, sample 0 has its slot
      // at 192 + 2 + 4 = 198.
      in.Seek(0x20);
      const std::size_t orders = in.U16LE();
      const std::size_t instruments = in.U16LE();
      in.Seek(192 + orders + 4 * (instruments + static_cast<std::size_t>(s)));
      const std::uint32_t record = in.U32LE();
      if (record + 18 < bytes.size() && (bytes[record + 18] & 0x08)) ++compressed;
    }
  }
  // A corpus without compressed samples would pass the comparison without ever running the
  // decompression, so at least one is required.
  EXPECT_GT(compressed, 0);
}

}  // namespace
}  // namespace sorv
