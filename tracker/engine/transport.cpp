/*
 * Starts, stops and moves playback, either in the local player or by asking a ReWire host to do
 * it. In ReWire mode a request becomes a fixed-size message with positions in PPQ; local state is
 * left alone and the call returns false. Otherwise the functions take the audio lock, set the
 * position and PlayState that they share with the player, and report the new state to the shell.
 * The same functions are also offered to other code as engine services, which InstallTransport
 * registers.
 */
#include "tracker/engine/transport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/system/clock.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/player.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {

std::uint8_t PausedPlayState = kPlayStopped;
std::uint16_t PlayStartRow = 0;
std::uint32_t PlayStartTime = 0;
std::uint32_t PlayStartTickCount = 0;

namespace {

constexpr std::string_view kReWireSendError = "Cannot communicate with ReWire device!";

TransportNeighbours default_neighbours;
TransportNeighbours* neighbours = &default_neighbours;

std::int64_t RowsBefore(int order) {
  std::int64_t rows = 0;
  for (int i = 0; i < std::min(order, kOrderSlots); ++i) rows += PatternRows[OrderList[i]];
  return rows;
}

// Works in 64 bits and clamps, so a long song cannot wrap. With 4 lines per beat, 16 rows give 4 *
// kReWirePPQ; a LinesPerBeat of 0 counts as 1.
std::int32_t RowsToPPQ(std::int64_t rows) {
  const std::int64_t lines = std::max<int>(LinesPerBeat, 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(rows * kReWirePPQ / lines, INT32_MIN, INT32_MAX));
}

// Asks the ReWire host; the local state stays as it is.
void SendToHost(std::uint8_t command, std::int32_t position, std::int32_t loop_end) {
  ReWireTransportBody body{};
  body.Command = command;
  body.TicksPerLine = static_cast<std::uint8_t>(TicksPerLine);
  body.LinesPerBeat = static_cast<std::uint8_t>(LinesPerBeat);
  body.SamplesPerTick = static_cast<float>(SamplesPerTick);
  body.Position = position;
  body.LoopStart = 0;
  body.LoopEnd = loop_end;
  body.Tempo = neighbours->ReWireTempoMaster() ? PlayBPM : 0.0f;
  const auto bytes = ReWireMessageBytes(MakeReWireTransportMessage(body));
  // A short send counts as a failure too. The error is only shown; callers return false either
  // way.
  if (neighbours->ReWireSend(kReWireRequestPipe, bytes) != static_cast<int>(bytes.size())) {
    Shell().ShowError(kReWireSendError);
  }
}

bool ValidStartMode(std::uint8_t mode) {
  return mode <= kPlayLoop || mode == kStartPauseOrContinue;
}

// Sets the song time at which playback begins: the durations of the order entries before
// PlayOrder, plus the rows already passed in the current one. 441000 samples at 44100 Hz give
// 10000 ms. It reads PlayOrder and PlayRow, so the position must be set before the call.
void StartElapsedTime() {
  double samples = 0.0;
  for (int i = 0; i < std::min<int>(PlayOrder, kOrderSlots); ++i) samples += OrderDurations[i];
  if (PlayRow > 0) {
    MeasureState state;
    // The limit comes before the narrowing, since 256 would otherwise become 0.
    state.TicksPerLine = static_cast<std::uint8_t>(std::min<int>(TicksPerLine, 255));
    state.LinesPerBeat = static_cast<std::uint8_t>(std::min<int>(LinesPerBeat, 255));
    state.OrderPosition = PlayOrder;
    state.SamplesPerTick = static_cast<float>(SamplesPerTick);
    samples +=
        MeasureOrderPosition(state, static_cast<std::uint32_t>(std::max(MixRate, 1)), 0, PlayRow, false);
  }
  PlayStartTime = static_cast<std::uint32_t>(std::lround(samples / std::max(MixRate, 1) * 1000.0));
  PlayStartTickCount = CurrentEngineClock().Milliseconds();
}

void ClearPeaks() {
  for (auto& peak : TrackPeaks) peak.store(0, std::memory_order_relaxed);
  ClipCount.store(0, std::memory_order_relaxed);
  PeaksTaken.store(false, std::memory_order_relaxed);
}

TransportEngineServices engine_services;

}  // namespace

// In these methods the sorv:: prefix is required: the unqualified name would find the member
// itself instead of the engine's variable or function.
std::uint8_t TransportEngineServices::PlayState() {
  return sorv::PlayState;
}
bool TransportEngineServices::SoundOn() {
  return sorv::SoundOn;
}
bool TransportEngineServices::StartPlayback(std::uint8_t mode) {
  return sorv::StartPlayback(mode);
}
bool TransportEngineServices::StopPlayback(bool force) {
  return sorv::StopPlayback(force);
}
void TransportEngineServices::UpdateTrackMask() {
  sorv::UpdateTrackMask();
}
void TransportEngineServices::UpdateInstrumentMask() {
  sorv::UpdateInstrumentMask();
}
void TransportEngineServices::UpdateSampleMask() {
  sorv::UpdateSampleMask();
}
std::uint8_t* TransportEngineServices::DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) {
  return sorv::DetachSample(instrument, sample, ft2);
}
void TransportEngineServices::ResetPlayPosition(std::uint16_t order, std::uint16_t pattern,
                                                std::uint16_t drum_pattern) {
  AudioLockGuard lock;
  // The patterns are written after the reset, so the caller's choice stands, and one lock covers
  // both steps.
  ResetPlayerPosition(order, 0, 0);
  PlayPattern = pattern;
  PlayDrumPattern = drum_pattern;
}
void TransportEngineServices::ClearMixerMeters() {
  ClearPeaks();
}
double TransportEngineServices::SamplesPerTick() {
  return sorv::SamplesPerTick;
}
void TransportEngineServices::SetSamplesPerTick(double samples) {
  AudioLockGuard lock;
  sorv::SamplesPerTick = samples;
}
std::uint32_t TransportEngineServices::MixRate() {
  return static_cast<std::uint32_t>(std::max(sorv::MixRate, 0));
}

