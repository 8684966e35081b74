#include "tracker/engine/smp_mix.h"

#include <array>
#include <chrono>
#include <cmath>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_bus.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/voices.h"
#include "tracker/song/song_services.h"

namespace sorv {

using namespace mixbus;

std::uint8_t CurrentRoutingLevel = 0;
std::unique_ptr<SMPPlayer> SMPThread;

namespace {

constexpr double kMinSamplesPerTick = 4.0;
constexpr auto kPassTimeout = std::chrono::milliseconds(5000);
constexpr auto kStartPoll = std::chrono::milliseconds(10);
// About 50 and 200 microseconds of spinning before a mixing thread sleeps on its event.
constexpr int kStartSpins = 2000;
constexpr int kDoneSpins = 8000;

template <typename Ready>
bool SpinUntil(Ready ready, int spins) {
  for (int i = 0; i < spins; ++i) {
    if (ready()) return true;
    __builtin_ia32_pause();
  }
  return ready();
}

// One private scratch span per mixing thread, made once so that a pass allocates nothing.
std::array<std::array<std::int32_t, 2 * kSMPScratchFrames>, kMixThreads> scratch_spans{};

// The meters are taken from the first span of a block only.
bool meter_span = false;

// Restores the mixer's working values that a note routine run from the tick step may change.
class SavedWorkingValues {
 public:
  SavedWorkingValues()
      : track_(MixTrack), voice_(MixVoice), direct_(DirectMix), target_(MixTarget), effect_(MixEffect) {}
  ~SavedWorkingValues() {
    MixTrack = track_;
    MixVoice = voice_;
    DirectMix = direct_;
    MixTarget = target_;
    MixEffect = effect_;
  }
  SavedWorkingValues(const SavedWorkingValues&) = delete;
  SavedWorkingValues& operator=(const SavedWorkingValues&) = delete;

 private:
  std::uint16_t track_;
  std::uint16_t voice_;
  bool direct_;
  std::uint8_t target_;
  std::uint8_t effect_;
};

bool OnSecondThread(int share) {
  return share == 1;
}

// One lock per target bus (0 stands for the master and the send buffers): a thread adds its scratch into a
// shared bus as one plain pass under the bus's lock, which costs far less than an atomic add per value.
std::array<std::mutex, kMixTracks> bus_locks;

// Adds the thread's scratch into the real target. The second thread checks, under the commit lock, that
// its pass still counts: a pass abandoned by thread 0 adds nothing more.
void CommitScratch(int share, std::uint8_t target, Bus real_target, std::span<const std::int32_t> scratch) {
  std::mutex& bus = bus_locks[target < kMixTracks ? target : 0];
  if (OnSecondThread(share) && SMPThread != nullptr) {
    std::lock_guard commit(SMPThread->CommitLock());
    if (SMPThread->PassAbandoned()) return;
    std::lock_guard lock(bus);
    AddBus(real_target, scratch);
    return;
  }
  std::lock_guard lock(bus);
  AddBus(real_target, scratch);
}

void RaiseTrackMeter(int t) {
  if (!meter_span || PeaksTaken.load(std::memory_order_relaxed)) return;
  const Bus own = TrackBus(t, SpanFrames);
  if (!own.empty()) RaisePeak(t, Peak(own, 0, 1));
}

template <typename Fn>
void ForEachMixedTrack(Fn fn) {
  for (int t = 0; t < MixedTrackCount(); ++t) fn(t);
  if (DrumTracksMixed()) {
    for (int t = kFirstDrumTrack; t < kMixTracks; ++t) fn(t);
  }
}

void RenderLevels() {
  for (CurrentRoutingLevel = 0; CurrentRoutingLevel <= MaxRoutingLevel; ++CurrentRoutingLevel) {
    const bool started = SMPThread->StartPass();
    MixShare(0);
    CpuMeterPause(0);
    if (started) SMPThread->WaitPass();
    CpuMeterResume(0);
    if (CurrentRoutingLevel == 255) break;
  }
}

void RenderSpansSMP() {
  while (BlockFramesLeft > 0) {
    if (SamplesPerTick < kMinSamplesPerTick) SamplesPerTick = kMinSamplesPerTick;
    TicksInSpan = 0;
    if (static_cast<double>(BlockPosition) >= NextTickPosition) {
      if (!MixCallbacks.PlayerTick()) return;
      TicksInSpan = 1;
    }
    SpanFrames = std::min(LimitSpan(std::floor(NextTickPosition) - static_cast<double>(BlockPosition)),
                          kSMPScratchFrames);
    ClearTrackSpans();

    if (SMPThread != nullptr) {
      RenderLevels();
    } else {
      MixShare(-1);
    }

    if (MixCallbacks.TrackNeedsFloatPass(kMasterBus)) {
      TrackToFloat(kMasterBus, 0, SpanFrames);
      MixCallbacks.ProcessTrackPlugins(kMasterBus, false, 0);
      MixCallbacks.ProcessTrackEQ(kMasterBus, 0, SpanFrames);
      FloatToTrack(kMasterBus, 0, SpanFrames);
    }

    MasterWritePos += SpanFrames;
    if (MasterWritePos >= HistoryFrames) MasterWritePos = 0;
    BlockPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(BlockPosition) +
                                              static_cast<std::uint32_t>(SpanFrames));
    BlockFramesLeft -= SpanFrames;
    if (meter_span) RaiseMasterMeter(SpanFrames);
    meter_span = false;
  }
}

}  // namespace

