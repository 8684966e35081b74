// `modtool devices`: the output device lists as the start-up makes them, as one JSON object.
#include <cstdio>
#include <string>
#include <string_view>

#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"

namespace sorv::modtool {

namespace {

// Device names come from the system as UTF-8 already.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Where plain char is signed, the bytes of a multi-byte UTF-8 character are negative and would
    // pass the test for control characters below; the cast lets them through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace

// Reads the global device lists as they stand, so it has to run between EnumerateSoundDevices and
// DoneSoundDevices. An empty list gives an empty JSON array.
std::string DeviceListsJson() {
  std::string json = "{\"default\":";
  AppendString(json, OutputDeviceName);
  json += ",\"use_direct_sound\":";
  json += UseDirectSound ? "true" : "false";
  json += ",\"wave_out\":[";
  for (std::size_t i = 0; i < WaveOutDeviceNames.size(); ++i) {
    json += i == 0 ? "{\"id\":" : ",{\"id\":";
    // Ids start one below the list position: the first entry gets -1, the second 0. The cast to
    // int comes before the subtraction, because an unsigned 0 would wrap around.
    json += std::to_string(static_cast<int>(i) - 1);
    json += ",\"name\":";
    AppendString(json, WaveOutDeviceNames[i]);
    json += '}';
  }
  json += "],\"direct_sound\":[";
  for (std::size_t i = 0; i < DirectSoundDevices.size(); ++i) {
    if (i > 0) json += ',';
    AppendString(json, DirectSoundDevices[i].Name);
  }
  json += "],\"asio\":[";
  for (std::size_t i = 0; i < ASIODriverList.size(); ++i) {
    if (i > 0) json += ',';
    AppendString(json, std::string(kASIOPrefix) + ASIODriverList[i].Name);
  }
  json += "]}";
  return json;
}

int RunDevicesCommand(int argc, char** /*argv*/) {
  // argv holds just the program and the command name; main turns status 2 into the usage text.
  if (argc != 2) return 2;
  EnumerateSoundDevices();
  std::printf("%s\n", DeviceListsJson().c_str());
  DoneSoundDevices();
  return 0;
}

}  // namespace sorv::modtool
