/*
 * Lets plug-in tests drive the slot code without a real user interface or plug-in database.
 * SlotFixture installs a services object that answers from preset fields and logs what the slots
 * ask of it, then resets the slots and sets the engine globals around them. Tests load the gain or
 * the probe library and look at those logs, at the fake window or at the probe's own record. The
 * probe's shape travels through the process environment, so probe loads must not overlap.
 */
#pragma once
// Shared by the plug-in host tests: the test plug-ins, a recording set of slot services, and a fixture that
// gives the slots a clean engine around them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/tests/probe_record.h"
#include "tracker/song/song_model.h"

namespace sorv::plugin_tests {

inline const std::string kGainPlugin = SORV_TEST_GAIN_PLUGIN;
inline const std::string kProbePlugin = SORV_TEST_PROBE_PLUGIN;

class RecordingSlotServices : public PluginSlotServices {
 public:
  std::optional<std::string> LookUpPluginFile(const std::string& id) override {
    lookups.push_back(id);
    return database;
  }
  void RecordMissingPlugin(std::uint32_t id, const std::string& name) override {
    missing.push_back(std::to_string(id) + " " + name);
  }
  void IndexPluginNow(const std::string& path) override { indexed.push_back(path); }
  bool AskKeepOldParameters() override { return keep_parameters; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::unique_ptr<PluginWindow> CreatePluginWindow() override;

  std::optional<std::string> database;
  bool keep_parameters = false;
  std::vector<std::string> lookups, missing, indexed, errors;
};

class FakePanel : public PluginEditorPanel {
 public:
  std::uintptr_t WindowId() override { return 0; }
  void SetEditorSize(int w, int h) override {
    width = w;
    height = h;
  }
  int width = -1, height = -1;
};

class FakeWindow : public PluginWindow {
 public:
  PluginEditorPanel& EditorPanel() override { return panel; }
  void AttachPlugin(TVSTPlugin* plugin) override { attached = plugin; }
  void Show() override { shown = true; }
  void BringToFront() override { ++fronts; }
  void SetStayOnTop(bool on) override { on_top = on; }
  void CloseWindow() override { *closed_tag = Tag; }
  FakePanel panel;
  TVSTPlugin* attached = nullptr;
  bool shown = false, on_top = false;
  int fronts = 0;
  // Shared so that a test can copy the pointer before closing and still read the Tag after the
  // window is gone; -99 means CloseWindow has not run.
  std::shared_ptr<int> closed_tag = std::make_shared<int>(-99);
};

// Defined down here because make_unique needs FakeWindow to be a complete type.
inline std::unique_ptr<PluginWindow> RecordingSlotServices::CreatePluginWindow() {
  return std::make_unique<FakeWindow>();
}

// Probes are shaped by SORV_PROBE when their entry runs.
inline TVSTPlugin* LoadProbe(const std::string& shape) {
  ::setenv("SORV_PROBE", shape.c_str(), 1);
  // The entry reads the variable during this call; it is removed afterwards so that a later plain
  // load gets the default shape.
  TVSTPlugin* plugin = LoadPlugin(kProbePlugin, nullptr, 0, 0);
  ::unsetenv("SORV_PROBE");
  return plugin;
}

inline sorv_probe::ProbeRecord& RecordOf(TVSTPlugin* plugin) {
  // A null plug-in and one that does not answer the record request both end in the exception, so
  // callers can use the reference unchecked.
  sorv_probe::ProbeRecord* record = sorv_probe::RecordOf(plugin != nullptr ? plugin->Effect() : nullptr);
  if (record == nullptr) throw std::runtime_error("not a probe");
  return *record;
}

class SlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Holding the probe library keeps its records readable after the host unloads it.
    probe_library_ = ::dlopen(kProbePlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    InstallPluginSlotServices(&services);
    InitPluginSlots();
    VSTPluginFolders = {};
    MixRate = 44100;
    BytesPerFrame = 4;
    BufferBytes = 4 * 512;
    SoundOn = true;
    for (auto& track : Tracks) track.Volume = 32768;
    for (int i = 1; i <= 255; ++i) Instruments[i] = TInstrument{};
    SetSpan(0.5f, -0.25f, 64);
  }
  void TearDown() override {
    ClosePlugin(nullptr, true);
    InstallPluginSlotServices(nullptr);
    SoundOn = false;
    WorkBuffers.fill({});
    // Released after ClosePlugin, since the records live in the library's own static storage.
    if (probe_library_ != nullptr) ::dlclose(probe_library_);
  }
  // The unequal default levels, 0.5 left and -0.25 right, make swapped channels visible in a
  // result.
  void SetSpan(float left, float right, int frames) {
    left_.assign(static_cast<std::size_t>(frames), left);
    right_.assign(static_cast<std::size_t>(frames), right);
    WorkBuffers[0] = left_;
    WorkBuffers[1] = right_;
    SpanFrames = frames;
  }

  RecordingSlotServices services;
  std::vector<float> left_, right_;
  void* probe_library_ = nullptr;
};

}  // namespace sorv::plugin_tests
