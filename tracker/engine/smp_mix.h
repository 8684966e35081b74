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

// The caller holds AudioLock and has set OutputFrames and OutputPart, as for MixBlock.
void MixBlockSMP();
// MixBlockSMP with option switch 21 "New engine", else MixBlock.
void MixBlockSelected();

// Share -1: every audible track in index order on the calling thread. Share 0 or 1: that thread's half of
// the tracks of CurrentRoutingLevel.
void MixShare(int share);
// The track steps of one track on one thread. With a scratch span (two threads run) the track's adds into
// its target go into the scratch, which is added into the real target at the end under that bus's lock.
void RenderTrack(int track, int share, std::span<std::int32_t> scratch);

// For the new engine's tick step: each runs the note routine for `track` (0-63; drum tracks 0-7) and leaves
// the working values of the mixer as they were.
void CallPlayDrumHit(int drum_track, const TDrumCell& cell, std::uint16_t play_tick);
void CallPlayRowNote(int track, const TPatternCell& cell);
void CallPlayRowNote(int track, const TXMPatternCell& cell);
void CallPlayTonePortaNote(int track, const TPatternCell& cell);
void CallPlayTonePortaNote(int track, const TXMPatternCell& cell);

// The second mixing thread. Between passes it waits for its start event; a pass renders MixShare(1) and
// sets the done event.
class SMPPlayer {
 public:
  SMPPlayer();
  ~SMPPlayer();  // waits for the thread to end
  SMPPlayer(const SMPPlayer&) = delete;
  SMPPlayer& operator=(const SMPPlayer&) = delete;

  // False when the previous pass has not ended yet (it outlived its wait): no new pass starts then.
  bool StartPass();
  // Waits up to 5000 ms. A pass that is still running afterwards is abandoned: it renders no further track
  // and adds nothing more into shared buses.
  bool WaitPass();
  // The thread renders tracks of the current pass; read by the thread itself between tracks.
  bool PassAbandoned() const;
  // Serialises the thread's adds into shared buses against the abandoning of its pass.
  std::mutex& CommitLock() { return commit_; }

 private:
  void Execute();

  mutable std::mutex mutex_;
  std::condition_variable start_event_;
  std::condition_variable done_event_;
  // Passes are numbered; each side spins briefly on these before it sleeps on its event, since a pass is
  // often shorter than waking a sleeping thread.
  std::atomic<std::uint32_t> started_pass_{0};
  std::atomic<std::uint32_t> done_pass_{0};
  bool running_ = false;  // a pass was started and has not ended yet
  std::atomic<bool> abandoned_{false};
  bool terminated_ = false;
  std::mutex commit_;
  std::thread thread_;
};

// The running second mixing thread, or nullptr; made and ended through SetSMPMode (mixer_setup.h).
extern std::unique_ptr<SMPPlayer> SMPThread;
void StartSMPThread();
void StopSMPThread();

}  // namespace sorv
