/*
 * Checks the reader and writer for binary data in memory and the helpers that load and replace
 * whole files. A read that does not fit gives zero or empty, keeps the position and latches the
 * failure, so a failed reader is of no use for later checks and a fresh one is taken. Writer
 * output is compared with literal bytes or read back through ByteReader. The file tests work in a
 * temporary directory made in SetUp and removed in TearDown.
 */
#include "tracker/song/byte_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sorv {
namespace {

// The last four bytes have their top bit set, so signed reads of them are negative: F5 F6 as
// little-endian 16 bits is 0xF6F5, or -2315.
constexpr std::array<uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0xF5, 0xF6, 0xF7, 0xF8};

TEST(ByteReader, ReadsBothByteOrders) {
  ByteReader in(kBytes);
  EXPECT_EQ(in.U16LE(), 0x0201);
  EXPECT_EQ(in.U16BE(), 0x0304);
  EXPECT_EQ(in.I16LE(), static_cast<int16_t>(0xF6F5));
  EXPECT_EQ(in.I8(), static_cast<int8_t>(0xF7));
  EXPECT_EQ(in.U8(), 0xF8);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(in.Ok());

  ByteReader again(kBytes);
  EXPECT_EQ(again.U32LE(), 0x04030201u);
  EXPECT_EQ(again.I32BE(), static_cast<int32_t>(0xF5F6F7F8u));

  ByteReader wide(kBytes);
  EXPECT_EQ(wide.U64LE(), 0xF8F7F6F504030201ull);
}

// The three values have exact binary forms, so the comparisons can ask for equality without a
// tolerance.
TEST(ByteReader, FloatsRoundTripThroughWriter) {
  ByteWriter out;
  out.F32LE(125.0f);
  out.F32BE(-0.5f);
  out.F64LE(882.0);
  ByteReader in(out.Data());
  EXPECT_EQ(in.F32LE(), 125.0f);
  EXPECT_EQ(in.F32BE(), -0.5f);
  EXPECT_EQ(in.F64LE(), 882.0);
  EXPECT_TRUE(in.AtEnd() && in.Ok());
}

TEST(ByteReader, ShortReadFailsLatchesAndKeepsPosition) {
  ByteReader in(std::span<const uint8_t>(kBytes).first(3));
  EXPECT_EQ(in.U16LE(), 0x0201);
  EXPECT_EQ(in.U32LE(), 0u);  // only one byte left
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Position(), 2u);
  // Latched: even a read that would fit now fails.
  EXPECT_EQ(in.U8(), 0);
  // Starts at 7 to show that a failed read overwrites its output with 0 instead of leaving the old
  // value.
  uint8_t v = 7;
  EXPECT_FALSE(in.ReadU8(v));
  EXPECT_EQ(v, 0);
  // Skip(0) succeeds on an empty reader that has not failed, so it is the latch alone that refuses
  // it here.
  EXPECT_FALSE(in.Skip(0));
}

TEST(ByteReader, EveryKindOfReadFailsCleanlyOnEmptyData) {
  // The outputs start non-zero so that their clearing is visible. Each read below gets its own
  // reader, since on a shared one every read after the first would fail through the latch whatever
  // its own bounds check did.
  std::array<uint8_t, 4> sink = {9, 9, 9, 9};
  struct Rec {
    uint32_t a;
  } rec{5};
  ByteReader in;
  EXPECT_EQ(in.U8(), 0);
  EXPECT_EQ(ByteReader().U16BE(), 0);
  EXPECT_EQ(ByteReader().U32BE(), 0u);
  EXPECT_EQ(ByteReader().F32LE(), 0.0f);
  EXPECT_FALSE(ByteReader().Bytes(sink));
  EXPECT_EQ(sink, (std::array<uint8_t, 4>{}));
  EXPECT_TRUE(ByteReader().View(1).empty());
  EXPECT_EQ(ByteReader().Name(4), "");
  EXPECT_FALSE(ByteReader().Record(rec));
  EXPECT_EQ(rec.a, 0u);
  EXPECT_TRUE(in.Failed());
}

