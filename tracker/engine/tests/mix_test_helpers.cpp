/*
 * Puts the engine's globals into a small known configuration for a mixing test and resets them
 * afterwards. MixSetup resets the state, installs its shell, points the output at its own byte
 * vector and then builds the scratch memory, so the track count and switches are settled before
 * the memory is laid out.
 */
#include "tracker/engine/tests/mix_test_helpers.h"

#include <algorithm>
#include <cstring>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/output_conversion.h"
#include "tracker/engine/sample_conversions.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::testing {

namespace {

void ResetEngineState() {
  ResetMixHooks();
  MixRate = MixSetup::kRate;
  OutputChannels = 2;
  BytesPerSample = 2;
  BytesPerFrame = 4;
  SoundOn = true;
  SuspendCount = 0;
  MixerBusy = false;
  PlayState = kPlaySong;
  // So far ahead that no tick falls due unless a test moves the position itself.
  NextTickPosition = 1e9;
  BlockPosition = 0;
  TicksInSpan = 0;
  SamplesPerTick = 1e9;
  TempoFactor = 1.0;
  OutputGain = 4;
  SoftClippingOn = false;
  TrackEffectsOn = true;
  UseSSE = true;
  OutputHook = nullptr;
  OutputBuffers.fill(nullptr);
  OutputPart = 0;
  TrackSendOn.fill(false);
  TrackSendBuffers.fill(nullptr);
  for (auto& peak : TrackPeaks) peak = 0;
  PeaksTaken = false;
  ClipCount = 0;
  OverloadCredit = kMaxOverloadCredit;
  FT2Mode = false;
  DrumsOn = false;
  TrackCount = 2;
  for (auto& track : Tracks) track = TTrackSettings{};
  TrackEffectOn.fill(false);
}

}  // namespace

// Writes a constant as voice 0 of a track, and into the target as well when the span is direct.
// False means that nothing was written.
bool PlayConstant(const VoiceSpan& s, std::int32_t value) {
  if (value == 0 || s.Voice != 0) return false;
  // The first writer of a block overwrites the track buffer, which may still hold old values;
  // later writers add to it.
  const bool store = !TrackBufferFilled[s.Track];
  for (auto& v : s.TrackSpan) v = store ? value : v + value;
  TrackBufferFilled[s.Track] = true;
  if (s.Direct && !s.TargetSpan.empty()) {
    if (s.Target != 0 && !TrackBufferFilled[s.Target]) {
      std::fill(s.TargetSpan.begin(), s.TargetSpan.end(), 0);
      TrackBufferFilled[s.Target] = true;
    }
    for (auto& v : s.TargetSpan) v += value;
  }
  return true;
}

MixSetup::MixSetup() {
  BuildSoftClipTable();
  ResetEngineState();
  InstallShellServices(&shell);
  // One block takes 400 bytes; the 64 marker bytes behind it reveal a write past the end.
  output.assign(static_cast<std::size_t>(kBlock) * 4 + 64, 0xAB);
  OutputBuffers[0] = output.data();
  OutputFrames = kBlock;
  Reallocate();
}

MixSetup::~MixSetup() {
  memory_.reset();
  InstallShellServices(nullptr);
  ResetEngineState();
  SoundOn = false;
  TrackCount = 16;
}

void MixSetup::Reallocate(std::int32_t block_frames) {
  // Without this, make_unique would build the new memory first and the old object's destructor
  // would run after it.
  memory_.reset();
  memory_ = std::make_unique<ScratchMixMemory>(block_frames);
}

std::vector<std::int16_t> MixSetup::Output16(std::int32_t frames) const {
  std::vector<std::int16_t> values(2 * static_cast<std::size_t>(frames));
  std::memcpy(values.data(), output.data(), values.size() * sizeof(std::int16_t));
  return values;
}

}  // namespace sorv::testing
