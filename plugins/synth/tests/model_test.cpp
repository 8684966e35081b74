// The parameter records, the module tables and the helpers beneath them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "plugins/synth/midi_queue.h"
#include "plugins/synth/synth_module.h"
#include "plugins/synth/synth_support.h"

namespace {

using namespace sorv::synth;

// The buffer starts as "untouched", so a GetDisplay that writes nothing shows up in the result
// instead of reading as an empty string.
std::string Display(const SynthParam& p) {
  char text[32] = "untouched";
  p.GetDisplay(text, sizeof text);
  return text;
}

TEST(SynthParam, DisplayByKind) {
  struct Case {
    const char* what;
    std::function<void(SynthParam&)> make;
    int value;
    const char* shown;
  };
  // Five level steps make one displayed unit: 45 reads 9.0, -3 reads -0.6, and -51, which is
  // -10.2, drops its decimal to read -10. The lower limit -18 times 5 is -90, and -91, one step
  // below it, reads -oo. In the display cut, -1234 with four decimals is -0.1234 and loses its
  // last digit. Choice texts are cut from one string at a fixed width: with width 6, value 1 takes
  // characters 6 to 11, trailing blanks included.
  const Case cases[] = {
      {"level at minimum", [](SynthParam& p) { p.InitLevel("L", -18, 9, -30); }, -91, "-oo"},
      {"level -30", [](SynthParam& p) { p.InitLevel("L", -18, 9, -30); }, -30, "-6.0"},
      {"level 45", [](SynthParam& p) { p.InitLevel("L", -18, 9, -30); }, 45, "9.0"},
      {"level -51", [](SynthParam& p) { p.InitLevel("L", -18, 9, -30); }, -51, "-10"},
      {"level -3", [](SynthParam& p) { p.InitLevel("L", -18, 9, -30); }, -3, "-0.6"},
      {"three decimals negative", [](SynthParam& p) { p.InitRange("R", "", 0, -1000, 1000, 3, 0); }, -500,
       "-0.500"},
      {"two decimals percent", [](SynthParam& p) { p.InitRange("R", "%", 0, 0, 100, 2, 0); }, 50, "50%"},
      {"two decimals", [](SynthParam& p) { p.InitRange("R", "", 0, -100, 100, 2, 0); }, 99, "0.99"},
      {"display cut", [](SynthParam& p) { p.InitRange("R", "", 0, -10000, 10000, 4, 0, 5); }, -1234,
       "-0.123"},
      {"infinite at maximum",
       [](SynthParam& p) {
         // With three decimals the maximum 10001 would read as a number, 10.001; the flag puts
         // "oo" in its place.
         p.InitRange("R", "sec", 4, 0, 10001, 3, 0);
         p.SetFlag(kInfiniteAtMax);
       },
       10001, "oo"},
      {"note name", [](SynthParam& p) { p.InitNote("N", 0, 128, 0, 60); }, 60, "C3"},
      {"note all", [](SynthParam& p) { p.InitNote("N", 0, 128, 0, 60); }, 128, "all"},
      {"channel", [](SynthParam& p) { p.InitChannel("C", 0, 16, 16); }, 3, "04"},
      {"channel all", [](SynthParam& p) { p.InitChannel("C", 0, 16, 16); }, 16, "all"},
      {"switch", [](SynthParam& p) { p.InitSwitch("S", 0); }, 1, "On "},
      {"choice keeps blanks", [](SynthParam& p) { p.InitChoice("T", "", 0, 2, 6, 0, "Hard  Soft  Modula"); },
       1, "Soft  "},
      {"choice infinite",
       [](SynthParam& p) {
         // The string holds three entries of three characters while the range has nine values, so
         // value 9 has no entry of its own and takes its text from the flag.
         p.InitChoice("V", "", 1, 9, 3, 9, " 1  2 all");
         p.SetFlag(kInfiniteAtMax);
       },
       9, "oo"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh parameter, so no flag or limit carries over, and SetValue replaces
    // the default that make gave it.
    SynthParam p;
    c.make(p);
    p.SetValue(c.value);
    EXPECT_EQ(Display(p), c.shown) << c.what;
  }
  SynthParam text;
  // Of a path only the part after the last separator is shown.
  text.InitText("Path", true);
  text.SetText("C:\\presets/Bass.fxp");
  EXPECT_EQ(Display(text), "Bass.fxp");
  SynthParam noChoices;
  // With an entry width of 0 there is nothing to cut from the string, and GetDisplay leaves the
  // caller's buffer as it was.
  noChoices.InitChoice("X", "", 0, 3, 0, 0, "ABCD");
  EXPECT_EQ(Display(noChoices), "untouched");
}

TEST(SynthParam, PositionsAndClamping) {
  struct Case {
    float curve;
    int minimum, maximum, value;
  };
  // Straight, upward and downward curves, with values near the bottom and right at the maximum.
  // The round trip through a float position may miss the whole-number value by one, hence the
  // tolerance.
  for (const Case c : {Case{0, 0, 100, 37}, Case{4.0f, 40, 20000, 440}, Case{-3.0f, -100, 100, -42},
                       Case{5.0f, 0, 1000, 1}, Case{4.0f, 1, 10000, 10000}}) {
    SynthParam p;
    p.InitRange("R", "", c.curve, c.minimum, c.maximum, 0, c.minimum);
    p.SetValue(c.value);
    const float position = p.Position();
    SynthParam back = p;
    back.SetFromPosition(position);
    EXPECT_NEAR(back.Value(), c.value, 1) << c.curve << " " << c.value;
  }
  SynthParam cutoff;
  cutoff.InitRange("Cutoff", "", 4.0f, 40, 20000, 0, 20000);
  cutoff.SetFromPosition(0.5f);
  EXPECT_LT(cutoff.Value(), 5000);  // a curve of 4 spends the lower half on the low frequencies
  // Positions past 1 clamp to the maximum, just as SetValue clamps -5 to the minimum of 40.
  cutoff.SetFromPosition(7.0f);
  EXPECT_EQ(cutoff.Value(), 20000);
  cutoff.SetValue(-5);
  EXPECT_EQ(cutoff.Value(), 40);
  SynthParam negative;
  negative.InitRange("B", "", 0, -48, 48, 0, 0);
  negative.SetFromPosition(0.0f);
  EXPECT_EQ(negative.Value(), -48);
  // With curve 0 the position is linear: -48 + 0.25 * 96 = -24.
  negative.SetFromPosition(0.25f);
  EXPECT_EQ(negative.Value(), -24);

  // One row of two items. A row index outside the table falls back to row 0, while an item index
  // outside the row gives null, so callers of At must check the result.
  SynthParamTable table(Tag("TEST"), 1, 2);
  table.Row(0)[0].InitSwitch("A", 0);
  EXPECT_EQ(table.Row(-1), table.Row(0));
  EXPECT_EQ(table.Row(5), table.Row(0));
  EXPECT_EQ(table.At(0, 2), nullptr);
  // A module with no table bound ignores writes, reads 0 and hands out null parameters.
  SynthModule unbound;
  unbound.SetParam(0, 0, 5);
  EXPECT_EQ(unbound.GetParam(0, 0), 0);
  EXPECT_EQ(unbound.Param(0, 0), nullptr);
}

TEST(SynthTables, LfoNoteValues) {
  struct Case {
    int value;
    const char* shown;
  };
  // BindTable fills these empty holders with the tables the modules work on. They are declared
  // before the modules, so they are destroyed after them.
  std::unique_ptr<SynthParamTable> full, simple;
  LfoModule lfo;
  SimpleLfoModule chorusLfo;
  lfo.BindTable(full);
  chorusLfo.BindTable(simple);
  EXPECT_EQ(Display(*lfo.Param(0, 5)), " 1/4 ");  // the default
  EXPECT_EQ(Display(*chorusLfo.Param(0, 5)), "Off  ");
  // Three steps halve the note length: 0 is 1/1*, and 12 steps on, four halvings later, comes
  // 1/16*. Value 8 is two halvings plus two steps, 1/4T. The step below the longest note, -13, is
  // Off.
  for (const Case c : {Case{-13, " Off "}, Case{-12, "16/1*"}, Case{0, " 1/1*"}, Case{8, " 1/4T"},
                       Case{12, "1/16*"}, Case{17, "1/32T"}}) {
    lfo.Param(0, 5)->SetValue(c.value);
    EXPECT_EQ(Display(*lfo.Param(0, 5)), c.shown) << c.value;
  }
  EXPECT_EQ(lfo.Param(0, 9)->Kind(), kUndefined);
  EXPECT_EQ(Display(*lfo.Param(0, 8)), "oo");
}

TEST(SynthParam, ChoiceByText) {
  SynthParam type;
  // Entries are four characters wide and numbered from the minimum, 1, so BP12, the fifth, is
  // value 5.
  type.InitChoice("Type ", "", 1, 8, 4, 1, "LP12LP24HP12HP24BP12BP24BR12BR24");
  type.SetText("BP12");
  EXPECT_EQ(type.Value(), 5);
  type.SetText("XX99");
  EXPECT_EQ(type.Value(), 1);
}

TEST(SynthTables, RecordsReadShorterAndLongerRows) {
  std::unique_ptr<SynthParamTable> holder;
  EnvelopeModule envelope;
  envelope.BindTable(holder);
  envelope.Param(0, 1)->SetValue(500);
  // Item 9 is moved off its default of 1, so that the short record below can be seen to reset it
  // rather than leave the old value.
  envelope.Param(0, 9)->SetValue(0);
  std::vector<std::uint8_t> record(holder->RecordSize(0));
  holder->WriteRecord(0, record.data());
  ASSERT_EQ(record.size(), 12u + 10 * 4);
  // Shorter: only the first two items survive; the rest keep their defaults.
  std::vector<std::uint8_t> shorter(record.begin(), record.begin() + 12 + 8);
  holder->ReadRecord(0, shorter.data(), shorter.size());
  EXPECT_EQ(envelope.GetParam(0, 1), 500);
  EXPECT_EQ(envelope.GetParam(0, 9), 1);
  // Longer: the surplus items are ignored.
  std::vector<std::uint8_t> longer = record;
  // The surplus is filled with 0xEE, so that reading it as items would disturb the values.
  longer.resize(record.size() + 16, 0xEE);
  holder->ReadRecord(0, longer.data(), longer.size());
  EXPECT_EQ(envelope.GetParam(0, 9), 0);
  // A value out of range is clamped into the limits.
  StoreWord(record.data() + 12 + 4, 99999);
  // The word just stored, 4 bytes past the 12-byte header, is item 1; its 99999 comes back as the
  // maximum, 10000.
  holder->ReadRecord(0, record.data(), record.size());
  EXPECT_EQ(envelope.GetParam(0, 1), 10000);
}

TEST(SynthTables, TextItemsStayInsideTheRecord) {
  std::unique_ptr<SynthParamTable> holder;
  FilterModule filter;
  filter.BindTable(holder);
  filter.Param(0, 2)->SetValue(6);
  std::vector<std::uint8_t> record(holder->RecordSize(0));
  holder->WriteRecord(0, record.data());
  // The type is text: length word 8 ("BP24" and its zero, padded), then the bytes.
  EXPECT_EQ(LoadWord(record.data() + 20), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data() + 24)), "BP24");
  holder->ReadRecord(0, record.data(), record.size());
  EXPECT_EQ(filter.GetParam(0, 2), 6);
  // Only the four letters change; the length word and the closing zero stay valid, so the text is
  // read in full and then not found.
  std::memcpy(record.data() + 24, "ZZ99", 4);
  holder->ReadRecord(0, record.data(), record.size());
  EXPECT_EQ(filter.GetParam(0, 2), 1);  // not in the list: the default
  StoreWord(record.data() + 20, 4000);  // a length past the record ends it, the rest at defaults
  // Item 3 lies behind the text, so a bad length makes it unreachable. The 100 set here must give
  // way to the default, 20000.
  filter.Param(0, 3)->SetValue(100);
  holder->ReadRecord(0, record.data(), record.size());
  EXPECT_EQ(filter.GetParam(0, 3), 20000);
}

