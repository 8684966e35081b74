/*
 * Keeps a channel's entries in display order by sorting after each change that can upset it;
 * Remove needs no sort, as erasing leaves the others in order. Contains, Remove and Rename ignore
 * case, while ApplyModes matches names exactly. Duplicates are not filtered: Add and AddNames
 * append what they get, and Remove and Rename then act on every match.
 */
#include "tracker/services/chat/nick_list.h"

#include <algorithm>

#include "tracker/services/chat/chat_text.h"

namespace sorv::chat {

std::vector<std::string> NickList::Names() const {
  std::vector<std::string> names;
  names.reserve(nicks_.size());
  for (const Nick& n : nicks_) names.push_back(n.name);
  return names;
}

bool NickList::Contains(std::string_view name) const {
  return std::any_of(nicks_.begin(), nicks_.end(),
                     [&](const Nick& n) { return SameIgnoringCase(n.name, name); });
}

void NickList::Sort() {
  // Names that differ in case alone compare equal here, so the stable sort leaves them in the
  // order they had.
  std::stable_sort(nicks_.begin(), nicks_.end(), [](const Nick& a, const Nick& b) {
    if (a.status != b.status) return a.status > b.status;
    return Lower(a.name) < Lower(b.name);
  });
}

void NickList::Add(std::string_view name) {
  if (name.empty()) return;
  nicks_.push_back({std::string(name), kNickPlain});
  Sort();
}

bool NickList::Remove(std::string_view name) {
  const auto before = nicks_.size();
  std::erase_if(nicks_, [&](const Nick& n) { return SameIgnoringCase(n.name, name); });
  return nicks_.size() != before;
}

bool NickList::Rename(std::string_view from, std::string_view to) {
  if (to.empty()) return Remove(from);
  bool found = false;
  for (Nick& n : nicks_) {
    if (!SameIgnoringCase(n.name, from)) continue;
    n.name = std::string(to);
    found = true;
  }
  if (found) Sort();
  return found;
}

void NickList::AddNames(std::string_view names) {
  std::size_t from = 0;
  // The <= allows a turn with from at the very end, for empty input or after a trailing comma;
  // that piece is empty and is skipped below.
  while (from <= names.size()) {
    std::size_t comma = names.find(',', from);
    if (comma == std::string_view::npos) comma = names.size();
    std::string_view name = names.substr(from, comma - from);
    int status = kNickPlain;
    if (name.starts_with('@')) {
      status = kNickOperator;
      name.remove_prefix(1);
    } else if (name.starts_with('+')) {
      status = kNickVoice;
      name.remove_prefix(1);
    }
    if (!name.empty()) nicks_.push_back({std::string(name), status});
    from = comma + 1;
  }
  Sort();
}

void NickList::ApplyModes(std::string_view letters, std::string_view arguments) {
  bool adding = true;
  std::size_t at = 0;
  // Gives an empty view once the words run out; no entry has an empty name, so such a letter
  // changes nothing.
  auto next_argument = [&]() -> std::string_view {
    while (at < arguments.size() && arguments[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < arguments.size() && arguments[at] != ' ') ++at;
    return arguments.substr(start, at - start);
  };
  for (const char letter : letters) {
    if (letter == '+' || letter == '-') {
      adding = letter == '+';
      continue;
    }
    const std::string_view word = next_argument();
    for (Nick& n : nicks_) {
      if (n.name != word) continue;
      if (letter == 'o') {
        if (adding) {
          n.status = kNickOperator;
        } else if (n.status == kNickOperator) {
          n.status = kNickPlain;
        }
      } else if (letter == 'v') {
        // Voice leaves operators alone, whether it is given or taken. An entry holds one status
        // only, so an operator who loses that rank becomes plain, not voiced.
        if (adding && n.status == kNickPlain) n.status = kNickVoice;
        if (!adding && n.status == kNickVoice) n.status = kNickPlain;
      }
    }
  }
  Sort();
}

}  // namespace sorv::chat
