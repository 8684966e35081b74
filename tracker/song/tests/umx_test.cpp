// Unreal music packages: a package built here around a module's bytes loads exactly like the bare module
// (corpus modules when SORVINAXEL_CORPUS is set, small modules built in code otherwise); the kind names;
// packages without usable tables; damaged packages.
#include "tracker/song/formats/umx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// ---- Package builder --------------------------------------------------------------------------------------

void Put8(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Put8(b, (v >> (8 * i)) & 0xFF);
}
void PutCompact(std::vector<std::uint8_t>& b, std::int64_t value) {
  std::uint64_t v = static_cast<std::uint64_t>(value < 0 ? -value : value);
  std::uint8_t first = static_cast<std::uint8_t>(v & 0x3F);
  if (value < 0) first |= 0x80;
  v >>= 6;
  if (v != 0) first |= 0x40;
  Put8(b, first);
  while (v != 0) {
    std::uint8_t next = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    if (v != 0) next |= 0x80;
    Put8(b, next);
  }
}

struct PackageOptions {
  std::string Kind = "mod";
  std::uint16_t Version = 69;
  bool WithTables = true;
  // Bytes of the music object between its file type and the module's length (the engine's version fields).
  std::vector<std::uint8_t> ObjectFields = {0, 0, 0, 0};
};

struct Package {
  std::vector<std::uint8_t> Bytes;
  std::size_t NamesEnd = 0;
  std::size_t ModuleOffset = 0;
};

// A music package in the layout the engine writes: header, names, the music object (properties ended by
// "None", the file type, the version fields, the module with its length), then the import and export tables.
Package BuildPackage(const std::vector<std::uint8_t>& module, const PackageOptions& o = {}) {
  const std::vector<std::string> names = {o.Kind,   "None",  "Music",   "Core",
                                          "Engine", "Class", "Package", "Tune"};
  const bool prefixed = (o.Version & 0x40) != 0;
  Package p;
  std::vector<std::uint8_t>& b = p.Bytes;
  Put32(b, kUMXSignature);
  Put8(b, o.Version & 0xFF);
  Put8(b, o.Version >> 8);
  Put8(b, 0);
  Put8(b, 0);
  Put32(b, 1);  // flags
  Put32(b, static_cast<std::uint32_t>(names.size()));
  const std::size_t name_offset_at = b.size();
  Put32(b, 0);
  const std::size_t tables_at = b.size();
  for (int i = 0; i < 4; ++i) Put32(b, 0);  // export and import counts and offsets
  b.resize(b.size() + 16 + 4 + 8, 0);       // GUID and one generation
  const auto name_offset = static_cast<std::uint32_t>(b.size());
  std::memcpy(&b[name_offset_at], &name_offset, 4);
  for (const std::string& name : names) {
    if (prefixed) Put8(b, name.size() + 1);
    b.insert(b.end(), name.begin(), name.end());
    Put8(b, 0);
    Put32(b, 0x04070010);
  }

  p.NamesEnd = b.size();
  const std::size_t object_offset = b.size();
  PutCompact(b, 1);  // "None": no properties
  PutCompact(b, 0);  // file type: the first name
  b.insert(b.end(), o.ObjectFields.begin(), o.ObjectFields.end());
  PutCompact(b, static_cast<std::int64_t>(module.size()));
  p.ModuleOffset = b.size();
  b.insert(b.end(), module.begin(), module.end());
  const std::size_t object_size = b.size() - object_offset;

  if (o.WithTables) {
    const auto import_offset = static_cast<std::uint32_t>(b.size());
    // Import 0: the class Music of package Engine (import 1).
    PutCompact(b, 3);
    PutCompact(b, 5);
    Put32(b, static_cast<std::uint32_t>(-2));
    PutCompact(b, 2);
    PutCompact(b, 3);
    PutCompact(b, 6);
    Put32(b, 0);
    PutCompact(b, 4);
    const auto export_offset = static_cast<std::uint32_t>(b.size());
    PutCompact(b, -1);
    PutCompact(b, 0);
    Put32(b, 0);
    PutCompact(b, 7);
    Put32(b, 0x00070004);
    PutCompact(b, static_cast<std::int64_t>(object_size));
    PutCompact(b, static_cast<std::int64_t>(object_offset));
    const std::uint32_t fields[] = {1, export_offset, 2, import_offset};
    std::memcpy(&b[tables_at], fields, sizeof fields);
  }
  return p;
}

