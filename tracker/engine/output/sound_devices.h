#pragma once
// The sound output: the device lists made at start-up, the opening and closing of the output named by
// OutputDeviceName (an ASIO driver, the ReWire link, a DirectSound device or a wave out device) and the
// paths that drive the mixer from it: the player thread answering the wave out done notices, and the mix
// timer that keeps a looping DirectSound or wave out buffer filled ahead of its play position.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace sorv {

// ---- Output selection ----------------------------------------------------------------------------------

inline constexpr std::size_t kOutputDeviceNameLength = 63;  // char[64]
inline constexpr std::size_t kDefaultNameLength = 31;
inline constexpr std::string_view kDirectSoundPrefix = "DX: ";
inline constexpr std::string_view kASIOPrefix = "ASIO: ";
inline constexpr std::string_view kReWireDeviceName = "ReWire";
inline constexpr std::string_view kNoDeviceName = "no device";

extern std::string OutputDeviceName;
extern bool UseDirectSound;
extern bool UseCallbackThread;  // "Use Callback"
extern bool MinimumDelay;       // "Minimum delay"
extern bool AccurateDevice;     // "Accurate device"

// Command-line switches of the start-up.
extern bool NoDirectSound;  // "-nodirectsound"
extern bool NoASIO;         // "-noasio"
extern bool NoMidi;         // "-nomidi"

// ---- Format and timer ----------------------------------------------------------------------------------

extern std::int32_t MixTimerPeriod;  // ms, half a block
extern audio::WaveFormat WaveFormat;
extern std::uint32_t TimerPeriodMin;
extern std::uint32_t TimerPeriodMax;

inline constexpr std::int32_t kDefaultBlockBytes = 8820;
inline constexpr std::int32_t kDefaultBufferCount = 4;

// ---- Device lists (OutputDeviceLists) ------------------------------------------------------------------

inline constexpr std::size_t kMaxDirectSoundDevices = 64;

struct DirectSoundDeviceEntry {
  std::string Name;  // "DX: " + description
  audio::Guid Guid{};
  bool HasGuid = false;  // device 0, the primary driver, has none
};

extern std::uint16_t WaveOutDeviceCount;
// Product names of wave out devices -1 (the mapper) .. WaveOutDeviceCount - 1, at index id + 1.
extern std::vector<std::string> WaveOutDeviceNames;
extern std::vector<DirectSoundDeviceEntry> DirectSoundDevices;
// The DirectSound library is there.
extern bool DirectSoundLibrary;

// ---- Device state --------------------------------------------------------------------------------------

inline constexpr std::uint32_t kWaveOutClosed = 0;
inline constexpr std::uint32_t kWaveOutOpen = 1;
inline constexpr std::uint32_t kDirectSoundOpen = 0xFFFF;

// kWaveOutClosed, kWaveOutOpen, or kDirectSoundOpen while a DirectSound output is open.
extern std::uint32_t WaveOutHandle;
extern std::unique_ptr<audio::WaveOutDevice> WaveOutDevice;
extern std::array<audio::WaveHeader, 16> WaveHeaders;
extern std::vector<std::uint8_t> WaveOutBufferBlock;
extern std::atomic<std::uint64_t> PlayerThreadId;  // 0 = none
extern std::uint32_t MixTimerId;                   // 0 = none
extern std::int32_t WriteOffset;
extern std::unique_ptr<audio::DirectSoundDevice> DirectSoundObject;
extern std::unique_ptr<audio::SoundBuffer> DirectSoundBuffer;

// ---- Operations ----------------------------------------------------------------------------------------

void EnumerateSoundDevices();
void DoneSoundDevices();
// Opens the output named by OutputDeviceName; SoundOn tells whether it opened. Callers close a running
// output first.
void StartSound();
// Stops every kind of output and frees its buffers. Returns after the timer's last tick and the devices' last
// callbacks have ended.
void StopSound();
void PauseSound(bool pause);
void StartWaveOut();
void SyncWaveOutPosition();
void MixTimerProc();
void ShowWaveOutError(std::uint32_t code);
void ShowDirectSoundError(audio::HResult result);

// Fills WaveFormat from the format globals.
void FillWaveFormat();
// MixTimerPeriod from BlockBytes and the format's bytes per second.
void SetMixTimerPeriod();

// Case-insensitive comparison of device names.
bool SameDeviceName(std::string_view a, std::string_view b);

}  // namespace sorv
