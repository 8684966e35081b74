#pragma once
// The ASIO output: the installed drivers, the opening of the one that OutputDeviceName names ("ASIO: " +
// driver name) with 16-bit stereo as the mix format, and the driver's callbacks: each buffer switch mixes one
// block and converts the master and the extra stereo pairs into the driver's buffers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/asio.h"

namespace sorv {

inline constexpr int kMaxASIOOutputs = 64;

struct TASIODriverDesc {
  audio::Guid CLSID{};
  std::string Name;     // at most 512 characters
  std::string DllPath;  // at most 512 characters
  std::unique_ptr<audio::ASIODriver> Driver;
};
using TASIODriverList = std::vector<TASIODriverDesc>;
using TASIOChannelList = std::vector<audio::ASIOChannelInfo>;

extern TASIODriverList ASIODriverList;
extern audio::ASIODriver* ASIODriver;  // the open driver (owned by its list entry)
// One switch per driver output (non-zero = used); the first two are on at start-up.
extern std::array<std::int32_t, kMaxASIOOutputs> ASIOOutputSwitches;
extern std::int32_t ASIODriverOutputs;
extern std::int32_t ASIOActiveOutputs;
extern std::array<audio::ASIOBufferInfo, kMaxASIOOutputs> ASIOBufferInfos;
extern std::array<audio::ASIOChannelInfo, kMaxASIOOutputs> ASIOChannelInfos;
extern bool ASIOUseOutputReady;
extern std::atomic<bool> ASIOStopping;
extern std::atomic<bool> ASIOResetRequest;

inline constexpr std::string_view kASIOCaption = "Sorvinaxel - ASIO";

void ListASIODrivers();
void ClearASIODrivers();
bool OpenASIODriver(std::string_view device_name);
void CloseASIODriver();
// Served by the display tick whenever ASIOResetRequest is set.
void HandleASIOReset();
void ShowASIOControlPanel(std::string_view driver_name);
void GetASIOChannels(std::string_view driver_name, TASIOChannelList& channels);

// The driver's callbacks.
void ASIOBufferSwitch(std::int32_t index, std::int32_t direct_process);
audio::ASIOTime* ASIOBufferSwitchTimeInfo(audio::ASIOTime* time, std::int32_t index, std::int32_t direct_process);
void ASIOSampleRateChanged(double rate);
std::int32_t ASIOMessage(std::int32_t selector, std::int32_t value, void* message, double* opt);

// The steps of a buffer switch, for the switch itself and for tests.
void ClipASIOMaster(std::int32_t frames);
void ConvertASIOChannel(int k, std::int32_t index, std::int32_t frames);
void SilenceASIOChannel(int k, std::int32_t index, std::int32_t frames);

}  // namespace sorv
