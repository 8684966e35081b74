#pragma once
// The older framework's VST 2 binding (reached through plugins/framework/vst2_plugin.h in this revision).
// Unlike the newer one it has no bank hand-over buffer and no background thread: the bank is changed in
// place, under a lock that the parameter commands take too, so a bank swap never meets a value being stored.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst2/audio_effect_x.h"
#include "plugins/framework/bank.h"
#include "plugins/framework/claims.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi_devices.h"
#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/midi_receiver.h"
#include "plugins/framework/param_reorder.h"
#include "plugins/framework/system_midi.h"
#include "plugins/framework/vst2_midi.h"

namespace mppi {

class Vst2Plugin : public AudioEffectX, public PluginCmdInterface {
 public:
  // Takes ownership of dsp and gui (may be null). A MIDI receiver brings the MIDI manager, the device
  // dispatcher and the host's MIDI component.
  Vst2Plugin(audioMasterCallback audioMaster, DspInterface* dsp, GuiInterface* gui,
             MidiReceiverInterface* midi_receiver, const BankManager& bank, std::int32_t unique_id);
  ~Vst2Plugin() override;

  void set_key_path(const std::string& path) { key_path = path; }
  const std::string& get_key_path() const { return key_path; }
  int init();
  void start();
  virtual void post_tempo(double tempo) = 0;
  virtual std::string get_data_path() = 0;

  // PluginCmdInterface
  bool can_edit(int index, int priority) override;
  bool claim_edit(int index, int priority) override;
  void release_edit(int index, int priority) override;
  bool set_param(int index, float value, int priority) override;
  bool set_and_notify(int index, float value, int priority) override;
  void set_program(const ProgramSlot& program, int priority, bool release_after, bool notify_host) override;

  // AudioEffect(X)
  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void process(float** inputs, float** outputs, std::int32_t frames) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
  void setProgram(std::int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(std::int32_t index, char* label) override;
  void getParameterDisplay(std::int32_t index, char* text) override;
  void getParameterName(std::int32_t index, char* text) override;
  // The bank chunk is the bank's QBPB image (as in bank files); the program chunk is one program record.
  std::int32_t getChunk(void** data, bool isPreset) override;
  // Reads into a fresh bank or program and takes it only when all of it read; else 0 and nothing changes.
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
  void setSampleRate(float rate) override;
  void suspend() override;
  void resume() override;
  std::int32_t processEvents(VstEvents* events) override;
  bool canParameterBeAutomated(std::int32_t index) override;
  bool string2parameter(std::int32_t index, char* text) override;
  bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override;
  bool copyProgram(std::int32_t destination) override;
  bool getInputProperties(std::int32_t index, VstPinProperties* properties) override;
  bool getOutputProperties(std::int32_t index, VstPinProperties* properties) override;
  VstPlugCategory getPlugCategory() override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  std::int32_t getVendorVersion() override;
  std::int32_t canDo(char* text) override;
  std::int32_t getGetTailSize() override { return 0; }
  bool getParameterProperties(std::int32_t index, VstParameterProperties* properties) override;
  bool keysRequired() override { return true; }

  DspInterface* get_dsp() const { return dsp; }
  GuiInterface* get_gui() const { return gui; }
  BankManager& get_bank() { return bank; }
  ParamReorder& get_reorder() { return reorder; }
  MidiMgr* get_midi_mgr() const { return midi_mgr.get(); }
  MidiDevSelDispatcher* get_midi_dispatcher() const { return midi_dispatcher.get(); }
  Vst2MidiDevSelComp* get_vst_midi_comp() const { return vst_midi_comp.get(); }
  bool is_input_connected(int pin, int channel);
  bool is_output_connected(int pin, int channel);
  VstTimeInfo* host_time_info(std::int32_t filter) { return getTimeInfo(filter); }
  std::int32_t host_parameter_quantization() { return getParameterQuantization(); }
  std::int32_t host_can_do(const char* text);
  bool host_size_window(std::int32_t w, std::int32_t h) { return sizeWindow(w, h); }

 protected:
  template <class F>
  void run_block(F&& render);
  void release_parts();
  NormalizedParamInterface* param(std::int32_t hostIndex);
  bool inRange(std::int32_t i) { return i >= 0 && i < dsp->get_nbr_param(); }
  int current_index() const;
  void select_program(std::int32_t n);
  void update_param_groups();
  void build_pin_map();

  BankManager bank;
  std::recursive_mutex bank_lock;  // the bank and the current program number
  ParamPriorityList priorities;
  std::unique_ptr<MidiMgr> midi_mgr;
  std::unique_ptr<MidiDevSelDispatcher> midi_dispatcher;
  std::unique_ptr<Vst2MidiDevSelComp> vst_midi_comp;
  DspInterface* dsp;
  GuiInterface* gui;
  MidiReceiverInterface* midi_receiver;
  std::int32_t nbr_in_channels = 0;
  std::int32_t nbr_out_channels = 0;
  std::int32_t automation_limit = 999999999;
  float last_tempo = 0.0f;
  std::vector<std::pair<std::int32_t, std::int32_t>> in_pin_map, out_pin_map;
  std::string key_path;
  ParamReorder reorder;
  std::vector<std::uint8_t> chunk_buffer;
};

// An object with an editor part gets its VST editor from the factory set with set_editor_factory
// (Vst2WinEditor::create of the editor side) before the object is made.
class Vst2WinPlugin : public Vst2Plugin {
 public:
  using EditorFactory = AEffEditor* (*)(Vst2WinPlugin* plugin, GuiInterface* gui);
  static void set_editor_factory(EditorFactory factory) { editor_factory.store(factory); }

