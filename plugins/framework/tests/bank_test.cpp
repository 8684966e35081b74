// Programs, banks and the QBPB format: exact bytes, the reader's error codes, data that lies about its
// counts, and the bank hand-over buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugins/framework/bank.h"
#include "plugins/framework/byte_order.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes each program differ in name, values, extra bytes and tag, so that a mixed-up program
// shows. The values are small multiples of 1/256, which a float holds exactly, so they can be
// compared byte for byte.
mppi::BankManager makeBank(int programs, int values, int extra) {
  mppi::BankManager bank;
  bank.set_nbr_programs(programs);
  for (int p = 0; p < programs; ++p) {
    mppi::ProgramSlot& slot = bank.use_program(p);
    slot.set_name(("P" + std::to_string(p)).c_str());
    for (int v = 0; v < values; ++v) slot.values.push_back(static_cast<float>(v + p) / 256.0f);
    slot.extra.assign(static_cast<std::size_t>(extra), static_cast<std::uint8_t>(0x10 + p));
    slot.program_tag = 0x01020300u + static_cast<std::uint32_t>(p);
  }
  return bank;
}

// The buffer has exactly the size that get_size reports, so the tests rely on get_size and write
// agreeing.
Bytes serialize(basic::SerializableInterface& s) {
  Bytes b(static_cast<std::size_t>(s.get_size()));
  EXPECT_EQ(s.write(b.data()), 0);
  return b;
}

// The same name gives the same path, so a test that reuses a name overwrites its earlier file.
std::string tempFile(const char* name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a test reads it back.
void writeFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(ProgramSlot, GoldenBytesOfAProgram) {
  mppi::ProgramSlot p;
  EXPECT_STREQ(p.get_name(), "Default");
  EXPECT_EQ(p.get_nbr_values(), 0);
  p.values.assign(121, 0.0f);
  p.values[0] = 1.0f;
  p.values[120] = 0.5f;
  p.set_name("Echo");
  p.program_tag = 0xA1B2C3D4u;
  // 76 bytes come before the values, and 121 floats of 4 bytes make 484: 560 together.
  ASSERT_EQ(p.get_size(), 560);
  const Bytes b = serialize(p);
  // Big-endian fields: the tag, then the value offset 0x40 = 64, the value count 0x79 = 121 and
  // the count of extra bytes, 0. The name starts at byte 12. The offset counts from there too, so
  // the values begin at 12 + 64 = 76.
  const Bytes head = {0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x40, 0x00, 0x79, 0x00, 0x00, 0x00, 0x00, 'E', 'c', 'h', 'o', 0};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 17), head);
  // The rest of the 64-byte name field must be zero, or equal programs could differ in their
  // bytes.
  for (std::size_t i = 17; i < 76; ++i) ASSERT_EQ(b[i], 0) << i;
  // 1.0f is 0x3F800000 and 0.5f is 0x3F000000, written with the high byte first.
  EXPECT_EQ(Bytes(b.begin() + 76, b.begin() + 80), (Bytes{0x3F, 0x80, 0x00, 0x00}));
  EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{0x3F, 0x00, 0x00, 0x00}));
}

