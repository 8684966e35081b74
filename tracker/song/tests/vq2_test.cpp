// The native module file: fixed header, chunk area and body, byte for byte against hand-built images; a
// module built in code through save, load and save again; damaged files; the older versions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_pictures.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// ---- A byte builder of our own, so that the fixtures do not share code with the writer -----------------

struct Bytes {
  // The image grows here in file order. Each appending method returns the builder itself, so a
  // chain such as u16(64).u32(0) reads like the layout it produces.
  std::vector<std::uint8_t> b;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // Low byte first, with bits above the sixteenth dropped: u16(593) is 0x0251 and appends 51 02.
  // The wider numbers are built from this one, so the byte order is set here alone.
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // The bit pattern of the double goes out unchanged, lower 32 bits first, which makes it a
  // little-endian 8-byte number.
  Bytes& f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Bytes& text(std::string_view s) {
    for (char c : s) u8(static_cast<unsigned char>(c));
    return *this;
  }
  // Fixed-width text: shorter text is filled up with zeros and longer text is cut. Text that fills
  // the width exactly gets no terminating zero, which the 64-letter title in the hand-built module
  // relies on.
  Bytes& field(std::string_view s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<std::uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // The size written is that of the data alone, without the 8 bytes of id and size. No pad is
  // added for odd data, so a test that expects one has to append it itself.
  Bytes& chunk(std::string_view id, const Bytes& data) {
    field(id, 4).u32(static_cast<std::uint32_t>(data.b.size()));
    return raw(data.b);
  }
  std::size_t size() const { return b.size(); }
};

// The fixed header of a module without drums, as the table lays it out.
struct HeaderSpec {
  // The defaults describe the smallest module the reader accepts: one track, one pattern, one
  // order. A test changes just the fields it is about.
  std::string magic = "VQ20";
  std::uint32_t author = 0;
  unsigned version = 593;
  std::string title;
  unsigned song_length = 1;
  unsigned restart = 0;
  unsigned patterns = 1;
  unsigned tracks = 1;
  // 882 samples per tick corresponds to a tempo of 125, and half of it, 441, to 250, as the
  // reading tests check.
  unsigned samples_per_tick = 882;
  unsigned ticks = 6;
  unsigned lines = 4;
  // Bit 0 stands for packed patterns, bit 1 for track automation, bit 3 for drum track automation
  // and bit 4 for master automation. The default therefore means raw patterns followed by
  // automation records for the tracks and the master.
  std::uint32_t flags = 0b10010;
  unsigned instruments = 0;
  unsigned samples = 0;
  std::vector<std::uint8_t> orders = std::vector<std::uint8_t>(256, 0);
};

// The result is 384 bytes, and tests patch it by offset: song length at 106, patterns at 110,
// tracks at 112, flags at 118, instruments at 122, samples at 124, orders from 126. The last two
// bytes, at 382, are the size of the drum block; zero means that the chunk area follows directly.
Bytes Header(const HeaderSpec& h) {
  Bytes out;
  out.text(h.magic).u32(h.author).u16(h.version).field("Sorvinaxel 2.5", 32).field(h.title, 64);
  out.u16(h.song_length).u16(h.restart).u16(h.patterns).u16(h.tracks).u16(h.samples_per_tick);
  out.u8(h.ticks).u8(h.lines).u32(h.flags).u16(h.instruments).u16(h.samples);
  out.raw(h.orders).u16(0);
  return out;
}

// The body of a 1-track module with empty patterns and nothing present; automation of track 0 and the
// master, as the default header flags say.
Bytes EmptyBody(unsigned patterns, unsigned rows = 64) {
  Bytes out;
  // Each pattern record is its row count and the size of its data. A size of zero is an empty
  // pattern, with nothing stored after it.
  for (unsigned p = 0; p < patterns; ++p) out.u16(rows).u32(0);
  // 16 bytes are two automation records of two 32-bit words each, one for track 0 and one for the
  // master. A header with more tracks, drums or other flags needs a different amount here, or
  // everything after it is read from the wrong place.
  for (unsigned p = 0; p < patterns; ++p) out.zeros(16);
  // Instrument slots count from 1 and sample slots from 0. An absent slot still takes 36 bytes, a
  // 32-byte name and a length of zero, and the slots are written in full even though the header's
  // counts say 0.
  for (int i = 1; i <= 255; ++i) out.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) out.zeros(32).u32(0);
  return out;
}

// Joins the chunks and puts their total size in front. The four bytes of that length are not part
// of the total, so an empty list yields just four zero bytes.
Bytes ChunkArea(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes area;
  for (const auto& [id, data] : chunks) area.chunk(id, data);
  Bytes out;
  out.u32(static_cast<std::uint32_t>(area.size())).raw(area.b);
  return out;
}

// The chunks of a written image: id (up to its first zero) and data, in file order.
struct Chunk {
  std::string id;
  std::vector<std::uint8_t> data;
  // Position of the chunk's id in the image. The size is at offset + 4 and the data at offset + 8,
  // which the truncation test uses to cut inside each part.
  std::size_t offset = 0;
};

// Walks the chunk area of an image. Sizes are taken as they stand without bounds checks, so this
// is meant for images from the writer and not for damaged ones. When body is given, it receives
// the offset of the first byte after the area, where the patterns begin.
std::vector<Chunk> ChunksOf(const std::vector<std::uint8_t>& image, std::size_t* body = nullptr) {
  // A non-zero drum block size moves the chunk area from 384 to 658, as the block is 274 bytes
  // long.
  const std::size_t at = image[382] | image[383] << 8 ? 658 : 384;
  const std::uint32_t length = image[at] | image[at + 1] << 8 | image[at + 2] << 16 | image[at + 3] << 24;
  std::vector<Chunk> chunks;
  std::size_t p = at + 4;
  while (p < at + 4 + length) {
    // Ids shorter than four letters are padded with zeros in the file, so the id is cut at the
    // first zero: "SUM" followed by a zero compares equal to "SUM".
    Chunk c;
    c.id.assign(reinterpret_cast<const char*>(&image[p]),
                strnlen(reinterpret_cast<const char*>(&image[p]), 4));
    const std::uint32_t size = image[p + 4] | image[p + 5] << 8 | image[p + 6] << 16 | image[p + 7] << 24;
    c.offset = p;
    c.data.assign(image.begin() + static_cast<std::ptrdiff_t>(p + 8),
                  image.begin() + static_cast<std::ptrdiff_t>(p + 8 + size));
    chunks.push_back(c);
    p += 8 + size;
  }
  if (body) *body = p;
  return chunks;
}

// Returns the first chunk with that id, or null. The pointer refers into the vector passed in, so
// when that is a temporary, the chunk has to be used or copied within the same statement.
const Chunk* Find(const std::vector<Chunk>& chunks, std::string_view id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

class VQ2Test : public ::testing::Test {
 protected:
  // Builds a one-track native song from known globals before each test, since the song lives in
  // global tables that tests share. The audio locks are created first and, in TearDown, freed
  // last, so that the reset still runs while they exist.
  void SetUp() override {
    CreateAudioLocks();
    SuspendCount = 0;
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    SetTrackCount(1);
    // The position in this list is the effect index and the value its id. Later expectations
    // depend on it: id 0x200 is index 1, 0x201 is index 2 and 0x102 (258) is index 4.
    fakes.EffectIds = {0x100, 0x200, 0x201, 0x300, 0x102, 0x400, 0x401, 0x402, 0x403};
  }
  void TearDown() override {
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  // Writes the image and loads it through the native reader.
  bool LoadImage(const std::vector<std::uint8_t>& image, const std::string& name = "song.vq2") {
    const fs::path file = folder.Path() / name;
    WriteBytes(file, image);
    // Cleared before each load, so that tests which load several images in a loop see just the
    // messages of the latest one.
    fakes.Messages.clear();
    return LoadVQ2Module(file);
  }
  bool LoadImage(const Bytes& image) { return LoadImage(image.b); }

  OptionServices services;
  ModuleFileFakes fakes;
  ScratchFolder folder;
};

// ---- Writing: header and chunks against the tables ------------------------------------------------------

TEST_F(VQ2Test, HeaderOfAResetModuleIsWrittenFieldByField) {
  ModuleTitle = "Title";
  AuthorId = 0x01020304;
  OrderList[0] = 5;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  HeaderSpec h;
  h.author = 0x01020304;
  h.title = "Title";
  h.patterns = 6;  // 1 + the highest pattern of the order list
  // Bit 0 is set here, unlike in the default header, because a reset module is saved with packed
  // patterns.
  h.flags = 0b10011;
  h.orders[0] = 5;
  const Bytes expected = Header(h);
  // The 4 extra bytes are the length of the chunk area, which is read further down even if the
  // area were empty.
  ASSERT_GE(image.size(), expected.size() + 4);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 384), expected.b);
  // Building the image also stores the computed count in the song, not only in the file.
  EXPECT_EQ(PatternCount, 6);
  std::size_t body = 0;
  ChunksOf(image, &body);
  const std::uint32_t length = image[384] | image[385] << 8 | image[386] << 16 | image[387] << 24;
  // The chunks must fill the announced length exactly: 388 is the 384-byte header plus the length
  // field itself.
  EXPECT_EQ(body, 388 + length);
}

