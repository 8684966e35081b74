// A channel's nick list: names with their status, kept sorted operators first, then voiced, then the others,
// each group by name ignoring case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorv::chat {

inline constexpr int kNickPlain = 0, kNickVoice = 1, kNickOperator = 2;

struct Nick {
  std::string name;
  int status = kNickPlain;
  bool operator==(const Nick&) const = default;
};

class NickList {
 public:
  const std::vector<Nick>& Entries() const { return nicks_; }
  std::vector<std::string> Names() const;
  int Count() const { return static_cast<int>(nicks_.size()); }
  bool Contains(std::string_view name) const;  // ignoring case

  void Clear() { nicks_.clear(); }
  void Sort();
  // A join: the nick with status 0.
  void Add(std::string_view name);
  // Answers whether it was there.
  bool Remove(std::string_view name);
  // A nickname change; an empty new name removes the entry (a quit).
  bool Rename(std::string_view from, std::string_view to);
  // One names reply: comma-separated names, "@" operator, "+" voice; the list is not cleared first.
  void AddNames(std::string_view names);
  // Mode letters with their space-separated arguments: "+"/"-" switch adding and removing, every other
  // letter takes the next argument; "o" and "v" change the entries of exactly that name.
  void ApplyModes(std::string_view letters, std::string_view arguments);

 private:
  std::vector<Nick> nicks_;
};

}  // namespace sorv::chat
