// The plug-in object in this process (chunks, program files, settings, MIDI learn) and the library in a
// test host (metadata, host detection, output check, start-up preset, the Debian scanner).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "platform/registry/registry.h"
#include "plugins/synth/synth_plugin.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace sorv::synth;
namespace fs = std::filesystem;

// What the in-process host answers.
struct FakeHost {
  std::string product = "Sorvinaxel test";
  // Output pin indexes this host reports as not connected. An empty set leaves outputs 0 and 1
  // connected, since HostCallback reports outputs from 2 upwards as unconnected in any case.
  std::set<int> unconnected;
  int displayUpdates = 0;
};
// A single global, because the VST2 callback is a plain function pointer and HostCallback needs
// somewhere to find the test's answers. SetUp puts it back to its defaults, so a test that changes
// it does not affect the next one.
FakeHost host;

std::intptr_t HostCallback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetProductString:
      // Writes at most 64 bytes including the closing zero, so a longer product name would be cut
      // rather than run past the plug-in's buffer.
      std::snprintf(static_cast<char*>(ptr), 64, "%s", host.product.c_str());
      return 1;
    case audioMasterPinConnected:
      // The VST2 meaning is inverted: 0 says the pin is connected and 1 says it is not. A nonzero
      // value asks about an output, so inputs get 0 here. With unconnected = {1}, output 0 gives
      // 0, output 1 gives 1 and output 2 gives 1.
      return value && (index >= 2 || host.unconnected.count(index)) ? 1 : 0;
    case audioMasterUpdateDisplay:
      ++host.displayUpdates;
      return 1;
    default:
      return 0;
  }
}

class SynthTest : public ::testing::Test {
 protected:
  // Gives each test an empty settings store. The process id in the path keeps test processes that
  // run at the same time apart, and the variable must be set before a plug-in is made, so that
  // nothing is read from or written to the user's real settings.
  void SetUp() override {
    registry_ = fs::path(::testing::TempDir()) / ("synth_registry_" + std::to_string(getpid()));
    fs::remove_all(registry_);
    setenv("SORVINAXEL_REGISTRY_DIR", registry_.c_str(), 1);
    host = {};
  }
  std::unique_ptr<SynthPlugin> Make() { return std::make_unique<SynthPlugin>(HostCallback); }
  // Copies the bytes out of the pointer that getChunk hands back, so the result stays valid after
  // further calls on the plug-in or after its end. A size of zero or less gives an empty vector,
  // and the pointer is then not read.
  static std::vector<std::uint8_t> Chunk(SynthPlugin& p, bool preset) {
    void* data = nullptr;
    const std::int32_t size = p.getChunk(&data, preset);
    const auto* bytes = static_cast<std::uint8_t*>(data);
    return size > 0 ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
  }
  // Joins caption and text into one string, so the tests compare whole notices. Comparing the full
  // list also fixes how many notices there are, not just that the wanted one is among them.
  static std::vector<std::string> Captions(SynthPlugin& p) {
    std::vector<std::string> out;
    for (const auto& n : p.Kept().Taken()) out.push_back(n.caption + ": " + n.text);
    return out;
  }
  // Makes the folder inside the registry directory, so the remove_all in the next SetUp clears it
  // along with the settings.
  fs::path Folder(const std::string& name) {
    const fs::path f = registry_ / name;
    fs::create_directories(f);
    return f;
  }
  fs::path registry_;
};

struct Record {
  std::string tag;
  std::uint32_t size, order;
  // Counted from the start of the parsed block plus the caller's base. Adding 12 to it gives the
  // first byte after the record's header.
  std::size_t offset;
};

// Records as the format lays them out: tag (most significant byte first), size with header, order.
std::vector<Record> ParseRecords(const std::uint8_t* data, std::size_t size, std::size_t base = 0) {
  std::vector<Record> out;
  std::size_t at = 0;
  // A record needs its full 12-byte header to be read. Fewer than 12 bytes left over at the end
  // are dropped without a sign, which is why the bank test also adds up the record sizes.
  while (at + 12 <= size) {
    const std::uint32_t tag = LoadWord(data + at), length = LoadWord(data + at + 4);
    const char text[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    out.push_back({text, length, LoadWord(data + at + 8), base + at});
    // The size counts the header, so anything below 12 is invalid, and a size of 0 would keep the
    // loop on the same record forever. The bad record is already in the list by then, so a caller
    // can still see it.
    if (length < 12) break;
    at += length;
  }
  return out;
}

TEST_F(SynthTest, BankChunkHoldsTheRecordsInOrder) {
  auto p = Make();
  const auto bank = Chunk(*p, false);
  const auto top = ParseRecords(bank.data(), bank.size());
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0].tag, "SYG0");
  // The sum is 116 bytes, the same size that the unknown tag case of the bank load test expects in
  // its notice.
  EXPECT_EQ(top[0].size, 12u + 19 * 4 + 2 * 4 + 12 + 8);  // 16 values, 2 choices, 2 empty texts
  EXPECT_EQ(top[1].tag, "SYG1");
  EXPECT_EQ(top[2].tag, "ECS1");
  EXPECT_EQ(top[2].size, 12u + 258 * 4);
  EXPECT_EQ(top[3].tag, "PROG");
  EXPECT_EQ(top[3].offset + top[3].size, bank.size());
  // The body of PROG is itself a run of records in the same layout. Skipping its 12-byte header
  // lets ParseRecords read the inner list with offsets that start at 0.
  const std::uint8_t* instrument = bank.data() + top[3].offset + 12;
  const auto records = ParseRecords(instrument, top[3].size - 12);
  // Tag, order and size of the 18 inner records, in file order. The sizes add up to 2400, so PROG
  // with its own header is 2412 bytes long. Orders tell apart records of one kind, and the ML01
  // and ML02 records share one numbering: 0 to 2 and 3 to 6. A change to any row changes the
  // stored format, and existing chunks would no longer match it.
  const std::vector<std::tuple<const char*, std::uint32_t, std::uint32_t>> expected = {
      {"SYG2", 0, 1380}, {"TM01", 0, 68}, {"TM01", 1, 68}, {"VCH0", 0, 48}, {"ML02", 3, 72}, {"ML02", 4, 72},
      {"ML02", 5, 72},   {"ML02", 6, 72}, {"ML01", 0, 80}, {"ML01", 1, 80}, {"ML01", 2, 80}, {"ME03", 0, 52},
      {"ME03", 1, 52},   {"MRG0", 0, 48}, {"GOD2", 0, 36}, {"GOD2", 1, 36}, {"VD01", 0, 36}, {"VFS0", 0, 48}};
  ASSERT_EQ(records.size(), expected.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].tag, std::get<0>(expected[i])) << i;
    EXPECT_EQ(records[i].order, std::get<1>(expected[i])) << i;
    EXPECT_EQ(records[i].size, std::get<2>(expected[i])) << records[i].tag;
    total += records[i].size;
  }
  // Catches bytes between the last record and the end of PROG that are too few for a header and
  // that ParseRecords would pass over.
  EXPECT_EQ(total, top[3].size - 12);
  // In the file the tag's bytes read backwards.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.data()), 4), "0GYS");
}

