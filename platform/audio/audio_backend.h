#pragma once
// The three output families on one backend: the system's (RtAudio over ALSA for wave out, PulseAudio for
// DirectSound and JACK for ASIO) unless a test installs fakes.
#include "platform/audio/asio.h"
#include "platform/audio/direct_sound.h"
#include "platform/audio/wave_out.h"

namespace sorv::audio {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual WaveOutSystem& WaveOut() = 0;
  virtual DirectSoundSystem& DirectSound() = 0;
  virtual ASIODriverRegistry& ASIO() = 0;
  // The timer's period range in milliseconds.
  virtual void TimerPeriodRange(std::uint32_t& minimum, std::uint32_t& maximum) {
    minimum = 1;
    maximum = 1000000;
  }
};

AudioBackend& SystemAudioBackend();
AudioBackend& CurrentAudioBackend();
// nullptr brings back the system's. The backend must outlive its installation.
void InstallAudioBackend(AudioBackend* backend);

// Best effort: the calling thread at the highest priority it may have.
void RaiseThreadPriority();

}  // namespace sorv::audio