TEST(BankManager, GoldenBytesOfABankAndItsFile) {
  mppi::BankManager bank = makeBank(2, 1, 2);
  // The bank adds 8 bytes of its own, the program count and the stride. Each program takes 76
  // bytes, one float and two extra bytes, so the stride is 82 and the whole is 172.
  EXPECT_EQ(bank.get_size(), 8 + 2 * (76 + 4 + 2));
  const Bytes b = serialize(bank);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0, 0, 0, 2, 0, 0, 0, 82}));
  // program 1 at stride 82: tag, offset, n = 1, m = 2, name "P1", value 1/256, extra bytes
  const std::size_t p1 = 8 + 82;
  EXPECT_EQ(Bytes(b.begin() + p1, b.begin() + p1 + 15),
            (Bytes{1, 2, 3, 1, 0, 0x40, 0, 1, 0, 0, 0, 2, 'P', '1', 0}));
  // Program 1 holds (0 + 1) / 256, which is 0x3B800000 as a float, followed by its two extra bytes
  // of 0x10 + 1.
  EXPECT_EQ(Bytes(b.begin() + p1 + 76, b.end()), (Bytes{0x3B, 0x80, 0, 0, 0x11, 0x11}));

  const std::string path = tempFile("golden.qbpb");
  ASSERT_EQ(mppi::save_bank_file(path, bank), 0);
  const Bytes file = readFile(path);
  ASSERT_EQ(file.size(), 8 + b.size());
  // The file puts the magic and the payload size in front. The size, 172, leaves out these 8 bytes
  // themselves.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'Q', 'B', 'P', 'B', 0, 0, 0, 172}));
  EXPECT_EQ(Bytes(file.begin() + 8, file.end()), b);
  // A finished save must leave no ".tmp" file beside the bank.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(BankManager, RoundTripKeepsEverything) {
  mppi::BankManager bank = makeBank(3, 5, 7);
  const std::string path = tempFile("round.qbpb");
  ASSERT_EQ(mppi::save_bank_file(path, bank), 0);
  mppi::BankManager back;
  // The target starts with a single default program, so a read that is not strict has to take the
  // program count from the file.
  ASSERT_EQ(mppi::load_bank_file(path, back, false), 0);
  ASSERT_EQ(back.get_nbr_programs(), 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_STREQ(back.use_program(p).get_name(), bank.use_program(p).get_name());
    EXPECT_EQ(back.use_program(p).values, bank.use_program(p).values);
    EXPECT_EQ(back.use_program(p).extra, bank.use_program(p).extra);
    EXPECT_EQ(back.use_program(p).program_tag, bank.use_program(p).program_tag);
  }
  // Comparing the whole images also covers the header and the layout, which the loop above does
  // not look at.
  EXPECT_EQ(serialize(back), serialize(bank));
}

TEST(ProgramSlot, AssignmentKeepsTheTargetsTagAndCopyKeepsTheSources) {
  mppi::ProgramSlot a, b;
  a.program_tag = 7;
  a.values = {0.25f};
  a.set_name("A");
  b.program_tag = 9;
  // Assignment carries over the name and the values but leaves b its own tag 9, while the copy
  // constructor below takes the tag 7 along.
  b = a;
  EXPECT_EQ(b.program_tag, 9u);
  EXPECT_EQ(b.values, a.values);
  EXPECT_STREQ(b.get_name(), "A");
  const mppi::ProgramSlot c(a);
  EXPECT_EQ(c.program_tag, 7u);
  mppi::ProgramSlot longName;
  // The name field has 64 bytes with the closing zero, so 100 characters are cut to 63.
  longName.set_name(std::string(100, 'x').c_str());
  EXPECT_EQ(std::strlen(longName.get_name()), 63u);
}

TEST(ProgramSlot, AValueOffsetOtherThan64IsHonoured) {
  mppi::ProgramSlot p;
  p.values = {0.5f, 0.75f};
  p.set_name("Moved");
  Bytes b = serialize(p);
  // Move the values 4 bytes on and say so.
  Bytes moved(b.begin(), b.begin() + 76);
  // The filler is not zero, so a reader that took the values from the fixed byte 76 would get a
  // wrong first value instead of passing by luck.
  moved.insert(moved.end(), 4, 0xEE);
  moved.insert(moved.end(), b.begin() + 76, b.end());
  // The offset sits at byte 4 of the program. 68 counted from byte 12 gives 80, where the values
  // now start.
  mppi::be::put16(moved.data() + 4, 68);
  mppi::ProgramSlot back;
  ASSERT_EQ(back.read(moved.data(), moved.size()), 0);
  EXPECT_EQ(back.values, p.values);
  EXPECT_STREQ(back.get_name(), "Moved");
}

