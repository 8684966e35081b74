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
#include "platform/system/thread_start.h"

namespace sorv {

using namespace mixbus;

std::uint8_t CurrentRoutingLevel = 0;
std::int64_t SMPMinimumSharedWork = 16384;
SharingChoice SMPSharing;
std::unique_ptr<SMPPlayer> SMPThread;

void SharingChoice::BlockMixed(double cost) {
  if (trial_block_ == 0) {
    if (held_blocks_ >= held_between_ - kComparedBlocks) held_cost_ += cost;
    if (++held_blocks_ >= held_between_) {
      held_blocks_ = 0;
      trial_block_ = 1;
      other_cost_ = 0.0;
    }
    return;
  }
  if (trial_block_ > kSettleBlocks) other_cost_ += cost;
  if (++trial_block_ <= kSettleBlocks + kComparedBlocks) return;
  trial_block_ = 0;
  if (other_cost_ < kMargin * held_cost_) held_shared_ = !held_shared_;
  held_cost_ = 0.0;
}

namespace {

constexpr double kMinSamplesPerTick = 4.0;
constexpr auto kPassTimeout = std::chrono::milliseconds(5000);
constexpr auto kStartPoll = std::chrono::milliseconds(10);
// How long each side spins before it sleeps: thread 1 after a pass (the next pass of a busy block comes
// sooner), thread 0 on a pass of thread 1 (which is about as long as its own).
constexpr auto kIdleSpin = std::chrono::microseconds(300);
constexpr auto kDoneSpin = std::chrono::microseconds(2000);

// Past this, a spinning side also yields its processor, in case the other side waits for it.
constexpr auto kPauseSpin = std::chrono::microseconds(20);

template <typename Ready>
bool SpinUntil(Ready ready, std::chrono::steady_clock::duration budget) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      __builtin_ia32_pause();
    }
    const auto spun = std::chrono::steady_clock::now() - start;
    if (spun >= budget) return ready();
    if (spun >= kPauseSpin) std::this_thread::yield();
  }
}

// The tracks of the current level, dealt out by thread 0 before the pass: alternately, in index order.
// Thread 1's list is written only while it has no pass running.
struct TrackList {
  std::array<std::uint8_t, kMixTracks> Tracks;
  int Count;
};
std::array<TrackList, kMixThreads> dealt_tracks{};

// What thread 1 adds into buses that are not its own tracks: one span per target, added into by every one
// of its tracks of the pass, and added into the target by thread 0 once the pass has ended. No thread adds
// into a bus that the other one writes meanwhile, so neither needs a lock or atomic additions; the sums are
// the same in any order.
// Thread 1 renders at most every second track, each with one target.
inline constexpr int kMaxSharedTargets = kMixTracks / 2;
struct alignas(64) SharedTargetSpan {
  std::array<std::int32_t, 2 * kSMPScratchFrames> Values;
};
std::array<SharedTargetSpan, kMaxSharedTargets> shared_spans;
struct PendingAdd {
  std::int32_t* Target;
  std::size_t Values;
};
alignas(64) std::array<PendingAdd, kMaxSharedTargets> pending_adds{};
int pending_count = 0;
// How many leading values of each span are zero already. Clearing a span that thread 0 has just read makes
// its lines travel back, so thread 1 clears the spans of a pass once thread 0 has added them, while it
// waits for the next pass, rather than at the start of that pass. Thread 1's own.
std::array<std::size_t, kMaxSharedTargets> clean_values{};

// The second thread's span for `target`, cleared when the pass first uses it.
std::span<std::int32_t> SharedTargetSpanFor(Bus target) {
  for (int i = 0; i < pending_count; ++i) {
    if (pending_adds[i].Target == target.data())
      return std::span(shared_spans[i].Values).first(target.size());
  }
  if (pending_count == kMaxSharedTargets) return {};
  const int index = pending_count++;
  pending_adds[index] = {target.data(), target.size()};
  const std::span<std::int32_t> span = std::span(shared_spans[index].Values).first(target.size());
  if (clean_values[index] < span.size()) ClearBus(span.subspan(clean_values[index]));
  clean_values[index] = 0;
  return span;
}