// A pattern that the order list does not name yet is kept when it holds something the file stores.
TEST_F(VQ2Test, PatternsOutsideTheOrderListAreSavedWhenTheyHoldData) {
  struct Case {
    const char* What;
    void (*Fill)(std::uint8_t* pattern);
    bool Automation;
    // The pattern count the file should hold. The order list names pattern 1 and the extra buffer
    // is pattern 6, so 2 means that the buffer was left out and 7 that it was kept, along with the
    // empty patterns between.
    int Expected;
  };
  const Case cases[] = {
      {"a note", [](std::uint8_t* p) { PatternCellAt(p, 31, 1)->Note = 40; }, false, 7},
      {"an effect", [](std::uint8_t* p) { PatternCellAt(p, 0, 0)->Param2 = 1; }, false, 7},
      {"an empty buffer", [](std::uint8_t*) {}, false, 2},
      {"a cell past the tracks", [](std::uint8_t* p) { PatternCellAt(p, 0, 2)->Note = 40; }, false, 2},
      {"a cell past the rows", [](std::uint8_t* p) { PatternCellAt(p, 32, 0)->Note = 40; }, false, 2},
      {"an automation envelope", [](std::uint8_t*) {}, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetModule(kResetAll);
    SetTrackCount(2);
    OrderList[0] = 1;
    // Release hands the buffer over to the song's table, so from here on the table and no longer
    // the local object holds it.
    PatternData[6] = PatternBuffer::Allocate(kPatternBytes).Release();
    // With 32 rows and 2 tracks, row 31 of track 1 is the last cell that is stored. Row 32 or
    // track 2 exists in the full-size buffer but not in the file, so notes there must not keep the
    // pattern.
    PatternRows[6] = 32;
    c.Fill(PatternData[6]);
    if (c.Automation) {
      // An envelope block and a mask bit on the master track, while the cells of the pattern stay
      // empty: automation alone has to be enough to keep it.
      AutomationTable[6][kMasterTrack].Envelopes = AutomationBlock::Allocate().Release();
      AutomationTable[6][kMasterTrack].Mask = 1;
    }
    const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
    EXPECT_EQ(image[110] | image[111] << 8, c.Expected);
    EXPECT_EQ(PatternCount, c.Expected);
  }

  // The second half takes such a pattern through a whole save and load. The filled cell is the
  // last one stored, row 31 of track 1, with seven different values so that swapped or lost fields
  // show up.
  ResetModule(kResetAll);
  SetTrackCount(2);
  PackedPatterns = true;
  OrderList[0] = 1;
  PatternData[6] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[6] = 32;
  *PatternCellAt(PatternData[6], 31, 1) = TPatternCell{40, 2, 3, 4, 5, 6, 7};
  const fs::path file = folder.Path() / "unlisted.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  ResetModule(kResetAll);
  ASSERT_TRUE(LoadVQ2Module(file));
  EXPECT_EQ(PatternCount, 7);
  EXPECT_EQ(PatternRows[6], 32);
  ASSERT_NE(PatternData[6], nullptr);
  const TPatternCell& cell = *PatternCellAt(PatternData[6], 31, 1);
  EXPECT_EQ(std::vector<int>({cell.Note, cell.Instrument, cell.Volume, cell.Panning, cell.Command,
                              cell.Param1, cell.Param2}),
            std::vector<int>({40, 2, 3, 4, 5, 6, 7}));
}

TEST_F(VQ2Test, DrumBlockFollowsTheHeaderWhenDrumsAreOn) {
  DrumsOn = true;
  DrumPatternData[4] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
  DrumSampleMap = {9, 8, 7, 6, 5, 4, 3, 2};
  DrumOrderList[1] = 4;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  Bytes drum;
  // The drum pattern count is one more than the highest pattern in use: pattern 4 has a buffer,
  // giving 5.
  drum.u16(5);
  for (unsigned s : {9, 8, 7, 6, 5, 4, 3, 2}) drum.u16(s);
  std::vector<std::uint8_t> orders(256, 0);
  orders[1] = 4;
  drum.raw(orders);
  // 274 is 2 bytes of count, 8 sample numbers of 2 bytes and 256 orders.
  EXPECT_EQ(image[382] | image[383] << 8, 274);
  EXPECT_EQ(image[118] & 0b11011, 0b11011) << "packed, automation, drum and master automation";
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 384, image.begin() + 658), drum.b);
}

TEST_F(VQ2Test, ChunksAreWrittenInOrderWithTheTablesSizes) {
  SetTrackCount(2);
  TrackNames[0] = "A";
  TrackNames[1] = "BC";
  const char message[] = "abc";
  std::memcpy(ModuleMessage.data(), message, sizeof message);
  ShowMessage = true;
  const std::vector<Chunk> chunks = ChunksOf(BuildVQ2Module(folder.Path()));
  std::vector<std::string> ids;
  for (const Chunk& c : chunks) ids.push_back(c.id);
  // Neither VST2 nor PICT is listed, as this song has no plug-ins and no pictures.
  EXPECT_EQ(ids, (std::vector<std::string>{"BPM+", "TFXM", "TRKS", "TRKO", "TRKL", "PATN", "MSG", "SUM",
                                           "TMAP", "MIDI", "TREQ"}));

  EXPECT_EQ(Find(chunks, "BPM+")->data, Bytes().f64(882.0).b);
  Bytes tfxm;
  tfxm.u32(9);
  for (std::uint32_t id : fakes.EffectIds) tfxm.u32(id);
  EXPECT_EQ(Find(chunks, "TFXM")->data, tfxm.b);
  // Two bytes of master volume, then 1030 per track: volume 2, switch 1, output 1, effect id 2,
  // and 64 effects with 8 parameters of 2 bytes, which is 1024.
  EXPECT_EQ(Find(chunks, "TRKS")->data.size(), 2u + 1030 * 2);
  EXPECT_EQ(Find(chunks, "TRKO")->data.size(), 2u);
  // Names are stored with a terminating zero each. "A" and "BC" take 2 + 3 = 5 bytes, so a pad
  // byte makes the chunk even. The pattern name below takes 11 bytes and is padded to 12 in the
  // same way.
  EXPECT_EQ(Find(chunks, "TRKL")->data, Bytes().text("A").u8(0).text("BC").u8(0).u8(0).b);
  EXPECT_EQ(Find(chunks, "PATN")->data, Bytes().text("Pattern 00").u8(0).u8(0).b);
  EXPECT_EQ(Find(chunks, "MSG")->data, Bytes().u8(1).text("abc").u8(0).u8(0).b);
  // Six flag bytes followed by four empty strings, each of which is just its zero.
  EXPECT_EQ(Find(chunks, "SUM")->data, Bytes().zeros(6).zeros(4).b);
  // 32 groove steps; below, 256 channels plus 256 programs make 512, and two tracks with five
  // floats each make 40.
  EXPECT_EQ(Find(chunks, "TMAP")->data.size(), 32u);
  EXPECT_EQ(Find(chunks, "MIDI")->data.size(), 512u);
  EXPECT_EQ(Find(chunks, "TREQ")->data.size(), 40u);
}

// With drums on, the per-track chunks continue with the eight drum tracks straight after the
// song's own. Two tracks give ten entries, and drum track 65 lands at position 2 + 1 = 3.
TEST_F(VQ2Test, MixerGrooveAndMidiChunksHoldTheirTables) {
  SetTrackCount(2);
  DrumsOn = true;
  Tracks[1].SecondOutput = 3;
  Tracks[65].SecondOutput = 4;
  TrackEQ[0] = TTrackEQ{1.0f, 2.0f, 3.0f, 0.25f, 0.5f};
  for (std::size_t k = 0; k < 32; ++k) GrooveTable[k] = static_cast<std::uint8_t>(k + 1);
  Instruments[1].MidiChannel = 5;
  Instruments[255].MidiProgram = 127;
  const std::vector<Chunk> chunks = ChunksOf(BuildVQ2Module(folder.Path()));
  EXPECT_EQ(Find(chunks, "TRKO")->data, (std::vector<std::uint8_t>{0, 3, 0, 4, 0, 0, 0, 0, 0, 0}));
  Bytes groove;
  for (unsigned k = 1; k <= 32; ++k) groove.u8(k);
  EXPECT_EQ(Find(chunks, "TMAP")->data, groove.b);
  Bytes midi;
  // Channels for slots 0 to 255 come first, then programs for the same slots. Slot 1's channel is
  // therefore byte 1 and slot 255's program is the very last byte.
  midi.u8(0).u8(5).zeros(254).zeros(255).u8(127);
  EXPECT_EQ(Find(chunks, "MIDI")->data, midi.b);
  const std::vector<std::uint8_t>& treq = Find(chunks, "TREQ")->data;
  ASSERT_EQ(treq.size(), 20u * 10);
  EXPECT_EQ(std::vector<std::uint8_t>(treq.begin(), treq.begin() + 20),
            Bytes()
                .u32(std::bit_cast<std::uint32_t>(1.0f))
                .u32(std::bit_cast<std::uint32_t>(2.0f))
                .u32(std::bit_cast<std::uint32_t>(3.0f))
                .u32(std::bit_cast<std::uint32_t>(0.25f))
                .u32(std::bit_cast<std::uint32_t>(0.5f))
                .b);
}

// The chunk is a show flag, the text and a zero. "abc" makes 1 + 3 + 1 = 5 bytes and gets a pad,
// while "abcd" makes 6 and gets none.
TEST_F(VQ2Test, MessageChunkIsPaddedToAnEvenSize) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {{"abc", Bytes().u8(0).text("abc").u8(0).u8(0).b},
                        {"abcd", Bytes().u8(0).text("abcd").u8(0).b}};
  for (const Case& c : cases) {
    ModuleMessage.fill(0);
    std::memcpy(ModuleMessage.data(), c.text, std::strlen(c.text));
    const std::vector<Chunk> chunks = ChunksOf(BuildVQ2Module(folder.Path()));
    ASSERT_NE(Find(chunks, "MSG"), nullptr);
    EXPECT_EQ(Find(chunks, "MSG")->data, c.data) << c.text;
  }
  // An empty message leaves the chunk out of the file altogether.
  ModuleMessage.fill(0);
  EXPECT_EQ(Find(ChunksOf(BuildVQ2Module(folder.Path())), "MSG"), nullptr);
}

