/*
 * Fixes the memory layout that a mixer host and a device must agree on, as they are built
 * separately and share nothing but these records and the export signatures. The host opens the
 * device with an OpenInfo, then hands DriveAudio an input and an output record for each block.
 * Channel sets travel as bit masks, events as arrays of HostEvent. The static asserts stop the
 * build when a change to a field would move the ones behind it.
 */
#pragma once
// The records that a mixer host and a ReWire device library exchange through the device's exports. Records
// without addresses keep their byte offsets; the audio block records hold addresses and take the x86-64
// layout in the same field order.
#include <cstddef>
#include <cstdint>

namespace sorv::rewire {

// Tied to the masks below: 8 words of 32 bits give one bit for each of the 256 channels.
inline constexpr int kMaxChannels = 256;
inline constexpr int kEventBytes = 24;

#pragma pack(push, 1)
// The packing leaves no gaps, so offsets are plain sums: 4 + 32 = 36 for the count, 40 for the
// names, and 40 + 256 * 32 = 8232 for the first mask.
struct DeviceInfo {
  std::uint32_t StructSize;
  char Name[32];
  std::int32_t ChannelCount;
  char ChannelNames[kMaxChannels][32];
  std::uint32_t DefaultChannels[8];  // 256 bits
  std::uint32_t StereoPairs[4];      // 128 bits
  std::uint32_t Value512;
  std::uint32_t CodeVersion;
  std::uint32_t Reserved;
};
static_assert(offsetof(DeviceInfo, Name) == 4);
static_assert(offsetof(DeviceInfo, ChannelCount) == 36);
static_assert(offsetof(DeviceInfo, ChannelNames) == 40);
static_assert(offsetof(DeviceInfo, DefaultChannels) == 8232);
static_assert(offsetof(DeviceInfo, StereoPairs) == 8264);
static_assert(offsetof(DeviceInfo, Value512) == 8280);
static_assert(offsetof(DeviceInfo, CodeVersion) == 8284);

struct OpenInfo {
  std::uint32_t StructSize;
  std::uint32_t Reserved;
  std::int32_t SampleRate;
  std::int32_t MaxFrames;
};
static_assert(offsetof(OpenInfo, SampleRate) == 8 && offsetof(OpenInfo, MaxFrames) == 12);

// Holds the same two numbers as OpenInfo but has no reserved word before them, so both lie four
// bytes earlier and one record cannot be passed for the other.
struct AudioInfo {
  std::uint32_t StructSize;
  std::int32_t SampleRate;
  std::int32_t MaxFrames;
};
static_assert(offsetof(AudioInfo, SampleRate) == 4 && offsetof(AudioInfo, MaxFrames) == 8);

// Host event types.
inline constexpr std::uint16_t kEventReposition = 11;
// Value1 holds the tempo in BPM x 1000, so 120 BPM is 120000.
inline constexpr std::uint16_t kEventTempo = 13;
inline constexpr std::uint16_t kEventLoop = 14;
inline constexpr std::uint16_t kEventPlay = 15;
inline constexpr std::uint16_t kEventStop = 16;

// The fields add up to 2 + 2 + 4 + 4 + 1 + 11 = 24 bytes, the step from one event to the next in
// the arrays. What Value1 means depends on Type.
struct HostEvent {
  std::uint16_t Type;
  std::uint16_t Reserved0;
  std::int32_t Value1;
  std::int32_t Value2;
  std::uint8_t Flag;
  std::uint8_t Reserved[11];
};
static_assert(sizeof(HostEvent) == kEventBytes && offsetof(HostEvent, Value1) == 4 &&
              offsetof(HostEvent, Value2) == 8 && offsetof(HostEvent, Flag) == 12);
#pragma pack(pop)

// RWDEFDriveAudio's first argument.
struct DriveAudioInput {
  // This record is not packed: five words take 20 bytes and the compiler adds four, so that the
  // address in Events starts at 24.
  std::uint32_t StructSize;
  std::uint32_t Reserved0;
  std::uint32_t Reserved1;
  std::uint32_t EventCount;  // the low 16 bits are used
  std::uint32_t Reserved2;
  HostEvent* Events;
  // Channel c is bit c % 32 of word c / 32.
  std::uint32_t RequestedChannels[8];
  // Indexed by channel number and not by position among the requested ones. The 256 addresses take
  // 2048 bytes, which puts PlayPosition at 64 + 2048 = 2112.
  float* ChannelBuffers[kMaxChannels];
  std::int32_t PlayPosition;
  std::int32_t Frames;
  std::int32_t Playing;
  std::int32_t Tempo;  // BPM x 1000
};
static_assert(offsetof(DriveAudioInput, EventCount) == 12);
static_assert(offsetof(DriveAudioInput, Events) == 24);
static_assert(offsetof(DriveAudioInput, RequestedChannels) == 32);
static_assert(offsetof(DriveAudioInput, ChannelBuffers) == 64);
static_assert(offsetof(DriveAudioInput, PlayPosition) == 2112);
static_assert(offsetof(DriveAudioInput, Frames) == 2116);
static_assert(offsetof(DriveAudioInput, Playing) == 2120);
static_assert(offsetof(DriveAudioInput, Tempo) == 2124);

// RWDEFDriveAudio's second argument. The host says how many events its room holds (EventRoom); the device
// adds no more than that.
struct DriveAudioOutput {
  // As in the input record, four bytes of padding follow the five words, here between EventRoom
  // and Events.
  std::uint32_t StructSize;
  std::uint32_t Reserved0;
  std::uint32_t Reserved1;
  std::int32_t EventCount;
  std::uint32_t EventRoom;
  HostEvent* Events;
  // Uses the same bit order as RequestedChannels; the device marks here the channels it has
  // written.
  std::uint32_t FilledChannels[8];
};
static_assert(offsetof(DriveAudioOutput, EventCount) == 12);
static_assert(offsetof(DriveAudioOutput, EventRoom) == 16);
static_assert(offsetof(DriveAudioOutput, Events) == 24);
static_assert(offsetof(DriveAudioOutput, FilledChannels) == 32);

// The sixteen exports of a device library.
extern "C" {
using GetDeviceNameAndVersionFn = void (*)(std::int32_t* version, char* name);
using GetDeviceInfoFn = void (*)(DeviceInfo* info);
using OpenDeviceFn = std::int32_t (*)(const OpenInfo* info);
using IsCloseOKFn = std::uint8_t (*)();
using CloseDeviceFn = void (*)();
using DriveAudioFn = void (*)(const DriveAudioInput* input, DriveAudioOutput* output);
using IdleFn = void (*)();
using SetAudioInfoFn = void (*)(const AudioInfo* info);
using LaunchPanelAppFn = std::int32_t (*)();
using IsPanelAppLaunchedFn = std::uint8_t (*)();
using QuitPanelAppFn = std::int32_t (*)();
using EventInfoFn = void (*)(void* info);
using EventBusInfoFn = void (*)(std::uint16_t bus, void* info);
using EventChannelInfoFn = void (*)(std::uint16_t bus, std::uint16_t channel, void* info);
using EventControllerInfoFn = void (*)(std::uint16_t bus, std::uint16_t channel, std::uint16_t controller,
                                       void* info);
using EventNoteInfoFn = void (*)(std::uint16_t bus, std::uint16_t channel, std::uint16_t note, void* info);
}

}  // namespace sorv::rewire
