#pragma once
// The audio lock, the MIDI lock and the suspend counter that keep the user-interface thread's edits apart
// from the audio threads. Both locks are re-entrant. Lock order: AudioLock before MidiLock, never the other
// way. The start-up sequence creates the locks and the shutdown sequence frees them; before and after, the
// lock calls do nothing.
#include <cstdint>
#include <memory>
#include <mutex>

namespace sorv {

extern std::unique_ptr<std::recursive_mutex> AudioLock;
extern std::unique_ptr<std::recursive_mutex> MidiLock;
// Read and written only while AudioLock is held. Above 0 the output stays stopped and the display does not
// draw what depends on playback.
extern std::int32_t SuspendCount;

void CreateAudioLocks();
void FreeAudioLocks();

void LockAudio();
void UnlockAudio();
void LockMidi();
void UnlockMidi();

// Stops the output (when it is the first suspender and an output is open) and returns the play state that was
// active, for ResumePlayback to continue as before.
std::uint8_t SuspendPlayback();
// The last resumer with an open output re-allocates the mix buffers and starts playback in `mode` (0 = the
// output only, without playing).
void ResumePlayback(std::uint8_t mode);
void IncSuspendCount();
void DecSuspendCount();

class AudioLockGuard {
 public:
  AudioLockGuard() { LockAudio(); }
  ~AudioLockGuard() { UnlockAudio(); }
  AudioLockGuard(const AudioLockGuard&) = delete;
  AudioLockGuard& operator=(const AudioLockGuard&) = delete;
};

class MidiLockGuard {
 public:
  MidiLockGuard() { LockMidi(); }
  ~MidiLockGuard() { UnlockMidi(); }
  MidiLockGuard(const MidiLockGuard&) = delete;
  MidiLockGuard& operator=(const MidiLockGuard&) = delete;
};

// Suspends playback for the lifetime of the object and resumes with `resume_mode` (0 by default: the output
// comes back without playing) on every exit. PreviousState() is what SuspendPlayback returned.
class PlaybackSuspension {
 public:
  explicit PlaybackSuspension(std::uint8_t resume_mode = 0)
      : previous_(SuspendPlayback()), resume_mode_(resume_mode) {}
  ~PlaybackSuspension() { ResumePlayback(resume_mode_); }
  PlaybackSuspension(const PlaybackSuspension&) = delete;
  PlaybackSuspension& operator=(const PlaybackSuspension&) = delete;
  std::uint8_t PreviousState() const { return previous_; }
  void SetResumeMode(std::uint8_t mode) { resume_mode_ = mode; }

 private:
  std::uint8_t previous_;
  std::uint8_t resume_mode_;
};

}  // namespace sorv
