#pragma once
// The mixer's start-up and shutdown, the switch of the second mixing thread, the processor-load meter of the
// mixing threads and the tempo measurement for the plug-ins and the ReWire tempo ratio.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "tracker/engine/mix_hooks.h"

namespace sorv {

inline constexpr int kMixThreads = 2;  // 0 the device's mixing thread, 1 the second mixing thread
inline constexpr int kCpuLoadEntries = 256;
inline constexpr int kTrackLockCount = 64;
inline constexpr int kSwitchNewEngine = 21;
inline constexpr int kSwitchMultiProcessor = 22;  // "Multi-processor and Hyper-Threading support"

// One per track-effect entry, held by the multiprocessor mix while that effect's routine runs.
extern std::array<std::recursive_mutex, kTrackLockCount> TrackLocks;

// Share of each measured block's period that its mixing took, waits left out; written by the thread itself
// and read by the display without a lock.
extern std::array<std::array<std::atomic<float>, kCpuLoadEntries>, kMixThreads> CpuLoadHistory;
extern std::array<std::atomic<std::uint16_t>, kMixThreads> CpuLoadIndex;  // the entry written last

extern float PlayBPM;  // tempo measured by UpdateHostTempo
// The second mixing thread runs (it was started through MixCallbacks.StartSMPPlayer).
extern bool SMPThreadRunning;

void InitMixer();
void DoneMixer();
// Starts the second mixing thread when the new engine and `on` are both on, else ends it. Takes AudioLock.
void SetSMPMode(bool on);

void CpuMeterStart(int thread);
void CpuMeterStop(int thread);
void CpuMeterPause(int thread);
void CpuMeterResume(int thread);
// Forgets every measurement (the history and the per-thread counts); for a fresh start and for tests.
void ResetCpuMeter();

void UpdateHostTempo();

// The measurement UpdateHostTempo needs, for the player to install as MixCallbacks.MeasureBeat: the beat of
// LinesPerBeat rows from play_row of the pattern at CurPosition, measured with the player's ticks per row
// and SamplesPerTick at MixRate.
BeatMeasurement MeasureBeatFrom(std::uint16_t play_row, std::uint8_t ticks_per_row);

}  // namespace sorv