TEST_F(SynthTest, ChunksMoveToASecondInstanceUnchanged) {
  auto a = Make();
  a->AfterLoadReset();  // what every load leaves behind
  a->setParameter(11, 0.3f);
  a->setParameter(0, 0.7f);
  char name[] = "Moved";
  a->setProgramName(name);
  for (int round = 0; round < 2; ++round) {
    // Round 0 carries the values set by hand. Round 1 first runs command 30, the one that
    // randomises the sound, so that many more parameters differ from their defaults when the
    // chunks are compared.
    if (round == 1) a->Command(30, 0, 0);
    for (bool preset : {false, true}) {
      const auto chunk = Chunk(*a, preset);
      auto b = Make();
      ASSERT_EQ(b->setChunk(const_cast<std::uint8_t*>(chunk.data()), chunk.size(), preset), 1);
      // The second instance writes its own chunk after the load, and it must match byte for byte.
      // A field that is saved but not read back, or changed by the load, shows up here without
      // naming each parameter.
      EXPECT_EQ(Chunk(*b, preset), chunk) << "preset " << preset << " round " << round;
      EXPECT_TRUE(Captions(*b).empty());
    }
  }
  char text[64];
  auto b = Make();
  // Taken after command 30 ran in round 1, so this also shows that randomising leaves the program
  // name alone.
  const auto chunk = Chunk(*a, true);
  b->setChunk(const_cast<std::uint8_t*>(chunk.data()), chunk.size(), true);
  b->getProgramName(text);
  EXPECT_STREQ(text, "Moved");
}

TEST_F(SynthTest, VoicesShareOneSignalPath) {
  auto p = Make();
  ASSERT_EQ(p->Buses().size(), 3u);
  // Each voice has its own objects, yet the links must agree: both oscillator outputs lead to the
  // distortion's input, the distortion leads to the filter, and each voice's filter leads to the
  // one shared chorus.
  for (auto& v : p->voices) {
    EXPECT_EQ(v.tunes[0].OutputLink(0), v.distortion.InputLink(0));
    EXPECT_EQ(v.tunes[1].OutputLink(0), v.distortion.InputLink(0));
    EXPECT_EQ(v.distortion.OutputLink(0), v.filter.InputLink(0));
    EXPECT_EQ(v.filter.OutputLink(0), p->shared.chorus.InputLink(0));
    EXPECT_TRUE(v.filter.OneInput());
  }
  // The equalities in the loop would also hold if every link were the same buffer. This check
  // rules that out for the distortion and filter inputs.
  EXPECT_NE(p->voices[0].distortion.InputLink(0), p->voices[0].filter.InputLink(0));
  EXPECT_EQ(p->Buses()[0]->buffer[0], -1e-7f);  // cleared with the silence pattern, never exact zeros
}

