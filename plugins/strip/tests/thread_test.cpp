// The periodic thread's slot list, its callbacks and removal, the named lock, and the meter views it serves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/strip/meter_view.h"
#include "plugins/strip/periodic_thread.h"

namespace {

// Shared between the thread that runs the callbacks and the test that reads them, hence the atomic
// fields. The two -1 values mean that no call has come yet.
struct Calls {
  std::atomic<int> count{0};
  std::atomic<int> lastIndex{-1};
  std::atomic<int> lastCallCount{-1};
  std::atomic<bool> countsInOrder{true};
};

int record(void* user, std::uint32_t callCount, std::int32_t index) {
  auto* c = static_cast<Calls*>(user);
  // The call number counts from 0, so it has to equal the number of earlier calls. The comparison
  // therefore comes before the increment.
  if (static_cast<int>(callCount) != c->count.load()) c->countsInOrder = false;
  c->lastIndex = index;
  c->lastCallCount = static_cast<int>(callCount);
  // Raised last: once waitForCalls has seen n calls, the index and call number stored by the nth
  // are visible too.
  ++c->count;
  return 0;
}

// Spins with no time limit, so the callback must be registered on a running thread before this is
// called.
void waitForCalls(const Calls& c, int atLeast) {
  while (c.count.load() < atLeast) std::this_thread::yield();
}

class PeriodicThreadTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folder. The
  // variable is set before a test body creates a thread or lock, and the lock test looks for its
  // file there.
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("strip-runtime-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PeriodicThreadTest, SlotCases) {
  // Each step adds (slot 0) or removes a slot; `result` is what an add answers, `count` the list length.
  struct Step {
    char op;
    int slot;
    // Compared for adds only; the removal steps carry a 0 here.
    int result;
    unsigned count;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"three adds, a hole refilled",
       {{'a', 0, 1, 1}, {'a', 0, 2, 2}, {'a', 0, 3, 3}, {'r', 2, 0, 3}, {'a', 0, 2, 3}}},
      {"last of three removed", {{'a', 0, 1, 1}, {'a', 0, 2, 2}, {'a', 0, 3, 3}, {'r', 3, 0, 2}}},
      {"only slot removed", {{'a', 0, 1, 1}, {'r', 1, 0, 1}, {'a', 0, 1, 1}}},
      {"slot 0 and negative", {{'a', 0, 1, 1}, {'a', 0, 2, 2}, {'r', 0, 0, 2}, {'r', -1, 0, 2}}},
      {"removal trims free slots below it",
       {{'a', 0, 1, 1}, {'a', 0, 2, 2}, {'a', 0, 3, 3}, {'r', 2, 0, 3}, {'r', 3, 0, 1}}},
      {"all free keeps the length, beyond the end trims",
       {{'a', 0, 1, 1}, {'a', 0, 2, 2}, {'r', 1, 0, 2}, {'r', 2, 0, 2}, {'a', 0, 1, 2}, {'r', 5, 0, 1}}},
  };
  for (const Case& c : cases) {
    PeriodicThread* t = PeriodicThread_Create("strip-test-slots", 2);
    ASSERT_NE(t, nullptr);
    // Sized once, so the addresses handed to the thread stay put. The records must outlive the
    // Destroy at the end of the loop body.
    std::vector<Calls> calls(c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.op == 'a') {
        EXPECT_EQ(PeriodicThread_Add(t, record, &calls[i]), s.result) << c.what << ", step " << i;
      } else {
        // In the last case, removing slots 1 and 2 leaves the length at 2 and the next add takes
        // slot 1. Removing slot 5, which was never used, then trims the free slot 2, so the length
        // is 1.
        PeriodicThread_Remove(t, s.slot);
      }
      EXPECT_EQ(PeriodicThread_Count(t), s.count) << c.what << ", step " << i;
    }
    PeriodicThread_Destroy(t);
  }
}

