#pragma once
// MIDI device selection: components offer devices (the host's event stream, the system's MIDI ports), the
// dispatcher joins them into one input list and one output list, creates the port of the device the user
// picks and keeps the choice in the setting file by name.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/midi.h"
#include "plugins/framework/settings.h"

namespace mppi {

class MidiMgr;
class MidiDevSelDispatcher;

struct MidiDevEntry {
  std::string name;
  std::int32_t value = 0;
};

class MidiDevSelCompInterface {
 public:
  virtual ~MidiDevSelCompInterface() = default;
  virtual int open() = 0;
  // Deletes the component's ports.
  virtual void close() = 0;
  virtual int query_in(int) { return 0; }
  virtual int query_out(int) { return 0; }
  virtual int list_in(int first) = 0;
  virtual int list_out(int first) = 0;
  // When index is the component's, replaces its port by one for that device and hands it out.
  virtual int create_in(int index, MidiInCcMixin*& out) = 0;
  virtual int create_out(int index, MidiOut4BPacketMixin*& out) = 0;
  virtual int release_in() = 0;
  virtual int release_out() = 0;

  void close_all();
  int list_in_at(int first);
  int list_out_at(int first);
  int create_in_at(int index, MidiInCcMixin*& out);
  int create_out_at(int index, MidiOut4BPacketMixin*& out);
  int query_in_at(int index);
  int query_out_at(int index);
  void set_owner(MidiDevSelDispatcher* d) { owner = d; }
  MidiDevSelDispatcher* get_owner() const { return owner; }

 protected:
  MidiDevSelDispatcher* owner = nullptr;
  int in_first = -1, in_count = 0, out_first = -1, out_count = 0;
};

class MidiDevSelectorInterface : public basic::SettingClientInterface {
 public:
  int save_setting(basic::ConfKeyMulti& midi_group) override;
  int load_setting(basic::ConfKeyMulti& midi_group) override;
  virtual int open_components() = 0;
  virtual void close_components() = 0;
  virtual int query_in() = 0;
  virtual int query_out() = 0;
  virtual int list_in() = 0;
  virtual int list_out() = 0;
  virtual int create_in(int index, MidiInCcMixin*& out) = 0;
  virtual int create_out(int index, MidiOut4BPacketMixin*& out) = 0;

  int read_lists();
  int get_nbr_in() const { return static_cast<int>(in_names.size()); }
  int get_nbr_out() const { return static_cast<int>(out_names.size()); }
  const MidiDevEntry& get_in(int i) const { return in_names.at(static_cast<std::size_t>(i)); }
  const MidiDevEntry& get_out(int i) const { return out_names.at(static_cast<std::size_t>(i)); }
  int get_selected_in() const { return selected_in; }
  int get_selected_out() const { return selected_out; }
  int select_in(int index);
  int select_out(int index);
  int select_default(bool on);
  void set_owner(MidiMgr* manager) { owner = manager; }
  MidiMgr* get_owner() const { return owner; }
  bool is_listed() const { return listed; }

 protected:
  MidiMgr* owner = nullptr;
  std::vector<MidiDevEntry> in_names, out_names;
  int selected_in = -1, selected_out = -1;
  bool listed = false;
};

class MidiDevSelDispatcher : public MidiDevSelectorInterface {
 public:
  void add_component(MidiDevSelCompInterface* component);
  int open_components() override;
  void close_components() override;
  int query_in() override;
  int query_out() override;
  int list_in() override;
  int list_out() override;
  int create_in(int index, MidiInCcMixin*& out) override;
  int create_out(int index, MidiOut4BPacketMixin*& out) override;
  void add_in_name(const MidiDevEntry& e) { in_names.push_back(e); }
  void add_out_name(const MidiDevEntry& e) { out_names.push_back(e); }
  bool is_opened() const { return opened; }

 private:
  std::vector<MidiDevSelCompInterface*> components;
  bool opened = false;
};

}  // namespace mppi