void RenderTrack(int t, int share, std::span<std::int32_t> scratch) {
  const Bus own = TrackBus(t, SpanFrames);
  if (own.empty()) return;
  const bool drum = t >= kFirstDrumTrack;
  const bool effect_on = TrackEffectsOn && TrackEffectOn[t];
  const bool float_pass = MixCallbacks.TrackNeedsFloatPass(t);
  const bool direct = !(effect_on && (Tracks[t].EffectFlags & 1u) == 0) &&
                      MixCallbacks.PluginsPerTrack(t) <= 0 && !float_pass;
  const std::uint8_t target = OutputTarget(t);
  const std::uint8_t effect = Tracks[t].EffectIndex;
  if (share <= 0) {
    MixTrack = static_cast<std::uint16_t>(t);
    DirectMix = direct;
    MixTarget = target;
    MixEffect = effect;
  }

  const Bus real_target = TargetBus(t, target, SpanFrames);
  const bool use_scratch = !scratch.empty() && !real_target.empty();
  Bus target_span = real_target;
  if (use_scratch) {
    target_span = scratch.first(real_target.size());
    ClearBus(target_span);
  }

  VoiceSpan span;
  span.Track = static_cast<std::uint16_t>(t);
  // The scratch belongs to this thread alone: nothing marks the real target's fill flag through it.
  span.Target = use_scratch ? 0 : target;
  span.Direct = direct;
  span.SecondThread = OnSecondThread(share);
  span.TrackSpan = own;
  span.TargetSpan = target_span;
  span.Frames = SpanFrames;

  if (direct && MixCallbacks.TrackReceives(t)) ForwardBus(t, span.Target, target_span, use_scratch);
  bool rendered = false;
  const int voices = !MixCallbacks.PolyphonyOn() ? 1 : drum ? 2 : 4;
  for (int v = 0; v < voices; ++v) {
    span.Voice = static_cast<std::uint16_t>(v);
    if (share <= 0) MixVoice = span.Voice;
    if (!MixCallbacks.RenderVoice(span)) continue;
    rendered = true;
    if (!drum) MixCallbacks.AdvanceVoiceEnvelopes(t, v);
  }
  if (share <= 0) {
    MixVoice = 0;
    SpanVoiceRendered = rendered;
  }

  if (!drum) {
    span.Voice = 0;
    MixCallbacks.RunVoiceFilter(span, rendered);
  }
  if (float_pass) {
    const int pair = OnSecondThread(share) ? 1 : 0;
    TrackToFloat(t, pair, SpanFrames);
    MixCallbacks.ProcessTrackPlugins(t, false, pair);
    MixCallbacks.ProcessTrackEQ(t, pair, SpanFrames);
    FloatToTrackVia(t, pair, SpanFrames, use_scratch ? target_span : Bus{});
  }
  if (effect_on && effect != 0 && !target_span.empty()) {
    TrackEffectSpan fx;
    fx.Track = static_cast<std::uint16_t>(t);
    fx.Effect = effect;
    fx.RingPosition = TrackBufferPos[t];
    fx.Frames = SpanFrames;
    fx.TrackSpan = own;
    fx.TargetSpan = target_span;
    std::lock_guard lock(TrackLocks[effect % kTrackLockCount]);
    MixCallbacks.RunTrackEffect(fx);
  }
  if (!direct && !float_pass) RouteTrackSpan(t, span.Target, own, target_span, use_scratch);

  if (use_scratch) CommitScratch(share, target, real_target, target_span);
}

