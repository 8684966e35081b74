// WAV, AIFF/AIFC and IFF 8SVX/16SV sample files: files made by sox load with the right layout and data,
// files written here read back through sox, the chunk rules of each format, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/aiff.h"
#include "tracker/song/formats/iff.h"
#include "tracker/song/formats/wav.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {
namespace {

// The shell lookup runs on the first call and its result is kept in a static, so later tests reuse
// it. Both programs are needed: sox makes and decodes files, soxi reports header values. The tests
// that depend on them are skipped without them, not failed.
bool HaveSox() {
  static const bool have =
      std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") == 0;
  return have;
}

// Runs a command line (file names are the fixture's own, free of shell characters) and returns its output.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  // The command's error output is discarded, so the returned text holds standard output alone. If
  // the pipe can't be opened the result is empty and status is left untouched, so a caller that
  // passes status should set it beforehand.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // This is the wait status of the shell, not a plain exit code; zero still means success.
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

// The file's samples as signed little-endian integers of its own width, as sox decodes them.
std::vector<std::uint8_t> SoxRaw(const std::filesystem::path& file, int bits,
                                 const std::filesystem::path& raw) {
  // Width, signedness and byte order are spelled out because a raw file has no header to carry
  // them. Asking for signed output also turns the unsigned bytes of an 8-bit WAV into the form the
  // sample pool holds, so the two can be compared byte for byte.
  RunCommand("sox " + file.string() + " -t raw -e signed-integer -b " + std::to_string(bits) + " -L " +
             raw.string());
  return ReadBytes(raw);
}

// The bytes form a repeatable pattern, not a sine wave. The product alone would repeat after 256
// bytes with an odd step; mixing in i >> 3 stretches that to 2048, so a block moved by 256 bytes
// shows up. With step 37, byte 1 is 37 and byte 8 is 296 ^ 1 = 297, cut to 41.
std::vector<std::uint8_t> Sine(std::size_t bytes, int step) {
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>((i * static_cast<std::size_t>(step)) ^ (i >> 3));
  return out;
}

class PcmFilesTest : public SampleFileFixture {};

// One file for sox to make, with the layout the loader must report for it. Options is pasted into
// the command line, so its rate, width and channels have to agree with the three numbers after it.
struct SoxCase {
  const char* File;
  const char* Options;  // sox output options
  int Bits;
  int Channels;
  std::uint32_t Rate;
};

TEST_F(PcmFilesTest, SoxFilesLoadWithTheirLayoutAndData) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const SoxCase cases[] = {
      {"s16.wav", "-r 48000 -b 16 -c 2", 16, 2, 48000},  {"m16.wav", "-r 44100 -b 16 -c 1", 16, 1, 44100},
      {"u8.wav", "-r 22050 -b 8 -c 1", 8, 1, 22050},     {"s8.wav", "-r 11025 -b 8 -c 2", 8, 2, 11025},
      {"m16.aif", "-r 44100 -b 16 -c 1", 16, 1, 44100},  {"s16.aif", "-r 32000 -b 16 -c 2", 16, 2, 32000},
      {"s8.aif", "-r 8000 -b 8 -c 2", 8, 2, 8000},       {"m8.aifc", "-r 44100 -b 8 -c 1", 8, 1, 44100},
      {"s16.aifc", "-r 96000 -b 16 -c 2", 16, 2, 96000}, {"m.8svx", "-r 8363 -b 8 -c 1", 8, 1, 8363},
  };
  // Each case makes a file, copies it under a name the loader knows, decodes the first file with
  // sox and compares that with what the loader put into slot 1.
  for (const SoxCase& c : cases) {
    const auto made = File(c.File);
    RunCommand(std::string("sox -n ") + c.Options + " " + made.string() + " synth 0.05 sine 300-900");
    // The table keys by extension: AIFC files load through ".AIF", 8SVX files through ".IFF".
    std::string ext = made.extension().string();
    // sox chooses its output format by extension, so the file is made under its own name first and
    // renamed by copying: m8.aifc becomes load_m8.aifc.aif, m.8svx becomes load_m.8svx.iff, and
    // s16.wav is just load_s16.wav.
    const auto target = File(std::string("load_") + c.File +
                             (ext == ".aifc"   ? ".aif"
                              : ext == ".8svx" ? ".iff"
                                               : ""));
    std::filesystem::copy_file(made, target, std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::uint8_t> raw = SoxRaw(made, c.Bits, File("raw.raw"));
    // An empty decode means sox made or read nothing, which would leave no data to judge the
    // loader by, so the test stops here.
    ASSERT_FALSE(raw.empty()) << c.File;
    // The arguments after the path are instrument, sample slot, byte limit and the choice of XM
    // sample over pool sample. A limit of 0 loads everything.
    ASSERT_TRUE(LoadSampleFile(target, 0, 1, 0, false)) << c.File;
    const TSampleHeader& h = Samples[1];
    // The unary plus passes a temporary value, so the macro's reference parameters don't bind to
    // the header field itself, and a byte-sized field prints as a number instead of a character.
    EXPECT_EQ(+h.Rate, c.Rate) << c.File;
    EXPECT_EQ(h.BytesPerSample * 8, c.Bits) << c.File;
    EXPECT_EQ(+h.Channels, c.Channels) << c.File;
    // Frames are counted per channel: 0.05 seconds at 48000 in 16-bit stereo is 9600 raw bytes,
    // and 9600 / 2 / 2 = 2400 frames.
    EXPECT_EQ(+h.Frames, raw.size() / (c.Bits / 8) / c.Channels) << c.File;
    EXPECT_EQ(+h.LoopType, 0) << c.File;
    EXPECT_EQ(+h.Volume, 32768) << c.File;
    EXPECT_EQ(PoolSampleData(1), raw) << c.File;
  }
}

// One sample to save from the pool; the extension of File picks the format that is written.
struct WriteCase {
  const char* File;
  int Bits;
  int Channels;
  std::uint32_t Rate;
};

TEST_F(PcmFilesTest, WrittenFilesReadBackThroughSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const WriteCase cases[] = {
      {"w16s.wav", 16, 2, 44100}, {"w8m.wav", 8, 1, 22050}, {"w8s.wav", 8, 2, 8000},
      {"a16s.aif", 16, 2, 48000}, {"a8m.aif", 8, 1, 11025}, {"a16m.aif", 16, 1, 44100},
      {"i8m.iff", 8, 1, 8363},
  };
  for (const WriteCase& c : cases) {
    // Every case holds 600 frames whatever its layout, which is why one soxi length check below
    // serves them all. For 16-bit stereo that is 600 * 2 * 2 = 2400 bytes.
    const std::vector<std::uint8_t> data = Sine(std::size_t{600} * (c.Bits / 8) * c.Channels, 37);
    PutPoolSample(2, data, c.Bits / 8, c.Channels, c.Rate);
    SampleNames[2] = "written";
    const auto file = File(c.File);
    ASSERT_TRUE(SaveSampleFile(file, 0, 2, false)) << c.File;
    // soxi ends its answer with a newline, so the expected text carries one too. An empty answer
    // from a file it can't read fails here as well.
    EXPECT_EQ(RunCommand("soxi -r " + file.string()), std::to_string(c.Rate) + "\n") << c.File;
    EXPECT_EQ(RunCommand("soxi -c " + file.string()), std::to_string(c.Channels) + "\n") << c.File;
    EXPECT_EQ(RunCommand("soxi -b " + file.string()), std::to_string(c.Bits) + "\n") << c.File;
    EXPECT_EQ(RunCommand("soxi -s " + file.string()), "600\n") << c.File;
    // The .iff extension doesn't tell sox which sample format is inside, so the type is named
    // outright for those files.
    const std::string type = file.extension() == ".iff" ? "-t 8svx " : "";
    RunCommand("sox " + type + file.string() + " -t raw -e signed-integer -b " + std::to_string(c.Bits) +
               " -L " + File("back.raw").string());
    EXPECT_EQ(ReadBytes(File("back.raw")), data) << c.File;
    // And through the program's own reader.
    ASSERT_TRUE(LoadSampleFile(file, 0, 3, 0, false)) << c.File;
    // The file was loaded into slot 3 while the source stays in slot 2, so a match can't come from
    // data left behind by the save.
    EXPECT_EQ(PoolSampleData(3), data) << c.File;
    EXPECT_EQ(+Samples[3].Rate, c.Rate) << c.File;
  }
}

// ---- WAV ----------------------------------------------------------------------------------------------

std::vector<std::uint8_t> Chunk(std::string_view id, const std::vector<std::uint8_t>& body) {
  ByteWriter w;
  w.Bytes(id);
  // The size field counts the body without its pad byte. A 3-byte body gives 12 bytes in all, 8 of
  // header, 3 of data and 1 of padding, with 3 in the size field; a reader must round up to find
  // the next chunk.
  w.U32LE(static_cast<std::uint32_t>(body.size()));
  w.Bytes(body);
  if (body.size() % 2 != 0) w.U8(0);
  return w.Take();
}

// Builds the 16-byte body of a fmt chunk. The byte rate is worked out from rate and align, 48000 *
// 4 = 192000 for 16-bit stereo, but align isn't checked against channels and bits, which lets the
// refusal cases pass contradictory values.
std::vector<std::uint8_t> Fmt(int tag, int channels, std::uint32_t rate, int align, int bits) {
  ByteWriter w;
  w.U16LE(static_cast<std::uint16_t>(tag));
  w.U16LE(static_cast<std::uint16_t>(channels));
  w.U32LE(rate);
  w.U32LE(rate * static_cast<std::uint32_t>(align));
  w.U16LE(static_cast<std::uint16_t>(align));
  w.U16LE(static_cast<std::uint16_t>(bits));
  return w.Take();
}

// Joins finished chunks behind a RIFF/WAVE header in the order given. The chunks must already
// carry their own headers and padding, as Chunk makes them, because nothing is added between them.
std::vector<std::uint8_t> Riff(std::initializer_list<std::vector<std::uint8_t>> chunks) {
  ByteWriter w;
  w.Bytes("RIFF");
  w.U32LE(0);
  w.Bytes("WAVE");
  for (const auto& c : chunks) w.Bytes(c);
  // The size is known only once the chunks are in, so it is patched over the zero written earlier.
  // It leaves out the first 8 bytes, the id and the size field itself.
  w.PatchU32LE(4, static_cast<std::uint32_t>(w.Position() - 8));
  return w.Take();
}

// Builds a 60-byte smpl body with one forward loop. The loop count sits at offset 28, the loop's
// start at 44 and its end at 48, all in sample frames; the remaining fields are zero.
std::vector<std::uint8_t> Smpl(std::uint32_t start, std::uint32_t end) {
  ByteWriter w;
  w.Zeros(28);
  w.U32LE(1);  // one loop
  w.Zeros(12);
  w.U32LE(start);
  w.U32LE(end);
  w.Zeros(8);
  return w.Take();
}

// Checks the header the writer builds against one assembled by hand, then loads the same layout as
// an XM sample. The data chunk is written out as raw bytes because the built header announces 8
// data bytes without containing them.
TEST_F(PcmFilesTest, WavHeaderAndFT2Rate) {
  PutPoolSample(0, Words({1, 2, 3, 4}), 2, 2, 48000);
  const auto header = BuildWAVHeader(0, 0, 0, false);
  const std::vector<std::uint8_t> expected =
      Riff({Chunk("fmt ", Fmt(1, 2, 48000, 4, 16)), {'d', 'a', 't', 'a', 8, 0, 0, 0}});
  // The header must be exactly 44 bytes: 12 for RIFF/WAVE, 24 for fmt and 8 for the data header.
  // The first 8 bytes are left out because Riff() counted a file without its data, so its size
  // field differs.
  ASSERT_EQ(std::vector<std::uint8_t>(header.begin() + 8, header.end()),
            std::vector<std::uint8_t>(expected.begin() + 8, expected.begin() + 44));
  // The size field covers the 36 header bytes after it plus 8 data bytes, 44 in total, which fits
  // in the low byte.
  EXPECT_EQ(header[4], 8 + 36);
  WriteBytes(File("s.wav"),
             Riff({Chunk("fmt ", Fmt(1, 2, 48000, 4, 16)), Chunk("data", Words({1, 2, 3, 4}))}));
  // With the last argument true the sample goes to XMSamples[4][3] instead of the pool, and its
  // header is checked there.
  ASSERT_TRUE(LoadSampleFile(File("s.wav"), 4, 3, 0, true));
  const TXMSampleHeader& x = XMSamples[4][3];
  EXPECT_EQ(+x.Rate, 48000);
  EXPECT_EQ(+x.BytesPerSample, 2);
  EXPECT_EQ(+x.Channels, 2);
  EXPECT_EQ(+x.BytesPerFrame, 4);
  EXPECT_EQ(+x.Frames, 2u);
  // An XM header starts at volume 64, while a pool header gets 32768 from the same kind of file.
  EXPECT_EQ(+x.Volume, 64);
}

TEST_F(PcmFilesTest, WavLoops) {
  struct Case {
    std::uint32_t Start, End;
    int Type;
    std::uint32_t WantStart, WantEnd;
  };
  // The end stored in a smpl chunk is the last frame played, while LoopEnd is one past it, so 1999
  // becomes 2000. An end beyond the sample is cut to its 4000 frames; a start beyond it, as with
  // 5000, drops the loop and leaves both positions at zero.
  const Case cases[] = {
      {1000, 1999, 1, 1000, 2000},
      {1000, 1000, 0, 1000, 1000},  // start and end equal: the loop stays off
      {3000, 9000, 1, 3000, 4000},  // kept inside the 4000 frames
      {5000, 9000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WriteBytes(File("l.wav"), Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("smpl", Smpl(c.Start, c.End)),
                                    Chunk("data", std::vector<std::uint8_t>(4000, 128))}));
    // All cases load into slot 0, so the last one also shows that the 3000 and 4000 left by the
    // case before it are cleared by a load.
    ASSERT_TRUE(LoadSampleFile(File("l.wav"), 0, 0, 0, false));
    EXPECT_EQ(+Samples[0].LoopType, c.Type) << c.Start << "-" << c.End;
    EXPECT_EQ(+Samples[0].LoopStart, c.WantStart) << c.Start << "-" << c.End;
    EXPECT_EQ(+Samples[0].LoopEnd, c.WantEnd) << c.Start << "-" << c.End;
  }
  // A smpl chunk too short for a loop is passed over.
  WriteBytes(File("s.wav"),
             Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("smpl", std::vector<std::uint8_t>(51, 1)),
                   Chunk("data", std::vector<std::uint8_t>(10, 128))}));
  // The loop's end takes up offsets 48 to 51 of the chunk, so a body needs 52 bytes to hold it and
  // 51 is one short. The file still loads, without a loop.
  ASSERT_TRUE(LoadSampleFile(File("s.wav"), 0, 0, 0, false));
  EXPECT_EQ(+Samples[0].LoopType, 0);
}