TEST_F(VQ2Test, TrackRecordCarriesVolumeSwitchOutputEffectAndParameters) {
  Tracks[0].Volume = 0x1234;
  Tracks[0].Output = 65;
  // The song keeps the effect as an index, but the file stores its id: index 4 in the fake list is
  // 0x102.
  Tracks[0].EffectIndex = 4;
  TrackEffectOn[0] = true;
  TrackEffectParams[0][2][1] = 0xBEEF;
  const Chunk trks = *Find(ChunksOf(BuildVQ2Module(folder.Path())), "TRKS");
  Bytes expected;
  // The leading 0x8000 is the master volume. It stands once in front of the track records, so it
  // is not part of the 1030 bytes per track.
  expected.u16(0x8000).u16(0x1234).u8(1).u8(65).u16(0x102);
  for (int e = 0; e < 64; ++e)
    for (int k = 0; k < 8; ++k) expected.u16(e == 2 && k == 1 ? 0xBEEF : TrackEffectParams[0][e][k]);
  EXPECT_EQ(trks.data, expected.b);
}

TEST_F(VQ2Test, PluginChunkHoldsRecordMapAndData) {
  // This plug-in carries a block of raw data. Its flag is written as 0xFF and the 3 in the record
  // counts bytes. The one in slot 2 has the flag at 0 and holds float parameters, so its 2 counts
  // values and 8 bytes follow.
  fakes.Plugins.push_back(
      {{"reverb.so", "Hall", 0x11223344, 2, 5, true, 72, -3, 1, {9, 8, 7}, {}}, false, false, 0});
  fakes.Plugins.push_back({});  // a slot without a plug-in object
  fakes.Plugins.push_back({{"eq.so", "Flat", 0x55, 1, 0, false, 3, 0, 0, {}, {0.5f, 2.0f}}, false, false, 2});
  for (int k = 0; k < 16; ++k) AutomationParamMaps[1][k] = k + 1;
  const Chunk vst = *Find(ChunksOf(BuildVQ2Module(folder.Path())), "VST2");
  Bytes expected;
  expected.u32(3);
  expected.field("reverb.so", 64)
      .field("Hall", 28)
      .u32(0x11223344)
      .u32(2)
      .u32(5)
      .u8(0xFF)
      .u8(72)
      .u8(0xFD)
      .u8(1);
  expected.zeros(16).u32(3);
  for (int k = 0; k < 16; ++k) expected.u32(static_cast<std::uint32_t>(AutomationParamMaps[0][k]));
  expected.u8(9).u8(8).u8(7);
  // The empty slot still writes a record of 128 zeros and its 16-entry map. Without them the
  // following plug-in would move down to another slot.
  expected.zeros(128);
  for (int k = 0; k < 16; ++k) expected.u32(static_cast<std::uint32_t>(k + 1));
  expected.field("eq.so", 64)
      .field("Flat", 28)
      .u32(0x55)
      .u32(1)
      .u32(0)
      .u8(0)
      .u8(3)
      .u8(0)
      .u8(0)
      .zeros(16)
      .u32(2);
  for (int k = 0; k < 16; ++k) expected.u32(static_cast<std::uint32_t>(AutomationParamMaps[2][k]));
  expected.u32(std::bit_cast<std::uint32_t>(0.5f)).u32(std::bit_cast<std::uint32_t>(2.0f));
  EXPECT_EQ(vst.data, expected.b);
}

// ---- Writing: the body ----------------------------------------------------------------------------------

TEST_F(VQ2Test, RawPatternStoresTheFirstTracksOfEachRow) {
  SetTrackCount(3);
  PackedPatterns = false;
  PatternRows[0] = 4;
  *PatternCellAt(PatternData[0], 1, 2) = TPatternCell{1, 2, 3, 4, 5, 6, 7};
  *PatternCellAt(PatternData[0], 1, 3) = TPatternCell{9, 9, 9, 9, 9, 9, 9};  // beyond the track count
  std::size_t body = 0;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  ChunksOf(image, &body);
  Bytes expected;
  // 84 is 4 rows of 3 tracks at 7 bytes. The cell in row 1, track 2 follows one full row (21) and
  // two cells (14), and two empty rows (42) come after it. The nines on track 3 must not appear.
  expected.u16(4).u32(84).zeros(21 + 14).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).zeros(42);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(body),
                                      image.begin() + static_cast<std::ptrdiff_t>(body + expected.size())),
            expected.b);
}

TEST_F(VQ2Test, OddPackedPatternIsFollowedByAPadByte) {
  // 64 rows of C-4 on track 0: 0xFF 63 0x83 49 1 = 5 bytes.
  for (int r = 0; r < 64; ++r) *PatternCellAt(PatternData[0], r, 0) = TPatternCell{49, 1, 0, 0, 0, 0, 0};
  // Naming pattern 1 adds a second, empty pattern. Its 64 and 0 right after the pad byte show
  // where the next record begins.
  OrderList[0] = 1;
  PatternData[1] = PatternBuffer::Allocate(kPatternBytes).Release();
  std::size_t body = 0;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  ChunksOf(image, &body);
  // The stored size stays 5: the pad byte is in the file but not in the count, so a reader has to
  // skip it on its own when the size is odd.
  const Bytes expected = Bytes().u16(64).u32(5).u8(0xFF).u8(63).u8(0x83).u8(49).u8(1).u8(0).u16(64).u32(0);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(body),
                                      image.begin() + static_cast<std::ptrdiff_t>(body + expected.size())),
            expected.b);
}

TEST_F(VQ2Test, InstrumentLengthSaysWhetherTheSynthBlockFollows) {
  InstrumentUsed[1] = true;
  InstrumentUsed[2] = true;
  Instruments[2].KindFlags = kInstrumentPlaysOutput;
  Instruments[2].MidiProgram = 77;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  // Body: one empty pattern (6 bytes), automation of 1 track + master (2 x 8 bytes), then instruments.
  std::size_t at = 0;
  ChunksOf(image, &at);
  // Skips to instrument 1, whose record begins with a 32-byte name and a 4-byte length.
  at += 6 + 16;
  auto u32 = [&](std::size_t p) {
    return image[p] | image[p + 1] << 8 | image[p + 2] << 16 | image[p + 3] << 24;
  };
  // 396 is a fixed part of 108 plus 288 bytes of envelopes. The 4-byte envelope mask between them
  // is not counted, although it takes room in the file. Its value of 15 marks four envelopes
  // present, 72 bytes each.
  EXPECT_EQ(u32(at + 32), 396u);
  EXPECT_EQ(u32(at + 36 + 108), 15u);
  at += 36 + 108 + 4 + 288;
  // Instrument 2 plays to an output, so 32 bytes of synth block are added: 396 + 32 = 428.
  EXPECT_EQ(u32(at + 32), 428u);
  at += 36 + 108 + 4 + 288;
  // At this point the offset is at the synth block itself, and 123 - 108 = 15 is the position of
  // the program within it.
  EXPECT_EQ(image[at + 123 - 108], 77) << "the synth block holds the MIDI program";
  at += 32;
  EXPECT_EQ(u32(at + 32), 0u) << "instrument 3 is absent";
}

TEST_F(VQ2Test, LinkedSampleIsStoredRelativeToTheModuleFolder) {
  const fs::path sample = folder.Path() / "Samples" / "kick.wav";
  SampleFileNames[0] = sample.string();
  Samples[0].Flags = kSampleOnDisk;
  Samples[0].Length = 0;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  EXPECT_EQ(SampleCount, 1);
  // The data of linked samples comes after the headers of all 256 samples, so this one sample ends
  // the file. The path is made relative to the folder passed to the writer and uses a backslash.
  // Its 16 letters, the zero and one pad byte give the size 18; the twelve bytes before the text
  // are not counted.
  const Bytes tail = Bytes().u32(18).zeros(12).text("Samples\\kick.wav").u8(0).u8(0);
  ASSERT_GE(image.size(), tail.size());
  EXPECT_EQ(std::vector<std::uint8_t>(image.end() - static_cast<std::ptrdiff_t>(tail.size()), image.end()),
            tail.b);
}

TEST_F(VQ2Test, HeaderOnlySampleStoresNoData) {
  // A flag and a length but no data buffer. The sample still counts as present, so the sample
  // count becomes 1 + 3 = 4.
  Samples[3].Flags = 1;
  Samples[3].Length = 100;
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  EXPECT_EQ(SampleCount, 4);
  // The last sample header record is the end of the file: sample data adds nothing.
  EXPECT_EQ(image[image.size() - 36], 0);
  EXPECT_EQ(image[image.size() - 4], 0);
}

// ---- Reading: hand-built images -------------------------------------------------------------------------