ReWireMessage MakeReWireTransportMessage(const ReWireTransportBody& transport) {
  ReWireMessage message;
  // The whole object is sent as raw bytes, so padding and fields outside the transport body must
  // be zeroed as well.
  std::memset(&message, 0, sizeof(message));
  message.Kind = kReWireTransport;
  message.Transport = transport;
  message.Transport.Zero = 0;
  return message;
}

std::array<std::uint8_t, sizeof(ReWireMessage)> ReWireMessageBytes(const ReWireMessage& message) {
  std::array<std::uint8_t, sizeof(ReWireMessage)> bytes;
  std::memcpy(bytes.data(), &message, bytes.size());
  return bytes;
}

std::int32_t SongPositionPPQ(std::uint16_t order, std::uint16_t row) {
  return RowsToPPQ(RowsBefore(order) + row);
}

// Returns true only when the local player took the new mode. In ReWire mode the request goes to
// the host before any lock is taken, unless kStartLocal is set.
bool StartPlayback(std::uint8_t mode) {
  if (neighbours->ReWireMode() && (mode & kStartLocal) == 0) {
    SendToHost(mode, SongPositionPPQ(PlayOrder, 0), SongPositionPPQ(SongLength, 0));
    return false;
  }
  AudioLockGuard lock;
  mode &= 0x0F;
  if (!ValidStartMode(mode)) return false;
  if (!sorv::SoundOn) neighbours->StartSound();
  // Tested again because StartSound may fail; playback then does not start.
  if (!sorv::SoundOn) return false;
  UpdateTrackMask();

  bool keep_row = Shell().ShiftDown();
  // One command toggles. While playing, it remembers the state and switches to output only; while
  // stopped, it resumes the remembered state at the row where playback halted.
  if (mode == kStartPauseOrContinue) {
    keep_row = true;
    if (PlayState != kPlayStopped) {
      PausedPlayState = PlayState;
      mode = kStartOutputOnly;
    } else {
      mode = PausedPlayState;
    }
  }

  // Only a start from standstill sets the position; a mode change during playback continues where
  // it is. The rows are saved before the reset overwrites them: halted at row 24, a continue
  // begins at 24 and a plain start at 0.
  if (PlayState == kPlayStopped) {
    const std::uint16_t row = keep_row ? PlayRow : 0;
    const std::uint16_t drum_row = keep_row ? PlayDrumRow : 0;
    ResetPlayerPosition(CurPosition, row, 0);
    PlayPattern = CurPattern;
    PlayDrumPattern = CurDrumPattern;
    PlayDrumRow = drum_row;
    PlayStartRow = PlayRow;
    // The span, block and tick counters restart together, so no timing from the previous run
    // carries over.
    TicksInSpan = 0;
    BlockPosition = 0;
    NextTickPosition = 0.0;
    ClearPeaks();
  }

  if (mode != kStartOutputOnly) {
    StartElapsedTime();
  } else {
    neighbours->ControlMidiOutput(0, 0);
  }
  PlayState = mode;
  Shell().ShowPlayState(mode);
  return true;
}

// With force set, the local player stops even in ReWire mode. PlayRow is not reset here, which
// lets a later start with Shift or continue pick it up.
bool StopPlayback(bool force) {
  if (neighbours->ReWireMode() && !force) {
    SendToHost(kReWireCommandStop, 0, 0);
    return false;
  }
  AudioLockGuard lock;
  neighbours->ControlMidiOutput(0, 0);
  PlayState = kPlayStopped;
  ClearAllVoices();
  PlayerPeers().ClearTrackEffectModulation();
  PlayTick = 0;
  Shell().ShowPlayState(kPlayStopped);
  return true;
}

// The host message carries only order and row, so the tick takes effect only in local playback.
bool SetPlayPosition(std::uint16_t order, std::uint16_t row, std::uint16_t tick) {
  if (neighbours->ReWireMode()) {
    SendToHost(kReWireCommandPosition, SongPositionPPQ(order, row), SongPositionPPQ(SongLength, 0));
    return false;
  }
  AudioLockGuard lock;
  ResetPlayerPosition(order, row, tick);
  return true;
}

TransportNeighbours& TransportPeers() {
  return *neighbours;
}

void InstallTransportNeighbours(TransportNeighbours* installed) {
  neighbours = installed ? installed : &default_neighbours;
}

void InstallTransport(TransportEngineServices* services) {
  InstallPlayer();
  // Passing nullptr selects the services defined here; another object is not owned and must
  // outlive its use.
  InstallEngineServices(services != nullptr ? services : &engine_services);
}

}  // namespace sorv
