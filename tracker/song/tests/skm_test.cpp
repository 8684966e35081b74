// Sk@le Tracker module import: packed track rows, the song, pattern and instrument chunks of hand-made
// modules, sample data layouts, newer versions, and damaged files refused without touching the song.
#include "tracker/song/formats/skm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// ---- A builder of SKM images ------------------------------------------------------------------------------

struct Bytes {
  // The image so far. Every method appends to it and returns the object, so calls can be chained
  // and nested parts are built from the inside out, their size being known once they are wrapped.
  std::vector<std::uint8_t> b;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // Low byte first; u32 builds on this and so writes its low half first.
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& text(std::string_view s) {
    for (char c : s) u8(static_cast<unsigned char>(c));
    return u8(0);
  }
  Bytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const Bytes& other) {
    b.insert(b.end(), other.b.begin(), other.b.end());
    return *this;
  }
  Bytes& raw(std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A chunk or sub-chunk: version, type, size, data.
  Bytes& chunk(unsigned version, unsigned type, const Bytes& data) {
    // The header is 8 bytes and the size counts just the data after it. Modules, instruments and
    // samples nest this same form.
    u16(version).u16(type).u32(static_cast<std::uint32_t>(data.b.size()));
    return raw(data);
  }
  // Type 0xFFFF without data closes a list of chunks at any level.
  Bytes& end() { return chunk(0, 0xFFFF, {}); }
  // A block inside a pattern: version, type, u16 size.
  Bytes& block(unsigned type, const Bytes& data) {
    // Blocks have a 4-byte header with an 8-bit version and type, half the size of a chunk header.
    // Type 255 ends the pattern.
    u8(0).u8(type).u16(static_cast<unsigned>(data.b.size()));
    return raw(data);
  }
};

// The header is 17 bytes: two 32-bit values, the five letters and the version. 9472 is accepted
// without a question, while 9473 makes the importer ask the user.
Bytes SkmHeader(std::uint32_t version = 9472) {
  Bytes h;
  h.u32(kSKMSignature).u32(0x12345678);
  h.b.insert(h.b.end(), {'A', 'L', 'I', 'M', '3'});
  return h.u32(version);
}

Bytes SongData(std::string_view title, std::string_view message, unsigned tempo, unsigned ticks,
               unsigned version = 1) {
  Bytes d;
  d.text(title).text("author").text(message).text("comment").zeros(8).u8(tempo).u8(ticks).u8(0xEE);
  // Later versions add fields at the end. The importer has to step over them and still find the
  // next chunk.
  if (version > 1) d.text("more");
  if (version > 2) d.u32(0xAABBCCDD);
  return d;
}

Bytes PatternChunkData(unsigned tracks, std::vector<std::uint8_t> orders, unsigned song_length,
                       unsigned restart, const Bytes& subs) {
  Bytes d;
  d.u8(tracks);
  // The order list takes 256 bytes whatever the song length, so a short list is filled up with
  // pattern 0.
  orders.resize(256, 0);
  for (std::uint8_t o : orders) d.u8(o);
  d.u8(song_length).u8(restart);
  return d.raw(subs);
}

Bytes PatternSub(unsigned number, unsigned rows, const Bytes& blocks) {
  Bytes d;
  // The row count has 16 bits, which lets the damage tests store 257 rows.
  d.u8(number).u16(rows).raw(blocks);
  return d;
}

Bytes TrackBlock(unsigned track, unsigned bound, unsigned first, std::initializer_list<std::uint8_t> packed) {
  Bytes d;
  // Bound is the last row and first the row where the packed data begins. With the bound below the
  // first row, as in 3 and 4, no row is written.
  d.u8(track).u8(bound).u8(first).raw(packed);
  return d;
}