TEST_F(PeriodicThreadTest, CallbacksGetTheirIndexAndCallCount) {
  PeriodicThread* t = PeriodicThread_Create("strip-test-calls", 0);
  ASSERT_NE(t, nullptr);
  // A requested period of 0 is raised to 2.
  EXPECT_EQ(t->period, 2);
  Calls a, b;
  ASSERT_EQ(PeriodicThread_Add(t, record, &a), 1);
  ASSERT_EQ(PeriodicThread_Add(t, record, &b), 2);
  waitForCalls(b, 5);
  // Destroyed before the checks, because they compare several fields and need a thread that no
  // longer writes them.
  PeriodicThread_Destroy(t);
  // Callbacks get a zero-based index, while Add answers slots from 1: slot 1 has index 0 and slot
  // 2 has index 1.
  EXPECT_EQ(a.lastIndex.load(), 0);
  EXPECT_EQ(b.lastIndex.load(), 1);
  EXPECT_TRUE(a.countsInOrder.load());
  EXPECT_TRUE(b.countsInOrder.load());
  EXPECT_EQ(b.lastCallCount.load() + 1, b.count.load());
}

TEST_F(PeriodicThreadTest, RemovedCallbackNeverRunsAgain) {
  PeriodicThread* t = PeriodicThread_Create("strip-test-remove", 2);
  ASSERT_NE(t, nullptr);
  // Repeated so that the removal meets the thread at different points of its pass.
  for (int round = 0; round < 20; ++round) {
    Calls gone, stays;
    const int goneSlot = PeriodicThread_Add(t, record, &gone);
    const int staysSlot = PeriodicThread_Add(t, record, &stays);
    // Makes sure the callback is really in use before it is taken out.
    waitForCalls(gone, 1);
    PeriodicThread_Remove(t, goneSlot);
    // Read straight after Remove, so the test also demands that no call of the removed callback is
    // still under way when Remove returns.
    const int after = gone.count.load();
    // Three further calls of the other callback show that the thread kept working; without them an
    // unchanged count would prove nothing.
    waitForCalls(stays, stays.count.load() + 3);
    EXPECT_EQ(gone.count.load(), after) << round;
    // Both records end with this round, so the second one must leave the list as well.
    PeriodicThread_Remove(t, staysSlot);
  }
  PeriodicThread_Destroy(t);
}