// Every reader's answer on data that is not a bank it may take; the target must stay as it was.
TEST(BankReaders, ErrorCodesLeaveTheBankUnchanged) {
  // Two programs of three values have a stride of 76 + 12 = 88. The payload is 8 + 176 = 184 bytes
  // and the image 192, the sizes that the cases below contradict.
  mppi::BankManager good = makeBank(2, 3, 0);
  const Bytes image = mppi::bank_file_image(good);
  // Each call changes one field in a fresh copy of the image, so a case has a single fault. Image
  // byte 8 holds the program count and byte 12 the stride.
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes b = image;
    mppi::be::put32(b.data() + at, v);
    return b;
  };
  auto with16 = [&](std::size_t at, std::uint16_t v) {
    Bytes b = image;
    mppi::be::put16(b.data() + at, v);
    return b;
  };
  // Program 0 follows the 8 bytes of the file header and the 8 of the bank header. Within it, the
  // value offset is at +4, the value count at +6 and the extra count at +8.
  const std::size_t program0 = 16;
  struct Case {
    const char* what;
    Bytes data;
    bool strict;
    int memory;  // read_bank_memory
  };
  Bytes notQbpb = image;
  notQbpb[0] = 'X';
  Bytes truncated(image.begin(), image.end() - 1);
  // The cases aim at particular checks. A count of 0x40000000 times the stride 88 is a multiple of
  // 2^32, so a 32-bit product would be 0 and seem to fit. One extra byte makes program 0 need 89
  // bytes of its 88, although the data goes on, so the stride has to be the limit.
  const std::vector<Case> cases = {
      {"other magic", notQbpb, false, mppi::kBankNoMagic},
      {"three bytes", Bytes{'Q', 'B', 'P'}, false, mppi::kBankNoMagic},
      {"header only", Bytes(image.begin(), image.begin() + 8), false, mppi::kBankUnreadable},
      {"truncated by one byte", truncated, false, mppi::kBankUnreadable},
      {"count beyond the data", with(8, 3), false, mppi::kBankUnreadable},
      {"count with its top bit", with(8, 0x80000002u), false, mppi::kBankUnreadable},
      {"stride beyond the data", with(12, 0x7FFFFFFFu), false, mppi::kBankUnreadable},
      {"stride of zero", with(12, 0), false, mppi::kBankUnreadable},
      {"count times stride overflowing", with(8, 0x40000000u), false, mppi::kBankUnreadable},
      {"value count beyond its stride", with16(program0 + 6, 40), false, mppi::kBankUnreadable},
      {"negative value count", with16(program0 + 6, 0xFFFF), false, mppi::kBankUnreadable},
      {"extra bytes beyond the stride", with(program0 + 8, 1), false, mppi::kBankUnreadable},
      {"extra bytes with the top bit", with(program0 + 8, 0x80000000u), false, mppi::kBankUnreadable},
      {"negative value offset", with16(program0 + 4, 0x8000), false, mppi::kBankUnreadable},
  };
  for (const Case& c : cases) {
    // The target has another shape than the image, so even a partly applied read would change its
    // bytes. The cases are not strict, so this difference is not itself a reason to refuse.
    mppi::BankManager target = makeBank(4, 1, 1);
    const Bytes before = serialize(target);
    EXPECT_EQ(mppi::read_bank_memory(c.data.data(), c.data.size(), target, c.strict), c.memory) << c.what;
    EXPECT_EQ(serialize(target), before) << c.what;
    // The same bytes as a file.
    const std::string path = tempFile("case.qbpb");
    writeFile(path, c.data);
    const int fileCode = mppi::load_bank_file(path, target, c.strict);
    // The file reader has codes of its own for some of these faults, so only the sign is checked
    // here; FileCodes checks particular ones.
    EXPECT_LT(fileCode, 0) << c.what;
    EXPECT_EQ(serialize(target), before) << c.what;
  }
}

TEST(BankReaders, FileCodes) {
  mppi::BankManager target;
  EXPECT_EQ(mppi::load_bank_file(tempFile("missing.qbpb"), target, false), mppi::kBankCannotOpen);
  const std::string shortHeader = tempFile("short.qbpb");
  // Five bytes are fewer than the 8 of a header, even though the magic is right.
  writeFile(shortHeader, Bytes{'Q', 'B', 'P', 'B', 0});
  EXPECT_EQ(mppi::load_bank_file(shortHeader, target, false), mppi::kBankHeaderShort);
  const std::string other = tempFile("other.qbpb");
  // From a file, a complete header with another magic is expected to give kBankPayloadShort,
  // whereas read_bank_memory answers kBankNoMagic to a wrong magic.
  writeFile(other, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 1, 2, 3});
  EXPECT_EQ(mppi::load_bank_file(other, target, false), mppi::kBankPayloadShort);
  const std::string big = tempFile("big.qbpb");
  // The header claims 0xFFFFFFF0 bytes and two follow. Taken as a signed 32-bit number the size
  // would be -16, which a plain "larger than the file" test would let through.
  writeFile(big, Bytes{'Q', 'B', 'P', 'B', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0});
  EXPECT_EQ(mppi::load_bank_file(big, target, false), mppi::kBankPayloadShort);
  // Saving into a folder that does not exist gives the same code as loading a file that does not
  // exist.
  EXPECT_EQ(mppi::save_bank_file(tempFile("no/such/folder/bank.qbpb"), target), mppi::kBankCannotOpen);
  EXPECT_EQ(mppi::read_bank_resource("no_such_bank", target), mppi::kBankNoResource);
}