// A four-track MOD of one pattern with one note and one sample of 8 bytes.
std::vector<std::uint8_t> TinyMod(const std::string& title) {
  std::vector<std::uint8_t> b(1084 + 1024 + 8, 0);
  std::memcpy(b.data(), title.data(), std::min<std::size_t>(title.size(), 20));
  b[20 + 22] = 0;
  b[20 + 23] = 4;  // 4 words
  b[20 + 25] = 40;
  b[20 + 29] = 1;
  b[950] = 1;
  std::memcpy(&b[1080], "M.K.", 4);
  b[1084] = 0x01;  // period 428, sample 1, effect C20
  b[1085] = 0xAC;
  b[1086] = 0x1C;
  b[1087] = 0x20;
  for (int i = 0; i < 8; ++i) b[1084 + 1024 + i] = static_cast<std::uint8_t>(i * 9);
  return b;
}

// ---- Song snapshot ----------------------------------------------------------------------------------------

template <typename T>
std::vector<std::uint8_t> Raw(const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  return {p, p + sizeof(T)};
}
std::vector<std::uint8_t> Block(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return {0xDE, 0xAD};
  return {data, data + size};
}

// What a module reader leaves in the song, in either mode.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Snapshot() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> t;
  auto add = [&](std::string name, std::vector<std::uint8_t> bytes) {
    t.emplace_back(std::move(name), bytes);
  };
  add("FT2Mode", Raw(FT2Mode));
  add("TrackCount", Raw(TrackCount));
  add("TicksPerLine", Raw(TicksPerLine));
  add("Tempo", Raw(Tempo));
  add("ModuleSamplesPerTick", Raw(ModuleSamplesPerTick));
  add("LinesPerBeat", Raw(LinesPerBeat));
  add("ModuleTitle", Raw(ModuleTitle));
  add("SongLength", Raw(SongLength));
  add("RestartPosition", Raw(RestartPosition));
  add("PatternCount", Raw(PatternCount));
  add("InstrumentCount", Raw(InstrumentCount));
  add("SampleCount", Raw(SampleCount));
  add("OrderList", Raw(OrderList));
  add("PatternRows", Raw(PatternRows));
  add("LoadedModuleFacts", Raw(LoadedModuleFacts));
  const std::size_t pattern_bytes = FT2Mode ? kXMPatternBytes : kPatternBytes;
  for (int p = 0; p < kPatternSlots; ++p)
    add("PatternData " + std::to_string(p), Block(PatternData[p], pattern_bytes));
  add("InstrumentNames", Raw(InstrumentNames));
  add("InstrumentUsed", Raw(InstrumentUsed));
  add("Instruments", Raw(Instruments));
  add("InstrumentSamples", Raw(InstrumentSamples));
  add("InstrumentEnvelopes", Raw(InstrumentEnvelopes));
  add("Samples", Raw(Samples));
  add("SampleNames", Raw(SampleNames));
  for (int s = 0; s < kPoolSamples; ++s)
    add("SampleData " + std::to_string(s), Block(SampleData[s], Samples[s].Length));
  add("XMSamples", Raw(XMSamples));
  add("XMSampleNames", Raw(XMSampleNames));
  for (int i = 1; i <= kXMInstrumentSlots; ++i)
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      add("XMSampleData " + std::to_string(i) + "/" + std::to_string(s),
          Block(XMSampleData[i][s], XMSamples[i][s].Length));
  add("ModuleMessage", Raw(ModuleMessage));
  return t;
}

std::string FirstDifference(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& a,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& b) {
  if (a.size() != b.size()) return "table count";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i].first;
  return {};
}

class UMXTest : public SongFixture {
 protected:
  bool Load(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const fs::path file = folder.Path() / name;
    WriteBytes(file, bytes);
    fakes.Messages.clear();
    return LoadModuleFile(file, false);
  }
  // Loads the bare module and the package around it; both must agree table for table.
  void ExpectPackageLoadsLikeBare(const std::vector<std::uint8_t>& module, const std::string& bare_name,
                                  const PackageOptions& options) {
    ASSERT_TRUE(Load(module, bare_name));
    const auto bare = Snapshot();
    ResetModule(kResetAll);
    ASSERT_TRUE(Load(BuildPackage(module, options).Bytes, "music.umx"));
    EXPECT_TRUE(fakes.Messages.empty());
    EXPECT_EQ(FirstDifference(Snapshot(), bare), "");
    EXPECT_EQ(ModuleStartOffset, 0u);
  }
  ModuleFileFakes fakes;
  ScratchFolder folder;
};

TEST_F(UMXTest, CorpusModulesLoadFromAPackageLikeTheBareFiles) {
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  int loaded = 0;
  for (const char* kind : {"xm", "it", "s3m", "mod"}) {
    const ModuleFormat* format = FindModuleFormat(std::string("x.") + kind);
    ASSERT_NE(format, nullptr);
    if (format->Load == nullptr) continue;  // that reader has not been written yet
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(dir) / kind)) {
      SCOPED_TRACE(entry.path().string());
      PackageOptions options;
      options.Kind = kind;
      ExpectPackageLoadsLikeBare(ReadBytes(entry.path()), entry.path().filename().string(), options);
      ++loaded;
    }
  }
  EXPECT_GT(loaded, 0);
}

