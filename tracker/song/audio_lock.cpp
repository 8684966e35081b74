/*
 * Counts nested suspensions of playback under the audio lock: the outermost one stops the output
 * and frees the mix buffers, and the resume that brings the count back to 0 allocates them and
 * restarts.
 */
#include "tracker/song/audio_lock.h"

#include "tracker/song/song_services.h"

namespace sorv {

std::unique_ptr<std::recursive_mutex> AudioLock;
std::unique_ptr<std::recursive_mutex> MidiLock;
std::int32_t SuspendCount = 0;

void CreateAudioLocks() {
  // An existing mutex is kept, since replacing it could destroy one that is locked.
  if (!AudioLock) AudioLock = std::make_unique<std::recursive_mutex>();
  if (!MidiLock) MidiLock = std::make_unique<std::recursive_mutex>();
}

void FreeAudioLocks() {
  MidiLock.reset();
  AudioLock.reset();
}

void LockAudio() {
  if (AudioLock) AudioLock->lock();
}

void UnlockAudio() {
  if (AudioLock) AudioLock->unlock();
}

void LockMidi() {
  if (MidiLock) MidiLock->lock();
}

void UnlockMidi() {
  if (MidiLock) MidiLock->unlock();
}

std::uint8_t SuspendPlayback() {
  EngineServices& engine = Engine();
  const std::uint8_t state = engine.PlayState();
  AudioLockGuard lock;
  if (SuspendCount == 0 && engine.SoundOn()) {
    engine.StopPlayback(false);
    engine.FreeMixBuffers();
  }
  ++SuspendCount;
  return state;
}

void ResumePlayback(std::uint8_t mode) {
  EngineServices& engine = Engine();
  AudioLockGuard lock;
  --SuspendCount;
  // Two nested suspensions take the count through 1, 2, 1, 0; only the last resume restarts, and
  // only its mode matters.
  if (SuspendCount == 0 && engine.SoundOn()) {
    // A failed allocation reports itself; the start goes on regardless.
    engine.AllocMixBuffers();
    engine.StartPlayback(mode);
  }
}

void IncSuspendCount() {
  AudioLockGuard lock;
  ++SuspendCount;
}

void DecSuspendCount() {
  AudioLockGuard lock;
  // Stops at 0 and, unlike ResumePlayback, never restarts the output.
  if (SuspendCount > 0) --SuspendCount;
}

}  // namespace sorv
