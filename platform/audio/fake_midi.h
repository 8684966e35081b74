#pragma once
// A virtual-clock stand-in for the MIDI ports, for tests. Time passes only through Advance (or the clock
// function a test gives it); what each output was sent is kept with the time it arrived. Inputs deliver what
// a test sends on the calling thread, which plays the system's callback thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/midi.h"

namespace sorv::audio {

struct FakeMidiSent {
  std::uint32_t Millis = 0;
  std::uint32_t Message = 0;  // 0xFFFFFFFF: a reset
};

class FakeMidi final : public MidiSystem {
 public:
  static constexpr std::uint32_t kReset = 0xFFFFFFFF;

  // Raw names of devices 0, 1, ... (the lists normalise them).
  std::vector<std::string> Inputs = {"Fake MIDI In"};
  std::vector<std::string> Outputs = {"Fake MIDI Out"};
  // Open answers per device id (absent: success).
  std::map<int, std::uint32_t> InOpenErrors;
  std::map<int, std::uint32_t> OutOpenErrors;
  std::uint32_t StartError = 0;
  // The next sends to an output answer this code (and send nothing) while its count lasts.
  std::map<int, std::pair<std::uint32_t, int>> SendErrors;
  // The clock the sends are stamped with; the fake's own when empty.
  std::function<std::uint32_t()> Clock;

  int InDeviceCount() override;
  int OutDeviceCount() override;
  bool InDeviceName(int id, std::string& name) override;
  bool OutDeviceName(int id, std::string& name) override;
  std::uint32_t OpenIn(int id, MidiInCallback callback, std::unique_ptr<MidiInPort>& port) override;
  std::uint32_t OpenOut(int id, std::unique_ptr<MidiOutPort>& port) override;

  void Advance(std::uint32_t millis);
  std::uint32_t Now();
  // Delivers the bytes to the open, started input `id` as the system would: only complete short messages.
  void Send(int id, const std::vector<std::uint8_t>& bytes);
  std::vector<FakeMidiSent> Sent(int output);
  void ClearSent();
  bool InOpen(int id);
  bool InStarted(int id);
  bool OutOpen(int id);
  int OutOpens(int id);

 private:
  friend class FakeMidiInPort;
  friend class FakeMidiOutPort;
  std::recursive_mutex mutex_;
  std::uint32_t now_ = 0;
  std::map<int, class FakeMidiInPort*> inputs_;
  std::map<int, bool> outputs_;
  std::map<int, int> out_opens_;
  std::map<int, std::vector<FakeMidiSent>> sent_;
};

}  // namespace sorv::audio