TEST_F(UMXTest, PackagedModulesLoadLikeTheBareFiles) {
  struct Case {
    const char* Kind;
    std::uint16_t Version;
    std::vector<std::uint8_t> Fields;
  };
  // Engine versions differ in the fields before the module's length; names with and without lengths.
  const Case cases[] = {{"mod", 69, {0, 0, 0, 0}},
                        {"MOD", 61, {}},
                        {"Mod", 68, {7, 0}},
                        {"mod", 120, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Kind) + " " + std::to_string(c.Version));
    PackageOptions options;
    options.Kind = c.Kind;
    options.Version = c.Version;
    options.ObjectFields = c.Fields;
    ExpectPackageLoadsLikeBare(TinyMod("tiny"), "tiny.mod", options);
  }
  // A module long enough for a length of several bytes.
  std::vector<std::uint8_t> longer = TinyMod("longer");
  longer.resize(longer.size() + 300000, 0x11);
  ExpectPackageLoadsLikeBare(longer, "longer.mod", PackageOptions{});
}

TEST_F(UMXTest, PackagedNativeModuleLoadsLikeTheBareFile) {
  ModuleTitle = "native inside";
  SetTrackCount(3);
  PatternCellAt(PatternData[0], 2, 1)->Note = 49;
  const std::vector<std::uint8_t> native = BuildVQ2Module(folder.Path());
  PackageOptions options;
  options.Kind = "vq2";
  ExpectPackageLoadsLikeBare(native, "native.vq2", options);
  EXPECT_EQ(ModuleTitle, "native inside");
}

TEST_F(UMXTest, FindsTheModuleThroughTheExportTable) {
  const std::vector<std::uint8_t> module = TinyMod("found");
  const Package package = BuildPackage(module);
  UMXModule found;
  ASSERT_EQ(FindUMXModule(package.Bytes, found), UMXFindResult::Found);
  EXPECT_EQ(found.Kind, "MOD");
  EXPECT_EQ(found.Offset, package.ModuleOffset);
  EXPECT_EQ(found.Size, module.size());
}

TEST_F(UMXTest, PackageWithoutTablesIsReadInTheFixedLayout) {
  struct Case {
    std::vector<std::uint8_t> Fields;  // the five bytes and the size field, by the scan's rules
    const char* What;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 0}, "a byte above 15 begins the module"},
      {{1, 0, 0, 0, 0x9A, 0x0C}, "a byte of 1 to 15 ends the size"},
      {{1, 0, 0, 0, 0, 0, 1, 2, 3, 0x05}, "a zero skips three bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::uint8_t> module = TinyMod("fixed");
    module[0] = 'f';  // a title byte above 15
    PackageOptions options;
    options.WithTables = false;
    // The case's bytes stand in for the music object's fields.
    Package package = BuildPackage(module, options);
    std::vector<std::uint8_t> bytes(package.Bytes.begin(),
                                    package.Bytes.begin() + static_cast<std::ptrdiff_t>(package.NamesEnd));
    bytes.insert(bytes.end(), c.Fields.begin(), c.Fields.end());
    const std::size_t module_offset = bytes.size();
    bytes.insert(bytes.end(), module.begin(), module.end());
    UMXModule found;
    ASSERT_EQ(FindUMXModule(bytes, found), UMXFindResult::Found);
    EXPECT_EQ(found.Offset, module_offset);
    ASSERT_TRUE(Load(bytes, "fixed.umx"));
    EXPECT_EQ(ModuleTitle, "fixed");
    EXPECT_EQ(FT2Mode, true);
  }
}

TEST_F(UMXTest, KindNamesAreComparedInUpperCase) {
  PackageOptions options;
  options.Kind = "xm";
  const Package package = BuildPackage(TinyMod("not an xm"), options);
  UMXModule found;
  ASSERT_EQ(FindUMXModule(package.Bytes, found), UMXFindResult::Found);
  EXPECT_EQ(found.Kind, "XM");
  // The XM reader is the one asked: it refuses a MOD as no XM module.
  ModuleTitle = "kept";
  EXPECT_FALSE(Load(package.Bytes, "music.umx"));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::InvalidFormatText));
  EXPECT_EQ(ModuleTitle, "kept");
}