// The sample data lies behind an odd sub-chunk, an odd LIST and an odd junk chunk, so it is
// reached only if padding is skipped both inside the list and between chunks.
TEST_F(PcmFilesTest, WavNamesAndOddChunks) {
  ByteWriter info;
  info.Bytes("INFO");
  info.Bytes(Chunk("ISFT", {'x', 0, 'y'}));  // odd: padded
  info.Bytes(Chunk("INAM", {'B', 'r', 'a', 's', 's', 0}));
  std::vector<std::uint8_t> list = info.Take();
  // The list body now has 31 bytes: 4 for INFO, 12 for the padded ISFT, 14 for INAM and this stray
  // one, which is too little to be a sub-chunk of its own.
  list.push_back('!');  // the LIST itself odd-sized
  const std::vector<std::uint8_t> file = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("LIST", list),
                                               Chunk("junk", {1, 2, 3}), Chunk("data", {0, 128, 255})});
  WriteBytes(File("named.wav"), file);
  ASSERT_TRUE(LoadSampleFile(File("named.wav"), 0, 1, 0, false));
  EXPECT_EQ(SampleNames[1].View(), "Brass");
  EXPECT_EQ(PoolSampleData(1), (std::vector<std::uint8_t>{0x80, 0, 0x7F}));  // unsigned to signed
  SampleNames[2] = "before";
  // A load with a byte limit leaves the slot's name alone, even though the file has an INAM and
  // its 3 data bytes are well under the limit.
  ASSERT_TRUE(LoadSampleFile(File("named.wav"), 0, 2, 1000, false));
  EXPECT_EQ(SampleNames[2].View(), "before");
  // Without INAM the file's name is taken.
  WriteBytes(File("PLAIN.WAV"), Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("data", {1})}));
  // The file name is recased on the way in: first letter upper, the rest lower, extension kept.
  ASSERT_TRUE(LoadSampleFile(File("PLAIN.WAV"), 0, 1, 0, false));
  EXPECT_EQ(SampleNames[1].View(), "Plain.wav");
}

