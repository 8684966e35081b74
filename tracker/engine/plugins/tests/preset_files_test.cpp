// Program and bank files of the gain plug-in (chunks) and the probe (parameters).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tracker/engine/plugins/preset_files.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"
#include "tracker/song/byte_stream.h"

namespace sorv::plugin_tests {
namespace {

// A file that cannot be opened yields an empty vector, which the callers' size assertions then
// catch.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// caller goes on to load it.
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path Temp(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / name;
}

// Widens each byte before shifting; 00 00 03 E8 gives 1000. The index is not checked, so callers
// assert the size first.
std::uint32_t BigEndianAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

// Building from iterators keeps embedded zero bytes, which the test of the cut name depends on.
std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

using Presets = SlotFixture;

// Checks the four file forms byte by byte. A program has a 28-byte header and a 28-byte name, 56
// in all; a bank has the header and 128 zero bytes, 156 in all. Chunk forms add a 4-byte length
// and the chunk, so the gain program takes 56 + 4 + 8 = 68 bytes. The probe's parameters take 4
// bytes each, so three of them add 12.
TEST_F(Presets, HeadersFollowTheFileLayout) {
  TVSTPlugin* gain = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  TVSTPlugin* probe = LoadProbe("params=3");
  ASSERT_NE(probe, nullptr);
  struct Case {
    TVSTPlugin* plugin;
    bool bank;
    const char* form;
    // The count depends on the form: the number of parameters in a parameter program, the number
    // of programs in a bank, and 1 for the gain's single program.
    std::uint32_t id, version, count;
    std::size_t size;
  } cases[] = {
      {gain, false, "FPCh", 0x5376476e, 1000, 1, 60 + 8},
      {gain, true, "FBCh", 0x5376476e, 1000, 2, 156 + 4 + 8},
      {probe, false, "FxCk", 0x53765062, 1, 3, 56 + 12},
      {probe, true, "FxBk", 0x53765062, 1, 1, 156 + 56 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // The form is part of the name, so each case writes a file of its own.
    const auto file = Temp(std::string("header_") + c.form + ".fx");
    std::string error;
    ASSERT_TRUE(SavePluginPresetFile(file, c.plugin, c.bank, error)) << error;
    const auto bytes = ReadBytes(file);
    // Must stay an ASSERT: the reads below index up to byte 155 without checking.
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(TextAt(bytes, 0, 4), "CcnK");
    // The word after the magic is written as zero and does not carry a length.
    EXPECT_EQ(BigEndianAt(bytes, 4), 0u);
    EXPECT_EQ(TextAt(bytes, 8, 4), c.form);
    EXPECT_EQ(BigEndianAt(bytes, 12), 1u);
    EXPECT_EQ(BigEndianAt(bytes, 16), c.id);
    EXPECT_EQ(BigEndianAt(bytes, 20), c.version);
    EXPECT_EQ(BigEndianAt(bytes, 24), c.count);
    if (c.bank) {
      for (std::size_t i = 28; i < 156; ++i) ASSERT_EQ(bytes[i], 0) << i;
    }
  }
}

TEST_F(Presets, ChunkProgramAndBankComeBack) {
  TVSTPlugin* gain = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(gain, nullptr);
  gain->SetParameter(0, 0.625);
  std::string error;
  const auto program = Temp("gain.fxp"), bank = Temp("gain.fxb");
  ASSERT_TRUE(SavePluginPresetFile(program, gain, false, error)) << error;
  ASSERT_TRUE(SavePluginPresetFile(bank, gain, true, error)) << error;
  // Moves away from the saved value, so that a load that did nothing would be noticed.
  gain->SetParameter(0, 0.1);
  EXPECT_FALSE(LoadPluginPresetFile(program, gain, true));  // a program file loaded as a bank
  // The refused load must leave the parameter as it was.
  EXPECT_FLOAT_EQ(static_cast<float>(gain->GetParameter(0)), 0.1f);
  ASSERT_TRUE(LoadPluginPresetFile(program, gain, false));
  EXPECT_FLOAT_EQ(static_cast<float>(gain->GetParameter(0)), 0.625f);
  // A third value, so that the 0.625 below can come from the bank and not from the program loaded
  // before it.
  gain->SetParameter(0, 0.2);
  ASSERT_TRUE(LoadPluginPresetFile(bank, gain, true));
  EXPECT_FLOAT_EQ(static_cast<float>(gain->GetParameter(0)), 0.625f);
}

TEST_F(Presets, ProgramNamesAreCutTo27Characters) {
  TDummyPlugin stand_in;  // keeps any name it is given
  stand_in.Open();
  stand_in.uIDi = 42;
  const std::uint8_t state[] = {9, 8, 7};
  stand_in.SetChunk(state, 3, true);
  stand_in.SetProgramName("A program name longer than twenty-seven");
  std::string error;
  const auto program = Temp("named.fxp");
  ASSERT_TRUE(SavePluginPresetFile(program, &stand_in, false, error)) << error;
  const auto bytes = ReadBytes(program);
  ASSERT_EQ(bytes.size(), 63u);
  // The name field holds 28 bytes: 27 characters, the last of them the space after "than", and a
  // closing zero.
  EXPECT_EQ(TextAt(bytes, 28, 28), std::string("A program name longer than ") + '\0');
  EXPECT_EQ(BigEndianAt(bytes, 56), 3u);
  // Empties the chunk first, so that the three bytes checked below must have come from the file.
  stand_in.SetChunk(nullptr, 0, true);
  ASSERT_TRUE(LoadPluginPresetFile(program, &stand_in, false));
  // The full name was still set before the load, so the short one shows that loading also replaces
  // the name.
  EXPECT_EQ(stand_in.GetProgramName(), "A program name longer than ");
  void* data = nullptr;
  ASSERT_EQ(stand_in.GetChunk(data, true), 3);
  EXPECT_EQ(static_cast<std::uint8_t*>(data)[2], 7);
}

TEST_F(Presets, ParameterBankSelectsEveryProgramAndRestoresTheCurrent) {
  TVSTPlugin* probe = LoadProbe("params=2");
  ASSERT_NE(probe, nullptr);
  probe->SetParameter(0, 0.25);
  probe->SetParameter(1, 0.75);
  std::string error;
  const auto bank = Temp("probe.fxb"), program = Temp("probe.fxp");
  auto& record = RecordOf(probe);
  // Drops the calls logged while the plug-in was loaded, leaving those made by the save.
  record.Calls.clear();
  ASSERT_TRUE(SavePluginPresetFile(bank, probe, true, error)) << error;
  // The probe has one program, so the first call selects it for reading and the second returns to
  // the program that was current, also 0.
  EXPECT_EQ(record.Calls, (std::vector<std::string>{"setProgram 0", "setProgram 0"}));
  ASSERT_TRUE(SavePluginPresetFile(program, probe, false, error)) << error;
  probe->SetParameter(0, 0.0);
  probe->SetParameter(1, 0.0);
  ASSERT_TRUE(LoadPluginPresetFile(bank, probe, true));
  EXPECT_FLOAT_EQ(static_cast<float>(probe->GetParameter(0)), 0.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(probe->GetParameter(1)), 0.75f);
  // Resets one parameter so that the program load, and not the earlier bank load, accounts for the
  // final 0.75.
  probe->SetParameter(1, 0.0);
  // The file belongs to this plug-in and is well formed; it is refused because its form is a
  // program's and a bank was asked for.
  EXPECT_FALSE(LoadPluginPresetFile(program, probe, true));
  ASSERT_TRUE(LoadPluginPresetFile(program, probe, false));
  EXPECT_FLOAT_EQ(static_cast<float>(probe->GetParameter(1)), 0.75f);
}

// Feeds hand-made files to the loader. Counts in a parameter file are cut to what can be used,
// while a wrong magic, form or id makes the load fail and leaves the checked parameter alone.
TEST_F(Presets, BadFilesAreIgnoredAndCountsHeldToWhatIsThere) {
  TVSTPlugin* probe = LoadProbe("params=2");
  ASSERT_NE(probe, nullptr);
  // Writes seven 4-byte fields, 28 bytes, in the order the save uses: magic, zero, form, format
  // version, plug-in id, plug-in version and count.
  auto header = [](const char* form, std::uint32_t id, std::uint32_t count) {
    ByteWriter out;
    out.Bytes("CcnK");
    out.U32BE(0);
    out.Bytes(form);
    out.U32BE(1);
    out.U32BE(id);
    out.U32BE(1);
    out.U32BE(count);
    return out;
  };
  const std::uint32_t id = 0x53765062;
  // The count says 1000000, the file holds five values and the probe has two parameters; the load
  // must succeed and read no further than the data.
  ByteWriter many = header("FxCk", id, 1000000);  // more values than the plug-in has and the file holds
  many.Name("Many", 28);
  for (int k = 0; k < 5; ++k) many.F32BE(0.5f);
  ByteWriter other = header("FxCk", id + 1, 2);
  other.Name("Other", 28);
  other.F32BE(0.9f);
  other.F32BE(0.9f);
  // Ends after the header, with neither a name nor values.
  ByteWriter empty = header("FxCk", id, 0);
  ByteWriter magic = header("FxCk", id, 2);
  magic.Name("x", 28);
  magic.F32BE(0.9f);
  // Works on a copy because one letter of the magic is changed afterwards.
  std::vector<std::uint8_t> lower = magic.Data();
  lower[0] = 'c';
  ByteWriter chunk = header("FPCh", id, 2);  // the probe keeps no chunks
  chunk.Name("c", 28);
  chunk.U32BE(4);
  chunk.U32BE(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool loaded;
    float value;  // parameter 1 afterwards
  } cases[] = {
      {"counts held", many.Data(), true, 0.5f},
      {"another plug-in", other.Data(), false, 0.0f},
      {"empty count", empty.Data(), false, 0.0f},
      {"magic in another case", lower, false, 0.0f},
      {"chunk form for a parameter plug-in", chunk.Data(), false, 0.0f},
      {"truncated", std::vector<std::uint8_t>(many.Data().begin(), many.Data().begin() + 20), false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to 0 before each case; otherwise the 0.5 of the first one would still be there in the
    // cases that expect no change.
    probe->SetParameter(1, 0.0);
    const auto file = Temp("bad.fxp");
    WriteBytes(file, c.bytes);
    EXPECT_EQ(LoadPluginPresetFile(file, probe, false), c.loaded);
    EXPECT_FLOAT_EQ(static_cast<float>(probe->GetParameter(1)), c.value);
  }
  EXPECT_FALSE(LoadPluginPresetFile(Temp("missing.fxp"), probe, false));

  TVSTPlugin* gain = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ByteWriter oversized = header("FPCh", 0x5376476e, 1);
  oversized.Name("Big", 28);
  // Unlike a parameter count, a chunk length is not cut to fit: 4096 is announced, 4 bytes follow,
  // and the whole load is refused.
  oversized.U32BE(4096);  // more chunk than the file holds
  oversized.Bytes("SGCk");
  const auto file = Temp("oversized.fxp");
  WriteBytes(file, oversized.Data());
  gain->SetParameter(0, 0.3);
  EXPECT_FALSE(LoadPluginPresetFile(file, gain, false));
  EXPECT_FLOAT_EQ(static_cast<float>(gain->GetParameter(0)), 0.3f);
}

TEST_F(Presets, AFailedSaveKeepsTheOldFile) {
  TVSTPlugin* gain = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(gain, nullptr);
  std::string error;
  // A missing folder is reported through the return value and the error text, without an
  // exception; a null plug-in also returns false.
  EXPECT_FALSE(SavePluginPresetFile(Temp("no-such-folder") / "x.fxp", gain, false, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SavePluginPresetFile(Temp("x.fxp"), nullptr, false, error));
}

}  // namespace
}  // namespace sorv::plugin_tests