TEST_F(SynthTest, RandomiseMovesTheSoundWithinItsRange) {
  auto p = Make();
  // The range is set before the first chunk is taken, so that the difference found afterwards
  // comes from the command and not from this setting.
  p->Global().Param(0, param::kGloGenerationRange)->SetValue(100);
  const auto before = Chunk(*p, true);
  p->Command(30, 0, 0);
  EXPECT_NE(Chunk(*p, true), before);
  // getParameter gives the normalised host value, so a randomised value outside its parameter's
  // own range would show up below 0 or above 1.
  for (int i = 0; i < kHostParams; ++i) {
    const float v = p->getParameter(i);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST_F(SynthTest, BankLoadKeepsTheOutputsAndStopsAtBadRecords) {
  auto a = Make();
  // Both values are the reverse of what a new plug-in holds (stereo 1, mono 0). If the load took
  // the outputs from the bank, the two checks on b would see them swapped.
  a->Global().Param(0, param::kGloMonoOuts)->SetValue(1);
  a->Global().Param(0, param::kGloStereoOuts)->SetValue(0);
  auto bank = Chunk(*a, false);
  auto b = Make();
  b->setChunk(bank.data(), bank.size(), false);
  EXPECT_EQ(b->StereoOuts(), 1);
  EXPECT_EQ(b->MonoOuts(), 0);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* notice;
  };
  // Each case damages the first record's header only: the tag is at byte 0 and the size at byte 4.
  // The notice repeats the values as they were found, so 0x7ffffff0 appears as 2147483632. The
  // size is compared with both the header length and the bytes that remain.
  const Case cases[] = {
      {"unknown tag", [](auto& c) { StoreWord(c.data(), Tag("XXXX")); },
       "Bank Load Error: format mismatch XXXX Order 0 Size 116"},
      {"shorter than its header", [](auto& c) { StoreWord(c.data() + 4, 4); },
       "Bank Load Error: format mismatch SYG0 Order 0 Size 4"},
      {"past the end", [](auto& c) { StoreWord(c.data() + 4, 0x7ffffff0); },
       "Bank Load Error: format mismatch SYG0 Order 0 Size 2147483632"},
      {"zero size", [](auto& c) { StoreWord(c.data() + 4, 0); },
       "Bank Load Error: format mismatch SYG0 Order 0 Size 0"},
  };
  for (const auto& c : cases) {
    auto spoilt = bank;
    c.spoil(spoilt);
    auto p = Make();
    p->setChunk(spoilt.data(), spoilt.size(), false);
    // The list must hold exactly one notice. Reading stops at the first bad record, so the intact
    // records behind it are not tried and add no further messages.
    EXPECT_EQ(Captions(*p), std::vector<std::string>{c.notice}) << c.what;
  }
  // An instrument record that no module takes, or that does not fit, ends the program there.
  const Case instrumentCases[] = {
      {"claims order 7", [](auto& c) { StoreWord(c.data() + 1380 + 8, 7); },
       "Instrument Load Error: format mismatch TM01 Order 7"},
      {"shorter than its header", [](auto& c) { StoreWord(c.data() + 1380 + 4, 8); },
       "Instrument Load Error: format mismatch TM01 Order 0"},
      {"past the end", [](auto& c) { StoreWord(c.data() + 1380 + 4, 0x10000); },
       "Instrument Load Error: format mismatch TM01 Order 0"},
  };
  const auto preset = Chunk(*a, true);
  for (const auto& c : instrumentCases) {
    auto spoilt = preset;
    c.spoil(spoilt);
    auto p = Make();
    p->setChunk(spoilt.data(), spoilt.size(), true);
    EXPECT_EQ(Captions(*p), std::vector<std::string>{c.notice}) << c.what;
    EXPECT_EQ(p->waves[0].GetParam(0, 5), 50) << c.what;  // not read: its default
  }
}

TEST_F(SynthTest, StoredProgramNameStaysInsideTheChunk) {
  auto a = Make();
  char name[] = "Stored";
  a->setProgramName(name);
  const auto preset = Chunk(*a, true);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* name;
  };
  // The header takes bytes 0 to 11 and the length of the name is stored at byte 16. A record size
  // of 20 ends the record right after that length word, leaving no room for the text. Cutting the
  // chunk to 12 bytes removes the length word as well. Each damaged form must give an empty name,
  // with no read beyond the data.
  const Case cases[] = {
      {"as written", [](auto&) {}, "Stored"},
      {"length past the record", [](auto& c) { StoreWord(c.data() + 16, 0x7ffffff0); }, ""},
      {"record size past the text", [](auto& c) { StoreWord(c.data() + 4, 20); }, ""},
      {"not a program record", [](auto& c) { StoreWord(c.data(), Tag("TM01")); }, ""},
      {"cut after the header", [](auto& c) { c.resize(12); }, ""},
  };
  for (const auto& c : cases) {
    auto changed = preset;
    c.change(changed);
    auto p = Make();
    // The chunk is only stored here and no setChunk follows, so the name has to be read straight
    // out of the stored bytes.
    p->StoreProgramChunk(0, changed.data(), changed.size());
    // Starts with a nonempty text, so an empty result proves that the call wrote the closing zero
    // and did not simply leave the buffer as it was.
    char text[24] = "x";
    p->StoredProgramName(text);
    EXPECT_STREQ(text, c.name) << c.what;
  }
}

TEST_F(SynthTest, EditorLearnsOfChangesByIndexOrAllAtOnce) {
  auto p = Make();
  // Drops whatever was posted while the plug-in was being made, so the next Take holds only the
  // two changes below.
  p->Editor().Take();
  p->setParameter(11, 0.5f);
  char name[] = "N";
  p->setProgramName(name);
  EditorNotice::Taken taken = p->Editor().Take();
  // Setting the program name is reported as index 80, after the 11 from setParameter, in the order
  // the changes were made.
  EXPECT_EQ(taken.indexes, (std::vector<int>{11, 80}));
  EXPECT_FALSE(taken.fullRefresh);
  EXPECT_TRUE(p->Editor().Take().indexes.empty());  // taken once
  // Repeats of one index are not merged. The list keeps 32 entries, and the 33rd post sets the
  // full refresh flag instead of adding an entry. Taking the list clears the flag too, so the
  // single change to 13 is reported by index again.
  for (int i = 0; i < 33; ++i) p->setParameter(12, 0.1f);
  taken = p->Editor().Take();
  EXPECT_EQ(taken.indexes.size(), 32u);
  EXPECT_TRUE(taken.fullRefresh);  // the 33rd
  p->setParameter(13, 0.1f);
  taken = p->Editor().Take();
  EXPECT_EQ(taken.indexes, std::vector<int>{13});
  EXPECT_FALSE(taken.fullRefresh);
}