TEST_F(UMXTest, UnknownKindGivesFalseWithoutAMessage) {
  for (const char* kind : {"umx", "Music", "S3MX", "wav", ""}) {
    SCOPED_TRACE(kind);
    PackageOptions options;
    options.Kind = kind;
    ModuleTitle = "kept";
    EXPECT_FALSE(Load(BuildPackage(TinyMod("hidden"), options).Bytes, "music.umx"));
    EXPECT_TRUE(fakes.Messages.empty());
    EXPECT_EQ(ModuleTitle, "kept");
  }
}

TEST_F(UMXTest, KindIsAtMostEightCharacters) {
  PackageOptions options;
  options.Kind = "modmodmodmod";
  UMXModule found;
  ASSERT_EQ(FindUMXModule(BuildPackage(TinyMod("x"), options).Bytes, found), UMXFindResult::Found);
  EXPECT_EQ(found.Kind, "MODMODMO");
}

TEST_F(UMXTest, FileWithoutTheSignatureIsNotAPackage) {
  std::vector<std::uint8_t> bytes = BuildPackage(TinyMod("sig")).Bytes;
  bytes[3] ^= 0x01;
  ModuleTitle = "kept";
  EXPECT_FALSE(Load(bytes, "music.umx"));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::InvalidFormatText));
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Warning);
  EXPECT_EQ(ModuleTitle, "kept");
  for (std::size_t size : {0, 3, 4, 19}) {
    UMXModule found;
    EXPECT_EQ(FindUMXModule(std::span<const std::uint8_t>(bytes.data(), size), found),
              UMXFindResult::NotPackage);
  }
}

TEST_F(UMXTest, DamagedPackagesAreRefusedWithinTheirBounds) {
  const Package whole = BuildPackage(TinyMod("damaged"));
  // Every cut of the package is refused or read without reaching past its end (checked by the sanitizers).
  for (std::size_t size = 4; size < whole.Bytes.size(); size += 37) {
    std::vector<std::uint8_t> cut(whole.Bytes.begin(),
                                  whole.Bytes.begin() + static_cast<std::ptrdiff_t>(size));
    UMXModule found;
    if (FindUMXModule(cut, found) == UMXFindResult::Found) {
      EXPECT_LT(found.Offset, cut.size());
      EXPECT_LE(found.Size, cut.size() - found.Offset);
    }
  }
  // The name table past the end.
  std::vector<std::uint8_t> far = whole.Bytes;
  far[16] = 0xFF;
  far[17] = 0xFF;
  far[18] = 0xFF;
  UMXModule found;
  EXPECT_EQ(FindUMXModule(far, found), UMXFindResult::NoModule);
  ModuleTitle = "kept";
  EXPECT_FALSE(Load(far, "far.umx"));
  EXPECT_EQ(ModuleTitle, "kept");

  // A package cut inside its module: the export table is gone and the module's reader finds it short.
  std::vector<std::uint8_t> short_module(
      whole.Bytes.begin(), whole.Bytes.begin() + static_cast<std::ptrdiff_t>(whole.ModuleOffset + 1500));
  EXPECT_FALSE(Load(short_module, "short.umx"));
  EXPECT_EQ(ModuleTitle, "kept");
  EXPECT_FALSE(fakes.Messages.empty());
}

TEST_F(UMXTest, ExportReachingPastTheFileIsNotUsed) {
  std::vector<std::uint8_t> module = TinyMod("bounds");
  Package package = BuildPackage(module);
  // The export's size field is the second-to-last compact index; make the object claim more than the file.
  std::vector<std::uint8_t> bytes = package.Bytes;
  ASSERT_GT(bytes.size(), 4u);
  bytes.erase(bytes.end() - 4,
              bytes.end());  // drop the size and offset compacts (2 bytes each for this package)
  PutCompact(bytes, 1 << 20);
  PutCompact(bytes, static_cast<std::int64_t>(package.ModuleOffset - 4));
  UMXModule found;
  const UMXFindResult result = FindUMXModule(bytes, found);
  if (result == UMXFindResult::Found) {
    EXPECT_LT(found.Offset, bytes.size());
    EXPECT_LE(found.Size, bytes.size() - found.Offset);
  }
}

TEST_F(UMXTest, ScanOverZerosEndsAtTheFileEnd) {
  PackageOptions options;
  options.WithTables = false;
  Package package = BuildPackage({}, options);
  package.Bytes.resize(package.Bytes.size() + 4096, 0);
  UMXModule found;
  EXPECT_EQ(FindUMXModule(package.Bytes, found), UMXFindResult::NoModule);
  EXPECT_FALSE(Load(package.Bytes, "zeros.umx"));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].first, Text(TextKey::InvalidFormatText));
}

TEST_F(UMXTest, MissingFileGivesTheSystemsMessage) {
  EXPECT_FALSE(ImportUMXModule(folder.Path() / "none.umx"));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Error);
}

}  // namespace
}  // namespace sorv::testing