// After thread 0 has added the spans of the last pass.
void CleanSharedTargetSpans() {
  for (int i = 0; i < pending_count; ++i) {
    ClearBus(std::span(shared_spans[i].Values).first(pending_adds[i].Values));
    clean_values[i] = pending_adds[i].Values;
  }
}

void AddSharedTargetSpans() {
  for (int i = 0; i < pending_count; ++i) {
    AddBus(Bus(pending_adds[i].Target, pending_adds[i].Values),
           std::span(shared_spans[i].Values).first(pending_adds[i].Values));
  }
}

template <typename Fn>
void ForEachMixedTrack(Fn fn) {
  for (int t = 0; t < MixedTrackCount(); ++t) fn(t);
  if (DrumTracksMixed()) {
    for (int t = kFirstDrumTrack; t < kMixTracks; ++t) fn(t);
  }
}

// Evaluated once per span, so that clearing and dealing out agree: the tracks that are rendered this span,
// and those whose span starts empty, for its first writer to store into (they receive no other track, so
// only the thread that renders them writes their span; a track that renders no voice clears it). Thread 0
// clears every other span before the first level. One thread mixes the same way: clearing every span and
// adding into it cost a quarter more than the classic mix block on a song of many voices.
std::array<bool, kMixTracks> span_rendered{};
std::array<bool, kMixTracks> span_stored{};

// Writes only a changed value: thread 1 reads these lines in every pass, and a line written without need
// would have to travel back to it each span.
template <typename T>
void Update(T& value, T wanted) {
  if (value != wanted) value = wanted;
}

// The tracks that the values were last evaluated for; the others are neither rendered nor stored.
int prepared_tracks = -1;
bool prepared_drums = false;

void PrepareTrackSpans() {
  if (MixedTrackCount() != prepared_tracks || DrumTracksMixed() != prepared_drums) {
    span_rendered.fill(false);
    span_stored.fill(false);
    prepared_tracks = MixedTrackCount();
    prepared_drums = DrumTracksMixed();
  }
  ForEachMixedTrack([](int t) {
    const bool rendered = MixCallbacks.TrackAudible(t);
    Update(span_rendered[t], rendered);
    Update(span_stored[t], rendered && RoutingLevel[t] <= MaxRoutingLevel && !MixCallbacks.TrackReceives(t));
  });
  for (int t = 0; t < kMixTracks; ++t) {
    // A stored span's flag is cleared by the thread that renders the track (StartStoredSpan), so that the
    // flag's line stays with that thread from span to span.
    if (TrackMixBuffers[t] == nullptr || span_stored[t]) continue;
    TrackBufferFilled[t] = true;
    ClearBus(TrackBus(t, SpanFrames));
  }
}

// Just before a track is rendered: a span left empty for its first writer.
void StartStoredSpan(int t) {
  if (span_stored[t] && TrackMixBuffers[t] != nullptr) TrackBufferFilled[t] = false;
}

// The voices of a track move between the threads: the tick step on thread 0 works on every voice, the
// renderer of the track on its own. Asking for all the lines of a list at once lets the transfers overlap
// instead of each stalling the thread in turn.
void PrefetchVoices(const std::uint8_t* tracks, int count) {
  constexpr std::size_t kLine = 64;
  for (int i = 0; i < count; ++i) {
    const auto* block = reinterpret_cast<const char*>(&VoiceBlock(tracks[i]));
    for (std::size_t at = 0; at < sizeof(TTrackVoices); at += kLine) __builtin_prefetch(block + at, 1);
  }
}

