#pragma once
// The transport: the only way in which the user interface, the keyboard, MIDI remote control and the
// extensions start, pause, stop and move the player. Locally it changes the player's state under AudioLock;
// as the panel of a ReWire device (ReWireMode) it asks the ReWire host instead, with a 48-byte transport
// message, and the host drives the panel.
//
// InstallTransport puts the engine's side of the song's Engine() services in place (play state, transport,
// the player's tick length and rate, the voices' masks), so that the song subsystem reaches the engine only
// through that interface.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/song/song_services.h"

namespace sorv {

// ---- ReWireMessage: the record of the ReWire channel, 48 bytes, little-endian --------------------------

inline constexpr std::uint32_t kReWireAudioRequest = 0;
inline constexpr std::uint32_t kReWireTransportQuery = 1;
inline constexpr std::uint32_t kReWireTransport = 2;
inline constexpr std::uint32_t kReWireAudioInfo = 3;
inline constexpr std::uint32_t kReWireQuit = 255;

inline constexpr std::uint8_t kReWireCommandStop = 0;
inline constexpr std::uint8_t kReWireCommandTempo = 254;
inline constexpr std::uint8_t kReWireCommandPosition = 255;
inline constexpr std::uint16_t kReWireRequestPipe = 1;
// Positions cross the channel in 1/15360 of a beat.
inline constexpr std::int64_t kReWirePPQ = 15360;

#pragma pack(push, 1)
struct ReWireAudioRequestBody {
  std::int32_t Frames;
  std::uint32_t Channels[4];  // bit 2k left and 2k + 1 right of pair k; pair 0 the master, k track k - 1
  std::int32_t HostTempo;     // BPM x 1000, 0 = none
  std::int32_t HostPosition;
};
struct ReWireTransportBody {
  std::uint8_t Command;
  std::uint8_t TicksPerLine;
  std::uint8_t LinesPerBeat;
  std::uint8_t Zero;
  float SamplesPerTick;
  std::int32_t Position;  // -1 = none
  std::int32_t LoopStart;
  std::int32_t LoopEnd;  // a loop range applies only when above 0
  float Tempo;           // 0 = none
};
struct ReWireAudioInfoBody {
  std::uint32_t ProcessIdOrSampleRate;  // ProcessId from the panel, SampleRate from the device
  std::int32_t MaxFrames;
  std::uint32_t RenderEvent;
};

struct ReWireMessage {
  std::uint32_t Kind;
  std::uint32_t Reserved;
  union {
    ReWireAudioRequestBody Audio;
    ReWireTransportBody Transport;
    ReWireAudioInfoBody Info;
    std::uint8_t Body[40];
  };
};
#pragma pack(pop)
static_assert(sizeof(ReWireMessage) == 48);
static_assert(offsetof(ReWireMessage, Transport) == 8);
static_assert(offsetof(ReWireTransportBody, SamplesPerTick) == 4);
static_assert(offsetof(ReWireTransportBody, Position) == 8);
static_assert(offsetof(ReWireTransportBody, LoopEnd) == 16);
static_assert(offsetof(ReWireTransportBody, Tempo) == 20);
static_assert(offsetof(ReWireAudioRequestBody, HostTempo) == 20);
static_assert(offsetof(ReWireAudioRequestBody, HostPosition) == 24);
static_assert(std::endian::native == std::endian::little, "ReWireMessage is copied as it lies in memory");

// A kind-2 message; the bytes no field uses are 0.
ReWireMessage MakeReWireTransportMessage(const ReWireTransportBody& transport);
std::array<std::uint8_t, sizeof(ReWireMessage)> ReWireMessageBytes(const ReWireMessage& message);

// ---- Transport ----------------------------------------------------------------------------------------

inline constexpr std::uint8_t kStartOutputOnly = 0;
inline constexpr std::uint8_t kStartPauseOrContinue = 5;
// Keeps the local path in ReWire mode (the host itself asked to play).
inline constexpr std::uint8_t kStartLocal = 0x10;

// The play state a pause remembered.
extern std::uint8_t PausedPlayState;
// The row the player started from.
extern std::uint16_t PlayStartRow;
// The elapsed-time origin: the song time at the start point, and the clock's milliseconds at the start.
extern std::uint32_t PlayStartTime;
extern std::uint32_t PlayStartTickCount;

// Mode 1 song, 2 pattern, 3 loop, 5 pause or continue, 0 the output only; with kStartLocal. True when the
// local path ran (and the output is open).
bool StartPlayback(std::uint8_t mode);
// In ReWire mode, unless forced, asks the host to stop. True when the local path ran.
bool StopPlayback(bool force);
bool SetPlayPosition(std::uint16_t order, std::uint16_t row, std::uint16_t tick);

// The song's rows before an order position, in 1/15360 beat at the header's lines per beat.
std::int32_t SongPositionPPQ(std::uint16_t order, std::uint16_t row);

// What the transport reaches in units that arrive later: the output devices, the MIDI output and the ReWire
// client. Every method does nothing by default (no output opens, no ReWire link); nullptr puts the default
// back.
class TransportNeighbours {
 public:
  virtual ~TransportNeighbours() = default;
  // Opens the chosen output device (StartSound); SoundOn tells whether it is open.
  virtual void StartSound() {}
  // (0, 0): the MIDI output thread resumes and is flushed, all notes off.
  virtual void ControlMidiOutput(int /*command*/, int /*value*/) {}
  virtual bool ReWireMode() { return false; }
  virtual bool ReWireTempoMaster() { return false; }
  // Sends on a pipe of the ReWire channel; the bytes sent, or -1.
  virtual int ReWireSend(std::uint16_t /*pipe*/, std::span<const std::uint8_t> /*data*/) { return -1; }
};
TransportNeighbours& TransportPeers();
void InstallTransportNeighbours(TransportNeighbours* neighbours);

// The engine's side of the song's Engine() services: the transport, the play state, the player's tick
// length and rate, the voices' masks. The units that own the other services (mix buffers, plug-ins)
// override them in a subclass and install that instead.
class TransportEngineServices : public EngineServices {
 public:
  std::uint8_t PlayState() override;
  bool SoundOn() override;
  bool StartPlayback(std::uint8_t mode) override;
  bool StopPlayback(bool force) override;
  void UpdateTrackMask() override;
  void UpdateInstrumentMask() override;
  void UpdateSampleMask() override;
  std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) override;
  void ResetPlayPosition(std::uint16_t order, std::uint16_t pattern, std::uint16_t drum_pattern) override;
  void ClearMixerMeters() override;
  double SamplesPerTick() override;
  void SetSamplesPerTick(double samples) override;
  std::uint32_t MixRate() override;
};

// Installs the engine's services (a built-in TransportEngineServices when nullptr) and the player's hooks.
void InstallTransport(TransportEngineServices* services = nullptr);

}  // namespace sorv
