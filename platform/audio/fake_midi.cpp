/*
 * Simulates MIDI ports in memory, so a test can script failures, feed inputs and read back what
 * outputs were sent. Opening an input registers the port object in its owner's map and the port's
 * destructor takes it out again; outputs keep just an open flag there. Input bytes go through Send
 * to the stored callback, while output messages are appended to a log with the current time. Ports
 * and fake share one recursive mutex, and ports hold a reference to the fake, so it must outlive
 * them.
 */
#include "platform/audio/fake_midi.h"

#include "platform/audio/wave_out.h"

namespace sorv::audio {

class FakeMidiInPort final : public MidiInPort {
 public:
  FakeMidiInPort(FakeMidi& owner, int id, MidiInCallback callback)
      : owner_(owner), id_(id), callback_(std::move(callback)) {}
  ~FakeMidiInPort() override {
    std::lock_guard lock(owner_.mutex_);
    owner_.inputs_.erase(id_);
  }
  std::uint32_t Start() override {
    std::lock_guard lock(owner_.mutex_);
    // A refused start leaves started_ as it was.
    if (owner_.StartError != kMMNoError) return owner_.StartError;
    started_ = true;
    return kMMNoError;
  }
  std::uint32_t Stop() override {
    std::lock_guard lock(owner_.mutex_);
    started_ = false;
    return kMMNoError;
  }

 private:
  friend class FakeMidi;
  FakeMidi& owner_;
  int id_;
  MidiInCallback callback_;
  bool started_ = false;
  // Clock reading when OpenIn made the port. Send subtracts it: opened at 1000 and sent at 1250
  // gives the callback 250.
  std::uint32_t opened_at_ = 0;
};

class FakeMidiOutPort final : public MidiOutPort {
 public:
  FakeMidiOutPort(FakeMidi& owner, int id) : owner_(owner), id_(id) {}
  ~FakeMidiOutPort() override {
    std::lock_guard lock(owner_.mutex_);
    owner_.outputs_[id_] = false;
  }
  std::uint32_t ShortMessage(std::uint32_t message) override {
    std::lock_guard lock(owner_.mutex_);
    // Refusal comes before the validity check, so an invalid message uses up one of the scripted
    // errors too.
    if (const std::uint32_t error = Refusal(); error != kMMNoError) return error;
    if (ShortMessageBytes(message).empty()) return kMMInvalidParam;
    owner_.sent_[id_].push_back({owner_.Now(), message});
    return kMMNoError;
  }
  std::uint32_t Reset() override {
    std::lock_guard lock(owner_.mutex_);
    if (const std::uint32_t error = Refusal(); error != kMMNoError) return error;
    owner_.sent_[id_].push_back({owner_.Now(), FakeMidi::kReset});
    return kMMNoError;
  }

 private:
  // Takes one scripted error for this output: {kMMError, 2} fails two sends and the third goes
  // through. Called with the owner's lock held, since it changes the count.
  std::uint32_t Refusal() {
    auto it = owner_.SendErrors.find(id_);
    if (it == owner_.SendErrors.end() || it->second.second <= 0) return kMMNoError;
    --it->second.second;
    return it->second.first;
  }
  FakeMidi& owner_;
  int id_;
};

int FakeMidi::InDeviceCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(Inputs.size());
}
int FakeMidi::OutDeviceCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(Outputs.size());
}
bool FakeMidi::InDeviceName(int id, std::string& name) {
  std::lock_guard lock(mutex_);
  if (id < 0 || id >= static_cast<int>(Inputs.size())) return false;
  name = NormaliseMidiName(Inputs[static_cast<std::size_t>(id)]);
  return true;
}
bool FakeMidi::OutDeviceName(int id, std::string& name) {
  std::lock_guard lock(mutex_);
  if (id < 0 || id >= static_cast<int>(Outputs.size())) return false;
  name = NormaliseMidiName(Outputs[static_cast<std::size_t>(id)]);
  return true;
}

std::uint32_t FakeMidi::OpenIn(int id, MidiInCallback callback, std::unique_ptr<MidiInPort>& port) {
  std::lock_guard lock(mutex_);
  // Dropping the caller's old port first frees its device, so reopening through the same pointer
  // works. The port's destructor locks again, which needs the recursive mutex.
  port.reset();
  if (id < 0 || id >= static_cast<int>(Inputs.size())) return kMMBadDeviceId;
  if (auto it = InOpenErrors.find(id); it != InOpenErrors.end() && it->second != kMMNoError) return it->second;
  if (inputs_.count(id) != 0) return kMMAllocated;
  auto made = std::make_unique<FakeMidiInPort>(*this, id, std::move(callback));
  made->opened_at_ = Now();
  inputs_[id] = made.get();
  port = std::move(made);
  return kMMNoError;
}

std::uint32_t FakeMidi::OpenOut(int id, std::unique_ptr<MidiOutPort>& port) {
  std::lock_guard lock(mutex_);
  port.reset();
  if (id < 0 || id >= static_cast<int>(Outputs.size())) return kMMBadDeviceId;
  if (auto it = OutOpenErrors.find(id); it != OutOpenErrors.end() && it->second != kMMNoError) return it->second;
  // The old port was dropped above, so its destructor has already cleared its flag and can't undo
  // this one.
  outputs_[id] = true;
  ++out_opens_[id];
  port = std::make_unique<FakeMidiOutPort>(*this, id);
  return kMMNoError;
}

void FakeMidi::Advance(std::uint32_t millis) {
  std::lock_guard lock(mutex_);
  now_ += millis;
}

std::uint32_t FakeMidi::Now() {
  std::lock_guard lock(mutex_);
  return Clock ? Clock() : now_;
}

void FakeMidi::Send(int id, const std::vector<std::uint8_t>& bytes) {
  MidiInCallback callback;
  std::uint32_t packed = 0;
  std::uint32_t millis = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = inputs_.find(id);
    if (it == inputs_.end() || !it->second->started_ || bytes.empty() || bytes.size() > 3) return;
    for (std::size_t i = 0; i < bytes.size(); ++i) packed |= std::uint32_t{bytes[i]} << (8 * i);
    // The status decides the length: {0x90, 60, 100} packs to 0x643C90 and passes, {0x90, 60}
    // needs three bytes and is dropped.
    if (ShortMessageBytes(packed).size() != bytes.size()) return;
    // Copied so the call below stays valid even if the port is closed once the lock is gone.
    callback = it->second->callback_;
    millis = Now() - it->second->opened_at_;
  }
  // Outside the lock, as the system calls back without holding anything of ours.
  callback(kMidiInData, packed, millis);
}

std::vector<FakeMidiSent> FakeMidi::Sent(int output) {
  std::lock_guard lock(mutex_);
  return sent_[output];
}
void FakeMidi::ClearSent() {
  std::lock_guard lock(mutex_);
  sent_.clear();
}
bool FakeMidi::InOpen(int id) {
  std::lock_guard lock(mutex_);
  return inputs_.count(id) != 0;
}
bool FakeMidi::InStarted(int id) {
  std::lock_guard lock(mutex_);
  auto it = inputs_.find(id);
  return it != inputs_.end() && it->second->started_;
}
bool FakeMidi::OutOpen(int id) {
  std::lock_guard lock(mutex_);
  return outputs_[id];
}
int FakeMidi::OutOpens(int id) {
  std::lock_guard lock(mutex_);
  return out_opens_[id];
}

}  // namespace sorv::audio