TEST_F(VQ2Test, ReadsAHandBuiltModule) {
  HeaderSpec h;
  h.magic = "vq20";  // letter case does not matter
  h.author = 77;
  // Fills the title field completely, leaving no zero to stop at. The reader has to take its
  // length from the field width.
  h.title = std::string(64, 'T');
  h.song_length = 2;
  h.patterns = 2;
  h.tracks = 2;
  // Zero in these three fields is replaced on loading: 882 samples per tick, 6 ticks per line and
  // 4 lines per beat.
  h.samples_per_tick = 0;
  h.ticks = 0;
  h.lines = 0;
  h.flags = 0b10010;  // raw patterns
  h.orders[1] = 1;
  Bytes names;
  // The second name has 35 letters and is cut to 30 on loading; the first pattern name has 45 and
  // is cut to 40. The name after a cut one must still be read from its proper place.
  names.text("Kick").u8(0).text(std::string(35, 'x')).u8(0);
  Bytes patn;
  patn.text(std::string(45, 'p')).u8(0).text("two").u8(0);
  Bytes msg;
  msg.u8(1).text("Hi").u8(0).u8(0);
  Bytes sum;
  sum.u8(1).u8(0).u8(1).u8(0).u8(0).u8(1).text("Me").u8(0).text("(c)").u8(0).text("").u8(0).text("Rock").u8(
      0);
  // A chunk id the reader does not know. It has to be skipped by its size, with the known chunks
  // after it still read.
  Bytes unknown;
  unknown.text("future data");
  Bytes file = Header(h);
  file.raw(ChunkArea({{"ZZZZ", unknown},
                      {"TRKL", names},
                      {"PATN", patn},
                      {std::string("MSG\0", 4), msg},
                      {std::string("SUM\0", 4), sum}})
               .b);
  Bytes body;
  body.u16(4).u32(56);
  // Raw rows of two 7-byte cells, so 4 rows make the 56 bytes announced. Track 0 holds note 49
  // throughout and track 1 counts 1 to 4, so a wrong row or track width shows in the notes.
  for (int r = 0; r < 4; ++r) body.u8(49).u8(1).zeros(5).u8(r + 1).zeros(6);
  body.u16(256).u32(0);
  // Two patterns with three automation records each: track 0, track 1 and the master. The envelope
  // mask in the first word is zero, so no envelope data follows.
  for (int p = 0; p < 2; ++p)
    for (int g = 0; g < 3; ++g) body.u32(0).u32(0x100);
  for (int i = 1; i <= 255; ++i) body.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) body.zeros(32).u32(0);
  file.raw(body.b);

  ASSERT_TRUE(LoadImage(file)) << (fakes.Messages.empty() ? "" : fakes.Messages[0].first);
  EXPECT_EQ(AuthorId, 77u);
  EXPECT_EQ(ModuleTitle.Str(), std::string(64, 'T'));
  EXPECT_EQ(TrackCount, 2);
  EXPECT_EQ(TicksPerLine, 6);
  EXPECT_EQ(LinesPerBeat, 4);
  EXPECT_EQ(ModuleSamplesPerTick, 882.0);
  EXPECT_FLOAT_EQ(Tempo, 125.0f);
  EXPECT_FALSE(PackedPatterns);
  EXPECT_EQ(TrackNames[0].Str(), "Kick");
  EXPECT_EQ(TrackNames[1].Str(), std::string(30, 'x'));
  EXPECT_EQ(PatternNames[0].Str(), std::string(40, 'p'));
  EXPECT_EQ(PatternNames[1].Str(), "two");
  EXPECT_TRUE(ShowMessage);
  EXPECT_STREQ(ModuleMessage.data(), "Hi");
  EXPECT_EQ(ModuleSummary.Include[2], 1);
  EXPECT_EQ(ModuleSummary.Artist.Str(), "Me");
  EXPECT_EQ(ModuleSummary.Copyright.Str(), "(c)");
  EXPECT_EQ(ModuleSummary.Genre.Str(), "Rock");
  EXPECT_EQ(PatternRows[0], 4);
  EXPECT_EQ(PatternRows[1], 256);
  ASSERT_NE(PatternData[1], nullptr);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(PatternCellAt(PatternData[0], r, 0)->Note, 49);
    EXPECT_EQ(PatternCellAt(PatternData[0], r, 1)->Note, r + 1);
    // Track 2 is beyond the two tracks of the file and must stay empty in the song's wider pattern
    // buffer.
    EXPECT_EQ(PatternCellAt(PatternData[0], r, 2)->Note, 0);
  }
}

TEST_F(VQ2Test, ReadsMixerGrooveChunksAndADrumPatternOfZeroRows) {
  HeaderSpec h;
  Bytes drum;
  drum.u16(1);
  for (unsigned k = 0; k < 8; ++k) drum.u16(10 + k);
  drum.zeros(256);
  Bytes header = Header(h);
  // Drops the last two bytes, the drum block size of zero, so that 274 and the block itself can
  // take their place.
  header.b.resize(382);
  header.u16(274).raw(drum.b);
  Bytes trko;
  // One song track with output 2, then drum tracks 64 to 71 with outputs 5 to 12. The same order
  // of nine entries is used for the equalizer records below, where the first float counts 0 to 8.
  trko.u8(2);
  for (int t = 0; t < 8; ++t) trko.u8(static_cast<unsigned>(t + 5));
  Bytes tmap;
  for (unsigned k = 0; k < 40; ++k) tmap.u8(k);  // a longer chunk's further bytes are skipped
  Bytes treq;
  for (int t = 0; t < 9; ++t) treq.u32(std::bit_cast<std::uint32_t>(static_cast<float>(t))).zeros(16);
  Bytes image = header;
  image.raw(ChunkArea({{"TRKO", trko}, {"TMAP", tmap}, {"TREQ", treq}}).b);
  image.u16(64).u32(0);  // pattern 0
  Bytes rows;
  // Hit, a second byte, pitch and a fourth byte of the first cell. The pitch is signed, so 0xFE is
  // read as -2.
  rows.u8(0x85).u8(100).u8(0xFE).u8(9);
  image.u16(0).raw(rows.b).zeros(8192 - 4);  // drum pattern 0: 0 rows stored means 256 rows of data
  image.zeros(8 * 10);                       // automation: track 0, 8 drum tracks, master
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  image.b[118] |= 0x08;  // automation records include the drum tracks
  ASSERT_TRUE(LoadImage(image)) << (fakes.Messages.empty() ? "" : fakes.Messages[0].first);
  EXPECT_TRUE(DrumsOn);
  EXPECT_EQ(DrumPatternCount, 1);
  EXPECT_EQ(DrumSampleMap[7], 17);
  // The zero row count is loaded as 64 rows, although the file holds data for 256 rows of 32
  // bytes. The reader has to consume all 8192 bytes to find the automation behind them.
  EXPECT_EQ(DrumPatternRows[0], 64);
  ASSERT_NE(DrumPatternData[0], nullptr);
  EXPECT_EQ(DrumRowAt(DrumPatternData[0], 0)->Cells[0].Hit, 0x85);
  EXPECT_EQ(DrumRowAt(DrumPatternData[0], 0)->Cells[0].Pitch, -2);
  EXPECT_EQ(Tracks[0].SecondOutput, 2);
  EXPECT_EQ(Tracks[71].SecondOutput, 12);
  EXPECT_EQ(GrooveTable[31], 31);
  EXPECT_EQ(TrackEQ[0].LowGain, 0.0f);
  EXPECT_EQ(TrackEQ[64].LowGain, 1.0f);
  EXPECT_EQ(TrackEQ[71].LowGain, 8.0f);
}

TEST_F(VQ2Test, BpmChunkReplacesTheHeadersSamplesPerTick) {
  HeaderSpec h;
  // Left at zero so that the 441 checked below can come only from the chunk, neither from the
  // header nor from its default of 882.
  h.samples_per_tick = 0;
  Bytes image = Header(h);
  image.raw(ChunkArea({{"BPM+", Bytes().f64(441.0)}}).b);
  // Pattern 0 with 64 empty rows, then four zero words: the automation records of track 0 and the
  // master.
  image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image));
  EXPECT_EQ(ModuleSamplesPerTick, 441.0);
  EXPECT_FLOAT_EQ(Tempo, 250.0f);
}

TEST_F(VQ2Test, TrackSettingsWithoutEffectListMapEffectSevenToId258) {
  HeaderSpec h;
  Bytes trks;
  trks.u16(0x7000).u16(0x2000).u8(1).u8(0).u16(0x102);
  for (int e = 0; e < 64; ++e)
    for (int k = 0; k < 8; ++k) trks.u16(static_cast<unsigned>(e * 8 + k));
  Bytes image = Header(h);
  image.raw(ChunkArea({{"TRKS", trks}}).b);
  image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image));
  EXPECT_EQ(fakes.Volume, 0x7000);
  EXPECT_EQ(Tracks[0].Volume, 0x2000);
  EXPECT_TRUE(TrackEffectOn[0]);
  EXPECT_EQ(Tracks[0].EffectIndex, 4) << "the effect whose id is 0x102";
  // The three times 0x102 comes from the fake's effect flags, which shows that the flags are taken
  // from the effect found by id and not from the file.
  EXPECT_EQ(Tracks[0].EffectFlags, 0x102u * 3);
  EXPECT_EQ(TrackEffectParams[0][4][0], 7 * 8) << "file effect 7 goes to the effect with id 258";
  // That effect's own record goes to 63, where the file's record 63 then lands too.
  EXPECT_EQ(TrackEffectParams[0][63][0], 63 * 8);
  EXPECT_NE(TrackEffectParams[0][4][0], 4 * 8);
  // Other records keep their index when the file has no effect list: record 3, parameter 5 is 3 *
  // 8 + 5 = 29.
  EXPECT_EQ(TrackEffectParams[0][3][5], 3 * 8 + 5);
  EXPECT_EQ(fakes.Count("SelectEffect(4,0)"), 1);
  EXPECT_EQ(fakes.Count("UpdateTrackRouting"), 1);
}

