/*
 * Joins the devices of several components into one input list and one output list, and swaps the
 * manager's port when the selection changes. Each component records the range of joined indices it
 * filled while listing, and later calls are routed by that range, so the lists must be read before
 * a device can be picked. A selection runs through the dispatcher's create calls to the
 * components, and the opened port ends up in the manager. Settings keep the device by name, so a
 * saved choice does not depend on list order.
 */
#include "plugins/framework/midi_devices.h"

#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/sys.h"

namespace mppi {

// --- component ---

void MidiDevSelCompInterface::close_all() {
  // With the ranges forgotten, index lookups miss this component until it lists its devices again.
  close();
  in_first = out_first = -1;
  in_count = out_count = 0;
}

// The count is how far the dispatcher's list grew: with first = 2 and 5 names afterwards, the
// component has indices 2 to 4. On failure or without an owner the earlier range stays.
int MidiDevSelCompInterface::list_in_at(int first) {
  const int result = list_in(first);
  if (result == 0 && owner) {
    in_first = first;
    in_count = owner->get_nbr_in() - first;
  }
  return result;
}

int MidiDevSelCompInterface::list_out_at(int first) {
  const int result = list_out(first);
  if (result == 0 && owner) {
    out_first = first;
    out_count = owner->get_nbr_out() - first;
  }
  return result;
}

int MidiDevSelCompInterface::create_in_at(int index, MidiInCcMixin*& out) {
  // An index outside the range, such as -1 for no device, takes the release path, so the component
  // that loses the selection gives up its port.
  if (in_first >= 0 && index >= in_first && index < in_first + in_count) return create_in(index, out);
  return release_in();
}

int MidiDevSelCompInterface::create_out_at(int index, MidiOut4BPacketMixin*& out) {
  if (out_first >= 0 && index >= out_first && index < out_first + out_count) return create_out(index, out);
  return release_out();
}

int MidiDevSelCompInterface::query_in_at(int index) {
  // The 0 for a foreign index lets the dispatcher's loop go on to the next component.
  return in_first >= 0 && index >= in_first && index < in_first + in_count ? query_in(index) : 0;
}

int MidiDevSelCompInterface::query_out_at(int index) {
  return out_first >= 0 && index >= out_first && index < out_first + out_count ? query_out(index) : 0;
}

// --- selector ---

int MidiDevSelectorInterface::read_lists() {
  int result = list_in();
  if (result == 0) result = list_out();
  if (result == 0) listed = true;
  return result;
}

// If closing fails, the old port stays selected and installed. If creating or opening fails, the
// manager is left without an input port.
int MidiDevSelectorInterface::select_in(int index) {
  if (!owner) return -1;
  if (MidiInCcMixin* port = owner->get_midi_in()) {
    if (const int result = port->close(); result != 0) return result;
    selected_in = -1;
    owner->set_midi_in(nullptr);
  }
  MidiInCcMixin* port = nullptr;
  if (const int result = create_in(index, port); result != 0) return result;
  if (port)
    if (const int result = port->open(); result != 0) return result;
  // No component claiming the index leaves port null; that counts as success and means no device.
  selected_in = port ? index : -1;
  owner->set_midi_in(port);
  return 0;
}

int MidiDevSelectorInterface::select_out(int index) {
  if (!owner) return -1;
  if (MidiOut4BPacketMixin* port = owner->get_midi_out()) {
    if (const int result = port->close(); result != 0) return result;
    selected_out = -1;
    owner->set_midi_out(nullptr);
  }
  MidiOut4BPacketMixin* port = nullptr;
  if (const int result = create_out(index, port); result != 0) return result;
  if (port)
    if (const int result = port->open(); result != 0) return result;
  selected_out = port ? index : -1;
  owner->set_midi_out(port);
  return 0;
}

// Switching on picks the first device of each list; an empty list leaves that side's selection as
// it is.
int MidiDevSelectorInterface::select_default(bool on) {
  if (!on) {
    const int result = select_in(-1);
    if (result != 0) return result;
    return select_out(-1);
  }
  if (!in_names.empty())
    if (const int result = select_in(0); result != 0) return result;
  if (!out_names.empty()) return select_out(0);
  return 0;
}

namespace {

int save_port(basic::ConfKeyMulti& midi, const char* group_name, const std::vector<MidiDevEntry>& names,
              int selected, MidiDevInterface* port) {
  basic::ConfKeyMulti group(group_name);
  // close_components clears the names but not the selected index, so the index is checked against
  // the list before it is used.
  const bool chosen = selected >= 0 && selected < static_cast<int>(names.size());
  group.append_key(basic::ConfKeyData("name", chosen ? names[static_cast<std::size_t>(selected)].name : "none"));
  if (chosen && port)
    if (const int result = port->save_setting(group); result != 0) return result;
  midi.add_key(group);
  return 0;
}

// The first of several equal names wins. The -1 for an unknown name goes straight to a select
// call, which then deselects; a saved "none" works the same way unless a device has that name.
int find_name(const std::vector<MidiDevEntry>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (basic::equal_no_case(names[i].name.c_str(), name.c_str())) return static_cast<int>(i);
  return -1;
}

}  // namespace

int MidiDevSelectorInterface::save_setting(basic::ConfKeyMulti& midi) {
  if (const int r = save_port(midi, "port_in", in_names, selected_in, owner ? owner->get_midi_in() : nullptr))
    return r;
  return save_port(midi, "port_out", out_names, selected_out, owner ? owner->get_midi_out() : nullptr);
}

int MidiDevSelectorInterface::load_setting(basic::ConfKeyMulti& midi) {
  if (const std::string name = midi.get_string("port_in/name"); !name.empty())
    if (const int r = select_in(find_name(in_names, name)); r != 0) return r;
  if (const std::string name = midi.get_string("port_out/name"); !name.empty())
    if (const int r = select_out(find_name(out_names, name)); r != 0) return r;
  // The ports' own settings come after both selections, because the port objects exist only once a
  // device is selected.
  if (owner && selected_in >= 0)
    if (auto* group = dynamic_cast<basic::ConfKeyMulti*>(midi.find_key("port_in")))
      if (MidiInCcMixin* port = owner->get_midi_in())
        if (const int r = port->load_setting(*group); r != 0) return r;
  if (owner && selected_out >= 0)
    if (auto* group = dynamic_cast<basic::ConfKeyMulti*>(midi.find_key("port_out")))
      if (MidiOut4BPacketMixin* port = owner->get_midi_out())
        if (const int r = port->load_setting(*group); r != 0) return r;
  return 0;
}

// --- dispatcher ---

void MidiDevSelDispatcher::add_component(MidiDevSelCompInterface* component) {
  // The order of adding fixes the order of the joined indices. The owner must be set before
  // listing, or no range is recorded.
  components.push_back(component);
  component->set_owner(this);
}

int MidiDevSelDispatcher::open_components() {
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->open(); r != 0) return r;
  opened = true;
  return 0;
}