TEST(ByteReader, ZeroLengthReadsSucceedOnEmptyData) {
  ByteReader in;
  EXPECT_TRUE(in.Skip(0));
  EXPECT_TRUE(in.Bytes({}));
  ByteReader sub = in.Sub(0);
  EXPECT_TRUE(sub.Ok());
  EXPECT_TRUE(in.Ok());
}

TEST(ByteReader, SeekAndSkipStayInside) {
  ByteReader in(kBytes);
  EXPECT_TRUE(in.Seek(8));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(in.Seek(2));
  EXPECT_EQ(in.U8(), 0x03);
  EXPECT_TRUE(in.Skip(4));
  EXPECT_EQ(in.Remaining(), 1u);
  // Seek(2), one byte and Skip(4) lead to position 7 of 8. Skipping 2 does not fit, and the reader
  // stays at 7 instead of moving to the end.
  EXPECT_FALSE(in.Skip(2));
  EXPECT_EQ(in.Position(), 7u);

  ByteReader far(kBytes);
  EXPECT_FALSE(far.Seek(9));
  EXPECT_FALSE(ByteReader(kBytes).Skip(SIZE_MAX));
}

TEST(ByteReader, FixedWidthNames) {
  const std::array<uint8_t, 10> raw = {'K', 'i', 'c', 'k', 0, 'x', 'y', 'A', 'B', 'C'};
  ByteReader in(raw);
  EXPECT_EQ(in.Name(7), "Kick");  // bytes after the zero are padding
  EXPECT_EQ(in.Position(), 7u);
  EXPECT_EQ(in.Name(3), "ABC");  // a full field has no terminator
  // A failed name and a blank name both come back as an empty string; only Failed() tells them
  // apart.
  EXPECT_EQ(in.Name(1), "");
  EXPECT_TRUE(in.Failed());
}

TEST(ByteReader, MagicsIgnoreLetterCase) {
  const std::array<uint8_t, 6> raw = {'e', 'X', 't', 'm', 'Z', 'Z'};
  ByteReader in(raw);
  EXPECT_TRUE(in.PeekMagicIs("EXTM"));
  EXPECT_EQ(in.Position(), 0u);
  EXPECT_TRUE(in.MagicIs("EXTM"));
  // The mismatch still consumes its two bytes, the last ones. That is why the one-letter checks
  // below find no data and the reader ends up failed.
  EXPECT_FALSE(in.MagicIs("ab"));
  EXPECT_TRUE(in.Ok());  // a different magic is an answer, not a read error
  EXPECT_FALSE(in.PeekMagicIs("x"));
  EXPECT_FALSE(in.MagicIs("x"));
  EXPECT_TRUE(in.Failed());
}

TEST(ByteReader, SubReaderIsLimitedToItsChunk) {
  ByteReader in(kBytes);
  in.Skip(1);
  // The chunk covers bytes 1 to 3 (02 03 04), and the outer reader steps past all of it at once,
  // however much of the chunk is read later.
  ByteReader chunk = in.Sub(3);
  EXPECT_EQ(in.Position(), 4u);
  EXPECT_EQ(chunk.Size(), 3u);
  EXPECT_EQ(chunk.U16BE(), 0x0203);
  EXPECT_EQ(chunk.U16LE(), 0);  // would cross the chunk's end
  EXPECT_TRUE(chunk.Failed());
  EXPECT_TRUE(in.Ok());  // the outer reader is not affected
  EXPECT_EQ(in.U8(), 0xF5);

  // The outer reader is at 5 with three bytes left. Asking for 100 fails both readers, so the
  // error cannot be missed by looking at only one of them.
  ByteReader too_long = in.Sub(100);
  EXPECT_TRUE(too_long.Failed());
  EXPECT_EQ(too_long.Size(), 0u);
  EXPECT_TRUE(in.Failed());
}