TEST(SynthSupport, ChunkStreamAndTuning) {
  std::uint8_t memory[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  ChunkStream stream;
  // Eight bytes hold words 0 and 1, so index 2 is the first one refused, as are negative indexes.
  stream.Create(8, memory);
  std::uint32_t word = 0;
  EXPECT_TRUE(stream.ReadWord(1, word));
  EXPECT_EQ(word, 2u);
  std::uint32_t* at = nullptr;
  EXPECT_FALSE(stream.WordAt(2, &at));
  EXPECT_FALSE(stream.ReadWord(-1, word));
  TuningTable tuning;
  tuning.Build();
  EXPECT_NEAR(tuning.Frequency(69), 440.0f, 0.01f);
  EXPECT_NEAR(tuning.Frequency(69.5f), (tuning.Frequency(69) + tuning.Frequency(70)) / 2, 0.01f);
  const float slope = tuning.Frequency(127) - tuning.Frequency(126);
  // Above note 127 the table continues in a straight line with the slope of its last step, so 130
  // lies four slopes above 126.
  EXPECT_NEAR(tuning.Frequency(130), tuning.Frequency(126) + 4 * slope, 0.5f);
  SynthRandom random;
  random.Seed(7);
  for (int i = 0; i < 1000; ++i) {
    const float u = random.Unit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(SynthSupport, NeighbourFiles) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "synth_neighbours";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.fxp", "B.fxp", "c.FXP", "notes.txt", "z.ds3"})
    std::ofstream(folder / name) << "x";
  std::ofstream(folder / (std::string(70, 'l') + ".fxp")) << "x";
  const std::string f = folder.string();
  struct Case {
    int direction;
    const char* current;
    const char* answer;  // null: none
  };
  // Direction 1 looks forward and 0 back, in an order that ignores case and without wrapping at
  // the ends. The current file need not exist when looking forward: b0.fxp falls between B.fxp and
  // c.FXP. Looking back from zz.fxp, a missing name past the last file, finds none.
  for (const Case c : {Case{1, "a.fxp", "B.fxp"}, Case{0, "c.FXP", "B.fxp"}, Case{1, "c.FXP", nullptr},
                       Case{0, "a.fxp", nullptr}, Case{1, "b0.fxp", "c.FXP"}, Case{0, "zz.fxp", nullptr},
                       Case{1, "A.FXP", "B.fxp"}}) {
    std::string out;
    const bool found = FindNeighbourFile(c.direction, f + "/" + c.current, out, "fxp");
    EXPECT_EQ(found, c.answer != nullptr) << c.current;
    if (c.answer) {
      EXPECT_EQ(out, f + "/" + c.answer) << c.current;
    }
  }
  const auto before = std::filesystem::current_path();
  EXPECT_EQ(ListFiles(f, "fxp").size(), 3u);  // the 70-character name is skipped, not cut
  EXPECT_EQ(std::filesystem::current_path(), before);
  std::string first;
  EXPECT_TRUE(FirstFile(f, first));
  EXPECT_EQ(first, f + "/a.fxp");
  // A failed search clears the output, so the earlier answer does not linger.
  EXPECT_FALSE(FirstFile(f + "/missing", first));
  EXPECT_EQ(first, "");
}

TEST(SynthSupport, PointerList) {
  int a = 1, b = 2, c = 3;
  PointerList list;
  list.Init();
  EXPECT_FALSE(list.Remove(&a));  // empty
  EXPECT_EQ(list.First(), nullptr);
  // The items are addresses of local variables, so the list must not free what it holds.
  for (int* item : {&a, &b, &c}) list.Append(item);
  EXPECT_TRUE(list.Contains(&b));
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Next(), &b);
  EXPECT_TRUE(list.Remove(&a));  // the cursor stays on b
  EXPECT_EQ(list.Next(), &c);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_FALSE(list.Contains(&a));
  EXPECT_EQ(a, 1);
}

TEST(SynthSupport, SettingsBlobs) {
  setenv("SORVINAXEL_REGISTRY_DIR", (::testing::TempDir() + "/synth_model_registry").c_str(), 1);
  // Each pair of characters gives one byte, but the lower-case pair 0a reads as 0x00, not 0x0A.
  // Blobs are written with upper-case digits, so they read back unchanged.
  ASSERT_TRUE(WriteSettingString("BlobTest", "0aFF"));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadSettingBlob("BlobTest", bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0xFF}));
  const std::uint8_t written[3] = {0x01, 0xAB, 0xFE};
  ASSERT_TRUE(WriteSettingBlob("BlobTest", written, 3));
  std::string text;
  ASSERT_TRUE(ReadSettingString("BlobTest", text));
  EXPECT_EQ(text, "01ABFE");
  ASSERT_TRUE(WriteSettingString("Long", std::string(400, 'A')));
  text = "kept";
  EXPECT_FALSE(ReadSettingString("Long", text));  // longer than the 319-byte room
  EXPECT_EQ(text, "kept");
  std::uint32_t n = 5;
  // A missing number counts as a successful read of 0 and overwrites the caller's 5, unlike the
  // over-long string above, which fails and leaves the text alone.
  EXPECT_TRUE(ReadSettingDword("Missing", n));
  EXPECT_EQ(n, 0u);
}