TEST_F(VQ2Test, EffectListSendsUnknownIdsToIndex63) {
  HeaderSpec h;
  Bytes tfxm;
  // The file's effects 0, 1 and 2 have these ids. Here 0x100 is index 0, 0x999 does not exist and
  // 0x200 is index 1, so record 2 moves to 1 and record 1 to 63.
  tfxm.u32(3).u32(0x100).u32(0x999).u32(0x200);
  Bytes trks;
  trks.u16(0x8000).u16(0x8000).u8(0).u8(0).u16(0);
  for (int e = 0; e < 64; ++e)
    for (int k = 0; k < 8; ++k) trks.u16(e < 3 ? static_cast<unsigned>(100 + e) : 0);
  Bytes image = Header(h);
  image.raw(ChunkArea({{"TFXM", tfxm}, {"TRKS", trks}}).b);
  image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  TrackEffectParams[0][1][0] = 0;
  ASSERT_TRUE(LoadImage(image));
  EXPECT_EQ(TrackEffectParams[0][0][0], 100);
  EXPECT_EQ(TrackEffectParams[0][1][0], 102) << "file effect 2 (id 0x200) is effect 1 here";
  EXPECT_EQ(TrackEffectParams[0][63][0], 0) << "the unknown id's record and the rest all land on 63";
}

// ---- Save, load, save again -----------------------------------------------------------------------------

class VQ2RoundTrip : public VQ2Test, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// Compares two things: the song's tables before saving and after loading, and the bytes of the
// first and the second save. The byte comparison also catches values that are written but not part
// of the table snapshot.
TEST_P(VQ2RoundTrip, SaveLoadSaveGivesTheSameBytesAndTables) {
  const auto [packed, drums] = GetParam();
  BuildRichSong(fakes, folder.Path());
  PackedPatterns = packed;
  DrumsOn = drums;
  const fs::path file = folder.Path() / "rich.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  const std::vector<std::uint8_t> first = ReadBytes(file);
  // Samples that are not present load with zeroed headers; the rest must come back as built.
  for (int s = 0; s < kPoolSamples; ++s)
    if (Samples[s].Length == 0 && (Samples[s].Flags & 5) == 0) Samples[s] = TSampleHeader{};
  // A file without drums stores nothing of the drum tracks. The expected tables are therefore
  // changed to what a load leaves there: track settings equal to those of track 3, no drum
  // patterns, no automation and the plain sample map 0 to 7.
  if (!drums) {
    for (int t = kFirstDrumTrack; t < kMasterTrack; ++t) {
      TrackNames[t].Clear();
      Tracks[t] = Tracks[3];
      TrackEQ[t] = TrackEQ[3];
      TrackEffectOn[t] = false;
      std::memcpy(TrackEffectParams[t], TrackEffectParams[3], sizeof TrackEffectParams[t]);
    }
    for (int p = 0; p < kPatternSlots; ++p) {
      // The buffers and envelope blocks are freed rather than just forgotten, since the tables
      // hold them.
      PatternBuffer::Free(DrumPatternData[p]);
      DrumPatternRows[p] = kDefaultRows;
      for (int g = kFirstDrumTrack; g < kMasterTrack; ++g) {
        AutomationBlock::Free(AutomationTable[p][g].Envelopes);
        AutomationTable[p][g].Mask = 0;
        AutomationEffectIndex[p][g] = 0;
      }
    }
    DrumOrderList.fill(0);
    DrumSampleMap = {0, 1, 2, 3, 4, 5, 6, 7};
    DrumPatternCount = 0;
  }
  // Taken after the adjustments and before loading, because the load replaces the song and the
  // fake's plug-in list.
  const auto built = SongTables();
  const auto plugins = fakes.Plugins;

  fakes.Calls.clear();
  ASSERT_TRUE(LoadVQ2Module(file)) << (fakes.Messages.empty() ? "" : fakes.Messages[0].first);
  EXPECT_EQ(FirstDifference(built, SongTables()), "");
  ASSERT_EQ(fakes.Plugins.size(), plugins.size());
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    EXPECT_EQ(fakes.Plugins[i].State.ChunkData, plugins[i].State.ChunkData);
    EXPECT_EQ(fakes.Plugins[i].State.Parameters, plugins[i].State.Parameters);
    EXPECT_EQ(fakes.Plugins[i].State.ProgramName, plugins[i].State.ProgramName);
    EXPECT_EQ(fakes.Plugins[i].State.Output, plugins[i].State.Output);
    EXPECT_EQ(fakes.Plugins[i].State.Pan, plugins[i].State.Pan);
    // Loading may pause a plug-in while setting its state, but must leave it running.
    EXPECT_FALSE(fakes.Plugins[i].Paused);
  }
  EXPECT_EQ(fakes.LoadedSampleFiles.size(), 1u);

  const fs::path again = folder.Path() / "again.vq2";
  ASSERT_TRUE(SaveVQ2Module(again));
  EXPECT_EQ(ReadBytes(again), first);
}

INSTANTIATE_TEST_SUITE_P(PackedAndDrums, VQ2RoundTrip,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// ---- Damaged files --------------------------------------------------------------------------------------

TEST_F(VQ2Test, TruncatedFilesAreRefusedWithReadErrorAndAnEmptySong) {
  BuildRichSong(fakes, folder.Path());
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  std::size_t body = 0;
  const std::vector<Chunk> chunks = ChunksOf(image, &body);
  // Places in the fixed part: inside the text after the version, at the end of the title, between
  // the two bytes of the drum block size, around the end of a drum block, and around the start of
  // the body.
  std::vector<std::size_t> cuts = {12, 106, 383, 657, 658, 660, body, body + 1, image.size() - 1};
  // For each chunk the file ends before its id, between id and size, before its data, and halfway
  // through the data.
  for (const Chunk& c : chunks) {
    cuts.push_back(c.offset);
    cuts.push_back(c.offset + 4);
    cuts.push_back(c.offset + 8);
    cuts.push_back(c.offset + 8 + c.data.size() / 2);
  }
  for (std::size_t cut = body; cut < image.size(); cut += 997) cuts.push_back(cut);
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<std::uint8_t> part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(LoadImage(part));
    ASSERT_EQ(fakes.Messages.size(), 1u);
    EXPECT_EQ(fakes.Messages[0].first, "Read error on this file!");
    // These cuts lie behind the version field, so the previous song has already been given up.
    // What remains must be an empty one: no title, a single pattern and no sample data from the
    // part that was read.
    EXPECT_EQ(ModuleTitle.Str(), "");
    EXPECT_EQ(PatternCount, 1);
    EXPECT_EQ(SampleData[0], nullptr);
  }
}

TEST_F(VQ2Test, OversizedCountsAndLengthsAreRefused) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // Each case overwrites little-endian bytes of a valid image: {1, 1} is 257 and {0x2C, 1} is 300.
  // The values lie just outside the limits of 64 tracks, 256 patterns, 255 instruments and 256
  // samples.
  const Case cases[] = {
      {"no tracks", 112, {0, 0}},
      {"65 tracks", 112, {65, 0}},
      {"257 patterns", 110, {1, 1}},
      {"300 orders", 106, {0x2C, 1}},
      {"256 instruments", 122, {0, 1}},
      {"257 samples", 124, {1, 1}},
      {"chunk area longer than the file", 384, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  HeaderSpec h;
  for (const Case& c : cases) {
    ModuleTitle = "Previous";
    // Built anew for each case, so that the damage of one does not carry over to the next.
    Bytes image = Header(h);
    image.raw(ChunkArea({}).b).raw(EmptyBody(1).b);
    std::copy(c.bytes.begin(), c.bytes.end(), image.b.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_FALSE(LoadImage(image)) << c.what;
    EXPECT_TRUE(fakes.HasMessage("Read error on this file!")) << c.what;
  }
}

TEST_F(VQ2Test, DamagedChunksAndSectionsAreRefused) {
  const std::vector<std::pair<const char*, Bytes>> chunks = {
      {"chunk size beyond the area", Bytes().text("TMAP").u32(1000)},
      {"slot count above 256", Bytes().text("VST2").u32(4).u32(257)},
      {"slot data beyond the chunk",
       [] {
         Bytes record;
         record.field("x.so", 64)
             .field("", 28)
             .u32(1)
             .u32(0)
             .u32(0)
             .u8(0xFF)
             .zeros(19)
             .u32(0x7FFFFFFF)
             .zeros(64);
         Bytes vst;
         vst.u32(1).raw(record.b);
         return Bytes().chunk("VST2", vst);
       }()},
      {"track records cut short", Bytes().chunk("TRKS", Bytes().u16(0).zeros(100))},
  };
  HeaderSpec h;
  for (const auto& [what, area] : chunks) {
    Bytes image = Header(h);
    // The area is written with its own true length and the damage lies inside it. That keeps the
    // check of the area's length from refusing the file first.
    image.u32(static_cast<std::uint32_t>(area.size())).raw(area.b).raw(EmptyBody(1).b);
    EXPECT_FALSE(LoadImage(image)) << what;
    EXPECT_TRUE(fakes.HasMessage("Read error on this file!")) << what;
  }

  struct BodyCase {
    const char* what;
    HeaderSpec header;
    Bytes body;
  };
  HeaderSpec packed;
  packed.flags = 0b10011;
  HeaderSpec no_automation;
  // Without automation flags no automation records are expected, so the instruments follow the
  // patterns directly and the case's bytes land on instrument 1.
  no_automation.flags = 0;
  HeaderSpec one_instrument;
  one_instrument.flags = 0;
  one_instrument.instruments = 1;
  const BodyCase bodies[] = {
      {"pattern of 0 rows", h, Bytes().u16(0).u32(0)},
      {"pattern of 257 rows", h, Bytes().u16(257).u32(0)},
      {"packed size above 64 KB", packed, Bytes().u16(64).u32(65537).zeros(65538)},
      {"automation mask above 16 envelopes", h, Bytes().u16(64).u32(0).u32(0x10000).u32(0).zeros(300)},
      {"sample list of 65 entries", one_instrument,
       [] {
         Bytes b;
         // One empty pattern, the 32-byte name, the length 396, then the fixed part of 2 + 106 =
         // 108 bytes, which begins with the sample list count of 65, and an envelope mask of zero.
         b.u16(64).u32(0).zeros(32).u32(396).u16(65).zeros(106).u32(0);
         return b;
       }()},
      {"instrument envelope mask above 4", no_automation,
       Bytes().u16(64).u32(0).zeros(32).u32(396).zeros(108).u32(0x10)},
  };
  for (const BodyCase& c : bodies) {
    Bytes image = Header(c.header);
    // Enough zeros follow for the reader to go on past the damaged value, so the refusal has to
    // come from checking that value and not from reaching the end of the file.
    image.raw(ChunkArea({}).b).raw(c.body.b).zeros(20000);
    EXPECT_FALSE(LoadImage(image)) << c.what;
    EXPECT_TRUE(fakes.HasMessage("Read error on this file!")) << c.what;
  }
}

TEST_F(VQ2Test, FileEndingBeforeItsVersionLeavesThePreviousSong) {
  ModuleTitle = "Previous";
  // Magic and author take 8 bytes, so the ninth is only the first half of the version. The song is
  // reset after that point, which is why the old title survives.
  EXPECT_FALSE(LoadImage(std::vector<std::uint8_t>{'V', 'Q', '2', '0', 1, 2, 3, 4, 5}));
  EXPECT_TRUE(fakes.HasMessage("Read error on this file!"));
  EXPECT_EQ(ModuleTitle.Str(), "Previous");
}

TEST_F(VQ2Test, ModuleInsideAPackageIsReadFromItsStartOffset) {
  ModuleTitle = "Packed inside";
  std::vector<std::uint8_t> package(100, 0xEE);
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder.Path());
  package.insert(package.end(), image.begin(), image.end());
  // The title was set to build the image. The reset clears it, so finding it again shows that it
  // was read from the package.
  ResetModule(kResetAll);
  ModuleStartOffset = 100;
  const bool ok = LoadImage(package, "song.umx");
  // The offset is global and applies to any later load, so it is put back before an assertion can
  // leave the test.
  ModuleStartOffset = 0;
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModuleTitle.Str(), "Packed inside");
  // An offset behind the end of the file must make the load fail.
  ModuleStartOffset = package.size() + 1;
  EXPECT_FALSE(LoadImage(package, "song.umx"));
  ModuleStartOffset = 0;
}