TEST_F(PcmFilesTest, Wav8BitRoundTripKeepsSignedData) {
  const std::vector<std::uint8_t> data{0x80, 0x81, 0xFF, 0x00, 0x01, 0x7F};
  PutPoolSample(0, data, 1, 1, 8000);
  ASSERT_TRUE(SaveSampleFile(File("r.wav"), 0, 0, false));
  const std::vector<std::uint8_t> bytes = ReadBytes(File("r.wav"));
  // The data starts right after the 44-byte header. WAV stores 8-bit samples unsigned, so the
  // writer moves each value by 0x80: 0x80 becomes 0x00, 0xFF becomes 0x7F and 0x00 becomes 0x80.
  // The reader has to undo exactly that.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF}));
  ASSERT_TRUE(LoadSampleFile(File("r.wav"), 0, 1, 0, false));
  EXPECT_EQ(PoolSampleData(1), data);
}

TEST_F(PcmFilesTest, CutDataChunkIsTakenAsFarAsItGoes) {
  std::vector<std::uint8_t> file =
      Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("data", std::vector<std::uint8_t>(100, 130))});
  // The whole file is 44 + 100 bytes, so 104 remain and 60 of them are data, while the chunk still
  // announces 100. The loader takes what is there instead of refusing the file.
  file.resize(file.size() - 40);
  WriteBytes(File("cut.wav"), file);
  ASSERT_TRUE(LoadSampleFile(File("cut.wav"), 0, 0, 0, false));
  EXPECT_EQ(+Samples[0].Length, 60u);
}