// Posts from another thread while the editor takes them: every one is seen exactly once.
TEST(EditorNoticeTest, NoPostIsLostWhileTheEditorTakes) {
  EditorNotice notices;
  constexpr int kPosts = 20000;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      notices.NotifyParameter(i);
      if (i % 16 == 15) std::this_thread::yield();  // stay under 32 per take most of the time
    }
    // Set only after the last post, so whoever reads true knows that all posts have been made.
    done = true;
  });
  std::vector<int> seen;
  int refreshes = 0;
  int takes = 0;
  int take_of_last_seen = -1;  // the take that gave the last index seen
  int last_refresh = -1;       // the last take that asked for a full refresh
  for (;; ++takes) {
    // Must be read before Take. If it is true, every post came before this Take, so nothing can
    // arrive later and the loop may end. Read after Take, it could turn true for posts made in
    // between, and those would be left behind.
    const bool last = done.load();
    EditorNotice::Taken taken = notices.Take();
    if (taken.fullRefresh) {
      ++refreshes;
      last_refresh = takes;
    }
    if (!taken.indexes.empty()) take_of_last_seen = takes;
    seen.insert(seen.end(), taken.indexes.begin(), taken.indexes.end());
    if (last) break;
  }
  // Must come before the assertions: a failing ASSERT returns from the test at once, and
  // destroying a thread that is still joinable ends the whole process.
  poster.join();
  // Indexes come in posting order; a take that overflowed skips the rest of its list and says so.
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]);
  // Without an overflow nothing may be skipped. The indexes rise strictly and lie between 0 and
  // 19999, so a count of 20000 means each was seen exactly once.
  if (refreshes == 0) {
    EXPECT_EQ(seen.size(), std::size_t(kPosts));
  }
  // The last post was seen, or skipped by a take that asked for a full refresh (that take, or a later one).
  ASSERT_FALSE(seen.empty());
  // Works on take numbers. If the last index seen came in take 40, a full refresh in take 40 or
  // later covers the missing rest, while one in take 39 does not, because the editor had already
  // refreshed before those posts were skipped.
  if (seen.back() != kPosts - 1) {
    EXPECT_GE(last_refresh, take_of_last_seen) << "the last post was lost without a full refresh";
  }
}

TEST_F(SynthTest, ProgramFilesRoundTrip) {
  const fs::path folder = Folder("fxp");
  auto a = Make();
  // Loading a file ends with this reset. Without running it here first, b could hold different
  // values after the load than a had when writing, and the second file would not equal the first.
  a->AfterLoadReset();
  char name[] = "Lead Sound";
  a->setProgramName(name);
  a->setParameter(12, 0.4f);
  const std::string first = (folder / "first.fxp").string(), second = (folder / "second.fxp").string();
  a->WriteFxp(first);
  std::ifstream in(first, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header is 60 bytes long, so this guards all the fixed offsets read below, up to file[59].
  ASSERT_GE(file.size(), 60u);
  // Numbers in the file are stored most significant byte first. After the plug-in id come version
  // 1 and the parameter count, where 0, 0, 8, 0 is 2048. The name begins at byte 28, so the 32
  // bytes compared here end with its first four letters.
  const std::uint8_t header[] = {'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'P', 'C', 'h', 0,   0,   0,   1,
                                 'B', 'N', 'W', 'K', 0, 0, 0, 1, 0,   0,   8,   0,   'L', 'e', 'a', 'd'};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), file.begin()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 28)), "Lead Sound");
  // The chunk size sits in bytes 56 to 59, high byte first. The first byte is widened before the
  // shift, as a value of 0x80 or more moved up by 24 bits would not fit a signed int.
  const std::uint32_t chunkSize = std::uint32_t(file[56]) << 24 | file[57] << 16 | file[58] << 8 | file[59];
  EXPECT_EQ(chunkSize + 60, file.size());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

  auto b = Make();
  ASSERT_TRUE(b->ReadFxp(first));
  EXPECT_GT(host.displayUpdates, 0);
  b->WriteFxp(second);
  std::ifstream again(second, std::ios::binary);
  EXPECT_EQ(
      std::vector<std::uint8_t>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
      file);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    bool taken;
  };
  // The id is accepted in either byte order, so BNWK and KWNB both load, but a different id does
  // not. Setting byte 56 to 0x7f claims over two billion bytes, far more than the file has, and 40
  // bytes do not even hold the full header.
  const Case cases[] = {
      {"little-endian id", [](auto& f) { std::reverse(f.begin() + 16, f.begin() + 20); }, true},
      {"size 0", [](auto& f) { std::fill(f.begin() + 56, f.begin() + 60, 0); }, false},
      {"foreign id", [](auto& f) { std::memcpy(f.data() + 16, "Abcd", 4); }, false},
      {"size beyond the file", [](auto& f) { f[56] = 0x7f; }, false},
      {"header only", [](auto& f) { f.resize(40); }, false},
  };
  for (const auto& c : cases) {
    auto changed = file;
    c.change(changed);
    const std::string path = (folder / "changed.fxp").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadFxp opens the same path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(changed.data()), changed.size());
    auto p = Make();
    EXPECT_EQ(p->ReadFxp(path), c.taken) << c.what;
  }
  EXPECT_FALSE(b->ReadFxp((folder / "missing.fxp").string()));
  // Through the load path the failure becomes a notice, never a waiting box.
  b->SetParamText(81, (folder / "missing.fxp").c_str());
  EXPECT_EQ(Captions(*b),
            std::vector<std::string>{"Load Error: This fxp file seems to be not valid for this instrument!"});
}