// A file refused before the song is touched: its message in the box it belongs to (the system's reason and
// the format warning are not the main window's, a read error is), then the status bar as it was.
TEST_F(VQ2Test, RefusedFilesShowTheirMessageInItsBoxAndPutTheStatusBack) {
  const auto refused = [&](const fs::path& file) {
    fakes.Calls.clear();
    EXPECT_FALSE(LoadVQ2Module(file));
    // A copy of the calls, as the next use of the helper clears the list.
    return fakes.Calls;
  };
  const auto status = [](const fs::path& file) {
    return "SetStatusText(Reading " + file.filename().string() + "...)";
  };

  const fs::path missing = folder.Path() / "missing.vq2";
  const std::vector<std::string> unread = refused(missing);
  ASSERT_EQ(unread.size(), 4u);
  EXPECT_EQ(unread[0], "ClearMissingPlugins");
  EXPECT_EQ(unread[1], status(missing));
  // The text is the system's own and differs between platforms, so only the start of the call is
  // compared, together with the absence of the "owned" mark.
  EXPECT_EQ(unread[2].rfind("ShowMessage(", 0), 0u);
  EXPECT_EQ(unread[2].find(",owned)"), std::string::npos);
  EXPECT_EQ(unread[3], "RestoreStatusText");

  HeaderSpec h;
  h.magic = "RIFF";
  const fs::path wrong = folder.Path() / "wrong.vq2";
  WriteBytes(wrong, Header(h).b);
  EXPECT_EQ(refused(wrong),
            (std::vector<std::string>{"ClearMissingPlugins", status(wrong),
                                      "ShowMessage(The file format is not valid!)", "RestoreStatusText"}));

  // Magic and author, then the file ends inside the version.
  const std::vector<std::uint8_t> header = Header(HeaderSpec{}).b;
  const fs::path cut = folder.Path() / "cut.vq2";
  WriteBytes(cut, std::vector<std::uint8_t>(header.begin(), header.begin() + 9));
  EXPECT_EQ(refused(cut),
            (std::vector<std::string>{"ClearMissingPlugins", status(cut),
                                      "ShowMessage(Read error on this file!,owned)", "RestoreStatusText"}));
}

TEST_F(VQ2Test, WrongMagicKeepsThePreviousSong) {
  ModuleTitle = "Previous";
  HeaderSpec h;
  h.magic = "RIFF";
  Bytes image = Header(h);
  EXPECT_FALSE(LoadImage(image));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].first, "The file format is not valid!");
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Warning);
  EXPECT_EQ(ModuleTitle.Str(), "Previous");
}

TEST_F(VQ2Test, NewerVersionLoadsOnlyWhenTheUserSaysYes) {
  HeaderSpec h;
  // One above 593, the version the writer uses.
  h.version = 594;
  h.title = "Newer";
  Bytes image = Header(h);
  image.raw(ChunkArea({}).b).raw(EmptyBody(1).b);
  ModuleTitle = "Previous";
  services.Answer = false;
  EXPECT_FALSE(LoadImage(image));
  // Saying no must leave the song alone, so the question has to come before the reset.
  EXPECT_EQ(ModuleTitle.Str(), "Previous");
  EXPECT_EQ(services.Count("Shell.AskYesNo(Invalid module version.\r\nDo you want to continue?)"), 1);
  services.Answer = true;
  EXPECT_TRUE(LoadImage(image));
  EXPECT_EQ(ModuleTitle.Str(), "Newer");
}

// ---- Older versions -------------------------------------------------------------------------------------

// A 1-track module of the given version with one pattern, drums off, no chunks, instrument 1 present.
Bytes OldModule(unsigned version, const Bytes& automation, const Bytes& instrument1, unsigned ticks = 6) {
  // The automation bytes come from the caller because the width of their masks depends on the
  // version. The instrument bytes start at the length field, since the name is written here.
  HeaderSpec h;
  h.version = version;
  h.ticks = ticks;
  h.instruments = 1;
  Bytes image = Header(h);
  image.raw(ChunkArea({}).b);
  image.u16(64).u32(0);
  image.raw(automation.b);
  image.field("Old", 32).raw(instrument1.b);  // named, so that files before 519 keep it present
  for (int i = 2; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  return image;
}

TEST_F(VQ2Test, Version512InstrumentSpreadsTwoOldEnvelopes) {
  Bytes instrument;
  // Length 106 + 144; fixed part of 106 bytes with a sample-list count of 0 and fadeout 500.
  instrument.u32(106 + 144).u16(0).zeros(96).zeros(4).u16(500).u16(0);
  instrument.u8(1).u8(2).u8(1).zeros(5);  // header of envelope 0: on, 2 points, sustain 1
  instrument.u8(3).u8(3).zeros(6);        // header of envelope 1
  for (int n = 0; n < 16; ++n) instrument.u16(static_cast<unsigned>(n * 4)).u16(64);
  for (int n = 0; n < 16; ++n) instrument.u16(static_cast<unsigned>(n * 2)).u16(32);
  InstrumentEnvelopes[1][2].PointCount = 9;  // must be left to the reset
  // In this version an automation record is two 16-bit words, so four of them cover track 0 and
  // the master.
  ASSERT_TRUE(LoadImage(OldModule(512, Bytes().u16(0).u16(0).u16(0).u16(0), instrument)));
  EXPECT_TRUE(InstrumentUsed[1]);
  EXPECT_EQ(+Instruments[1].Fadeout, 500);
  const TEnvelope& volume = InstrumentEnvelopes[1][0];
  EXPECT_EQ(volume.Flags, 1);
  EXPECT_EQ(volume.PointCount, 2);
  // Positions were written as n * 4 for the first envelope and n * 2 for the second, so point 3 is
  // at 12 and, below, point 5 at 10. Points past the count are loaded too.
  EXPECT_EQ(+volume.Points[3].Position, 12);
  EXPECT_EQ(InstrumentEnvelopes[1][1].PointCount, 3);
  EXPECT_EQ(+InstrumentEnvelopes[1][1].Points[5].Position, 10);
  EXPECT_EQ(InstrumentEnvelopes[1][2].PointCount, 0);
}

TEST_F(VQ2Test, Version515AutomationPositionsCountTicks) {
  auto automation = [](unsigned mask_width) {
    Bytes b;
    if (mask_width == 2)
      b.u16(1).u16(0x100);
    else
      b.u32(1).u32(0x100);
    // One envelope: a 4-byte head, a first point at 12 with value 99, and 63 empty points.
    b.u32(1).u16(12).u16(99).zeros(63 * 4);
    mask_width == 2 ? b.u16(0).u16(0) : b.u32(0).u32(0);
    return b;
  };
  Bytes instrument = Bytes().u32(0);
  struct Case {
    unsigned version;
    unsigned width;
    unsigned position;
  };
  // Up to 515 a position counts ticks, so 12 becomes 12 / 6 = 2 lines. From 516 on it is taken as
  // it is. The masks are 16 bits wide in 514 and 32 bits from 515, so the two changes are told
  // apart.
  for (const Case& c : {Case{514, 2, 2}, Case{515, 4, 2}, Case{516, 4, 12}}) {
    ASSERT_TRUE(LoadImage(OldModule(c.version, automation(c.width), instrument, 6))) << c.version;
    ASSERT_NE(AutomationTable[0][0].Envelopes, nullptr);
    EXPECT_EQ(AutomationTable[0][0].Mask, 1u);
    EXPECT_EQ((*AutomationTable[0][0].Envelopes)[0].Points[0].Position, c.position) << c.version;
    EXPECT_EQ((*AutomationTable[0][0].Envelopes)[0].Points[0].Value, 99);
  }
}

TEST_F(VQ2Test, Version516DelayLengthsCountSamples) {
  HeaderSpec h;
  h.version = 516;
  h.samples_per_tick = 441;
  Bytes trks;
  trks.u16(0x8000).u16(0x8000).u8(0).u8(0).u16(0x100);
  for (int e = 0; e < 64; ++e)
    for (int k = 0; k < 8; ++k) trks.u16(k == 0 ? 4410u : 5u);
  Bytes image = Header(h);
  image.raw(ChunkArea({{"TRKS", trks}}).b);
  image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image));
  // 4410 samples at 441 per tick are 10 ticks. Only the first parameter of effects 1 and 2 is
  // converted: effect 3 keeps its 4410 and the second parameter its 5.
  EXPECT_EQ(TrackEffectParams[0][1][0], 10);
  EXPECT_EQ(TrackEffectParams[0][2][0], 10);
  EXPECT_EQ(TrackEffectParams[0][3][0], 4410);
  EXPECT_EQ(TrackEffectParams[0][1][1], 5);
}