TEST(ByteReader, SliceDoesNotMove) {
  ByteReader in(kBytes);
  ByteReader s = in.Slice(6, 2);
  EXPECT_EQ(s.U16BE(), 0xF7F8);
  EXPECT_EQ(in.Position(), 0u);
  EXPECT_TRUE(in.Slice(8, 0).Ok());
  EXPECT_TRUE(in.Slice(7, 2).Failed());
  // SIZE_MAX + 2 wraps round to 1, which is below 8, so a bounds check that simply added offset
  // and length would accept this slice and the next.
  EXPECT_TRUE(in.Slice(SIZE_MAX, 2).Failed());
  EXPECT_TRUE(in.Slice(2, SIZE_MAX).Failed());
  EXPECT_TRUE(in.Ok());
}

#pragma pack(push, 1)
// Packing removes the padding: 2 + 4 + 3 = 9 bytes, where normal alignment would put b at offset 4
// and make the struct 12 bytes.
struct TestRecord {
  uint16_t a;
  uint32_t b;
  char name[3];
};
#pragma pack(pop)
static_assert(sizeof(TestRecord) == 9);

TEST(ByteStream, PackedRecordsRoundTrip) {
  ByteWriter out;
  out.Record(TestRecord{0x1234, 0xA1B2C3D4, {'a', 'b', 'c'}});
  ASSERT_EQ(out.Data().size(), 9u);
  EXPECT_EQ(out.Data()[0], 0x34);
  EXPECT_EQ(out.Data()[2], 0xD4);
  ByteReader in(out.Data());
  TestRecord r{};
  ASSERT_TRUE(in.Record(r));
  // The packed members are copied first because EXPECT_EQ takes its arguments by reference, and a
  // reference cannot bind to a packed field that may be misaligned.
  const uint16_t a = r.a;
  const uint32_t b = r.b;
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0xA1B2C3D4u);
  EXPECT_EQ(r.name[2], 'c');
}

TEST(ByteWriter, WritesValuesInBothOrders) {
  ByteWriter out;
  out.U8(0xAA);
  out.U16LE(0x0102);
  out.U16BE(0x0304);
  out.I16LE(-2);
  out.U32LE(0x05060708);
  out.I32BE(-1);
  out.Bytes("RIFF");
  out.Zeros(2);
  const std::vector<uint8_t> expect = {0xAA, 0x02, 0x01, 0x03, 0x04, 0xFE, 0xFF, 0x08, 0x07, 0x06, 0x05,
                                       0xFF, 0xFF, 0xFF, 0xFF, 'R',  'I',  'F',  'F',  0,    0};
  EXPECT_EQ(out.Data(), expect);
}

TEST(ByteWriter, NamesAreCutAndPadded) {
  struct Case {
    std::string_view text;
    size_t width;
    std::vector<uint8_t> bytes;
  };
  // A name takes up exactly its width: shorter text is filled with zeros, longer text is cut and
  // then has no terminator.
  const Case cases[] = {
      {"Kick", 6, {'K', 'i', 'c', 'k', 0, 0}},
      {"Snare drum", 5, {'S', 'n', 'a', 'r', 'e'}},
      {"", 3, {0, 0, 0}},
      {"abc", 0, {}},
  };
  for (const Case& c : cases) {
    ByteWriter out;
    out.Name(c.text, c.width);
    EXPECT_EQ(out.Data(), c.bytes) << c.text;
  }
}