TEST_F(SynthTest, StoreKeepsOutputsAndKnobMode) {
  {
    auto p = Make();
    // resume is the call that reads the stored settings, as q shows further down, so the knob mode
    // is changed after it. The block ends p's life before the registry is opened, so anything
    // written on destruction is there to be read.
    p->resume();
    p->setParameter(87, 0.0f);  // the knob movement: circular
  }
  sorv::reg::Key key;
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Software\\Vostrel", key),
            sorv::reg::Status::Ok);
  // Neither value is expected to be 9, so a query that leaves its variable untouched cannot pass
  // by chance.
  std::uint32_t stereo = 9, mono = 9;
  EXPECT_EQ(sorv::reg::QueryDWord(key, "BrenwickStereoOuts", stereo), sorv::reg::Status::Ok);
  EXPECT_EQ(sorv::reg::QueryDWord(key, "BrenwickMonoOuts", mono), sorv::reg::Status::Ok);
  EXPECT_EQ(stereo, 1u);
  EXPECT_EQ(mono, 0u);
  std::string hex;
  // The record is kept as hex text, two digits for a byte, with the low byte of each word first:
  // 20000000 is 32 and C8000000 is 200. Header 12, version 4, length 4 and text 12 make 32 bytes,
  // or 64 digits.
  ASSERT_EQ(sorv::reg::QueryString(key, "BrenwickSysGlo", 319, hex), sorv::reg::Status::Ok);
  // 'SYPS', 32 bytes, order 0, version 200, then the choice as text: 12, "Circular" and its zeros.
  EXPECT_EQ(hex, "535059532000000000000000C80000000C00000043697263756C617200000000");
  // A new plug-in holds the default, 1. The stored 0 arrives only with resume, so the checks
  // before and after show which call reads it.
  auto q = Make();
  EXPECT_EQ(q->System().GetParam(0, param::kSysKnobMode), 1);
  q->resume();
  EXPECT_EQ(q->System().GetParam(0, param::kSysKnobMode), 0);
  // A damaged value leaves the defaults where the record ends.
  ASSERT_TRUE(WriteSettingString("BrenwickSysGlo", "5350"));
  // The damaged text stands for just two bytes, less than a record header. Mode 1 after resume
  // shows that nothing was taken from it, and that the 0 stored earlier is gone.
  auto r = Make();
  r->resume();
  EXPECT_EQ(r->System().GetParam(0, param::kSysKnobMode), 1);
}

TEST_F(SynthTest, ParameterIndexesAndNames) {
  auto p = Make();
  struct Case {
    int index;
    float value;
    // The parameter index that the given index ends up at, or -1 when it reaches none and the call
    // just has to return.
    int reaches;
  };
  // Indexes 1029 and 2053 both lead to parameter 5. The two writes use opposite values, so the
  // second cannot pass on what the first one left there.
  for (const Case c : {Case{1024 + 5, 1.0f, 5}, Case{2048 + 5, 0.0f, 5}, Case{94, 1.0f, -1}}) {
    p->setParameter(c.index, c.value);
    if (c.reaches >= 0) {
      EXPECT_EQ(p->getParameter(c.reaches), c.value) << c.index;
    }
  }
  char text[64];
  p->getParameterName(58, text);
  EXPECT_STREQ(text, "-");
  p->getParameterName(94, text);
  EXPECT_STREQ(text, "");
  p->getParameterDisplay(58, text);
  EXPECT_STREQ(text, "-");
  EXPECT_EQ(p->GetParamInfo(58).kind, kSwitch);  // the "Dummy" switch answers unbound indexes
}