void MixShare(int share) {
  const bool two_threads = SMPThread != nullptr && share >= 0;
  std::span<std::int32_t> scratch;
  if (two_threads) {
    scratch = std::span<std::int32_t>(scratch_spans[share == 1 ? 1 : 0])
                  .first(2 * static_cast<std::size_t>(SpanFrames));
  }
  int dealt = 0;
  ForEachMixedTrack([&](int t) {
    if (share >= 0 && RoutingLevel[t] != CurrentRoutingLevel) return;
    if (!MixCallbacks.TrackAudible(t)) return;
    const int owner = dealt++ % 2;
    if (share >= 0 && owner != share) return;
    if (OnSecondThread(share) && SMPThread != nullptr && SMPThread->PassAbandoned()) return;
    RenderTrack(t, share, scratch);
    RaiseTrackMeter(t);
    AdvanceRing(t);
  });
}

void MixBlockSMP() {
  if (!BeginBlock()) return;
  meter_span = !PeaksTaken.load(std::memory_order_acquire);
  RenderSpansSMP();
  FinishBlock(0);
}

void MixBlockSelected() {
  if (Shell().OptionSwitch(kSwitchNewEngine)) {
    MixBlockSMP();
  } else {
    MixBlock();
  }
}

void CallPlayDrumHit(int drum_track, const TDrumCell& cell, std::uint16_t play_tick) {
  if (drum_track < 0 || drum_track >= kDrumTracks) return;
  SavedWorkingValues saved;
  MixTrack = static_cast<std::uint16_t>(drum_track);
  PlayDrumHit(cell, play_tick);
}

void CallPlayRowNote(int track, const TPatternCell& cell) {
  if (track < 0 || track >= kMaxTracks) return;
  SavedWorkingValues saved;
  MixTrack = static_cast<std::uint16_t>(track);
  PlayRowNote(cell);
}

void CallPlayRowNote(int track, const TXMPatternCell& cell) {
  if (track < 0 || track >= kMaxTracks) return;
  SavedWorkingValues saved;
  MixTrack = static_cast<std::uint16_t>(track);
  PlayRowNote(cell);
}

void CallPlayTonePortaNote(int track, const TPatternCell& cell) {
  if (track < 0 || track >= kMaxTracks) return;
  SavedWorkingValues saved;
  MixTrack = static_cast<std::uint16_t>(track);
  PlayTonePortaNote(cell);
}

void CallPlayTonePortaNote(int track, const TXMPatternCell& cell) {
  if (track < 0 || track >= kMaxTracks) return;
  SavedWorkingValues saved;
  MixTrack = static_cast<std::uint16_t>(track);
  PlayTonePortaNote(cell);
}

SMPPlayer::SMPPlayer() : thread_([this] { Execute(); }) {}

SMPPlayer::~SMPPlayer() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  start_event_.notify_one();
  thread_.join();
}

bool SMPPlayer::StartPass() {
  {
    std::lock_guard lock(mutex_);
    if (running_) return false;
    running_ = true;
    abandoned_.store(false, std::memory_order_relaxed);
    started_pass_.fetch_add(1, std::memory_order_release);
  }
  start_event_.notify_one();
  return true;
}

bool SMPPlayer::WaitPass() {
  const std::uint32_t pass = started_pass_.load(std::memory_order_relaxed);
  if (SpinUntil([&] { return done_pass_.load(std::memory_order_acquire) == pass; }, kDoneSpins)) return true;
  std::unique_lock lock(mutex_);
  if (done_event_.wait_for(lock, kPassTimeout,
                           [&] { return done_pass_.load(std::memory_order_acquire) == pass; })) {
    return true;
  }
  lock.unlock();
  // An add in progress finishes first; after that the late pass writes nothing shared.
  std::lock_guard commit(commit_);
  abandoned_.store(true, std::memory_order_release);
  return false;
}

bool SMPPlayer::PassAbandoned() const {
  return abandoned_.load(std::memory_order_acquire);
}

void SMPPlayer::Execute() {
  std::uint32_t seen = 0;
  auto started = [&] { return started_pass_.load(std::memory_order_acquire) != seen; };
  while (true) {
    if (!SpinUntil(started, kStartSpins)) {
      std::unique_lock lock(mutex_);
      if (!start_event_.wait_for(lock, kStartPoll, [&] { return started() || terminated_; })) continue;
      if (terminated_) break;
    }
    seen = started_pass_.load(std::memory_order_acquire);
    CpuMeterStart(1);
    MixShare(1);
    CpuMeterStop(1);
    {
      std::lock_guard lock(mutex_);
      running_ = false;
      done_pass_.store(seen, std::memory_order_release);
    }
    done_event_.notify_one();
  }
}

void StartSMPThread() {
  if (SMPThread == nullptr) SMPThread = std::make_unique<SMPPlayer>();
}

void StopSMPThread() {
  SMPThread.reset();
}

}  // namespace sorv
