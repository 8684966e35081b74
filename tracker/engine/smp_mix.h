#pragma once
// The new engine's mix block: the same block as MixBlock, with the tracks rendered by RenderTrack and, while
// the second mixing thread runs, level by level of the routing, each level dealt out between the device's
// mixing thread (share 0) and the SMPPlayer thread (share 1).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "tracker/song/song_model.h"

namespace sorv {

// Longest span the new engine renders at once; each mixing thread has a private scratch span this long.
inline constexpr std::int32_t kSMPScratchFrames = 4096;

extern std::uint8_t CurrentRoutingLevel;

// A level is shared between the two threads only when its sounding voices render at least this many voice
// frames in the span (a track with plug-ins or a track effect counts as this much by itself): below it,
// waking the second thread and bringing its tracks' data back costs more than it saves. The result is the
// same either way.
extern std::int64_t SMPMinimumSharedWork;

// Whether sharing the levels pays where the two threads run. That depends on the machine more than on the
// song: on two processors that share one core, or that are far apart, two threads can mix a block slower
// than one. Thread 0 times its blocks; after every kHeldBlocks blocks a trial mixes blocks the other way
// (every level on thread 0 alone, or shared again), and the other way takes over when its blocks cost less
// by kMargin than the held way's last blocks before the trial. The samples are the same either way.
class SharingChoice {
 public:
  static constexpr int kHeldBlocks = 256;
  // A trial's first blocks are not counted: they pay for the change (a sleeping thread 1 waking up, or an
  // idle one spinning on beside thread 0 until it falls asleep).
  static constexpr int kSettleBlocks = 6;
  // Then as many blocks of each way are compared.
  static constexpr int kComparedBlocks = 10;
  static constexpr double kMargin = 0.85;

  // A trial after every `held_blocks` blocks (at least kSettleBlocks + kComparedBlocks); the first one
  // comes as early as that, after the thread has settled.
  explicit SharingChoice(int held_blocks = kHeldBlocks)
      : held_between_(held_blocks > kFirstTrial ? held_blocks : kFirstTrial),
        held_blocks_(held_between_ - kFirstTrial) {}

  // Whether the coming block shares its levels.
  bool Share() const { return trial_block_ > 0 ? !held_shared_ : held_shared_; }
  // After a block: thread 0's mixing time per frame of it.
  void BlockMixed(double cost);
  // Sharing again, with nothing measured.
  void Reset() { *this = SharingChoice{held_between_}; }

 private:
  static constexpr int kFirstTrial = kSettleBlocks + kComparedBlocks;

  int held_between_;
  int held_blocks_;
  bool held_shared_ = true;
  int trial_block_ = 0;  // 1 .. kSettleBlocks + kComparedBlocks while a trial runs
  double held_cost_ = 0.0;
  double other_cost_ = 0.0;
};

// Thread 0's own; reset whenever the second thread starts.
extern SharingChoice SMPSharing;

// The caller holds AudioLock and has set OutputFrames and OutputPart, as for MixBlock.
void MixBlockSMP();
// MixBlockSMP with option switch 21 "New engine", else MixBlock.
void MixBlockSelected();

// Share -1: every audible track in index order on the calling thread. Share 0 or 1: that thread's half of
// the tracks of CurrentRoutingLevel, as thread 0 dealt them out before the pass.
void MixShare(int share);
// The track steps of one track on one thread. With a scratch span (on the second thread) the track's adds
// into its target go into the scratch instead; the caller adds the scratch into the real target.
void RenderTrack(int track, int share, std::span<std::int32_t> scratch);

// For the new engine's tick step: each runs the note routine for `track` (0-63; drum tracks 0-7) and leaves
// the working values of the mixer as they were.
void CallPlayDrumHit(int drum_track, const TDrumCell& cell, std::uint16_t play_tick);
void CallPlayRowNote(int track, const TPatternCell& cell);
void CallPlayRowNote(int track, const TXMPatternCell& cell);
void CallPlayTonePortaNote(int track, const TPatternCell& cell);
void CallPlayTonePortaNote(int track, const TXMPatternCell& cell);

// The second mixing thread. Between passes it waits for its start event; a pass renders MixShare(1) and
// sets the done event. Both sides spin for a short while before they sleep on an event, since a pass and
// the gap between two passes of a block are often shorter than waking a sleeping thread; an event is only
// signalled while the other side sleeps on it.
class SMPPlayer {
 public:
  SMPPlayer();
  ~SMPPlayer();  // waits for the thread to end
  SMPPlayer(const SMPPlayer&) = delete;
  SMPPlayer& operator=(const SMPPlayer&) = delete;

  // At the start of a block: a sleeping thread wakes and spins, so that the block's first pass finds it
  // awake.
  void Wake();
  // No pass is running: the one started last has ended.
  bool Idle() const;
  // False when the previous pass has not ended yet (it outlived its wait): no new pass starts then.
  bool StartPass();
  // Waits up to 5000 ms. A pass that is still running afterwards is abandoned: it renders no further track,
  // and what it rendered for shared buses is never added.
  bool WaitPass();
  // After WaitPass: thread 0 has added what the pass rendered for shared buses.
  void SharedSpansAdded();
  // The thread renders tracks of the current pass; read by the thread itself between tracks.
  bool PassAbandoned() const;

 private:
  void Execute();
  void Signal(std::condition_variable& event, const std::atomic<bool>& sleeping);

  std::mutex mutex_;
  std::condition_variable start_event_;
  std::condition_variable done_event_;
  // Written by thread 0, each on a cache line of its own side.
  alignas(64) std::atomic<std::uint32_t> started_pass_{0};
  std::atomic<std::uint32_t> wake_count_{0};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> waiter_sleeping_{false};
  std::atomic<std::uint32_t> added_pass_{0};
  // Written by thread 1.
  alignas(64) std::atomic<std::uint32_t> done_pass_{0};
  std::atomic<bool> worker_sleeping_{false};
  std::thread thread_;
};

// The running second mixing thread, or nullptr; made and ended through SetSMPMode (mixer_setup.h).
extern std::unique_ptr<SMPPlayer> SMPThread;
void StartSMPThread();
void StopSMPThread();

}  // namespace sorv