// A track whose span was left empty for its renderer, not rendered after all.
void FillUnrenderedSpan(int t) {
  if (TrackMixBuffers[t] == nullptr || !span_stored[t]) return;
  ClearBus(TrackBus(t, SpanFrames));
  TrackBufferFilled[t] = true;
}

// How many tracks of its list thread 1 rendered in its last pass; read by thread 0 once the pass has ended.
alignas(64) int second_rendered = 0;

void AdvanceSecondRings() {
  const TrackList& list = dealt_tracks[1];
  for (int i = 0; i < second_rendered; ++i) AdvanceRing(list.Tracks[i]);
}

// Thread 1 had a pass in the current block, or in the last block that shared its levels. A block whose
// levels all stayed on thread 0 is most likely followed by another one: thread 1 then gets no head start,
// and falls asleep instead of spinning through blocks that give it nothing to do.
bool passes_in_block = false;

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

void RaiseTrackMeter(int t) {
  if (!meter_span || PeaksTaken.load(std::memory_order_relaxed)) return;
  const Bus own = TrackBus(t, SpanFrames);
  if (!own.empty()) RaisePeak(t, Peak(own, 0, 1));
}

// Deals out the audible tracks of the current level and starts thread 1's pass when it has any. False when
// thread 1 renders nothing of the level: it has no track there, or its last pass outlived its wait and has
// not ended yet (its tracks stay silent then).
// What a track of the level costs to render, in voice frames: its sounding voices, or as much as a whole
// pass that is worth sharing when plug-ins or a track effect run on it.
std::int64_t TrackWork(int t) {
  if (MixCallbacks.PluginsPerTrack(t) > 0 || MixCallbacks.TrackNeedsFloatPass(t) ||
      (TrackEffectsOn && TrackEffectOn[t] && Tracks[t].EffectIndex != 0)) {
    return SMPMinimumSharedWork;
  }
  const TTrackVoices& block = VoiceBlock(t);
  std::int64_t voices = 0;
  for (const TVoice& voice : block.Voices) voices += voice.Data != nullptr ? 1 : 0;
  return voices * SpanFrames;
}

// The current block shares its levels (SMPSharing's choice).
bool block_shares = true;

// Thread 0 renders the whole level alone, in index order.
void DealLevelToThreadZero() {
  TrackList& first = dealt_tracks[0];
  first.Count = 0;
  ForEachMixedTrack([&](int t) {
    if (RoutingLevel[t] == CurrentRoutingLevel && span_rendered[t])
      first.Tracks[first.Count++] = static_cast<std::uint8_t>(t);
  });
}

bool DealLevelAndStart() {
  if (!block_shares) {
    DealLevelToThreadZero();
    return false;
  }
  TrackList second{};
  TrackList& first = dealt_tracks[0];
  first.Count = 0;
  int dealt = 0;
  std::int64_t work = 0;
  ForEachMixedTrack([&](int t) {
    if (RoutingLevel[t] != CurrentRoutingLevel || !span_rendered[t]) return;
    TrackList& list = dealt++ % kMixThreads == 0 ? first : second;
    list.Tracks[list.Count++] = static_cast<std::uint8_t>(t);
    if (work < SMPMinimumSharedWork) work += TrackWork(t);
  });
  if (second.Count == 0) return false;
  if (work < SMPMinimumSharedWork) {
    // Handing the pass over costs more than the second thread would save.
    DealLevelToThreadZero();
    return false;
  }
  if (!SMPThread->Idle()) {
    for (int i = 0; i < second.Count; ++i) FillUnrenderedSpan(second.Tracks[i]);
    return false;
  }
  dealt_tracks[1] = second;
  return SMPThread->StartPass();
}