TEST_F(PeriodicThreadTest, InvalidRecordsAndArguments) {
  EXPECT_EQ(PeriodicThread_Create(nullptr, 10), nullptr);
  EXPECT_EQ(PeriodicThread_Add(nullptr, record, nullptr), -1);
  EXPECT_EQ(PeriodicThread_Count(nullptr), 0u);
  PeriodicThread_Remove(nullptr, 1);
  PeriodicThread_Destroy(nullptr);
  PeriodicThread* t = PeriodicThread_Create("strip-test-invalid", 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(PeriodicThread_Add(t, nullptr, nullptr), -1);
  // With its tag cleared the record counts as invalid: Add answers -1 and Count 0, just as for a
  // null pointer.
  t->tag = 0;
  Calls c;
  EXPECT_EQ(PeriodicThread_Add(t, record, &c), -1);
  EXPECT_EQ(PeriodicThread_Count(t), 0u);
  // Put back so that Destroy gets a valid record and can end the thread.
  t->tag = kPeriodicThreadTag;
  PeriodicThread_Destroy(t);
}

TEST_F(PeriodicThreadTest, NamedLockExcludesAnotherHolder) {
  NamedLock first("strip-test-lock"), second("strip-test-lock");
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(std::filesystem::exists(dir_ / "strip-test-lock.lock"));
  ASSERT_TRUE(first.lock(100));
  // Two objects of the same name exclude each other even within one process, so this attempt has
  // to give up.
  EXPECT_FALSE(second.lock(20));
  first.unlock();
  EXPECT_TRUE(second.lock(100));
  second.unlock();
  // A name that would lead out of the runtime folder is refused.
  EXPECT_FALSE(NamedLock("../escape").valid());
}

TEST_F(PeriodicThreadTest, CreationWaitsForAnotherHolderOfTheName) {
  NamedLock holder(kMeterThreadName);
  std::atomic<bool> held{false};
  // The creator polls for the lock; this holder lets it go a little later.
  std::thread other([&] {
    ASSERT_TRUE(holder.lock(100));
    // Set only once the lock is taken, so the creation below is certain to start while the name is
    // held.
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    holder.unlock();
  });
  while (!held) std::this_thread::yield();
  PeriodicThread* t = PeriodicThread_Create(kMeterThreadName, 10);
  other.join();
  EXPECT_NE(t, nullptr);
  PeriodicThread_Destroy(t);
}

// ---- meter views

MeterView freshView() {
  // Entries 0 and 2 are level bars and 3 and 5 their holds, so they start far down at -200 dB.
  // Entry 1 is the gain reduction and starts at 0. A minGain of 1 means no reduction; the zero
  // left by the initializer would read as 100 dB.
  MeterView v{};
  const float display[6] = {-200.0f, 0.0f, -200.0f, -200.0f, 0.0f, -200.0f};
  std::memcpy(v.display, display, sizeof display);
  v.reading.minGain = 1.0f;
  return v;
}

TEST(MeterViewUpdate, BarsFallAndHoldsDecay) {
  MeterView v = freshView();
  // The first field reaches 0 dB at 262143, while the third uses 1.0 as full scale: 0.5 gives 20 *
  // log10(0.5) = -6.0206 dB.
  v.reading = {262143.0f, 1.0f, 0.5f, 2205};
  MeterView_Update(&v);
  EXPECT_NEAR(v.display[0], 0.0f, 1e-4);
  EXPECT_NEAR(v.display[2], -6.0206f, 1e-3);
  EXPECT_NEAR(v.display[3], 0.0f, 1e-4);
  v.reading = {0.0f, 1.0f, 0.0f, 2205};
  // With silent readings a bar falls 1.8 dB per update and a hold 0.05 dB, so after ten frames
  // they stand at -18 and -0.5.
  for (int frame = 1; frame <= 10; ++frame) {
    MeterView_Update(&v);
    EXPECT_NEAR(v.display[0], -1.8f * frame, 1e-3) << frame;
    EXPECT_NEAR(v.display[3], -0.05f * frame, 1e-4) << frame;
    EXPECT_NEAR(v.display[5], -6.0206f - 0.05f * frame, 1e-3) << frame;
  }
}

TEST(MeterViewUpdate, TwelveDecibelsOfReductionFallBackInSevenFrames) {
  MeterView v = freshView();
  v.reading = {100.0f, std::pow(10.0f, -12.0f / 20), 0.1f, 2205};
  MeterView_Update(&v);
  EXPECT_NEAR(v.display[1], 12.0f, 1e-4);
  v.reading.minGain = 1.0f;
  // A fall of 1.8 dB per update, as checked for the level bars, fits these numbers: 12 dB leaves
  // 1.2 after six frames, and the seventh stops at exactly 0 instead of going below.
  for (int frame = 1; frame <= 7; ++frame) {
    MeterView_Update(&v);
    if (frame < 7) {
      EXPECT_GT(v.display[1], 0.0f) << frame;
    }
  }
  EXPECT_EQ(v.display[1], 0.0f);
  // No gain at all reads as 100 dB.
  v.reading.minGain = 0.0f;
  MeterView_Update(&v);
  EXPECT_EQ(v.display[1], 100.0f);
}

TEST_F(PeriodicThreadTest, EngineMetersReachTheEditorValues) {
  MeterEngine* engine = MeterEngine_Create();
  ASSERT_NE(engine->meterView, nullptr);
  MeterEngine_SetSampleRate(engine, 44100.0f, 2);
  MeterEngine_Reset(engine);
  std::vector<float> in(4410, 1.0f), out(4410);
  // Alternating -1 and 1 puts the peak at full scale, which must arrive as 0 dB in both the bar
  // and the hold.
  for (std::size_t i = 0; i < in.size(); i += 2) in[i] = -1.0f;
  // One channel is enough, so the second input and output are null. The values reach editorMeters
  // from another thread, which is why the test then waits for them.
  MeterEngine_ProcessReplacing(&engine, in.data(), nullptr, out.data(), nullptr, 4410);
  while (engine->editorMeters[0].load() < -1.0f) std::this_thread::yield();
  EXPECT_NEAR(engine->editorMeters[0].load(), 0.0f, 0.01f);
  EXPECT_NEAR(engine->editorMeters[3].load(), 0.0f, 0.01f);
  MeterEngine_Release(&engine);
}

}  // namespace
