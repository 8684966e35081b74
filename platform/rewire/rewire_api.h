#pragma once
// The ReWire library of this system: one shared object (ReWire.so) that the panel application, the device
// library and the mixer host each load and bind by name. A channel is a set of message-keeping pipes in one
// shared memory file, created by the device and joined by the panel over a local socket in the per-user
// runtime folder; both files are the user's own (0600) and each end checks the other end's user.
//
// Every call answers a result code: 1 success, 111 / 112 connected / not connected, 114 nothing to read yet
// (or no room to send yet); the other codes below are errors.
#include <cstdint>

extern "C" {

using RWResult = std::int32_t;
using RWHandle = std::uint32_t;  // channels and events; 0 = none

inline constexpr RWResult kRWOk = 1;
inline constexpr RWResult kRWFailed = 2;
inline constexpr RWResult kRWNoDevice = 100;  // no such device entry, or its file is missing
inline constexpr RWResult kRWNoMixer = 101;   // no mixer application is running
inline constexpr RWResult kRWBadArgument = 103;
inline constexpr RWResult kRWNotOpen = 104;  // the side's open call was not made
inline constexpr RWResult kRWBadVersion = 105;
inline constexpr RWResult kRWConnected = 111;
inline constexpr RWResult kRWNotConnected = 112;
inline constexpr RWResult kRWTooLarge = 113;      // the message exceeds the pipe's largest message
inline constexpr RWResult kRWWouldBlock = 114;    // no whole message waiting / no room in the pipe
inline constexpr RWResult kRWRoomTooSmall = 115;  // the reader's room cannot take the waiting message
inline constexpr RWResult kRWChannelBusy = 117;   // the channel exists or already has a panel
inline constexpr RWResult kRWRefused = 118;       // the other end belongs to another user or process

inline constexpr std::int32_t kRWCodeVersion = 1000000;
inline constexpr std::uint32_t kRWMaxPipes = 256;

// One entry of the pipe description given when a channel is created: the entry's size (12), the least
// room of the pipe in bytes, and the largest message. A pipe keeps at least four of its largest messages.
struct RWPipeDescription {
  std::uint32_t EntrySize;
  std::uint32_t MinimumRoom;
  std::uint32_t MaxMessage;
};
static_assert(sizeof(RWPipeDescription) == 12);

// ---- panel side -----------------------------------------------------------------------------------------
RWResult RWPOpenImp(std::int32_t code_version);
RWResult RWPIsCloseOKImp(std::uint8_t* ok);
RWResult RWPCloseImp();
RWResult RWPLoadDeviceImp(const char* device_name);
RWResult RWPUnloadDeviceImp(const char* device_name);
RWResult RWPComConnectImp(const char* channel_name, RWHandle* channel);
RWResult RWPComCheckConnectionImp(RWHandle channel);
RWResult RWPComDisconnectImp(RWHandle channel);
RWResult RWPComDoesMessageFitImp(RWHandle channel, std::uint16_t pipe, std::uint32_t size,
                                 std::uint8_t* fits);
RWResult RWPComSendImp(RWHandle channel, std::uint16_t pipe, std::uint32_t size, const void* data);
RWResult RWPComReadImp(RWHandle channel, std::uint16_t pipe, std::uint32_t* size, void* data);
RWResult RWPComBytesAvailableImp(RWHandle channel, std::uint16_t pipe, std::uint16_t* count);
// Writes the machine's device entry: the sub-key `device_name` with its "Device Path".
RWResult RWPRegisterDeviceImp(const char* device_name, const char* device_path);
RWResult RWPUnregisterDeviceImp(const char* device_name);
// Sets an event that the device handed to this process over the channel (the value it sent in a message).
RWResult RWPComSetEventImp(RWHandle channel, std::uint32_t event_value);

// ---- both sides -----------------------------------------------------------------------------------------
RWResult RWIsReWireMixerAppRunningImp(std::uint8_t* running);

// ---- device side ----------------------------------------------------------------------------------------
RWResult RWDOpenImp(std::int32_t code_version);
RWResult RWDIsCloseOKImp(std::uint8_t* ok);
RWResult RWDCloseImp();
RWResult RWDComCreateImp(const char* channel_name, std::uint32_t pipe_count, const RWPipeDescription* pipes,
                         RWHandle* channel);
RWResult RWDComCheckConnectionImp(RWHandle channel);
RWResult RWDComDestroyImp(RWHandle channel);
RWResult RWDComDoesMessageFitImp(RWHandle channel, std::uint16_t pipe, std::uint32_t size,
                                 std::uint8_t* fits);
RWResult RWDComSendImp(RWHandle channel, std::uint16_t pipe, std::uint32_t size, const void* data);
RWResult RWDComReadImp(RWHandle channel, std::uint16_t pipe, std::uint32_t* size, void* data);
RWResult RWDComBytesAvailableImp(RWHandle channel, std::uint16_t pipe, std::uint16_t* count);
// Hands an event to the connected panel, whose process id must be `process_id`; `event_value` receives the
// value that names it in the panel's process.
RWResult RWDComShareEventImp(RWHandle channel, RWHandle event, std::uint32_t process_id,
                             std::uint32_t* event_value);

// Automatic-reset events of this process (the panel's copy of a shared one is set with RWPComSetEventImp).
RWResult RWEventCreateImp(RWHandle* event);
RWResult RWEventSetImp(RWHandle event);
RWResult RWEventResetImp(RWHandle event);
// 1 when the event was set within `timeout_ms` (it is then reset), 114 on time-out.
RWResult RWEventWaitImp(RWHandle event, std::uint32_t timeout_ms);
RWResult RWEventCloseImp(RWHandle event);

// ---- mixer side -----------------------------------------------------------------------------------------
// Marks this user's mixer application as running until RWMCloseImp (or the process ends).
RWResult RWMOpenImp();
RWResult RWMCloseImp();
// The "Device Path" of a registered device, zero-terminated in `room` bytes.
RWResult RWMDevicePathImp(const char* device_name, char* path, std::uint32_t room);
}