  Vst2WinPlugin(audioMasterCallback audioMaster, DspInterface* dsp, GuiInterface* gui,
                MidiReceiverInterface* midi_receiver, const BankManager& bank, std::int32_t unique_id);
  ~Vst2WinPlugin() override;

  // Rounding to nearest inside, the host's floating-point state back on return.
  void process(float** inputs, float** outputs, std::int32_t frames) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
  void post_tempo(double tempo) override { pending_tempo.store(tempo, std::memory_order_relaxed); }
  // The host's folder text as it stands when the host gives one, else the folder of the library.
  std::string get_data_path() override;

  double get_pending_tempo() const { return pending_tempo.load(std::memory_order_relaxed); }
  double take_pending_tempo() { return pending_tempo.exchange(0.0); }
  MciMidiDevSelComp* get_mme_midi_comp() const { return mme_midi_comp.get(); }

 private:
  std::unique_ptr<MciMidiDevSelComp> mme_midi_comp;
  std::atomic<double> pending_tempo{0.0};
  static inline std::atomic<EditorFactory> editor_factory{nullptr};
};

class HostDspVst2Win : public HostDspInterface {
 public:
  double get_info_num(const char* key) override;
  void get_time_info(HostTimeInfo& info) override;
  bool is_input_connected(int pin, int channel) override { return !plugin || plugin->is_input_connected(pin, channel); }
  bool is_output_connected(int pin, int channel) override {
    return !plugin || plugin->is_output_connected(pin, channel);
  }
  MidiMgr* get_midi_mgr() override { return plugin ? plugin->get_midi_mgr() : nullptr; }
  ParamReorder* get_param_reorder() override { return plugin ? &plugin->get_reorder() : nullptr; }

  Vst2WinPlugin* plugin = nullptr;
};

class HostGuiVst2Win : public HostGuiInterface {
 public:
  double get_info_num(const char* key) override;
  std::string get_info_str(const char* key) override;
  bool can_edit(int i, int p) override { return plugin->can_edit(i, p); }
  bool claim_edit(int i, int p) override { return plugin->claim_edit(i, p); }
  void release_edit(int i, int p) override { plugin->release_edit(i, p); }
  bool set_and_notify(int i, float v, int p) override { return plugin->set_and_notify(i, v, p); }
  void set_program(const ProgramSlot& program, int p) override { plugin->set_program(program, p, false, true); }
  int resize_window(int width, int height) override;
  std::string get_data_path() override { return plugin->get_data_path(); }
  MidiMgr* get_midi_mgr() override { return plugin->get_midi_mgr(); }

  Vst2WinPlugin* plugin = nullptr;
};

constexpr std::int32_t unique_id(const char (&text)[5]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                                   static_cast<unsigned char>(text[3]));
}

}  // namespace mppi
