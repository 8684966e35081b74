// `modtool panel FILE [--request-play MS] [--tempo-master]`: loads FILE and serves the ReWire link as the
// program does when the device starts it, without a window, until the host asks the panel to quit. With
// --request-play the panel asks the host to play the song MS milliseconds after the link is up. It ends with
// status 1 when the device goes away without asking it to quit.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "tools/modtool/render_tool.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/midi/midi_hooks.h"
#include "tracker/engine/midi/midi_io.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/output/output_services.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/engine/rewire/rewire_client.h"
#include "tracker/engine/transport.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv::modtool {

namespace {

class PanelTransport final : public ReWireTransportNeighbours {
 public:
  void StartSound() override { sorv::StartSound(); }
  void ControlMidiOutput(int command, int value) override { sorv::ControlMidiOutput(command, value); }
};

// The "user-interface thread" of the tool is its main thread, which runs the jobs queued here.
class PanelShell final : public ReWireShell {
 public:
  bool RunAndWait(const std::function<void()>& job, const std::atomic<bool>& cancel) override {
    std::unique_lock lock(mutex_);
    struct State {
      bool Done = false;
      bool Cancelled = false;
    };
    auto state = std::make_shared<State>();
    // A job given up on stays queued but never runs: what it refers to may be gone by then.
    jobs_.push_back([job, state] {
      if (state->Cancelled) return;
      job();
      state->Done = true;
    });
    changed_.notify_all();
    while (!state->Done) {
      if (cancel) {
        state->Cancelled = true;
        return false;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
  }
  void CloseMainWindow() override {
    std::lock_guard lock(mutex_);
    close_ = true;
    changed_.notify_all();
  }
  void ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon) override {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
  }
  // Runs queued jobs until the window is asked to close or `until` passes; true when asked to close.
  bool Pump(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    while (!close_ && std::chrono::steady_clock::now() < until) {
      while (!jobs_.empty()) {
        // Run under the queue's lock: the waiting thread reads what the job leaves.
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
        changed_.notify_all();
      }
      if (close_) break;
      changed_.wait_until(lock,
                          std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
    }
    return close_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool close_ = false;
};

}  // namespace

int RunPanelCommand(int argc, char** argv) {
  if (argc < 3) return 2;
  long request_play_ms = -1;
  bool tempo_master = false;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--tempo-master") {
      tempo_master = true;
    } else if (option == "--request-play" && i + 1 < argc) {
      char* end = nullptr;
      request_play_ms = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || request_play_ms < 0 || request_play_ms > 60000) return 2;
    } else {
      return 2;
    }
  }
  const std::filesystem::path file = argv[2];
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return 1;
  }
  CreateAudioLocks();
  InitModuleData();
  InstallRenderEngine();
  static MidiPlayerNeighbours player_neighbours;
  static MidiVoiceNeighbours voice_neighbours;
  InstallPlayerNeighbours(&player_neighbours);
  InstallVoiceNeighbours(&voice_neighbours);
  static PanelTransport transport;
  InstallTransportNeighbours(&transport);
  static OutputEngineServices services;
  InstallTransport(&services);
  static ReWireOutputNeighbours output;
  InstallOutputNeighbours(&output);
  static PanelShell shell;
  InstallReWireShell(&shell);
  if (!LoadModuleFile(file, false)) return 1;
  ApplyLoadedModuleMode();
  InitMixer();
  InstallReWireHostTempo();
  ResetCpuMeter();
  CurPosition = 0;
  ReWireTempoMaster = tempo_master;

  if (!InitReWire()) {
    std::fprintf(stderr, "modtool panel: the ReWire library cannot be used\n");
    return 1;
  }
  if (!ServeReWireLink()) {
    std::fprintf(stderr, "modtool panel: the ReWire link did not open\n");
    DoneReWire();
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  if (request_play_ms >= 0) {
    closed = shell.Pump(start + std::chrono::milliseconds(request_play_ms));
    if (!closed) StartPlayback(kPlaySong);
  }
  // Served until the host quits the panel, or its device goes away.
  while (!closed && ReWireConnected())
    closed = shell.Pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  StopSound();
  DoneReWire();
  return closed ? 0 : 1;
}

}  // namespace sorv::modtool