TEST(BankReaders, StrictReadsCompareCounts) {
  mppi::BankManager source = makeBank(3, 4, 0);
  const Bytes image = mppi::bank_file_image(source);
  struct Case {
    int programs, values, code;
  };
  // The source has 3 programs of 4 values. The targets with 2 and 4 programs show that a strict
  // read refuses a file with more programs as well as one with fewer.
  for (const Case& c : {Case{3, 4, 0}, Case{2, 4, mppi::kBankProgramCount}, Case{4, 4, mppi::kBankProgramCount},
                        Case{3, 5, mppi::kBankValueCount}}) {
    mppi::BankManager target = makeBank(c.programs, c.values, 0);
    const Bytes before = serialize(target);
    EXPECT_EQ(mppi::read_bank_memory(image.data(), image.size(), target, true), c.code) << c.programs << c.values;
    if (c.code != 0) EXPECT_EQ(serialize(target), before);
    else EXPECT_EQ(serialize(target), serialize(source));
  }
}

TEST(BankManager, ResizingAndAssignment) {
  mppi::BankManager bank;
  ASSERT_EQ(bank.get_nbr_programs(), 1);
  EXPECT_STREQ(bank.use_program(0).get_name(), "Default");
  EXPECT_EQ(bank.use_program(0).get_nbr_values(), 0);
  // Growing the bank fills the new places with default programs, whose tag is 0; the check on
  // program 1 further down relies on that.
  bank.set_nbr_programs(3);
  EXPECT_STREQ(bank.use_program(2).get_name(), "Default");
  mppi::BankManager other = makeBank(2, 1, 0);
  bank.use_program(0).program_tag = 55;
  bank = other;
  ASSERT_EQ(bank.get_nbr_programs(), 2);
  EXPECT_EQ(bank.use_program(0).program_tag, 55u);  // assigned in place
  EXPECT_EQ(bank.use_program(1).program_tag, 0u);
  EXPECT_STREQ(bank.use_program(1).get_name(), "P1");
  // The bank holds two programs at this point, so the first two are assigned in place and only the
  // third is constructed from the source.
  bank = makeBank(3, 1, 0);  // the third program is new: copied with its tag
  EXPECT_EQ(bank.use_program(2).program_tag, 0x01020302u);
}

TEST(LockFreeBuffer, SwitchesSlotsOnlyAfterTheReaderTookOne) {
  basic::LockFreeBuffer<mppi::BankManager> buffer(makeBank(1, 1, 0));
  EXPECT_TRUE(buffer.has_news());  // write 0, read 1
  // The reader has not taken slot 0 yet, so the write index must stay there. The take that follows
  // gets the newer bank of 2 programs, and the first one is never seen.
  buffer.post(makeBank(2, 1, 0));
  EXPECT_EQ(buffer.write_index.load(), 0);
  mppi::BankManager taken;
  ASSERT_TRUE(buffer.take(taken));
  EXPECT_EQ(taken.get_nbr_programs(), 2);
  EXPECT_FALSE(buffer.has_news());
  // With the last bank taken, a post may move on to slot 1. Nothing is left pending, and the
  // reader sees news again.
  buffer.post(makeBank(3, 1, 0));
  EXPECT_EQ(buffer.write_index.load(), 1);
  EXPECT_FALSE(buffer.pending.load());
  EXPECT_TRUE(buffer.has_news());
  ASSERT_TRUE(buffer.take(taken));
  EXPECT_EQ(taken.get_nbr_programs(), 3);
}

}  // namespace