// The fixed fields of an instrument sub-chunk of the given version.
Bytes InstrumentData(unsigned version, unsigned index, std::string_view name, const Bytes& samples,
                     std::uint8_t map_entry = 0, unsigned fadeout = 0x0123) {
  Bytes d;
  d.u8(index).text(name);
  // The 96 notes map to samples: the lower 48 to sample 0 and the upper 48 to map_entry, so a test
  // can give an entry that is out of range.
  for (int n = 0; n < 96; ++n) d.u8(n < 48 ? 0 : map_entry);
  d.zeros(32).u16(fadeout).zeros(7).u32(0x01020304).zeros(4);
  // The lengths depend on the version: 126 bytes more from version 2 on, another 262 in version 3
  // alone, and 145 instead of those from version 4 on. The sample sub-chunks follow directly, so a
  // wrong skip in the importer would misread their headers.
  if (version > 1) d.zeros(72 + 1 + 36 + 17);
  if (version > 3) d.zeros(17 + 16 * 6);
  if (version == 3) d.zeros(16 * 13);
  if (version == 3) d.zeros(54);
  if (version > 3) d.zeros(32);
  return d.raw(samples);
}

// The defaults describe a sample without a loop. Volume, panning and the two signed tuning values
// all differ, so values stored in the wrong field are noticed.
struct SampleFields {
  unsigned Index = 0;
  std::string Name = "sample";
  unsigned Volume = 40;
  unsigned Panning = 200;
  std::int8_t FineTune = -5;
  std::int8_t RelativeNote = 12;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  unsigned LoopType = 0;
};

Bytes SampleSub(const SampleFields& f, const Bytes& data_chunks) {
  Bytes d;
  d.u8(f.Index).text(f.Name).u8(f.Volume).u8(f.Panning).u8(static_cast<std::uint8_t>(f.FineTune));
  d.u8(static_cast<std::uint8_t>(f.RelativeNote)).u8(0).u32(f.LoopStart).u32(f.LoopEnd).u8(f.LoopType);
  return d.raw(data_chunks);
}

// Neighbouring bytes differ by 7 and the pattern repeats after 256 bytes, so data shifted by a few
// bytes does not compare equal.
std::uint8_t DataByte(std::size_t i) {
  return static_cast<std::uint8_t>(i * 7 + 3);
}

// The count and the byte length are given separately because the file stores no sample width; the
// importer derives it from the two.
Bytes DataChunk(std::uint32_t frame_count, unsigned channels, std::size_t length) {
  Bytes d;
  d.u32(frame_count).u8(channels);
  for (std::size_t i = 0; i < length; ++i) d.u8(DataByte(i));
  return Bytes{}.chunk(0, 1, d);
}

// One instrument of one sample in an instruments chunk.
Bytes InstrumentsChunk(unsigned version, unsigned index, const SampleFields& fields, const Bytes& data) {
  // Nests four levels: instruments chunk, instrument, sample, data. Each inner list is closed with
  // its own end chunk.
  Bytes samples;
  samples.chunk(0, 1, SampleSub(fields, Bytes{}.raw(data).end())).end();
  return Bytes{}.chunk(0, 3,
                       Bytes{}.chunk(version, 1, InstrumentData(version, index, "inst", samples)).end());
}

// ---- Packed rows ------------------------------------------------------------------------------------------

struct UnpackCase {
  const char* What;
  std::vector<std::uint8_t> Packed;
  int Rows;
  // Expected cells of rows 0 and 1; 0x77 marks a field left as it was.
  TXMPatternCell Row0;
  TXMPatternCell Row1;
};