void MidiDevSelDispatcher::close_components() {
  for (MidiDevSelCompInterface* c : components) c->close_all();
  opened = false;
  in_names.clear();
  out_names.clear();
}

int MidiDevSelDispatcher::query_in() {
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->query_in_at(selected_in); r != 0) return r;
  return 0;
}

int MidiDevSelDispatcher::query_out() {
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->query_out_at(selected_out); r != 0) return r;
  return 0;
}

int MidiDevSelDispatcher::list_in() {
  // The list size is read anew for each component, so its range starts where the previous one
  // ended: with 1 and 3 devices the ranges are 0 and 1 to 3.
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->list_in_at(get_nbr_in()); r != 0) return r;
  return 0;
}

int MidiDevSelDispatcher::list_out() {
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->list_out_at(get_nbr_out()); r != 0) return r;
  return 0;
}

int MidiDevSelDispatcher::create_in(int index, MidiInCcMixin*& out) {
  out = nullptr;
  // The loop does not stop at the component that made the port, since the others must still
  // release theirs.
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->create_in_at(index, out); r != 0) return r;
  return 0;
}

int MidiDevSelDispatcher::create_out(int index, MidiOut4BPacketMixin*& out) {
  out = nullptr;
  for (MidiDevSelCompInterface* c : components)
    if (const int r = c->create_out_at(index, out); r != 0) return r;
  return 0;
}

}  // namespace mppi