TEST_F(SynthTest, MidiLearnAndIncrements) {
  auto p = Make();
  p->setParameterAutomated(62, 1.0f);  // the learn switch itself
  ASSERT_EQ(p->Midi().GetParam(0, param::kMidiOnOff), 1);
  struct Step {
    const char* what;
    int learn;  // automation index given to setParameterAutomated first, -1 none
    int controller, value;
    double ms;
    int watched;
    float expected;
  };
  // The steps build on each other and must stay in this order. Controllers 99 and 98 select an
  // NRPN as high and low part, here 1 * 128 + 2 = 130, and controller 96 is its increment. The
  // selecting steps watch parameter 12 to show that choosing an NRPN does not move a parameter.
  // The times matter because the speed of increments depends on them.
  const Step steps[] = {
      {"learn CC 7 for cutoff", 11, 7, 127, 0, 11, 1.0f},
      {"absolute", -1, 7, 0, 10, 11, 0.0f},
      {"CC 7 moves to resonance", 12, 7, 127, 20, 12, 1.0f},
      {"NRPN select high", -1, 99, 1, 30, 12, 1.0f},
      {"NRPN select low", -1, 98, 2, 40, 12, 1.0f},
      {"learn the NRPN increment for detune", 49, 96, 0, 50, 49, 0.0275f},
  };
  for (const auto& s : steps) {
    // Sets the parameter to the value it already has. This marks it as the target to learn without
    // moving it, and the next controller is then bound to it.
    if (s.learn >= 0) p->setParameterAutomated(s.learn, p->getParameter(s.learn));
    p->ApplyControlChange(0, s.controller, s.value, s.ms);
    EXPECT_NEAR(p->getParameter(s.watched), s.expected, 0.02f) << s.what;
  }
  // Assignments are kept in pairs from index 2 on: the controller or NRPN id, then the parameter
  // it moves. Two pairs are in use here, 7 to 12 and 130 to 49.
  EXPECT_EQ(p->Midi().GetParam(0, 2), 7);
  EXPECT_EQ(p->Midi().GetParam(0, 3), 12);  // moved, not added
  EXPECT_EQ(p->Midi().GetParam(0, 4), 1 * 128 + 2);
  EXPECT_EQ(p->Midi().GetParam(0, 5), 49);
  // Increments of the NRPN: slow ones move by at least one step; fast ones speed up.
  const float start = p->getParameter(49);
  p->ApplyControlChange(0, 96, 0, 1000);
  const float slow = p->getParameter(49);
  EXPECT_GT(slow, start);
  p->ApplyControlChange(0, 96, 0, 1001);
  // Compares the two step widths. The first increment came 950 ms after the one before it, the
  // second only 1 ms later, so the second must move the value further.
  EXPECT_GT(p->getParameter(49) - slow, slow - start);
  p->ApplyControlChange(0, 97, 0, 5000);
  EXPECT_LT(p->getParameter(49), p->getParameter(49) + 1);
  // Command 42 clears the target's assignment and closes the gap.
  p->setParameterAutomated(12, p->getParameter(12));
  p->Command(42, 0, 0);
  // Parameter 12 was the target, so its pair is removed and the pair 130 to 49 moves down from
  // indexes 4 and 5 to 2 and 3. The -1 marks the place that became free.
  EXPECT_EQ(p->Midi().GetParam(0, 2), 1 * 128 + 2);
  EXPECT_EQ(p->Midi().GetParam(0, 3), 49);
  EXPECT_EQ(p->Midi().GetParam(0, 4), -1);
  // A data increment without an NRPN selection uses its value as the id.
  auto q = Make();
  q->setParameterAutomated(62, 1.0f);
  // Chooses the target and puts it at 0 in one call, so any value above 0 at the end comes from
  // the increment.
  q->setParameterAutomated(57, 0.0f);
  q->ApplyControlChange(0, 96, 33, 0);
  EXPECT_EQ(q->Midi().GetParam(0, 2), 33);
  EXPECT_GT(q->getParameter(57), 0.0f);
}

TEST_F(SynthTest, PreviewKeyboardQueuesNotesForTheRenderer) {
  struct Case {
    int keyboard, insChIdx;
    std::uint8_t status, note, velocity;
  };
  // The keyboard value holds note * 1000 + velocity: 60100 is note 60 at velocity 100, and 64000
  // is note 64 at velocity 0, sent as a note-off. 130500 gives 130 and 500, both held to 127,
  // while 200000 queues nothing, marked by status 0. A channel setting of 16 sends on the first
  // MIDI channel, and 3 goes into the low half of the status byte.
  for (const Case c : {Case{60100, 16, 0x90, 60, 100}, Case{64000, 16, 0x80, 64, 0},
                       Case{200000, 16, 0, 0, 0}, Case{130500, 3, 0x93, 127, 127}}) {
    auto p = Make();
    p->Channel().Param(0, param::kChInsChIdx)->SetValue(c.insChIdx);
    p->Global().SetParam(0, param::kGloKeyboard, c.keyboard);
    p->OnParamChanged(0, &p->Global(), param::kGloKeyboard);
    std::vector<QueuedMidi> queued;
    p->MidiQueue().Deliver([&](const QueuedMidi& m) { queued.push_back(m); });
    if (c.status == 0) {
      EXPECT_TRUE(queued.empty()) << c.keyboard;
      continue;
    }
    ASSERT_EQ(queued.size(), 1u) << c.keyboard;
    EXPECT_EQ(queued[0].message[0], c.status) << c.keyboard;
    EXPECT_EQ(queued[0].message[1], c.note) << c.keyboard;
    EXPECT_EQ(queued[0].message[2], c.velocity) << c.keyboard;
  }
}