// ---- AIFF ---------------------------------------------------------------------------------------------

TEST_F(PcmFilesTest, ExtendedRates) {
  // The first two bytes are the exponent with a bias of 16383: 0x400E is 15, as 44100 lies between
  // 2^15 and 2^16. The mantissa keeps its leading one bit, so 44100 = 0xAC44 appears unchanged at
  // its top.
  EXPECT_EQ(EncodeExtended80(44100),
            (std::array<std::uint8_t, 10>{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
  for (std::uint32_t rate : {1u, 8000u, 8363u, 22050u, 44100u, 48000u, 96000u, 4294967295u}) {
    // The list runs from 1 to the largest 32-bit value, so both the smallest exponent and a
    // mantissa with 32 significant bits must survive the round trip.
    const auto bytes = EncodeExtended80(rate);
    EXPECT_EQ(DecodeExtended80(bytes), rate) << rate;
  }
  // 22050.5 rounds to 22051; negative rates and infinities are no rates.
  EXPECT_EQ(DecodeExtended80(std::array<std::uint8_t, 10>{0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}), 22051u);
  // This is the 44100 pattern with the sign bit set in its first byte; the next one has the
  // all-ones exponent that marks an infinity.
  EXPECT_FALSE(DecodeExtended80(std::array<std::uint8_t, 10>{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(DecodeExtended80(std::array<std::uint8_t, 10>{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

std::vector<std::uint8_t> BigChunk(std::string_view id, const std::vector<std::uint8_t>& body) {
  ByteWriter w;
  w.Bytes(id);
  // The same layout as Chunk, with the size in big-endian order as AIFF and IFF want it; again the
  // pad byte isn't counted.
  w.U32BE(static_cast<std::uint32_t>(body.size()));
  w.Bytes(body);
  if (body.size() % 2 != 0) w.U8(0);
  return w.Take();
}

std::vector<std::uint8_t> Comm(int channels, std::uint32_t frames, int bits, std::uint32_t rate,
                               std::string_view compression = {}) {
  // The body is 18 bytes for AIFF. A compression type makes it an AIFC body of 24: the
  // four-character type and an empty name, stored as a zero length byte plus a pad byte to stay
  // even.
  ByteWriter w;
  w.U16BE(static_cast<std::uint16_t>(channels));
  w.U32BE(frames);
  w.U16BE(static_cast<std::uint16_t>(bits));
  w.Bytes(EncodeExtended80(rate));
  if (!compression.empty()) {
    w.Bytes(compression);
    w.U8(0);
    w.U8(0);
  }
  return w.Take();
}

// The 8 zero bytes are the offset and block size fields that precede the samples in an SSND chunk,
// so the chunk size is 8 more than the data.
std::vector<std::uint8_t> Ssnd(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body(8, 0);
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

std::vector<std::uint8_t> Form(std::string_view type,
                               std::initializer_list<std::vector<std::uint8_t>> chunks) {
  ByteWriter w;
  w.Bytes("FORM");
  w.U32BE(0);
  w.Bytes(type);
  for (const auto& c : chunks) w.Bytes(c);
  // As in Riff(), the size is filled in last and leaves out the first 8 bytes, but in big-endian
  // order.
  w.PatchU32BE(4, static_cast<std::uint32_t>(w.Position() - 8));
  return w.Take();
}

TEST_F(PcmFilesTest, AiffHeaderRoundTripAndPreview) {
  std::vector<std::uint8_t> data = Sine(40000, 11);
  PutPoolSample(0, data, 2, 2, 44100);
  const auto header = BuildAIFFHeader(0, 0, 0, false);
  const std::vector<std::uint8_t> expected = Form("AIFF", {BigChunk("COMM", Comm(2, 10000, 16, 44100))});
  // Bytes 8 to 37 hold the AIFF type and the whole 26-byte COMM chunk. The FORM size before them
  // is checked on its own below, since the expected file has no SSND chunk.
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 8, header.begin() + 38),
            std::vector<std::uint8_t>(expected.begin() + 8, expected.begin() + 38));
  // The full header is 54 bytes: 12 for FORM, 26 for COMM and 16 for the start of SSND. Less the 8
  // bytes not counted, that gives 46 plus the data.
  EXPECT_EQ(header[4] << 24 | header[5] << 16 | header[6] << 8 | header[7], 40000 + 46);
  ASSERT_TRUE(SaveSampleFile(File("a.aif"), 0, 0, false));
  const std::vector<std::uint8_t> file = ReadBytes(File("a.aif"));
  ASSERT_EQ(file.size(), 54u + 40000u);
  EXPECT_EQ(file[54], data[1]);  // big-endian values
  EXPECT_EQ(file[55], data[0]);
  ASSERT_TRUE(LoadSampleFile(File("a.aif"), 0, 1, 0, false));
  EXPECT_EQ(PoolSampleData(1), data);
  EXPECT_EQ(+Samples[1].Frames, 10000u);
  EXPECT_EQ(+Samples[1].Rate, 44100u);
  EXPECT_EQ(SampleNames[1].View(), "A.aif");
  // The limit counts bytes, not frames: 1000 bytes of 16-bit stereo are 250 frames. Such a preview
  // takes no name from the file, so the slot's name stays empty.
  ASSERT_TRUE(LoadSampleFile(File("a.aif"), 0, 2, 1000, false));
  EXPECT_EQ(+Samples[2].Length, 1000u);
  EXPECT_EQ(+Samples[2].Frames, 250u);
  EXPECT_EQ(PoolSampleData(2), std::vector<std::uint8_t>(data.begin(), data.begin() + 1000));
  EXPECT_EQ(SampleNames[2].View(), "");
}

TEST_F(PcmFilesTest, AifcWithoutCompressionLoads) {
  WriteBytes(File("c.aif"), Form("AIFC", {BigChunk("FVER", {0xA2, 0x80, 0x51, 0x40}),
                                          BigChunk("COMM", Comm(1, 3, 8, 22050, "NONE")),
                                          BigChunk("SSND", Ssnd({1, 2, 0xFF}))}));
  ASSERT_TRUE(LoadSampleFile(File("c.aif"), 0, 0, 0, false));
  // AIFF keeps 8-bit samples signed, so 0xFF arrives unchanged, unlike in a WAV. The FVER chunk
  // ahead of COMM is passed over.
  EXPECT_EQ(PoolSampleData(0), (std::vector<std::uint8_t>{1, 2, 0xFF}));
  EXPECT_EQ(+Samples[0].Rate, 22050u);
}

// ---- IFF ----------------------------------------------------------------------------------------------

TEST_F(PcmFilesTest, IffStereoIsWrittenAsItsMonoMixdown) {
  std::vector<std::uint8_t> data;
  for (int f = 0; f < 10000; ++f) {
    // The channels differ in size and sign, so a file holding just one of them, or their plain
    // sum, can't match the mixdown checked below.
    const auto w = Words({f, -f / 2});
    data.insert(data.end(), w.begin(), w.end());
  }
  PutPoolSample(0, data, 2, 2, 22050);
  SampleNames[0] = "a sample name of thirty chars";
  ASSERT_TRUE(SaveSampleFile(File("m.iff"), 0, 0, false));
  const std::vector<std::uint8_t> file = ReadBytes(File("m.iff"));
  // The header takes 78 bytes: 12 for FORM, 30 for NAME, 28 for VHDR and 8 for the start of BODY.
  // Mono halves the 40000 bytes of stereo data to 20000.
  ASSERT_EQ(file.size(), 78u + 20000u);
  ByteReader in(file);
  EXPECT_TRUE(in.MagicIs("FORM"));
  EXPECT_EQ(in.U32BE(), 20070u);
  EXPECT_TRUE(in.MagicIs("16SV"));
  EXPECT_TRUE(in.MagicIs("NAME"));
  EXPECT_EQ(in.U32BE(), 22u);
  // The name field is a fixed 22 characters, so the longer sample name is cut.
  EXPECT_EQ(in.Name(22), "a sample name of thirt");
  EXPECT_TRUE(in.MagicIs("VHDR"));
  EXPECT_EQ(in.U32BE(), 20u);
  // The length is in bytes here, 10000 frames of 2 bytes. The two fields skipped next are the
  // repeat length and the cycle length.
  EXPECT_EQ(in.U32BE(), 20000u);
  in.Skip(8);
  EXPECT_EQ(in.U16BE(), 22050);
  EXPECT_EQ(in.U8(), 1);
  EXPECT_EQ(in.U8(), 0);
  EXPECT_EQ(in.U32BE(), 65536u);
  EXPECT_TRUE(in.MagicIs("BODY"));
  EXPECT_EQ(in.U32BE(), 20000u);
  for (int f = 0; f < 10000; f += 997) {
    // Each channel is halved before adding, which keeps the sum within 16 bits and sets the
    // rounding. For f = 2991 that is 1495 + (-1495 >> 1) = 1495 - 748 = 747, where halving the sum
    // would give 748.
    const int mono = (f >> 1) + ((-f / 2) >> 1);
    // The 16-bit body is little-endian, although the chunk sizes and header fields around it are
    // big-endian.
    EXPECT_EQ(static_cast<std::int16_t>(file[78 + 2 * f] | file[79 + 2 * f] << 8), mono) << f;
  }
  ASSERT_TRUE(LoadSampleFile(File("m.iff"), 0, 1, 0, false));
  EXPECT_EQ(SampleNames[1].View(), "a sample name of thirt");
  EXPECT_EQ(+Samples[1].Channels, 1);
  EXPECT_EQ(+Samples[1].Frames, 10000u);
  EXPECT_EQ(+Samples[1].Rate, 22050u);
  ASSERT_TRUE(LoadSampleFile(File("m.iff"), 0, 2, 1000, false));
  EXPECT_EQ(+Samples[2].Length, 1000u);
  EXPECT_EQ(+Samples[2].Frames, 500u);
}

// Builds the 20-byte VHDR body: a length of 4 to match the four-byte BODY of the scan test, no
// repeat part, the rate, one octave, no compression and full volume, written as 65536.
std::vector<std::uint8_t> Vhdr(std::uint16_t rate) {
  ByteWriter w;
  w.U32BE(4);
  w.U32BE(0);
  w.U32BE(0);
  w.U16BE(rate);
  w.U8(1);
  w.U8(0);
  w.U32BE(65536);
  return w.Take();
}

TEST_F(PcmFilesTest, IffScanFindsWordAlignedChunksOnly) {
  struct Case {
    std::size_t Between;  // data bytes of a chunk between NAME and VHDR
    bool Loads;
  };
  // VHDR starts at offset 32 + Between: 32, 40 and 36 are found, 38 and 37 are not. Chunks are
  // therefore met only at offsets divisible by four, even where the sizes in the file lead
  // elsewhere.
  for (const Case c : {Case{0, true}, Case{8, true}, Case{4, true}, Case{6, false}, Case{5, false}}) {
    std::vector<std::uint8_t> extra;
    if (c.Between != 0 || c.Loads) {
      ByteWriter w;
      w.Bytes("ANNO");
      w.U32BE(static_cast<std::uint32_t>(c.Between));
      w.Zeros(c.Between);
      extra = w.Take();
    }
    ByteWriter w;
    w.Bytes("FORM");
    // The FORM size stays zero in all cases, so the ones that load also show that the reader
    // doesn't rely on it.
    w.U32BE(0);
    w.Bytes("8SVX");
    w.Bytes("NAME");
    w.U32BE(4);
    w.Bytes("Bell");
    w.Bytes(extra);
    w.Bytes("VHDR");
    w.U32BE(20);
    w.Bytes(Vhdr(16726));
    w.Bytes("BODY");
    w.U32BE(4);
    w.Bytes(std::vector<std::uint8_t>{1, 2, 3, 4});
    WriteBytes(File("scan.iff"), w.Take());
    // The host collects messages across loads, so they are cleared to keep one case's refusal from
    // satisfying the next.
    host.Messages.clear();
    EXPECT_EQ(LoadSampleFile(File("scan.iff"), 0, 0, 0, false), c.Loads) << c.Between;
    if (c.Loads) {
      EXPECT_EQ(+Samples[0].Rate, 16726u) << c.Between;
      EXPECT_EQ(SampleNames[0].View(), "Bell");
    } else {
      EXPECT_TRUE(host.HasMessage("The file format is not valid!")) << c.Between;
    }
  }
}

// ---- Refusals -----------------------------------------------------------------------------------------

TEST_F(PcmFilesTest, RefusedFilesKeepTheSample) {
  const std::vector<std::uint8_t> vhdr_body = Vhdr(8000);
  struct Case {
    const char* What;
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  };
  std::vector<std::uint8_t> no_body = Form("8SVX", {BigChunk("VHDR", vhdr_body)});
  std::vector<std::uint8_t> endless = Form("8SVX", {});
  // The added zeros contain no chunk id, so the search must end with the file and not run on. The
  // FORM size isn't raised to cover them.
  endless.resize(endless.size() + 1000, 0);
  // A wrong outer id gives a read error for WAV and AIFF, but IFF reports an invalid format. The
  // extensible case is also 24-bit and still gets the compression message, so the format tag is
  // judged before the width.
  const Case cases[] = {
      {"not RIFF", "a.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Read error on this file!"},
      {"not WAVE", "a.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "Read error on this file!"},
      {"compressed WAV", "a.wav", Riff({Chunk("fmt ", Fmt(2, 1, 8000, 1, 4)), Chunk("data", {1})}),
       "Compressed files are not supported!"},
      {"extensible WAV", "a.wav", Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 3, 24)), Chunk("data", {1})}),
       "Compressed files are not supported!"},
      {"24-bit WAV", "a.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 3, 24)), Chunk("data", {1, 2, 3})}),
       "The file format is not valid!"},
      {"3 channels", "a.wav", Riff({Chunk("fmt ", Fmt(1, 3, 8000, 6, 16)), Chunk("data", {1})}),
       "The file format is not valid!"},
      {"block align wrong", "a.wav", Riff({Chunk("fmt ", Fmt(1, 2, 8000, 3, 16)), Chunk("data", {1})}),
       "The file format is not valid!"},
      {"short fmt", "a.wav", Riff({Chunk("fmt ", {1, 0, 1}), Chunk("data", {1})}), "The file format is not valid!"},
      {"no data", "a.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8))}), "The file format is not valid!"},
      {"no fmt", "a.wav", Riff({Chunk("data", {1})}), "The file format is not valid!"},
      {"not FORM", "a.aif", {'F', 'O', 'R', 'X', 0, 0, 0, 0, 'A', 'I', 'F', 'F'}, "Read error on this file!"},
      {"FORM of 8SVX as AIFF", "a.aif", Form("8SVX", {}), "Read error on this file!"},
      {"AIFC ulaw", "a.aif", Form("AIFC", {BigChunk("COMM", Comm(1, 1, 16, 8000, "ulaw")), BigChunk("SSND", Ssnd({1, 2}))}),
       "Compressed files are not supported!"},
      {"24-bit AIFF", "a.aif", Form("AIFF", {BigChunk("COMM", Comm(1, 1, 24, 8000)), BigChunk("SSND", Ssnd({1, 2, 3}))}),
       "The file format is not valid!"},
      {"AIFF without SSND", "a.aif", Form("AIFF", {BigChunk("COMM", Comm(1, 1, 8, 8000))}),
       "The file format is not valid!"},
      {"AIFF negative rate", "a.aif",
       [] {
         auto f = Form("AIFF", {BigChunk("COMM", Comm(1, 1, 8, 8000)), BigChunk("SSND", Ssnd({1}))});
         // Byte 28 is the first of the rate: 12 bytes of FORM header, 8 of COMM header, then 2 + 4
         // + 2 for channels, frames and bits. Setting its top bit makes the rate negative.
         f[28] |= 0x80;
         return f;
       }(),
       "The file format is not valid!"},
      {"not 8SVX", "a.iff", Form("ILBM", {}), "The file format is not valid!"},
      {"IFF without BODY", "a.iff", no_body, "The file format is not valid!"},
      {"IFF of zeros to the end", "a.iff", endless, "The file format is not valid!"},
      {"IFF without VHDR", "a.iff", Form("8SVX", {BigChunk("BODY", {1, 2})}), "The file format is not valid!"},
      {"IFF NAME past the end", "a.iff", Form("8SVX", {{'N', 'A', 'M', 'E', 0, 0, 1, 0, 'x'}}),
       "The file format is not valid!"},
  };
  PutPoolSample(7, {9, 8, 7}, 1, 1, 4000);
  SampleNames[7] = "kept";
  // The copy is taken after the slot is filled and serves all cases, so a refused load that alters
  // anything is caught at that case.
  const TSampleHeader before = Samples[7];
  for (const Case& c : cases) {
    host.Messages.clear();
    WriteBytes(File(c.Name), c.Bytes);
    EXPECT_FALSE(LoadSampleFile(File(c.Name), 0, 7, 0, false)) << c.What;
    // Exactly one message is expected, and stopping here also keeps the next line from indexing an
    // empty list.
    ASSERT_EQ(host.Messages.size(), 1u) << c.What;
    EXPECT_EQ(host.Messages[0].first, c.Message) << c.What;
    // Comparing the raw bytes covers the whole header, so a field added later is included without
    // touching this test.
    EXPECT_EQ(std::memcmp(&Samples[7], &before, sizeof before), 0) << c.What;
    EXPECT_EQ(PoolSampleData(7), (std::vector<std::uint8_t>{9, 8, 7})) << c.What;
    EXPECT_EQ(SampleNames[7].View(), "kept") << c.What;
  }
}

}  // namespace
}  // namespace sorv::testing