TEST(ByteWriter, PatchesEarlierValuesInsideOnly) {
  ByteWriter out;
  out.Bytes("FORM");
  const size_t at = out.Position();
  out.U32BE(0);
  out.Bytes("8SVX");
  // The size is known only once the chunk is written: position 12, less the field's offset 4 and
  // its own 4 bytes, gives 4, the length of the body.
  EXPECT_TRUE(out.PatchU32BE(at, static_cast<uint32_t>(out.Position() - at - 4)));
  ByteReader in(out.Data());
  in.Skip(4);
  EXPECT_EQ(in.U32BE(), 4u);

  EXPECT_TRUE(out.PatchU32LE(8, 0x11223344));
  EXPECT_TRUE(out.PatchU16LE(0, 0x4142));
  EXPECT_TRUE(out.PatchU16BE(2, 0x4344));
  EXPECT_TRUE(out.PatchU8(11, 0x55));
  // The buffer holds 12 bytes. Four bytes at 8 end exactly at 12, while four at 9 would need a
  // thirteenth. A refused patch changes nothing, as the byte list below confirms.
  EXPECT_FALSE(out.PatchU32LE(9, 0));
  EXPECT_FALSE(out.PatchU16BE(11, 0));
  EXPECT_FALSE(out.PatchU8(12, 0));
  EXPECT_FALSE(out.PatchU32BE(SIZE_MAX, 0));
  const std::vector<uint8_t> expect = {0x42, 0x41, 0x43, 0x44, 0, 0, 0, 4, 0x44, 0x33, 0x22, 0x55};
  EXPECT_EQ(out.Data(), expect);
}

class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so the template must be a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/sorv_bytes_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Removing entries needs write and search permission on the directory. The error_code forms
    // keep a failed cleanup from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  size_t EntriesInDir() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

TEST_F(FileHelpers, WriteThenReadBack) {
  const std::vector<uint8_t> data = {1, 2, 3, 0, 255};
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(dir_ / "song.vq2", data, error)) << error;
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(dir_ / "song.vq2", back, error)) << error;
  EXPECT_EQ(back, data);
  EXPECT_EQ(EntriesInDir(), 1u);  // no temporary file left behind
}

TEST_F(FileHelpers, ReplacingKeepsPermissions) {
  std::string error;
  const std::vector<uint8_t> old_data = {1};
  ASSERT_TRUE(WriteFileReplacing(dir_ / "a.wav", old_data, error));
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a replacement
  // that lost the old mode would show.
  ASSERT_EQ(::chmod((dir_ / "a.wav").c_str(), 0640), 0);
  const std::vector<uint8_t> new_data = {2, 3};
  ASSERT_TRUE(WriteFileReplacing(dir_ / "a.wav", new_data, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "a.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(dir_ / "a.wav", back, error));
  EXPECT_EQ(back, new_data);
}

TEST_F(FileHelpers, FailedWriteLeavesOldFile) {
  std::string error;
  const std::vector<uint8_t> old_data = {7, 7};
  ASSERT_TRUE(WriteFileReplacing(dir_ / "keep.it", old_data, error));
  // A file size limit makes the write itself fail, for every user including root.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, because an unprivileged process may raise that again up to the
  // hard limit.
  small.rlim_cur = 1024;
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. It has to be ignored
  // before the limit is set, so that the write returns an error instead.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> new_data(64 * 1024, 1);
  // The result is stored and checked later, so that the limit and the signal handler are restored
  // before a failed assertion can leave the test.
  const bool ok = WriteFileReplacing(dir_ / "keep.it", new_data, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("keep.it"), std::string::npos);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(dir_ / "keep.it", back, error));
  EXPECT_EQ(back, old_data);
  EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(FileHelpers, ErrorsNameTheFile) {
  std::string error;
  // Starts with one byte to show that a failed read empties the vector too, leaving no old content
  // to be taken for the file's.
  std::vector<uint8_t> back = {1};
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing.xm", back, error));
  EXPECT_TRUE(back.empty());
  EXPECT_NE(error.find("missing.xm"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(dir_, back, error));
  const std::vector<uint8_t> data = {1};
  // The parent directory is missing and is not created for the caller.
  EXPECT_FALSE(WriteFileReplacing(dir_ / "no" / "such.xm", data, error));
  EXPECT_FALSE(WriteFileReplacing(dir_, data, error));
}

TEST_F(FileHelpers, EmptyFile) {
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(dir_ / "empty", {}, error));
  std::vector<uint8_t> back = {1};
  ASSERT_TRUE(ReadWholeFile(dir_ / "empty", back, error));
  EXPECT_TRUE(back.empty());
}

}  // namespace
}  // namespace sorv