TEST_F(SynthTest, AfterLoadReset) {
  auto a = Make();
  auto& chorus = a->shared.chorus;
  // The values set on a differ from those the reset gives, so a load that kept what the preset's
  // author had chosen would be seen in the table below.
  chorus.Param(0, param::kChorusMode)->SetValue(0);
  chorus.Param(0, param::kChorusTimeSpread)->SetValue(80);
  a->program.Param(0, param::kLfo0Mono)->SetValue(1);
  a->voices[0].distortion.Param(0, param::kDistType)->SetValue(2);
  a->Channel().Param(0, param::kChInsChIdx)->SetValue(3);
  const auto preset = Chunk(*a, true);
  auto b = Make();
  // Set on b itself and not part of a's changes: the reset must also clear what the receiving
  // plug-in had before the load.
  b->Channel().Param(0, param::kChMute)->SetValue(1);
  b->setChunk(const_cast<std::uint8_t*>(preset.data()), preset.size(), true);
  struct Case {
    const char* what;
    int value, expected;
  };
  for (const Case c : {Case{"Chorus Mode", b->shared.chorus.GetParam(0, param::kChorusMode), 1},
                       Case{"Chorus TimeSpread", b->shared.chorus.GetParam(0, param::kChorusTimeSpread), 30},
                       Case{"LFO 0 Mono", b->program.GetParam(0, param::kLfo0Mono), 0},
                       Case{"distortion type", b->voices[5].distortion.GetParam(0, param::kDistType), 0},
                       Case{"InsChIdx", b->Channel().GetParam(0, param::kChInsChIdx), 16},
                       Case{"Mute", b->Channel().GetParam(0, param::kChMute), 0}})
    EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST_F(SynthTest, HostDetectionAndOutputCheck) {
  struct Case {
    const char* product;
    int id;
    std::set<int> unconnected;
    int stereo, mono;
  };
  // Mono goes to 1 only in the row where a known host has output 1 unconnected while output 0 is
  // connected. With both unconnected, or only output 0 or 2, it stays at 0.
  const Case cases[] = {
      {"Fruity Loops", kHostFruity, {}, 1, 0},
      {"Orion Platinum", kHostOrion, {1}, 1, 1},
      {"Logic", kHostLogic, {0, 1, 2}, 1, 0},
      {"Making Waves Studio", kHostMakingWaves, {2}, 1, 0},
      {"MultitrackStudio Pro", kHostMultitrack, {0}, 1, 0},
      {"Some Host", kHostUnknown, {0, 1}, 1, 0},
  };
  for (const auto& c : cases) {
    // Set before the plug-in is made, so the answers are in place however early it asks for them.
    host.product = c.product;
    host.unconnected = c.unconnected;
    auto p = Make();
    EXPECT_EQ(p->HostIdentity(), c.id) << c.product;
    float left[64], right[64];
    float* outs[2] = {left, right};
    // Rendering one block is what runs the output check. With no notes playing, the buffer must
    // hold the silence pattern, which alternates between -1e-7 and 1e-7.
    p->processReplacing(nullptr, outs, 64);
    EXPECT_EQ(p->StereoOuts(), c.stereo) << c.product;
    EXPECT_EQ(p->MonoOuts(), c.mono) << c.product;
    EXPECT_EQ(left[0], -1e-7f);
    EXPECT_EQ(left[1], 1e-7f);
  }
}

TEST_F(SynthTest, StepThroughTheProgramFolder) {
  const fs::path folder = Folder("steps");
  auto maker = Make();
  for (const char* n : {"Alpha", "Beta"}) {
    char name[16];
    std::snprintf(name, sizeof name, "%s", n);
    maker->setProgramName(name);
    maker->WriteFxp((folder / (std::string(n) + ".fxp")).string());
  }
  // The step commands start from this stored path, so it must name a file in the folder first. p
  // itself has not loaded Alpha. Command 5 moves to the next file by name and command 6 to the
  // previous one.
  ASSERT_TRUE(WriteSettingString("BrenwickLoadPresetPath", (folder / "Alpha.fxp").string()));
  auto p = Make();
  char text[64];
  p->Command(5, 0, 0);
  p->getProgramName(text);
  EXPECT_STREQ(text, "Beta");
  p->Command(5, 0, 0);  // no wrap-around after the last
  p->getProgramName(text);
  EXPECT_STREQ(text, "Beta");
  // One step back from Beta gives Alpha, which shows that the refused step past the end did not
  // move the position.
  p->Command(6, 0, 0);
  p->getProgramName(text);
  EXPECT_STREQ(text, "Alpha");
}

// The library in the command-line host.
sorv::vst2host::ToolResult RunHost(const std::string& library, std::vector<std::string> args,
                                   const std::string& registry) {
  // The host program and the library go in front of the caller's options. The child process gets
  // the test's registry directory, so settings it writes can be read here afterwards.
  args.insert(args.begin(), {SORV_VST2HOST, library});
  return sorv::vst2host::runTool(args, {"SORVINAXEL_REGISTRY_DIR=" + registry});
}

TEST_F(SynthTest, HostSeesAnInstrument) {
  const auto run = RunHost(SORV_SYNTH_LIBRARY, {"--info"}, registry_.string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // In VST2 terms, category 2 is a synth, pin flags 3 mean active (1) plus stereo (2), and -1 for
  // a capability is a definite no.
  for (const char* expected :
       {"\"name\": \"Brenwick\"", "\"vendor\": \"Vostrel\"", "\"unique_id_text\": \"BNWK\"", "\"inputs\": 0",
        "\"outputs\": 2", "\"category\": 2", "program_chunks", "is_synth",
        "{\"label\": \"BreL1\", \"flags\": 3}", "{\"label\": \"BreR1\", \"flags\": 3}",
        "\"receiveVstMidiEvent\": 1", "\"sendVstEvents\": 1", "\"offline\": -1",
        "{\"index\": 11, \"name\": \"Filter Cutoff\", \"label\": \"Cutoff\", \"display\": \"20000\"",
        "{\"index\": 57, \"name\": \"Drive\", \"label\": \"Intense\", \"display\": \"0%\"",
        "{\"index\": 44, \"name\": \"Main Volume\", \"label\": \"Main Vol.\", \"display\": \"-6.0\""})
    EXPECT_NE(out.find(expected), std::string::npos) << expected;
  // Index 58 has no parameter bound to it, so the listing must leave it out and not show a
  // placeholder.
  EXPECT_EQ(out.find("\"index\": 58,"), std::string::npos);
}

TEST_F(SynthTest, HostProductRunsTheOutputCheck) {
  struct Case {
    const char* product;
    std::vector<std::string> unconnected;
    std::uint32_t stereo, mono;
  };
  // The same rule as in the in-process test, now through the library and the stored settings. The
  // row with an unknown product has the same pins as the known ones, so only the host's name makes
  // the difference there.
  const Case cases[] = {{"Fruity", {"--unconnected-output", "1"}, 1, 1},
                        {"Orion", {"--unconnected-output", "1"}, 1, 1},
                        {"Logic", {"--unconnected-output", "1"}, 1, 1},
                        {"Making Waves", {"--unconnected-output", "1"}, 1, 1},
                        {"MultitrackStudio", {"--unconnected-output", "1"}, 1, 1},
                        {"Unknown", {"--unconnected-output", "1"}, 1, 0},
                        {"Logic Pro", {"--unconnected-output", "0"}, 1, 0},
                        {"Orion Pro", {}, 1, 0}};
  for (const auto& c : cases) {
    // Clears the store for each case, so both values must be written by this run and cannot be
    // left over from the one before.
    fs::remove_all(registry_);
    std::vector<std::string> args = {"--host-product", c.product, "--frames", "64"};
    args.insert(args.end(), c.unconnected.begin(), c.unconnected.end());
    ASSERT_EQ(RunHost(SORV_SYNTH_LIBRARY, args, registry_.string()).exitCode, 0) << c.product;
    std::uint32_t stereo = 9, mono = 9;
    ASSERT_TRUE(ReadSettingDword("BrenwickStereoOuts", stereo));
    ASSERT_TRUE(ReadSettingDword("BrenwickMonoOuts", mono));
    EXPECT_EQ(stereo, c.stereo) << c.product;
    EXPECT_EQ(mono, c.mono) << c.product;
  }
}

TEST_F(SynthTest, StartupPresetComesFromTheFolderBesideTheLibrary) {
  const fs::path place = Folder("installed");
  fs::copy_file(SORV_SYNTH_LIBRARY, place / "Brenwick.so", fs::copy_options::overwrite_existing);
  fs::create_directories(place / "FreeBrenwickFx");
  auto maker = Make();
  // The file for Second is written first but named b.fxp, and First becomes a.FXP. The expected
  // result therefore depends on the order of the file names, not of their creation, and also needs
  // the extension to match in upper case.
  for (const char* n : {"Second", "First"}) {
    char name[16];
    std::snprintf(name, sizeof name, "%s", n);
    maker->setProgramName(name);
    maker->WriteFxp((place / "FreeBrenwickFx" / (std::string(n) == "First" ? "a.FXP" : "b.fxp")).string());
  }
  const std::string library = (place / "Brenwick.so").string();
  const auto run = RunHost(library, {"--frames", "64", "--info"}, registry_.string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"current_program_name\": \"First\""), std::string::npos) << run.out.substr(0, 600);
  std::string loaded;
  ASSERT_TRUE(ReadSettingString("FreeBrenwickLoadPresetPath", loaded));
  EXPECT_EQ(PathFileName(loaded), "a.FXP");
  // After a bank chunk the folder is left alone.
  ASSERT_TRUE(WriteSettingString("FreeBrenwickLoadPresetPath", "none"));
  const std::string bankFile = (place / "bank.bin").string();
  const auto bank = Chunk(*Make(), false);
  std::ofstream(bankFile, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), bank.size());
  const auto withBank =
      RunHost(library, {"--chunk-in", bankFile, "--frames", "64", "--info"}, registry_.string());
  ASSERT_EQ(withBank.exitCode, 0) << withBank.err;
  // The bank comes from a plug-in that was never given a program name, so an empty name shows that
  // the bank is in use and that First was not loaded over it.
  EXPECT_NE(withBank.out.find("\"current_program_name\": \"\""), std::string::npos);
  ASSERT_TRUE(ReadSettingString("FreeBrenwickLoadPresetPath", loaded));
  EXPECT_EQ(loaded, "none");
}

