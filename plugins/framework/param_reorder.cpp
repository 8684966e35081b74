/*
 * Keeps two tables that are inverse to one another, host position to internal index and back, and
 * carries the order through the setting file. init must come first, since it sets the count the
 * other methods rely on. Loading gathers the saved texts and hands them to load_list, which fills
 * the gaps left by unusable items before it replaces both tables.
 */
#include "plugins/framework/param_reorder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <numeric>

#include "plugins/framework/interfaces.h"

namespace mppi {

void ParamReorder::init(DspInterface* d) {
  dsp = d;
  count = d ? d->get_nbr_param() : 0;
  to_host.resize(static_cast<std::size_t>(count));
  to_dsp.resize(static_cast<std::size_t>(count));
  std::iota(to_host.begin(), to_host.end(), 0);
  std::iota(to_dsp.begin(), to_dsp.end(), 0);
}

// The index leads because load_list reads only those digits: internal index 3 named "Filter Cut"
// gives "3_Filter_Cut", and a renamed parameter still finds its place.
std::vector<std::string> ParamReorder::saved_list() const {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) {
    const int internal = to_dsp[static_cast<std::size_t>(i)];
    char buffer[256];
    const int used = std::snprintf(buffer, sizeof buffer, "%d_", internal);
    buffer[used] = '\0';
    if (dsp)
      if (NormalizedParamInterface* p = dsp->get_param(internal)) p->get_name(buffer + used, 256 - used);
    std::string text = buffer;
    for (std::size_t k = 0; k < text.size(); ++k)
      if (!std::isalnum(static_cast<unsigned char>(text[k]))) text[k] = '_';
    list.push_back(text);
  }
  return list;
}

// Usable items go first, then positions free on both sides keep their own index, then leftovers
// pair up in ascending order. With count 4 and the items "2_a", "2_b", "x", the repeated 2 is
// dropped and the result is 2, 1, 0, 3.
void ParamReorder::load_list(const std::vector<std::optional<std::string>>& items) {
  std::vector<std::int32_t> newDsp(static_cast<std::size_t>(count), -1), newHost(static_cast<std::size_t>(count), -1);
  for (int i = 0; i < count && i < static_cast<int>(items.size()); ++i) {
    if (!items[static_cast<std::size_t>(i)]) continue;
    const char* text = items[static_cast<std::size_t>(i)]->c_str();
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old ERANGE would reject a good item.
    errno = 0;
    const long index = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || index < 0 || index >= count) continue;
    if (newHost[static_cast<std::size_t>(index)] != -1) continue;
    newDsp[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(index);
    newHost[static_cast<std::size_t>(index)] = i;
  }
  for (int i = 0; i < count; ++i)
    if (newDsp[static_cast<std::size_t>(i)] == -1 && newHost[static_cast<std::size_t>(i)] == -1)
      newDsp[static_cast<std::size_t>(i)] = newHost[static_cast<std::size_t>(i)] = i;
  int k = 0;
  for (int j = 0; j < count; ++j) {
    if (newDsp[static_cast<std::size_t>(j)] != -1) continue;
    while (k < count && newHost[static_cast<std::size_t>(k)] != -1) ++k;
    // As many indices as positions are still free, so k stays below count here.
    newDsp[static_cast<std::size_t>(j)] = k;
    newHost[static_cast<std::size_t>(k)] = j;
    ++k;
  }
  to_dsp = std::move(newDsp);
  to_host = std::move(newHost);
}

int ParamReorder::save_setting(basic::ConfKeyMulti& root) {
  basic::ConfKeyContentMulti list;
  for (const std::string& text : saved_list()) list.add(basic::ConfKeyContentString(text));
  basic::ConfKeyData key("parameter_reorder_map");
  key.set_content(list);
  root.add_key(key);
  return 0;
}

int ParamReorder::load_setting(basic::ConfKeyMulti& root) {
  auto* key = dynamic_cast<basic::ConfKeyData*>(root.find_key("parameter_reorder_map"));
  auto* list = key ? dynamic_cast<basic::ConfKeyContentMulti*>(&key->get_content()) : nullptr;
  // A missing key or one of another kind keeps the present order and counts as success.
  if (!list) return 0;
  std::vector<std::optional<std::string>> items;
  for (int i = 0; i < list->get_nbr_elts(); ++i) {
    const auto* text = dynamic_cast<const basic::ConfKeyContentString*>(&list->use_elt(i));
    // An item that isn't a text still takes up its place, so later items don't shift to other
    // positions.
    items.push_back(text ? std::optional<std::string>(text->get_string()) : std::nullopt);
  }
  load_list(items);
  return 0;
}

}  // namespace mppi
