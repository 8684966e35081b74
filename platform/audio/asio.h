#pragma once
// ASIO: installed drivers, each a driver object with the calls the output makes (init, channels, buffer sizes,
// rates, buffers with their callbacks, start, stop, control panel) and the records it fills. Records and
// numbers are laid out as drivers expect them (32-bit integers throughout).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/direct_sound.h"

namespace sorv::audio {

using ASIOError = std::int32_t;
inline constexpr ASIOError kASEOk = 0;
inline constexpr ASIOError kASESuccess = 0x3f4847a0;
inline constexpr ASIOError kASENotPresent = -1000;
inline constexpr ASIOError kASEHWMalfunction = -999;
inline constexpr ASIOError kASEInvalidParameter = -998;
inline constexpr ASIOError kASEInvalidMode = -997;
inline constexpr ASIOError kASESPNotAdvancing = -996;
inline constexpr ASIOError kASENoClock = -995;
inline constexpr ASIOError kASENoMemory = -994;

// Sample types.
inline constexpr std::int32_t kASIOSTInt16MSB = 0;
inline constexpr std::int32_t kASIOSTInt24MSB = 1;
inline constexpr std::int32_t kASIOSTInt32MSB = 2;
inline constexpr std::int32_t kASIOSTFloat32MSB = 3;
inline constexpr std::int32_t kASIOSTFloat64MSB = 4;
inline constexpr std::int32_t kASIOSTInt16LSB = 16;
inline constexpr std::int32_t kASIOSTInt24LSB = 17;
inline constexpr std::int32_t kASIOSTInt32LSB = 18;
inline constexpr std::int32_t kASIOSTFloat32LSB = 19;
inline constexpr std::int32_t kASIOSTFloat64LSB = 20;

// asioMessage selectors.
inline constexpr std::int32_t kASIOSelectorSupported = 1;
inline constexpr std::int32_t kASIOEngineVersion = 2;
inline constexpr std::int32_t kASIOResetRequest = 3;
inline constexpr std::int32_t kASIOBufferSizeChange = 4;
inline constexpr std::int32_t kASIOResyncRequest = 5;
inline constexpr std::int32_t kASIOLatenciesChanged = 6;
inline constexpr std::int32_t kASIOSupportsTimeInfo = 7;
inline constexpr std::int32_t kASIOSupportsTimeCode = 8;
inline constexpr std::int32_t kASIOMMCCommand = 9;

struct ASIOBufferInfo {
  std::int32_t isInput = 0;
  std::int32_t channelNum = 0;
  void* buffers[2] = {nullptr, nullptr};
};

struct ASIOChannelInfo {
  std::int32_t channel = 0;
  std::int32_t isInput = 0;
  std::int32_t isActive = 0;
  std::int32_t channelGroup = 0;
  std::int32_t type = 0;
  char name[32] = {};
};
static_assert(sizeof(ASIOChannelInfo) == 52);

// The time-info record of the time-info buffer switch; the output reads none of it.
struct ASIOTime {
  std::uint8_t Bytes[148] = {};
};
static_assert(sizeof(ASIOTime) == 148);

struct ASIOCallbacks {
  void (*bufferSwitch)(std::int32_t index, std::int32_t direct_process) = nullptr;
  void (*sampleRateDidChange)(double rate) = nullptr;
  std::int32_t (*asioMessage)(std::int32_t selector, std::int32_t value, void* message, double* opt) = nullptr;
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* time, std::int32_t index, std::int32_t direct_process) = nullptr;
};

class ASIODriver {
 public:
  virtual ~ASIODriver() = default;
  // True on success.
  virtual bool Init(void* window) = 0;
  virtual std::string GetErrorMessage() = 0;
  virtual ASIOError Start() = 0;
  virtual ASIOError Stop() = 0;
  virtual ASIOError GetChannels(std::int32_t& inputs, std::int32_t& outputs) = 0;
  virtual ASIOError GetBufferSize(std::int32_t& minimum, std::int32_t& maximum, std::int32_t& preferred,
                                  std::int32_t& granularity) = 0;
  virtual ASIOError CanSampleRate(double rate) = 0;
  virtual ASIOError GetSampleRate(double& rate) = 0;
  virtual ASIOError SetSampleRate(double rate) = 0;
  virtual ASIOError GetChannelInfo(ASIOChannelInfo& info) = 0;
  // Fills each info's two buffer halves; the callbacks run on the driver's thread until DisposeBuffers.
  virtual ASIOError CreateBuffers(ASIOBufferInfo* infos, std::int32_t count, std::int32_t frames,
                                  const ASIOCallbacks& callbacks) = 0;
  virtual ASIOError DisposeBuffers() = 0;
  virtual ASIOError ControlPanel() = 0;
  virtual ASIOError OutputReady() = 0;
};

struct ASIODriverEntry {
  Guid Clsid{};
  std::string Name;     // what the driver is listed as
  std::string DllPath;  // where the driver lives
};

class ASIODriverRegistry {
 public:
  virtual ~ASIODriverRegistry() = default;
  virtual std::vector<ASIODriverEntry> ListDrivers() = 0;
  // nullptr when the object cannot be made.
  virtual std::unique_ptr<ASIODriver> Create(const Guid& clsid) = 0;
};

}  // namespace sorv::audio