TEST(SynthQueue, SeventeenthMessageIsDropped) {
  ParamChangeQueue queue;
  const std::uint8_t message[4] = {0x90, 60, 100, 0};
  for (int i = 0; i < 17; ++i) queue.Push(0, message);
  int played = 0;
  queue.Deliver([&](const QueuedMidi& m) { played += m.message[1] == 60; });
  EXPECT_EQ(played, 16);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(SynthQueue, EditorAndRendererPassEveryMessageInOrder) {
  ParamChangeQueue queue;
  constexpr int kMessages = 40;
  // Push drops messages when the queue is full, so this thread waits for room first. It is the
  // only one pushing, so the room it saw cannot be taken before its own Push.
  std::thread editor([&] {
    for (int i = 0; i < kMessages; ++i) {
      while (queue.Count() >= ParamChangeQueue::kCapacity) std::this_thread::yield();
      const std::uint8_t message[4] = {0x90, static_cast<std::uint8_t>(i), 100, 0};
      queue.Push(0, message);
    }
  });
  std::vector<int> played;
  while (static_cast<int>(played.size()) < kMessages) {
    // The second message byte carries the sequence number, which lets the final loop check both
    // loss and order. There are more messages than the queue can hold, so delivery has to run
    // alongside the pushing.
    queue.Deliver([&](const QueuedMidi& m) { played.push_back(m.message[1]); });
    std::this_thread::yield();
  }
  editor.join();
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(played[i], i);
}

TEST(SynthQueue, TwoSidesNeverHoldTheLockTogether) {
  SleepLock lock;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto work = [&](bool audio) {
    for (int i = 0; i < (audio ? 200 : 3); ++i) {
      audio ? lock.LockAudio() : lock.LockWaiting();
      // fetch_add returns the count before this thread entered; anything but 0 means another
      // thread is still inside. The yield gives the others a chance to run while the lock is held.
      if (inside.fetch_add(1) != 0) overlap = true;
      std::this_thread::yield();
      inside.fetch_sub(1);
      audio ? lock.UnlockAudio() : lock.UnlockWaiting();
    }
  };
  std::thread a(work, true), b(work, false), c(work, false);
  a.join();
  b.join();
  c.join();
  EXPECT_FALSE(overlap);
  // Once every lock has been matched by its unlock, the counter must be back at 0.
  EXPECT_EQ(lock.Counter(), 0);
}

}  // namespace