TEST_F(VQ2Test, Version518MarksInstrumentsUsedByThePatterns) {
  HeaderSpec h;
  h.version = 518;
  h.flags = 0b10010;
  Bytes image = Header(h);
  image.raw(ChunkArea({}).b);
  // Two rows of one track, 14 bytes. The first cell plays note 49 with instrument 3, and this is
  // the only trace of that instrument in the file, as its record below is empty.
  image.u16(2).u32(14).u8(49).u8(3).zeros(5).zeros(7);
  image.u32(0).u32(0).u32(0).u32(0);
  for (int i = 1; i <= 255; ++i) {
    if (i == 5) {
      image.field("named", 32).u32(0);
    } else {
      image.zeros(32).u32(0);
    }
  }
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image));
  EXPECT_TRUE(InstrumentUsed[3]);
  EXPECT_EQ(+Instruments[3].SampleCount, 1);
  EXPECT_TRUE(InstrumentUsed[5]) << "a name makes an instrument present";
  EXPECT_FALSE(InstrumentUsed[4]);
}

TEST_F(VQ2Test, Version575DrumTrackOutputsAreRenumbered) {
  for (unsigned version : {575u, 576u}) {
    HeaderSpec h;
    h.version = version;
    Bytes trks;
    trks.u16(0x8000).u16(0x8000).u8(0).u8(33).u16(0x100).zeros(1024);
    Bytes image = Header(h);
    image.raw(ChunkArea({{"TRKS", trks}}).b);
    image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
    for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
    for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
    ASSERT_TRUE(LoadImage(image));
    // The same stored output 33 is moved to 65 for version 575 and left alone for 576.
    EXPECT_EQ(Tracks[0].Output, version == 575 ? 65 : 33);
  }
}

TEST_F(VQ2Test, Version591PluginRecordsHaveNoParameterMaps) {
  fakes.Installed = {"a.so"};
  HeaderSpec h;
  h.version = 591;
  Bytes vst;
  vst.u32(1)
      .field("a.so", 64)
      .field("Prog", 28)
      .u32(42)
      .u32(1)
      .u32(3)
      .u8(0)
      .u8(5)
      .u8(0)
      .u8(0)
      .zeros(16)
      .u32(2);
  // The parameters follow the 128-byte record directly. From version 592 on, 64 bytes of parameter
  // map would lie between, and reading them here would take the wrong bytes as floats.
  vst.u32(std::bit_cast<std::uint32_t>(0.75f)).u32(std::bit_cast<std::uint32_t>(0.125f));
  Bytes image = Header(h);
  image.raw(ChunkArea({{"VST2", vst}}).b);
  image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);  // no plug-in automation targets
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image)) << (fakes.Messages.empty() ? "" : fakes.Messages[0].first);
  ASSERT_EQ(fakes.Plugins.size(), 1u);
  EXPECT_EQ(fakes.Plugins[0].State.Parameters, (std::vector<float>{0.75f, 0.125f}));
  EXPECT_EQ(fakes.Plugins[0].State.ProgramNumber, 3u);
  EXPECT_EQ(fakes.Plugins[0].State.Output, 5);
}

TEST_F(VQ2Test, Version592KeepsTheMidiChannelOfTheMidiChunk) {
  for (unsigned version : {592u, 593u}) {
    HeaderSpec h;
    h.version = version;
    h.instruments = 1;
    Bytes midi;
    // Channel 6 and program 99 for instrument 1, both different from the 12 and 11 in the synth
    // block, so the result shows which source was used.
    midi.u8(0).u8(6).zeros(254).u8(0).u8(99).zeros(254);
    Bytes instrument;
    // The length of 428 announces the synth block. The envelope mask at the end is zero, so no
    // envelopes lie before that block.
    instrument.u32(428).u16(0).zeros(104).u16(kInstrumentPlaysOutput).u32(0);
    instrument.zeros(7).u8(12).zeros(7).u8(11).zeros(16);  // the synth block's MIDI channel 12, program 11
    Bytes image = Header(h);
    image.raw(ChunkArea({{"MIDI", midi}}).b);
    image.u16(64).u32(0).u32(0).u32(0).u32(0).u32(0);
    image.zeros(32).raw(instrument.b);
    for (int i = 2; i <= 255; ++i) image.zeros(32).u32(0);
    for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
    ASSERT_TRUE(LoadImage(image)) << version;
    // Only the channel depends on the version: 592 keeps the chunk's 6, while 593 takes 12 from
    // the synth block. The program comes from the synth block in both.
    EXPECT_EQ(+Instruments[1].MidiChannel, version == 592 ? 6 : 12) << version;
    EXPECT_EQ(+Instruments[1].MidiProgram, 11) << version;
  }
}

// ---- Plug-ins and linked samples ------------------------------------------------------------------------

