// `modtool devices`: the output device lists as the start-up makes them, as one JSON object.
#include <string>

#include "tools/modtool/module_info.h"
#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"

namespace sorv::modtool {

// Device names come from the system as UTF-8 already.
std::string DeviceListsJson() {
  std::string json = "{\"default\":";
  AppendJsonText(json, OutputDeviceName);
  json += ",\"use_direct_sound\":";
  json += UseDirectSound ? "true" : "false";
  json += ",\"wave_out\":[";
  for (std::size_t i = 0; i < WaveOutDeviceNames.size(); ++i) {
    json += i == 0 ? "{\"id\":" : ",{\"id\":";
    json += std::to_string(static_cast<int>(i) - 1);
    json += ",\"name\":";
    AppendJsonText(json, WaveOutDeviceNames[i]);
    json += '}';
  }
  json += "],\"direct_sound\":[";
  for (std::size_t i = 0; i < DirectSoundDevices.size(); ++i) {
    if (i > 0) json += ',';
    AppendJsonText(json, DirectSoundDevices[i].Name);
  }
  json += "],\"asio\":[";
  for (std::size_t i = 0; i < ASIODriverList.size(); ++i) {
    if (i > 0) json += ',';
    AppendJsonText(json, std::string(kASIOPrefix) + ASIODriverList[i].Name);
  }
  json += "]}";
  return json;
}

int RunDevicesCommand(int argc, char** /*argv*/) {
  if (argc != 2) return 2;
  EnumerateSoundDevices();
  std::printf("%s\n", DeviceListsJson().c_str());
  DoneSoundDevices();
  return 0;
}

}  // namespace sorv::modtool