void RenderLevels() {
  for (CurrentRoutingLevel = 0; CurrentRoutingLevel <= MaxRoutingLevel; ++CurrentRoutingLevel) {
    const bool started = DealLevelAndStart();
    MixShare(0);
    if (started) {
      passes_in_block = true;
      CpuMeterPause(0);
      const bool done = SMPThread->WaitPass();
      CpuMeterResume(0);
      if (done) {
        AddSharedTargetSpans();
        SMPThread->SharedSpansAdded();
        AdvanceSecondRings();
      }
    }
    if (CurrentRoutingLevel == 255) break;
  }
}

void RenderSpansSMP() {
  while (BlockFramesLeft > 0) {
    if (SamplesPerTick < kMinSamplesPerTick) SamplesPerTick = kMinSamplesPerTick;
    TicksInSpan = 0;
    if (static_cast<double>(BlockPosition) >= NextTickPosition) {
      // Most likely the tracks that thread 1 rendered last.
      if (SMPThread != nullptr) PrefetchVoices(dealt_tracks[1].Tracks.data(), dealt_tracks[1].Count);
      if (!MixCallbacks.PlayerTick()) return;
      TicksInSpan = 1;
    }
    SpanFrames = std::min(LimitSpan(std::floor(NextTickPosition) - static_cast<double>(BlockPosition)),
                          kSMPScratchFrames);
    PrepareTrackSpans();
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

  const bool use_scratch = !scratch.empty();
  const Bus target_span = use_scratch ? scratch : TargetBus(t, target, SpanFrames);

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
    if (!MixCallbacks.RenderVoice(span)) {
      // A span left empty for its first writer is filled by a rendered voice, else made silent here.
      if (!TrackBufferFilled[t]) {
        ClearBus(own);
        TrackBufferFilled[t] = true;
      }
      continue;
    }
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
}

void MixShare(int share) {
  if (share < 0 || SMPThread == nullptr) {
    ForEachMixedTrack([](int t) {
      if (!MixCallbacks.TrackAudible(t)) return;
      StartStoredSpan(t);
      RenderTrack(t, -1, {});
      RaiseTrackMeter(t);
      AdvanceRing(t);
    });
    return;
  }
  const bool second = OnSecondThread(share);
  if (second) pending_count = 0;
  const TrackList& list = dealt_tracks[second ? 1 : 0];
  if (second) PrefetchVoices(list.Tracks.data(), list.Count);
  int rendered = 0;
  for (; rendered < list.Count; ++rendered) {
    if (second && SMPThread->PassAbandoned()) break;
    const int t = list.Tracks[rendered];
    StartStoredSpan(t);
    std::span<std::int32_t> scratch;
    if (second) {
      // A target without a bus gets nothing either way.
      const Bus target = TargetBus(t, OutputTarget(t), SpanFrames);
      if (!target.empty()) scratch = SharedTargetSpanFor(target);
    }
    RenderTrack(t, share, scratch);
    RaiseTrackMeter(t);
  }
  // The ring positions move only after the share, so that neither thread writes them while the other reads
  // its own: no track of a level reads the ring position of another track of the level. Thread 0 moves
  // those of thread 1 too, once the pass has ended (AdvanceSecondRings): the positions of neighbouring
  // tracks share cache lines, and lines written by both threads in turn would travel at every span.
  if (second) {
    second_rendered = rendered;
    return;
  }
  for (int i = 0; i < rendered; ++i) AdvanceRing(list.Tracks[i]);
}

void MixBlockSMP() {
  if (!BeginBlock()) return;
  const bool two_threads = SMPThread != nullptr;
  block_shares = two_threads && SMPSharing.Share();
  // Thread 1 had passes in the last block that shared, so that more are likely: a head start.
  if (block_shares && passes_in_block) SMPThread->Wake();
  if (block_shares) passes_in_block = false;
  meter_span = !PeaksTaken.load(std::memory_order_acquire);
  const std::int32_t frames = BlockFramesLeft;
  const auto start = std::chrono::steady_clock::now();
  RenderSpansSMP();
  if (two_threads && frames > 0) {
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    SMPSharing.BlockMixed(spent.count() / frames);
  }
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

SMPPlayer::SMPPlayer()
    : thread_([this] {
        PrepareThread();
        Execute();
      }) {}

SMPPlayer::~SMPPlayer() {
  terminated_.store(true);
  { std::lock_guard lock(mutex_); }
  start_event_.notify_one();
  thread_.join();
}

// The sleeper sets its flag before it looks at what it waits for, the signaller changes that before it looks
// at the flag (both sequentially consistent): either the sleeper sees the change, or the signaller sees the
// flag and, by taking the mutex, notifies only once the sleeper waits.
void SMPPlayer::Signal(std::condition_variable& event, const std::atomic<bool>& sleeping) {
  if (!sleeping.load()) return;
  { std::lock_guard lock(mutex_); }
  event.notify_one();
}

void SMPPlayer::Wake() {
  // Only a head start: a thread that falls asleep just now is woken by the pass itself.
  if (!worker_sleeping_.load()) return;
  wake_count_.fetch_add(1);
  Signal(start_event_, worker_sleeping_);
}

bool SMPPlayer::Idle() const {
  return done_pass_.load(std::memory_order_acquire) == started_pass_.load(std::memory_order_relaxed);
}

bool SMPPlayer::StartPass() {
  if (!Idle()) return false;
  abandoned_.store(false, std::memory_order_relaxed);
  started_pass_.fetch_add(1);
  Signal(start_event_, worker_sleeping_);
  return true;
}

bool SMPPlayer::WaitPass() {
  const std::uint32_t pass = started_pass_.load(std::memory_order_relaxed);
  auto done = [&] { return done_pass_.load() == pass; };
  if (SpinUntil(done, kDoneSpin)) return true;
  waiter_sleeping_.store(true);
  bool ended;
  {
    std::unique_lock lock(mutex_);
    ended = done_event_.wait_for(lock, kPassTimeout, done);
  }
  waiter_sleeping_.store(false, std::memory_order_relaxed);
  if (!ended) abandoned_.store(true, std::memory_order_release);
  return ended;
}

void SMPPlayer::SharedSpansAdded() {
  added_pass_.store(started_pass_.load(std::memory_order_relaxed), std::memory_order_release);
}

bool SMPPlayer::PassAbandoned() const {
  return abandoned_.load(std::memory_order_acquire);
}

void SMPPlayer::Execute() {
  std::uint32_t seen = 0;
  std::uint32_t wakes = wake_count_.load();
  bool spans_used = false;
  auto started = [&] { return started_pass_.load() != seen || terminated_.load(std::memory_order_relaxed); };
  auto added = [&] { return spans_used && added_pass_.load(std::memory_order_acquire) == seen; };
  while (true) {
    if (!SpinUntil([&] { return started() || added(); }, kIdleSpin)) {
      worker_sleeping_.store(true);
      {
        std::unique_lock lock(mutex_);
        start_event_.wait_for(lock, kStartPoll, [&] { return started() || wake_count_.load() != wakes; });
      }
      worker_sleeping_.store(false, std::memory_order_relaxed);
      wakes = wake_count_.load();
      continue;
    }
    if (terminated_.load()) break;
    if (!started()) {
      // Thread 0 added what the last pass left for it and reads those spans no more.
      CleanSharedTargetSpans();
      spans_used = false;
      continue;
    }
    seen = started_pass_.load(std::memory_order_acquire);
    spans_used = true;
    CpuMeterStart(1);
    MixShare(1);
    CpuMeterStop(1);
    done_pass_.store(seen);
    Signal(done_event_, waiter_sleeping_);
  }
}

void StartSMPThread() {
  if (SMPThread != nullptr) return;
  SMPThread = std::make_unique<SMPPlayer>();
  SMPSharing.Reset();
}

void StopSMPThread() {
  SMPThread.reset();
}

}  // namespace sorv