TEST_F(VQ2Test, MissingPluginKeepsItsPlaceAndIsListed) {
  BuildRichSong(fakes, folder.Path());
  const fs::path file = folder.Path() / "p.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  // Only one of the two saved plug-ins can be found now. A dummy takes the place of the other and
  // holds its saved parameters, so that slot numbers stay valid and the settings are not lost.
  fakes.Installed = {"reverb.so"};
  ASSERT_TRUE(LoadVQ2Module(file));
  ASSERT_EQ(fakes.Plugins.size(), 2u);
  EXPECT_FALSE(fakes.Plugins[0].Dummy);
  EXPECT_EQ(fakes.Plugins[0].State.ChunkData, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(fakes.Plugins[0].State.ProgramName, "Hall");
  EXPECT_TRUE(fakes.Plugins[1].Dummy);
  EXPECT_EQ(fakes.Plugins[1].State.Parameters, (std::vector<float>{0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(fakes.Missing, (std::vector<std::string>{"filter.so"}));
  EXPECT_EQ(fakes.Count("ShowMissingPlugins(1)"), 1);
  EXPECT_EQ(fakes.Count("PluginsRestored"), 1);
}

TEST_F(VQ2Test, PluginWithAnotherUniqueIdIsClosedAndNotConfigured) {
  BuildRichSong(fakes, folder.Path());
  const fs::path file = folder.Path() / "p.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  // The file of that name exists but reports another id than the one saved, so it is opened,
  // recognised as a different plug-in and closed again.
  fakes.WrongIds["filter.so"] = 0xDEAD;
  ASSERT_TRUE(LoadVQ2Module(file));
  EXPECT_EQ(fakes.Count("ClosePlugin(1)"), 1);
  EXPECT_EQ(fakes.Plugins.size(), 1u);
  EXPECT_EQ(AutomationParamMaps[1][0], 100) << "the record's map still belongs to slot 1";
}

TEST_F(VQ2Test, LinkedSampleIsFoundBesideTheDialogFolderOrLeftEmpty) {
  BuildRichSong(fakes, folder.Path());
  const fs::path file = folder.Path() / "l.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  const fs::path moved = folder.Path() / "elsewhere";
  fs::create_directories(moved);
  // With the file moved, the path stored in the module no longer leads to it. The three loads
  // below try the dialog folder, a search without an answer and a search with one.
  fs::rename(folder.Path() / "Samples" / "hat.wav", moved / "hat.wav");

  fakes.DialogFolder = moved;
  ASSERT_TRUE(LoadVQ2Module(file));
  EXPECT_EQ(fakes.Count("SearchLinkedSample"), 0);
  ASSERT_EQ(fakes.LoadedSampleFiles.size(), 1u);
  EXPECT_EQ(fakes.LoadedSampleFiles[0], moved / "hat.wav");
  EXPECT_EQ(+Samples[5].Length, fakes.LinkedSampleLength);
  EXPECT_EQ(+Samples[5].Rate, fakes.LinkedSampleRate) << "the file gives the rate";
  EXPECT_EQ(+Samples[5].LoopType, 2) << "the module keeps the loop";
  EXPECT_EQ(+Samples[5].BaseNote, 1);
  EXPECT_EQ(+Samples[5].Panning, -128);

  // A folder that does not exist leaves the search as the last resort, and with no answer prepared
  // in the fake that finds nothing.
  fakes.DialogFolder = folder.Path() / "nowhere";
  fakes.LoadedSampleFiles.clear();
  ASSERT_TRUE(LoadVQ2Module(file));
  EXPECT_EQ(fakes.Count("SearchLinkedSample(hat.wav,Searching for hat.wav...)"), 1);
  EXPECT_TRUE(fakes.LoadedSampleFiles.empty());
  EXPECT_EQ(+Samples[5].Length, 0u);
  EXPECT_EQ(+Samples[5].Frames, 0u);
  EXPECT_EQ(+Samples[5].Flags, kSampleOnDisk) << "it stays linked";
  EXPECT_NE(SampleData[4], nullptr) << "the next sample still loads";

  fakes.DialogFolder.clear();
  fakes.SearchAnswers = {moved / "hat.wav"};
  ASSERT_TRUE(LoadVQ2Module(file));
  ASSERT_EQ(fakes.LoadedSampleFiles.size(), 1u);
  EXPECT_EQ(fakes.LoadedSampleFiles[0], moved / "hat.wav");
  EXPECT_EQ(SampleFileNames[5].Str(), (moved / "hat.wav").string());
  EXPECT_EQ(fakes.DialogFolder, moved) << "the dialog starts where the user found it";
}

TEST_F(VQ2Test, PluginIsLookedUpByItsBareFileName) {
  HeaderSpec h;
  Bytes vst;
  vst.u32(2);
  // One name with slashes and one with backslashes: both count as separators, whatever the
  // platform, and only the last part is asked for.
  for (const char* name : {"../../lib/evil.so", "C:\\Plugins\\..\\synth.so"})
    vst.field(name, 64).field("", 28).u32(7).u32(1).u32(0).u8(0).u8(0).u8(0).u8(0).zeros(16).u32(0).zeros(64);
  Bytes image = Header(h);
  image.raw(ChunkArea({{"VST2", vst}}).b);
  image.u16(64).u32(0).zeros(16 + 16);  // automation of track 0, the master and the two plug-ins
  for (int i = 1; i <= 255; ++i) image.zeros(32).u32(0);
  for (int s = 0; s < 256; ++s) image.zeros(32).u32(0);
  ASSERT_TRUE(LoadImage(image)) << (fakes.Messages.empty() ? "" : fakes.Messages[0].first);
  EXPECT_EQ(fakes.Count("LoadPlugin(evil.so)"), 1);
  EXPECT_EQ(fakes.Count("LoadPlugin(synth.so)"), 1);
  // Exactly two requests in all, so no other spelling of the paths was tried.
  EXPECT_EQ(fakes.Count("LoadPlugin("), 2);
}

TEST_F(VQ2Test, PictureThatCannotBeDecodedIsSkipped) {
  HeaderSpec h;
  Bytes pict;
  // The mask announces pictures 0 and 2. Each is a size followed by its data, and the first holds
  // four bytes that are no picture. Its size still has to be honoured for picture 2 to be found.
  pict.u32(0b101).u32(4).text("junk");
  ModulePictures[2].Width = 0;
  TModulePicture picture;
  std::vector<std::uint8_t> rgb(12, 200);
  ASSERT_TRUE(EncodeModulePicture(rgb, 2, 2, 80, picture));
  pict.u32(static_cast<std::uint32_t>(picture.Jpeg.size())).raw(picture.Jpeg);
  Bytes image = Header(h);
  image.raw(ChunkArea({{"PICT", pict}}).b).raw(EmptyBody(1).b);
  ASSERT_TRUE(LoadImage(image));
  EXPECT_EQ(ModulePictures[0].Width, 0);
  EXPECT_EQ(ModulePictures[2].Width, 2);
  EXPECT_EQ(ModulePictures[2].Jpeg, picture.Jpeg);
}

TEST_F(VQ2Test, OversizedPictureIsLeftOutOfTheFile) {
  ModulePictures[1].Width = 10;
  ModulePictures[1].Height = 10;
  ModulePictures[1].Jpeg.assign(419468, 0xAB);
  TModulePicture small;
  std::vector<std::uint8_t> rgb(12, 9);
  ASSERT_TRUE(EncodeModulePicture(rgb, 2, 2, 80, small));
  ModulePictures[3] = small;
  const Chunk pict = *Find(ChunksOf(BuildVQ2Module(folder.Path())), "PICT");
  // Just bit 3 is set: the large picture 1 is missing from the mask as well as from the data, so
  // the sizes that follow still match the bits.
  EXPECT_EQ(pict.data,
            Bytes().u32(0b1000).u32(static_cast<std::uint32_t>(small.Jpeg.size())).raw(small.Jpeg).b);
}

// The fakes, with linked samples read by the song's own sample loader.
class RealSampleLoading : public ModuleFileFakes {
 public:
  // Calls the base host by its qualified name and so steps past the fake's version, which would
  // only record the file.
  bool LoadLinkedSampleFile(const fs::path& file, int sample) override {
    return ModuleFileHost::LoadLinkedSampleFile(file, sample);
  }
};

TEST_F(VQ2Test, LinkedSampleIsReadFromItsFileWithTheModulesLoop) {
  RealSampleLoading loader;
  InitSampleFormats();
  const fs::path sample_file = folder.Path() / "Samples" / "tone.vqs";
  fs::create_directories(sample_file.parent_path());
  TSampleHeader& source = Samples[0];
  source.BytesPerSample = 2;
  source.Channels = 1;
  source.BytesPerFrame = 2;
  source.Frames = 50;
  source.Length = 100;
  source.Rate = 32000;
  SampleData[0] = SampleBlock::Allocate(100).Release();
  for (int k = 0; k < 100; ++k) SampleData[0][k] = static_cast<std::uint8_t>(k * 5);
  ASSERT_TRUE(SaveSampleFile(sample_file, 0, 0, false));
  // Copied now, because the reset below gives up the sample's buffer.
  const std::vector<std::uint8_t> data(SampleData[0], SampleData[0] + 100);
  ResetModule(kResetAll);

  SampleFileNames[3] = sample_file.string();
  Samples[3].Flags = kSampleOnDisk;
  Samples[3].Length = 100;
  Samples[3].LoopType = 1;
  Samples[3].LoopStart = 5;
  Samples[3].LoopEnd = 40;
  // Loop and volume belong to the module, while rate and sample width are not set here at all. The
  // checks below can thus tell what came from the module and what from the sample file.
  Samples[3].Volume = 64 * 256;
  const fs::path file = folder.Path() / "linked.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  ASSERT_TRUE(LoadVQ2Module(file)) << (loader.Messages.empty() ? "" : loader.Messages[0].first);
  ASSERT_NE(SampleData[3], nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(SampleData[3], SampleData[3] + 100), data);
  EXPECT_EQ(+Samples[3].Rate, 32000u);
  EXPECT_EQ(+Samples[3].BytesPerSample, 2);
  EXPECT_EQ(+Samples[3].LoopStart, 5u);
  EXPECT_EQ(+Samples[3].LoopEnd, 40u);
  EXPECT_EQ(+Samples[3].Volume, 64 * 256);
  EXPECT_EQ(+Samples[3].Flags, kSampleOnDisk);
}

// ---- Saving: backups and failures -----------------------------------------------------------------------

TEST_F(VQ2Test, BackupKeepsTheOldFile) {
  const fs::path file = folder.Path() / "song.vq2";
  WriteBytes(file, {1, 2, 3});
  services.Switches = {kOptionCreateBackups};
  ASSERT_TRUE(SaveVQ2Module(file));
  EXPECT_EQ(ReadBytes(fs::path(file.string() + ".bak")), (std::vector<std::uint8_t>{1, 2, 3}));
  // The backup is a copy of the old bytes, and the file itself holds the new module in full.
  EXPECT_EQ(ReadBytes(file), BuildVQ2Module(folder.Path()));

  services.Switches.clear();
  // Removed so that its absence after the second save shows that none was made with the option
  // off.
  fs::remove(file.string() + ".bak");
  ASSERT_TRUE(SaveVQ2Module(file));
  EXPECT_FALSE(fs::exists(file.string() + ".bak"));
}

TEST_F(VQ2Test, FT2ModeSongIsNotWrittenAsANativeModule) {
  const fs::path file = folder.Path() / "song.vq2";
  WriteBytes(file, {5, 6});
  FT2Mode = true;
  EXPECT_FALSE(SaveVQ2Module(file));
  // Switched back before the checks, so that the mode does not stay on for the teardown's reset.
  FT2Mode = false;
  EXPECT_TRUE(fakes.HasMessage("Error while saving!"));
  EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{5, 6}));
}

TEST_F(VQ2Test, SaveThatCannotBeWrittenFailsAndKeepsTheSuspendCount) {
  // A folder in place of the file: it cannot be replaced, by root either.
  const fs::path blocked = folder.Path() / "song.vq2";
  // The folder is not empty, so it can be neither overwritten nor removed as a file could be.
  fs::create_directories(blocked / "inside");
  // A loaded plug-in gives the writer something to suspend while it saves, and a failed save has
  // to undo that as well.
  fakes.Plugins.push_back({{"reverb.so", "", 1, 0, 0, false, 0, 0, 0, {}, {}}, false, false, 0});
  const std::int32_t before = SuspendCount;
  EXPECT_FALSE(SaveVQ2Module(blocked));
  EXPECT_FALSE(SaveVQ2Module(folder.Path() / "no such folder" / "song.vq2"));
  EXPECT_EQ(SuspendCount, before);
  // One message for each of the two failed attempts.
  ASSERT_EQ(fakes.Messages.size(), 2u);
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Error);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

}  // namespace
}  // namespace sorv::testing