// A byte of 0x80 or more is a set of flags for the fields that follow, in this order: 1 effect, 2
// note, 4 instrument, 8 volume, 16 parameter. So 0x83 brings an effect and a note, and 0x94 an
// instrument and a parameter. A byte below 0x80 is itself the effect of a row that has all five
// fields.
TEST(SKMTrackTest, PackedRowsWriteTheirFields) {
  // Stored notes count from 0 and cells from 1, so 0x30 becomes 0x31, and 0x60 to 0x7F in these
  // cases become 97, the note off. The volume takes two bytes and turns into 0x10 + volume / 2,
  // with 128 as the limit: 64 gives 0x10 + 0x20 = 0x30, and 200 gives 0x50.
  const UnpackCase cases[] = {
      {"effect and note",
       {0x83, 0x0A, 0x30},
       64,
       {0x31, 0x77, 0x77, 0x0A, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"note 0x7F is a note off",
       {0x82, 0x7F},
       64,
       {97, 0x77, 0x77, 0x77, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"note 0xFF is no note", {0x82, 0xFF}, 64, {0, 0x77, 0x77, 0x77, 0x77}, {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"notes from the note-off code up stop",
       {0x82, 0x60, 0x82, 0x5F},
       64,
       {97, 0x77, 0x77, 0x77, 0x77},
       {0x60, 0x77, 0x77, 0x77, 0x77}},
      {"a plain byte starts a full cell",
       {0x0C, 0x30, 0x05, 0x80, 0x00, 0x40},
       64,
       {0x31, 0x05, 0x50, 0x0C, 0x40},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"volume above 128 is full volume",
       {0x88, 0xC8, 0x00},
       64,
       {0x77, 0x77, 0x50, 0x77, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"volume 0 and 64",
       {0x88, 0x00, 0x00, 0x88, 0x40, 0x00},
       64,
       {0x77, 0x77, 0x10, 0x77, 0x77},
       {0x77, 0x77, 0x30, 0x77, 0x77}},
      {"an empty row moves on",
       {0x80, 0x94, 0x09, 0x33},
       64,
       {0x77, 0x77, 0x77, 0x77, 0x77},
       {0x77, 0x09, 0x77, 0x77, 0x33}},
      {"rows end the unpacking",
       {0x82, 0x10, 0x82, 0x11},
       1,
       {0x11, 0x77, 0x77, 0x77, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"a row cut short keeps what it has",
       {0x9F, 0x01, 0x02},
       64,
       {0x03, 0x77, 0x77, 0x01, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
      {"a volume cut short is not read",
       {0x88, 0x40},
       64,
       {0x77, 0x77, 0x77, 0x77, 0x77},
       {0x77, 0x77, 0x77, 0x77, 0x77}},
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A whole pattern filled with 0x77, so each field the unpacking leaves alone can be told from
    // one it sets to zero.
    std::vector<std::uint8_t> buffer(kXMPatternBytes, 0x77);
    const int track = 5;
    // The pointer is to the cell of track 5 in row 0. The function has to step a whole pattern row
    // to reach the track's next cell, which is why the cells on both sides are checked.
    UnpackSKMTrack(reinterpret_cast<std::uint8_t*>(XMPatternCellAt(buffer.data(), 0, track)), c.Packed,
                   c.Rows);
    const TXMPatternCell* expected[] = {&c.Row0, &c.Row1};
    for (int row = 0; row < 2; ++row) {
      const TXMPatternCell& got = *XMPatternCellAt(buffer.data(), row, track);
      EXPECT_EQ(std::memcmp(&got, expected[row], sizeof got), 0)
          << "row " << row << ": " << int{got.Note} << " " << int{got.Instrument} << " " << int{got.Volume}
          << " " << int{got.Effect} << " " << int{got.Param};
    }
    // Neighbouring tracks stay as they were.
    EXPECT_EQ(XMPatternCellAt(buffer.data(), 0, track + 1)->Note, 0x77);
    EXPECT_EQ(XMPatternCellAt(buffer.data(), 0, track - 1)->Param, 0x77);
  }
}

// ---- Whole modules ----------------------------------------------------------------------------------------

class SKMImportTest : public SongFixture {
 protected:
  bool Load(const Bytes& image, const std::string& name = "song.skm") {
    const fs::path file = folder.Path() / name;
    WriteBytes(file, image.b);
    // Cleared so that the message checks count this load alone, even if a test loads several
    // images.
    fakes.Messages.clear();
    return LoadModuleFile(file, false);
  }
  const TXMPatternCell& CellAt(int pattern, int row, int track) {
    // The pattern must have its data block, so tests check for null or a successful load first.
    return *XMPatternCellAt(PatternData[pattern], row, track);
  }
  void ExpectRefused(const Bytes& image, TextKey text) {
    // A successful import replaces the title and turns FT2 mode on. Setting both to other values
    // beforehand shows whether a refused file changed the song.
    ModuleTitle = "kept";
    FT2Mode = false;
    EXPECT_FALSE(Load(image));
    // This ASSERT returns from the helper and not from the calling test, so a loop over several
    // images goes on with the next one.
    ASSERT_EQ(fakes.Messages.size(), 1u);
    EXPECT_EQ(fakes.Messages[0].first, Text(text));
    EXPECT_FALSE(FT2Mode);
    EXPECT_EQ(ModuleTitle, "kept");
  }
  ModuleFileFakes fakes;
  ScratchFolder folder;
};

Bytes FullModule() {
  // Pattern 2 is stored before pattern 0, and a block of type 7 and a sub-chunk of type 9 lie in
  // between. Patterns must therefore go by their stored number, and unknown parts must be skipped
  // by their size.
  Bytes patterns;
  patterns.chunk(
      0, 1,
      PatternSub(2, 32,
                 Bytes{}
                     .block(1, TrackBlock(0, 31, 0, {0x83, 0x0A, 0x30, 0x0C, 0x31, 0x01, 0x40, 0x00, 0x20}))
                     .block(7, Bytes{}.raw({1, 2, 3, 4}))
                     .block(1, TrackBlock(5, 31, 30, {0x84, 0x02}))
                     .block(1, TrackBlock(6, 3, 4, {0x84, 0x03}))  // bound below the first row
                     .block(255, {})
                     .block(1, TrackBlock(7, 31, 0, {0x84, 0x04}))));
  patterns.chunk(0, 9, Bytes{}.raw({9, 9, 9}));
  patterns.chunk(0, 1, PatternSub(0, 64, Bytes{}.block(1, TrackBlock(1, 63, 63, {0x82, 0x7F}))));
  patterns.end();

  Bytes image = SkmHeader();
  image.chunk(1, 1, SongData("Skale song   ", "line one\rline two\r\n", 140, 4));
  image.chunk(0, 4, Bytes{}.raw({1, 2, 3}));
  // The order list plays pattern 5, which is not stored in the file, so the importer has to create
  // an empty one.
  image.chunk(0, 2, PatternChunkData(6, {2, 0, 5}, 3, 1, patterns));
  SampleFields fields;
  fields.Name = "kick";
  fields.LoopStart = 100;
  fields.LoopEnd = 300;
  fields.LoopType = 1;
  // 500 values in 1000 bytes make this a 16-bit mono sample.
  image.raw(InstrumentsChunk(1, 4, fields, DataChunk(500, 1, 1000)));
  image.end();
  image.raw({0xDE, 0xAD, 0xBE, 0xEF});  // after the end of the module
  return image;
}

TEST_F(SKMImportTest, ModuleFillsTheSong) {
  ASSERT_TRUE(Load(FullModule()));
  EXPECT_TRUE(fakes.Messages.empty());
  EXPECT_TRUE(FT2Mode);
  EXPECT_EQ(AuthorId, 0u);
  // The title was stored with three spaces at its end, which the import removes.
  EXPECT_EQ(ModuleTitle, "Skale song");
  // The lone carriage return became CR LF, while the pair that was already complete stayed as it
  // was.
  EXPECT_STREQ(ModuleMessage.data(), "line one\r\nline two\r\n");
  EXPECT_TRUE(ShowMessage);
  EXPECT_FLOAT_EQ(Tempo, 140.0f);
  EXPECT_EQ(TicksPerLine, 4);
  // 110250 is 44100 x 2.5, so 140 beats per minute give 787.5 samples a tick.
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 110250.0 / 140);

  EXPECT_EQ(TrackCount, 6);
  EXPECT_EQ(SongLength, 3);
  EXPECT_EQ(RestartPosition, 1);
  EXPECT_EQ(OrderList[0], 2);
  EXPECT_EQ(OrderList[2], 5);
  EXPECT_EQ(PatternRows[2], 32);
  EXPECT_EQ(PatternRows[0], 64);
  // The count is the highest pattern number plus 1, and the order list raised it to 5 + 1. Pattern
  // 3 lies in between but is neither stored nor played, so it has no data.
  EXPECT_EQ(PatternCount, 6);
  // Pattern 5 is played but not stored: it is empty.
  ASSERT_NE(PatternData[5], nullptr);
  EXPECT_EQ(CellAt(5, 0, 0).Note, 0);
  EXPECT_EQ(PatternData[3], nullptr);

  EXPECT_EQ(CellAt(2, 0, 0).Effect, 0x0A);
  EXPECT_EQ(CellAt(2, 0, 0).Note, 0x31);
  // Row 1 came from the bytes 0C 31 01 40 00 20, a full cell: note 0x31 is stored as 0x32, and
  // volume 64 as 0x30.
  EXPECT_EQ(CellAt(2, 1, 0).Effect, 0x0C);
  EXPECT_EQ(CellAt(2, 1, 0).Note, 0x32);
  EXPECT_EQ(CellAt(2, 1, 0).Instrument, 1);
  EXPECT_EQ(CellAt(2, 1, 0).Volume, 0x30);
  EXPECT_EQ(CellAt(2, 1, 0).Param, 0x20);
  EXPECT_EQ(CellAt(2, 30, 5).Instrument, 2);
  EXPECT_EQ(CellAt(2, 4, 6).Instrument, 0);  // its bound lies before its first row
  EXPECT_EQ(CellAt(2, 0, 7).Instrument, 0);  // after the end of the pattern
  EXPECT_EQ(CellAt(0, 63, 1).Note, kNoteOff);

  // Instrument index 4 is instrument 5.
  EXPECT_EQ(InstrumentCount, 5);
  EXPECT_TRUE(InstrumentUsed[5]);
  EXPECT_FALSE(InstrumentUsed[4]);
  EXPECT_EQ(InstrumentNames[5], "inst");
  EXPECT_EQ(Instruments[5].SampleCount, 1);
  EXPECT_EQ(Instruments[5].Fadeout, 0x0123);
  const TXMSampleHeader& h = XMSamples[5][0];
  EXPECT_EQ(XMSampleNames[5][0], "kick");
  EXPECT_EQ(h.Length, 1000u);
  EXPECT_EQ(h.BytesPerSample, 2);
  EXPECT_EQ(h.Channels, 1);
  EXPECT_EQ(h.Frames, 500u);
  EXPECT_EQ(h.Volume, 40);
  EXPECT_EQ(h.Panning, 200);
  EXPECT_EQ(h.FineTune, -5);
  EXPECT_EQ(h.RelativeNote, 12);
  EXPECT_EQ(h.LoopType, 1);
  EXPECT_EQ(h.LoopStart, 100u);
  EXPECT_EQ(h.LoopEnd, 300u);
  // The sample fields in the file hold no rate, so the importer supplies this one.
  EXPECT_EQ(h.Rate, 8363);
  ASSERT_NE(XMSampleData[5][0], nullptr);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(XMSampleData[5][0][i], DataByte(i)) << i;
  // The block goes on past the sample's 1000 bytes, filled from the data in backward order: offset
  // 1000 repeats byte 992, and offset 1016, two groups of 8 further on, repeats byte 976, two
  // groups further back.
  EXPECT_EQ(XMSampleData[5][0][1000], DataByte(992));
  EXPECT_EQ(XMSampleData[5][0][1016], DataByte(976));
}

TEST_F(SKMImportTest, TempoAndTicksOfZeroPlayAt125And6) {
  Bytes image = SkmHeader();
  // Version 3 song data, so the extra text and the 32-bit value behind the ticks have to be
  // skipped as well. The empty message leaves ShowMessage off.
  image.chunk(3, 1, SongData("t", "", 0, 0, 3)).end();
  ASSERT_TRUE(Load(image));
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_DOUBLE_EQ(ModuleSamplesPerTick, 882.0);
  EXPECT_FALSE(ShowMessage);
}

TEST_F(SKMImportTest, SampleDataLayouts) {
  struct Case {
    std::uint32_t FrameCount;
    unsigned Channels;
    std::size_t Length;
    std::uint8_t Bytes;
    std::uint8_t ChannelsOut;
    std::uint32_t Frames;
  };
  // The width is length / count: 1000 / 500 = 2 bytes. The count covers all channels, so 2000 in
  // stereo are 1000 frames. Zero channels are read as mono and a count of zero as 8-bit without
  // frames. 800 / 401 is rounded down to 1 byte, which leaves the rest of the data outside the
  // frames.
  const Case cases[] = {{500, 1, 1000, 2, 1, 500}, {1000, 1, 1000, 1, 1, 1000}, {2000, 2, 4000, 2, 2, 1000},
                        {600, 0, 600, 1, 1, 600},  {0, 1, 300, 1, 1, 0},        {401, 1, 800, 1, 1, 401}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FrameCount);
    Bytes image = SkmHeader();
    image.raw(InstrumentsChunk(1, 0, SampleFields{}, DataChunk(c.FrameCount, c.Channels, c.Length))).end();
    ASSERT_TRUE(Load(image));
    const TXMSampleHeader& h = XMSamples[1][0];
    EXPECT_EQ(h.Length, c.Length);
    EXPECT_EQ(h.BytesPerSample, c.Bytes);
    EXPECT_EQ(h.Channels, c.ChannelsOut);
    EXPECT_EQ(h.BytesPerFrame, c.Bytes * c.ChannelsOut);
    EXPECT_EQ(h.Frames, c.Frames);
    // The frames must lie within the data, or playing the sample would read past its end.
    EXPECT_LE(std::size_t{h.Frames} * h.BytesPerFrame, h.Length);
  }
}

TEST_F(SKMImportTest, InstrumentVersionsSkipTheirFields) {
  // Version 0 is read like version 1, and 7 like 4. Finding the sample's name proves that the
  // right number of bytes was skipped. File index 9 is instrument 10, and sample index 3 makes the
  // sample count 4.
  for (unsigned version : {0u, 1u, 2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(version);
    SampleFields fields;
    fields.Index = 3;
    fields.Name = "found";
    Bytes image = SkmHeader();
    image.raw(InstrumentsChunk(version, 9, fields, DataChunk(8, 1, 8))).end();
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(XMSampleNames[10][3], "found");
    EXPECT_EQ(XMSamples[10][3].Length, 8u);
    EXPECT_EQ(Instruments[10].SampleCount, 4);
  }
}

TEST_F(SKMImportTest, ItemsBeyondTheModelArePassedOver) {
  SampleFields far_sample;
  // An instrument holds samples 0 to 15, so this one has no slot. It must be dropped and not end
  // up in slot 0.
  far_sample.Index = 16;
  far_sample.Name = "far";
  Bytes samples;
  samples.chunk(0, 1, SampleSub(far_sample, Bytes{}.raw(DataChunk(4, 1, 4)).end()));
  SampleFields looped;
  looped.Index = 1;
  looped.LoopStart = 2;
  looped.LoopEnd = 50;  // past the 10 frames
  looped.LoopType = 1;
  samples.chunk(0, 1, SampleSub(looped, Bytes{}.raw(DataChunk(10, 1, 10)).end()));
  SampleFields odd_loop;
  odd_loop.Index = 2;
  odd_loop.LoopStart = 20;
  odd_loop.LoopEnd = 30;
  // Loop type 3 is not one the importer takes over, so the sample is loaded without a loop.
  odd_loop.LoopType = 3;
  samples.chunk(0, 1, SampleSub(odd_loop, Bytes{}.raw(DataChunk(40, 1, 40)).end())).end();
  Bytes instruments;
  // The upper 48 notes point to sample 200, which does not exist. The importer maps them to sample
  // 0, as the check of note 60 shows.
  instruments.chunk(1, 1, InstrumentData(1, 0, "mapped", samples, 200));
  // Index 128 would be instrument 129, so it is skipped and the count stays at 1.
  instruments.chunk(1, 1, InstrumentData(1, 128, "beyond", Bytes{}.end()));
  instruments.end();
  Bytes image = SkmHeader();
  image.chunk(0, 3, instruments).end();
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(InstrumentCount, 1);
  EXPECT_EQ(InstrumentNames[1], "mapped");
  EXPECT_EQ(Instruments[1].NoteMap[60], 0);
  EXPECT_EQ(XMSampleData[1][0], nullptr);
  EXPECT_EQ(XMSamples[1][1].LoopType, 1);
  EXPECT_EQ(XMSamples[1][1].LoopEnd, 10u);
  EXPECT_EQ(XMSamples[1][2].LoopType, 0);
  // The sample count goes by the highest index plus 1, here 2 + 1, while the facts below count the
  // two samples that were really loaded.
  EXPECT_EQ(Instruments[1].SampleCount, 3);
  EXPECT_EQ(LoadedModuleFacts.Samples, 2);
  EXPECT_EQ(LoadedModuleFacts.Instruments, 1);
}

TEST_F(SKMImportTest, FilesThatAreNoSKMAreRefused) {
  // The signature, the letters in exact case and the full header length are all required. A fault
  // here means the file is another format, so the message differs from the read error given for
  // damage further in.
  Bytes wrong_signature;
  wrong_signature.u32(0xFFFE0002).u32(0).raw({'A', 'L', 'I', 'M', '3'}).u32(1).end();
  Bytes lower_case;
  lower_case.u32(kSKMSignature).u32(0).raw({'a', 'l', 'i', 'm', '3'}).u32(1).end();
  Bytes short_file;
  short_file.u32(kSKMSignature).u32(0).raw({'A', 'L'});
  for (const Bytes* image : {&wrong_signature, &lower_case, &short_file})
    ExpectRefused(*image, TextKey::InvalidFormatText);
}

TEST_F(SKMImportTest, NewerVersionIsReadOnlyWhenTheUserAgrees) {
  Bytes image = SkmHeader(9473);
  image.chunk(1, 1, SongData("newer", "", 125, 6)).end();
  ModuleTitle = "kept";
  fake.Answer = false;
  fake.Clear();
  // After a no the load fails without a message, as the user has made the choice, and the old
  // title shows that nothing was replaced.
  EXPECT_FALSE(Load(image));
  EXPECT_EQ(fake.Count("Shell.AskYesNo(" + std::string(Text(TextKey::InvalidVersionQuestion)) + ")"), 1);
  EXPECT_TRUE(fakes.Messages.empty());
  EXPECT_EQ(ModuleTitle, "kept");
  fake.Answer = true;
  EXPECT_TRUE(Load(image));
  EXPECT_EQ(ModuleTitle, "newer");
  // The earlier questions are cleared from the record, so the count of 0 below belongs to the load
  // of version 9472.
  fake.Clear();
  EXPECT_TRUE(Load(FullModule()));
  EXPECT_EQ(fake.Count("Shell.AskYesNo(" + std::string(Text(TextKey::InvalidVersionQuestion)) + ")"), 0);
}

TEST_F(SKMImportTest, DamagedModulesAreReadErrorsAndTheSongStays) {
  // Each image has a valid header, so the fault is met while reading chunks. Many of them lack an
  // end chunk, but that alone is no error; the damage named for each entry must cause the refusal.
  std::vector<Bytes> damaged;
  // Chunk sizes past the end of the file.
  damaged.push_back(SkmHeader().u16(0).u16(1).u32(1000).raw({1, 2, 3}));
  Bytes sub_past;
  sub_past.u16(0).u16(1).u32(5000);
  // The outer chunk is whole and its size is right, but the sub-chunk inside claims 5000 bytes.
  // Sizes must be checked against the enclosing chunk and not just against the file.
  damaged.push_back(SkmHeader().chunk(0, 3, sub_past));
  // A text without its zero.
  damaged.push_back(SkmHeader().chunk(0, 1, Bytes{}.raw({'a', 'b'})));
  // A track count of 0 and of 65; pattern rows of 0 and 257.
  damaged.push_back(SkmHeader().chunk(0, 2, PatternChunkData(0, {0}, 1, 0, Bytes{}.end())));
  // One track more than the 64 that are allowed; the entry before it is the lower limit.
  damaged.push_back(SkmHeader().chunk(0, 2, PatternChunkData(65, {0}, 1, 0, Bytes{}.end())));
  damaged.push_back(
      SkmHeader().chunk(0, 2, PatternChunkData(4, {0}, 1, 0, Bytes{}.chunk(0, 1, PatternSub(0, 0, {})))));
  damaged.push_back(
      SkmHeader().chunk(0, 2, PatternChunkData(4, {0}, 1, 0, Bytes{}.chunk(0, 1, PatternSub(0, 257, {})))));
  // A pattern block past its sub-chunk.
  damaged.push_back(SkmHeader().chunk(
      0, 2,
      PatternChunkData(4, {0}, 1, 0, Bytes{}.chunk(0, 1, PatternSub(0, 64, Bytes{}.u8(0).u8(1).u16(90))))));
  // Sample data: shorter than its fields, 3 bytes a sample, 3 channels.
  damaged.push_back(
      SkmHeader().raw(InstrumentsChunk(1, 0, SampleFields{}, Bytes{}.chunk(0, 1, Bytes{}.raw({1, 2})))));
  // 30 bytes for 10 values give a width of 3. The next entry has a valid width of 2, so its
  // channel count is what gets it refused.
  damaged.push_back(SkmHeader().raw(InstrumentsChunk(1, 0, SampleFields{}, DataChunk(10, 1, 30))));
  damaged.push_back(SkmHeader().raw(InstrumentsChunk(1, 0, SampleFields{}, DataChunk(10, 3, 20))));
  // Instrument fields cut short by the sub-chunk.
  damaged.push_back(SkmHeader().chunk(0, 3, Bytes{}.chunk(4, 1, Bytes{}.u8(0).text("x").zeros(100))));
  // A chunk header cut short at the end of the file.
  damaged.push_back(SkmHeader().u16(0).u16(1));
  for (std::size_t k = 0; k < damaged.size(); ++k) {
    // The index in the trace says which entry of the list failed.
    SCOPED_TRACE(k);
    ExpectRefused(damaged[k], TextKey::ReadErrorText);
  }
}

TEST_F(SKMImportTest, EveryCutOfAModuleIsRefusedOrReadWithinIt) {
  const Bytes whole = FullModule();
  // Without its end chunk the module ends with the file, so a cut between chunks still reads.
  for (std::size_t size = 17; size < whole.b.size(); size += 11) {
    Bytes cut;
    cut.b.assign(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(size));
    // A cut that loads is accepted as it is; one that fails must give exactly one message, and
    // that the read error.
    if (!Load(cut)) {
      ASSERT_EQ(fakes.Messages.size(), 1u) << size;
      EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::ReadErrorText)) << size;
    }
  }
}

TEST_F(SKMImportTest, MissingFileGivesTheSystemsMessage) {
  // Calls the importer directly and not through the module loader. The text of the message comes
  // from the system and can differ, so just its icon is checked.
  EXPECT_FALSE(ImportSKMModule(folder.Path() / "none.skm"));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Error);
}

}  // namespace
}  // namespace sorv::testing
