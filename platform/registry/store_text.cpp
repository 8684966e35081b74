/*
 * Converts between the text of a store file and its image of keys and values. ParseStoreText takes
 * lines from a LineReader; a [path] line selects the current key, and the value lines after it go
 * to that key through ParseValueLine, which pulls continuation lines from the same reader.
 * WriteStoreText writes keys in image order, each value in the form that AppendValue picks so that
 * it parses back to the same type and bytes.
 */
#include "platform/registry/store_text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace sorv::reg {

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr char kHexDigits[] = "0123456789abcdef";

// Only ASCII letters are folded and every other byte stays as it is, so accented UTF-8 letters
// that differ in case make different names.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the valid UTF-8 sequence of more than one byte starting at text[i], else 0.
std::size_t Utf8Sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  // C0 and C1 are left out because they could only encode what fits in one byte. The narrower
  // bounds below serve the same end for E0 and F0, and for F4 they stop at U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Control characters and bytes that are not valid UTF-8 become \x and two hex digits, so that a
// line break inside a value cannot end its line: byte 0x0A gives \x0a. The pair C3 A9 is copied as
// it is, while a lone C3 gives \xc3.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = c >= 0x80 ? Utf8Sequence(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
      ++i;
    }
  }
  out += '"';
}

// ParseValueLine adds one zero to a quoted text, so only data with exactly one zero, at the end,
// can take that form. The bytes of ab without a zero are written as hex(1): instead.
bool IsTextValue(const StoredValue& v) {
  if (v.type != 1 || v.data.empty() || v.data.back() != 0) return false;
  return std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1;
}

void AppendValue(std::string& out, const StoredValue& v) {
  if (v.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, v.name);
  }
  out += '=';
  if (IsTextValue(v)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
  } else if (v.type == 4 && v.data.size() == 4) {
    // The number is written, not its bytes in order: 78 56 34 12 gives dword:12345678. A type 4
    // value of another length goes to the hex form below.
    const std::uint32_t d =
        v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (std::uint32_t{v.data[3]} << 24);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", d);
    out += "dword:";
    out += digits;
  } else {
    if (v.type == 3) {
      out += "hex:";
    } else {
      char prefix[24];
      std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
      out += prefix;
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
      // The comma comes before the backslash, so the lines join to an unbroken list when read.
      if (i > 0) out += (i % kBytesPerLine == 0) ? ",\\\n  " : ",";
      out += kHexDigits[v.data[i] >> 4];
      out += kHexDigits[v.data[i] & 15];
    }
  }
  out += '\n';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text at text[pos] (the opening quote); pos ends after the closing quote.
bool ParseQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= text.size()) return false;
    const char e = text[pos];
    if (e == '"' || e == '\\') {
      out += e;
    } else if (e == 'x' && pos + 2 < text.size() && HexValue(text[pos + 1]) >= 0 &&
               HexValue(text[pos + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[pos + 1]) * 16 + HexValue(text[pos + 2]));
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  // No bytes at all is a valid value. A trailing comma is not, because a pair of digits must
  // follow each comma.
  if (text.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    if (pos + 2 > text.size() || HexValue(text[pos]) < 0 || HexValue(text[pos + 1]) < 0) return false;
    out.push_back(static_cast<std::uint8_t>(HexValue(text[pos]) * 16 + HexValue(text[pos + 1])));
    pos += 2;
    if (pos == text.size()) return true;
    if (text[pos] != ',') return false;
    ++pos;
  }
}

}  // namespace

bool ValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end == start) return false;
    for (std::size_t i = start; i < end; ++i) {
      const auto c = static_cast<unsigned char>(path[i]);
      // WriteStoreText puts the path between brackets without escapes, so a line break in it would
      // split the header.
      if (c < 0x20 || c == 0x7F) return false;
    }
    if (end == path.size()) return true;
    start = end + 1;
  }
}

namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    line = TrimRight(text_.substr(pos_, end - pos_));
    // After a last line without a line break this goes one past the end, which the check above
    // allows for.
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// One value line (and its continuation lines) into `value`.
bool ParseValueLine(std::string_view line, LineReader& lines, StoredValue& value) {
  std::size_t pos = 0;
  if (line[0] == '@') {
    value.name.clear();
    pos = 1;
  } else if (!ParseQuoted(line, pos, value.name) || value.name.empty()) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string_view data = line.substr(pos + 1);
  if (data.starts_with('"')) {
    std::size_t at = 0;
    std::string text;
    if (!ParseQuoted(data, at, text) || at != data.size()) return false;
    value.type = 1;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
    return true;
  }
  if (data.starts_with("dword:")) {
    data.remove_prefix(6);
    if (data.size() != 8) return false;
    std::uint32_t d = 0;
    for (char c : data) {
      if (HexValue(c) < 0) return false;
      d = d * 16 + static_cast<std::uint32_t>(HexValue(c));
    }
    value.type = 4;
    value.data = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                  static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
    return true;
  }
  if (data.starts_with("hex:")) {
    value.type = 3;
    data.remove_prefix(4);
  } else if (data.starts_with("hex(")) {
    const std::size_t close = data.find("):");
    // The digits start at 4, after hex(, so close at 4 means none and close at 12 means eight, the
    // most that fit in 32 bits.
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    std::uint32_t type = 0;
    for (char c : data.substr(4, close - 4)) {
      if (HexValue(c) < 0) return false;
      type = type * 16 + static_cast<std::uint32_t>(HexValue(c));
    }
    value.type = type;
    data.remove_prefix(close + 2);
  } else {
    return false;
  }
  std::string bytes(data);
  while (!bytes.empty() && bytes.back() == '\\') {
    bytes.pop_back();
    std::string_view more;
    if (!lines.Next(more)) return false;
    bytes += TrimLeft(more);
  }
  return ParseHexBytes(bytes, value.data);
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

StoredKey* FindKey(StoreImage& image, std::string_view path) {
  for (auto& key : image.keys) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

StoredKey& FindOrAddKey(StoreImage& image, std::string_view path) {
  // The keys above come first, so that every key's parent exists; each prefix is looked up once, shortest
  // first.
  std::size_t cut = 0;
  while (true) {
    cut = std::min(path.find('\\', cut), path.size());
    const std::string_view prefix = path.substr(0, cut);
    if (!FindKey(image, prefix)) image.keys.push_back(StoredKey{std::string(prefix), {}});
    // Looked up again because push_back may have moved the keys; the reference is good until the
    // next key is added.
    if (cut == path.size()) return *FindKey(image, path);
    ++cut;
  }
}

namespace {

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = Lower(c);
  return folded;
}

}  // namespace

bool ParseStoreText(std::string_view text, StoreImage& image) {
  // The root key is always put first, so it exists even for empty text. On false the image keeps
  // what was read before the bad line, and UpdateStore goes on from that.
  image.keys.clear();
  image.keys.push_back(StoredKey{});
  std::size_t current = image.keys.size();              // none yet
  std::unordered_map<std::string, std::size_t> places;  // the current key's values by folded name
  LineReader lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return false;
      const std::string_view path = line.substr(1, line.size() - 2);
      if (!ValidKeyPath(path)) return false;
      current = static_cast<std::size_t>(&FindOrAddKey(image, path) - image.keys.data());
      places.clear();
      const auto& values = image.keys[current].values;
      // A header may name a key seen before, so the map starts from the values it already has.
      for (std::size_t i = 0; i < values.size(); ++i) places[FoldedName(values[i].name)] = i;
      continue;
    }
    if ((line[0] != '@' && line[0] != '"') || current >= image.keys.size()) return false;
    StoredValue value;
    if (!ParseValueLine(line, lines, value)) return false;
    auto& values = image.keys[current].values;
    // A repeated name takes the later type and data but keeps the place and spelling of the first.
    const auto [place, added] = places.try_emplace(FoldedName(value.name), values.size());
    if (added) {
      values.push_back(std::move(value));
    } else {
      values[place->second].type = value.type;
      values[place->second].data = std::move(value.data);
    }
  }
  return true;
}

std::string WriteStoreText(const StoreImage& image) {
  std::string out = "; Sorvinaxel settings store\n";
  for (const auto& key : image.keys) {
    // The root is left out only when it has no values, since parsing adds it anyway; with values
    // its header is []. Other keys are written even when empty, so that they are still there at
    // the next read.
    if (key.path.empty() && key.values.empty()) continue;
    out += "\n[";
    out += key.path;
    out += "]\n";
    for (const auto& value : key.values) AppendValue(out, value);
  }
  return out;
}

}  // namespace sorv::reg