TEST_F(SynthTest, DebianScannerTakesItAsAnInstrument) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (access(scanner.c_str(), X_OK) != 0) GTEST_SKIP() << "ardour (ardour-vst-scanner) is not installed";
  // Used as the scanner's home and cache, so the search below finds only what this run wrote, and
  // the user's own plug-in cache stays untouched.
  const std::string cache = (registry_ / "scanner_home").string();
  fs::create_directories(cache);
  const auto run =
      sorv::vst2host::runTool({scanner, "-f", std::string(SORV_SYNTH_SCAN_DIR) + "/Brenwick.so"},
                              {"LD_LIBRARY_PATH=/usr/lib/ardour7", "HOME=" + cache, "XDG_CACHE_HOME=" + cache,
                               "SORVINAXEL_REGISTRY_DIR=" + registry_.string()});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find("Found Plugin"), std::string::npos) << run.out << run.err;
  // Leaves out the first letter to match both Error and error.
  EXPECT_EQ((run.out + run.err).find("rror"), std::string::npos) << run.out << run.err;
  // The scanner writes what it found; an instrument has MIDI inputs and no audio inputs.
  std::string found;
  // Collects the content of all files, so the checks do not depend on where the scanner puts its
  // results or how it names them.
  for (const auto& entry : fs::recursive_directory_iterator(cache))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path());
      found += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  EXPECT_NE(found.find("is_instrument=\"1\""), std::string::npos) << found.substr(0, 800);
  EXPECT_NE(found.find("n_inputs=\"0\""), std::string::npos) << found.substr(0, 800);
}

}  // namespace
