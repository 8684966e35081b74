#pragma once
// Recording from a wave input into the current sample: the input opened with the output and playback
// stopped (and restored when it closes), each full 1024-frame buffer put through the input gain and either
// written into the sample or shown on the scope, and the start and stop of a recording of a given length.
// The recording window reaches this through RecordingNeighbours; the CD source has no drives here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"

namespace sorv {

inline constexpr int kWaveInBuffers = 4;
inline constexpr std::uint32_t kWaveInBufferFrames = 1024;
inline constexpr int kScopeColumns = 224;
inline constexpr std::uint8_t kNoRecordSource = 255;

extern std::uint8_t RecordSource;
extern std::uint8_t WaveInSourceCount;
extern bool RecordBusy;

// What the window's controls choose.
struct WaveInChoice {
  bool SixteenBit = true;
  bool Stereo = false;
  std::uint32_t Rate = 44100;
};

// The recording window's side; every default does nothing. nullptr puts the default back.
class RecordingNeighbours {
 public:
  virtual ~RecordingNeighbours() = default;
  // A warning box with the caption.
  virtual void ShowWarning(const std::string& /*caption*/, const std::string& /*text*/) {}
  virtual void ShowWavePage() {}
  virtual void SetGainEnabled(bool /*enabled*/) {}
  // The "&Start" / "&Stop" button.
  virtual void SetStartButton(bool /*enabled*/, const std::string& /*caption*/) {}
  virtual void SetBusyCursor(bool /*busy*/) {}
  virtual void RefreshSampleEditor() {}
  virtual void ProcessMessages() {}
  // The gain slider's position, 0 (top, twice the level) .. 256; 128 is unity.
  virtual int GainPosition() { return 128; }
  // The length field's text, in seconds.
  virtual std::string LengthText() { return "10"; }
  virtual void DrawScope(const std::vector<int>& /*columns*/) {}
};
RecordingNeighbours& RecordingPeers();
void InstallRecordingNeighbours(RecordingNeighbours* neighbours);

// The product names of the wave inputs that can be read; sets WaveInSourceCount.
std::vector<std::string> ListWaveInSources();
bool OpenWaveInSource(int device, const WaveInChoice& choice);
void CloseWaveInSource();
void ShowWaveInError(std::uint32_t code);
// Handles the full-buffer notices that have arrived (the window's message loop calls it).
void ProcessWaveInNotices();
// One full buffer (message 0x3C0).
void WaveInBufferFull(audio::WaveHeader& header);
// The "&Start" / "&Stop" button: starts or stops a recording of the open input.
void ToggleWaveRecording();
bool WaveInOpen();

// Pure steps, for the scope and the tests.
void ApplyInputGain(std::uint8_t* data, std::size_t bytes, int bits, int gain);
// The bytes a recording of `seconds` takes: whole blocks, at least one.
std::uint64_t RecordingBytes(std::uint64_t seconds, std::uint32_t bytes_per_second, std::uint32_t block_bytes);
// One height from the centre per column, for the first 224 frames of the buffer.
std::vector<int> InputScopeColumns(const std::uint8_t* data, std::size_t bytes, int bits, int channels);

}  // namespace sorv
