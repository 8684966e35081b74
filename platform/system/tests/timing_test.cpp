/*
 * Tests clocks, events and timers, partly on virtual time, where exact values are compared, and
 * partly on real threads, where the limits leave room for slow scheduling. Tick callbacks refer to
 * local variables of the test, so a timer has to be stopped before the locals it uses go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/event.h"
#include "platform/system/periodic_timer.h"

namespace sorv {
namespace {

using namespace std::chrono_literals;

TEST(Clock, InstalledVirtualClockIsReadUntilItsScopeEnds) {
  VirtualClock clock;
  {
    ScopedEngineClock installed(clock);
    const std::uint32_t start = CurrentEngineClock().Milliseconds();
    clock.AdvanceMilliseconds(250);
    EXPECT_EQ(CurrentEngineClock().Milliseconds() - start, 250u);
  }
  EXPECT_EQ(&CurrentEngineClock(), &SystemEngineClock());
  const std::uint32_t a = SystemEngineClock().Milliseconds();
  std::this_thread::sleep_for(20ms);
  const std::uint32_t b = SystemEngineClock().Milliseconds();
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 5000u);
}

// One row of the reset table. An automatic event is cleared by the wait that succeeds, giving
// true, false, false; a manual one stays set until Reset, giving true each time.
struct EventCase {
  const char* name;
  bool manual;
  bool initially_set;
  std::vector<bool> waits;  // the answers of successive zero time-out waits
};

TEST(Event, ResetModesDecideWhatLaterWaitsSee) {
  const EventCase cases[] = {
      {"automatic, set", false, true, {true, false, false}},
      {"manual, set", true, true, {true, true, true}},
      {"automatic, clear", false, false, {false, false}},
      {"manual, clear", true, false, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Event event(c.manual, c.initially_set);
    for (bool expected : c.waits) EXPECT_EQ(event.Wait(0), expected);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Event, TimedWaitEndsWhenSetFromAnotherThreadOrAtTheTimeOut) {
  Event event;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(30));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 29ms);

  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    event.Set();
  });
  EXPECT_TRUE(event.Wait(kWaitForever));
  setter.join();

  // An automatic-reset event lets one of two waiters through per Set.
  std::atomic<int> through{0};
  // Set comes once at about 30 ms and each waiter gives up after 300 ms: one adds 1, the other
  // times out and adds 0.
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) waiters.emplace_back([&] { through += event.Wait(300) ? 1 : 0; });
  std::this_thread::sleep_for(30ms);
  event.Set();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(through.load(), 1);
}

TEST(PeriodicTimer, ManualSourceRunsTheDueTicksInTimeOrder) {
  VirtualClock clock;
  ScopedEngineClock installed(clock);
  const std::uint32_t start = clock.Milliseconds();
  ManualTimerSource source(&clock);
  InstallTimerSource(&source);
  std::vector<std::pair<char, std::uint64_t>> ticks;
  auto fast = MakePeriodicTimer();
  auto slow = MakePeriodicTimer();
  ASSERT_TRUE(fast->Start(10, [&] {
    EXPECT_EQ(CurrentEngineClock().Milliseconds() - start, source.Now());
    ticks.emplace_back('f', source.Now());
  }));
  EXPECT_FALSE(fast->Start(10, [] {}));  // already running
  ASSERT_TRUE(slow->Start(25, [&] {
    ticks.emplace_back('s', source.Now());
    slow->Kill();  // from inside its own tick
  }));
  // Due times up to 35 are 10, 20, 25 and 30; the slow timer kills itself at 25, so its tick at 50
  // never comes. The next call runs to 55 and adds the fast ticks at 40 and 50.
  source.Advance(35);
  source.Advance(20);
  // Only timers made later are affected; fast still belongs to the source, so Advance and Kill go
  // on working with it.
  InstallTimerSource(nullptr);
  const std::vector<std::pair<char, std::uint64_t>> expected = {{'f', 10}, {'f', 20}, {'s', 25},
                                                                {'f', 30}, {'f', 40}, {'f', 50}};
  EXPECT_EQ(ticks, expected);
  fast->Kill();
  source.Advance(100);
  EXPECT_EQ(ticks.size(), expected.size());
  // 35 + 20 + 100: time moves on to the target even when no timer runs.
  EXPECT_EQ(clock.Milliseconds() - start, 155u);
}

TEST(PeriodicTimer, ThreadTimerKillWaitsForTheRunningTick) {
  auto timer = MakeThreadTimer();
  std::atomic<int> started{0}, finished{0};
  Event in_tick;
  ASSERT_TRUE(timer->Start(5, [&] {
    ++started;
    in_tick.Set();
    std::this_thread::sleep_for(40ms);
    ++finished;
  }));
  ASSERT_TRUE(in_tick.Wait(5000));
  timer->Kill();
  // Kill is called once a tick has begun, so equal counts show that it waited for that tick to
  // end.
  EXPECT_EQ(started.load(), finished.load());
  const int after_kill = started.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(started.load(), after_kill);

  // Killed from inside a tick, then started again.
  std::atomic<int> count{0};
  Event stopped;
  ASSERT_TRUE(timer->Start(2, [&] {
    if (++count == 3) {
      // Runs on the timer's own thread, so Kill cannot join it; the Start further down joins that
      // thread before it makes a new one.
      timer->Kill();
      stopped.Set();
    }
  }));
  ASSERT_TRUE(stopped.Wait(5000));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(count.load(), 3);
  Event again;
  ASSERT_TRUE(timer->Start(2, [&] { again.Set(); }));
  EXPECT_TRUE(again.Wait(5000));
  // The event again is destroyed before timer, so the ticks that set it must end here.
  timer->Kill();
}

}  // namespace
}  // namespace sorv
