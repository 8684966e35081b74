/*
 * Reads and writes setting files as a tree of named keys, in which a ConfKeyMulti groups other
 * keys and a ConfKeyData holds a word or a braced list. Loading runs from read_text_file through
 * tokenize to the recursive read functions, which share one token list and a position p that each
 * moves past what it has used; the tree then goes to the registered clients in turn. Saving lets
 * the clients fill a root key, writes it as text and puts a finished temporary file in place of
 * the target. Failures are negative codes, while bad names and paths throw std::runtime_error.
 */
#include "plugins/framework/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace basic {
namespace {

// Carriage return isn't among them; read_text_file has already taken it off the line ends.
constexpr const char* kDelimiters = " \n\t\b\v";

std::string indentText(ConfKeyIndent indent) { return repeat_char(' ', 3 * indent.level); }

// Text with a blank in it goes out in quotes, as split_words would otherwise cut it in two when
// the file is read back.
std::string word(const std::string& text) {
  if (text.find_first_of(" \t\n,") != std::string::npos) return "\"" + text + "\"";
  return text;
}

}  // namespace

// A negative n gives an empty string; cast to size_t unchecked, it would ask for a huge one.
std::string repeat_char(char c, int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), c); }

// strchr also finds the terminating null of the set, so a null character has to be ruled out
// first.
bool is_char_in(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Appends to words and returns how many were added. A quote ends the word before it and its
// contents become one word even if empty: ab"c d"e gives ab, c d and e. Without a closing quote
// the word runs to the end of the text.
int split_words(std::vector<std::string>& words, const std::string& text, const char* delimiters) {
  const std::size_t before = words.size();
  std::string current;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (inWord) words.push_back(current);
      current.clear();
      inWord = false;
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == std::string::npos ? text.size() : close;
      words.push_back(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (is_char_in(c, delimiters)) {
      if (inWord) words.push_back(current);
      current.clear();
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(current);
  return static_cast<int>(words.size() - before);
}

// Keeps the length and replaces each character that isn't a letter or digit, so "My Synth 2"
// becomes My_Synth_2. Different texts can end up the same.
std::string to_identifier(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return out;
}

// --- contents ---

int ConfKeyContentString::write(std::string& out, ConfKeyIndent) const {
  out += word(text);
  return 0;
}

std::unique_ptr<ConfKeyContentInterface> ConfKeyContentString::clone() const {
  return std::make_unique<ConfKeyContentString>(text);
}

int ConfKeyContentMulti::write(std::string& out, ConfKeyIndent indent) const {
  // Up to seven elements stay on one line, as in { 1 2 3 }, and an empty list is { }. From eight
  // on, each gets its own line, one level deeper.
  if (elts.size() < 8) {
    out += "{ ";
    for (const auto& e : elts) {
      e->write(out, indent);
      out += ' ';
    }
    out += '}';
    return 0;
  }
  out += "{\n";
  const ConfKeyIndent inner{indent.level + 1};
  for (const auto& e : elts) {
    out += indentText(inner);
    e->write(out, inner);
    out += '\n';
  }
  out += indentText(indent) + "}";
  return 0;
}

std::unique_ptr<ConfKeyContentInterface> ConfKeyContentMulti::clone() const {
  auto copy = std::make_unique<ConfKeyContentMulti>();
  for (const auto& e : elts) copy->elts.push_back(e->clone());
  return copy;
}

// --- keys ---

ConfKeyInterface::ConfKeyInterface(std::string n) : name(std::move(n)) { check_name_throw(); }

void ConfKeyInterface::set_name(const std::string& n) {
  name = n;
  check_name_throw();
}

void ConfKeyInterface::set_comment(const std::string& text) {
  comment = text;
  // In the file a comment ends with its line, so what followed a line break would be read as keys.
  for (char& c : comment)
    if (c == '\n') c = ' ';
}

// Both slashes separate the steps of a key path, so a name holding one could never be found by
// find_key. An empty name passes here and is refused only when the key is written.
void ConfKeyInterface::check_name_throw() const {
  if (name.find_first_of("/\\") != std::string::npos)
    throw std::runtime_error("basic::ConfKeyInterface::check_name_throw() : Invalid name.");
}

int ConfKeyInterface::do_write_to_string(std::string& out, ConfKeyIndent indent) const {
  if (name.empty())
    throw std::runtime_error("basic::ConfKeyInterface::do_write_to_string() : Key can't be anonymous.");
  return write_key(out, indent);
}

// The content starts as empty text, not null, because clone and write_key use it without a check.
ConfKeyData::ConfKeyData(std::string n) : ConfKeyInterface(std::move(n)), content(std::make_unique<ConfKeyContentString>()) {}

ConfKeyData::ConfKeyData(std::string n, const std::string& value)
    : ConfKeyInterface(std::move(n)), content(std::make_unique<ConfKeyContentString>(value)) {}

std::unique_ptr<ConfKeyInterface> ConfKeyData::clone() const {
  auto copy = std::make_unique<ConfKeyData>(name);
  copy->comment = comment;
  copy->content = content->clone();
  return copy;
}

// Writes no line break; the group around the key adds it. The comment comes last, since tokenize
// drops the rest of a line from the two slashes on.
int ConfKeyData::write_key(std::string& out, ConfKeyIndent indent) const {
  out += indentText(indent) + word(name) + " = ";
  content->write(out, indent);
  if (!comment.empty()) out += "\t// " + comment;
  return 0;
}

// Stores a copy, so the caller keeps its own key. A child of the same name is replaced where it
// stands, which keeps the order of the file.
void ConfKeyMulti::add_key(const ConfKeyInterface& key) {
  for (auto& child : keys)
    if (child->get_name() == key.get_name()) {
      child = key.clone();
      return;
    }
  keys.push_back(key.clone());
}

// Passes over data keys of the same name and returns -1 if no group is left. To go on to the next
// group of that name, call again with the last result plus 1.
int ConfKeyMulti::find_multi(const std::string& n, int start) const {
  for (int i = std::max(start, 0); i < get_nbr_keys(); ++i)
    if (keys[static_cast<std::size_t>(i)]->get_name() == n &&
        dynamic_cast<const ConfKeyMulti*>(keys[static_cast<std::size_t>(i)].get()))
      return i;
  return -1;
}

int ConfKeyMulti::find_data(const std::string& n, int start) const {
  for (int i = std::max(start, 0); i < get_nbr_keys(); ++i)
    if (keys[static_cast<std::size_t>(i)]->get_name() == n &&
        dynamic_cast<const ConfKeyData*>(keys[static_cast<std::size_t>(i)].get()))
      return i;
  return -1;
}

// Cuts at the first slash of either kind: a/b/c gives a and b/c, while a/ gives a and an empty
// rest. An empty path or one with a leading slash throws.
void ConfKeyMulti::split_key_path_first(const std::string& path, std::string& first, std::string& rest) {
  const std::size_t cut = path.find_first_of("/\\");
  first = path.substr(0, cut);
  rest = cut == std::string::npos ? "" : path.substr(cut + 1);
  if (first.empty()) throw std::runtime_error("basic::ConfKeyMulti::split_key_path_first() : Invalid key path.");
}

// The first child with the right name decides, and later ones of that name aren't tried. A path
// that leads on through a data key gives null.
ConfKeyInterface* ConfKeyMulti::find_key(const std::string& path) {
  std::string first, rest;
  split_key_path_first(path, first, rest);
  for (auto& child : keys) {
    if (child->get_name() != first) continue;
    if (rest.empty()) return child.get();
    auto* group = dynamic_cast<ConfKeyMulti*>(child.get());
    return group ? group->find_key(rest) : nullptr;
  }
  return nullptr;
}

// Returns an empty string for a missing key, a group or a list, so the caller can't tell these
// from an empty value. A malformed path throws, as in find_key.
std::string ConfKeyMulti::get_string(const std::string& path) {
  auto* data = dynamic_cast<ConfKeyData*>(find_key(path));
  if (!data) return {};
  auto* text = dynamic_cast<ConfKeyContentString*>(&data->get_content());
  return text ? text->get_string() : std::string();
}

std::unique_ptr<ConfKeyInterface> ConfKeyMulti::clone() const {
  auto copy = std::make_unique<ConfKeyMulti>(name);
  copy->comment = comment;
  for (const auto& child : keys) copy->keys.push_back(child->clone());
  return copy;
}

int ConfKeyMulti::write_key(std::string& out, ConfKeyIndent indent) const {
  const std::string ind = indentText(indent);
  if (!comment.empty()) out += ind + "// " + comment + "\n";
  out += ind + word(name) + " =\n" + ind + "{\n";
  const ConfKeyIndent inner{indent.level + 1};
  for (const auto& child : keys) {
    const int r = child->write(out, inner);
    if (r != 0) return r;
    out += '\n';
  }
  out += ind + "}";
  return 0;
}

// --- the parser ---

ConfKeyFactory* ConfKeyFactory::get_instance() {
  // One instance shared by its callers. parse overwrites its tokens and error, so two threads
  // mustn't parse with it at once.
  static ConfKeyFactory instance;
  return &instance;
}

// Works line by line. Equals signs and braces outside quotes get blanks around them so that
// split_words makes each a token: a={1 2} gives a, =, {, 1, 2 and }. A quote must close on its own
// line, and the braces must balance over the whole text.
int ConfKeyFactory::tokenize(const std::string& text) {
  tokens.clear();
  int code = 0, depth = 0;
  std::size_t start = 0;
  while (start < text.size() && code == 0) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    std::string out;
    bool inString = false;
    for (std::size_t i = start; i < end; ++i) {
      const char c = text[i];
      if (c == '"') {
        inString = !inString;
        out += c;
      } else if (inString) {
        out += c;
      } else if (c == '/' && i + 1 < end && text[i + 1] == '/') {
        break;
      } else if (c == '=' || c == '{' || c == '}') {
        out += ' ';
        out += c;
        out += ' ';
        if (c == '{') ++depth;
        // A closing brace with none open is refused at once; braces left open show only at the
        // end, as a depth above 0.
        if (c == '}' && --depth < 0 && code == 0) code = -1022;
      } else {
        out += c;
      }
    }
    if (inString) code = -1021;
    else if (code == 0) split_words(tokens, out, kDelimiters);
    start = end;
  }
  return depth > 0 ? -1023 : code;
}

// Looks ahead without moving on. An equals sign four tokens after the name tells a group, a = { b
// = 1 }, from a list, a = { b c }. An empty pair of braces therefore comes out as a data key.
std::unique_ptr<ConfKeyInterface> ConfKeyFactory::create_key(std::size_t i) const {
  const std::size_t n = tokens.size();
  if (!(n > i + 2) || tokens[i + 1] != "=" || tokens[i] == "=" || tokens[i + 2] == "=") return nullptr;
  if (tokens[i + 2] == "{" && n > i + 4 && tokens[i + 4] == "=") return std::make_unique<ConfKeyMulti>(tokens[i]);
  return std::make_unique<ConfKeyData>(tokens[i]);
}

// Only picks the kind of content; the caller fills it in. A brace as the very last token gives
// null, since nothing could close it.
std::unique_ptr<ConfKeyContentInterface> ConfKeyFactory::create_content(std::size_t i) const {
  if (i >= tokens.size()) return nullptr;
  if (tokens[i] != "{") return std::make_unique<ConfKeyContentString>();
  if (tokens.size() >= i + 2) return std::make_unique<ConfKeyContentMulti>();
  return nullptr;
}

// Expects p on the opening brace and, on success, leaves it behind the matching closing one.
// Nested lists are read by recursion with the same p.
int ConfKeyFactory::read_content_multi(ConfKeyContentMulti& list, std::size_t& p) {
  const std::size_t n = tokens.size(), old = p;
  ++p;
  if (n < old + 2) return -1017;
  for (;;) {
    if (p >= n) return -1017;
    if (tokens[p] == "}") {
      ++p;
      return 0;
    }
    if (n < p + 2) return -1017;
    auto content = create_content(p);
    if (!content) return -1017;
    if (auto* sub = dynamic_cast<ConfKeyContentMulti*>(content.get())) {
      if (const int r = read_content_multi(*sub, p); r != 0) return r;
    } else {
      static_cast<ConfKeyContentString&>(*content).set_string(tokens[p]);
      ++p;
    }
    list.elts.push_back(std::move(content));
  }
}

int ConfKeyFactory::read_data_value(ConfKeyData& key, std::size_t& p) {
  const std::size_t old = p;
  // Skips the name and the equals sign, so p stands on the value.
  p += 2;
  if (tokens.size() < old + 3) return -1018;
  auto content = create_content(p);
  if (!content) return -1018;
  if (auto* list = dynamic_cast<ConfKeyContentMulti*>(content.get())) {
    if (const int r = read_content_multi(*list, p); r != 0) return r;
  } else {
    static_cast<ConfKeyContentString&>(*content).set_string(tokens[p]);
    ++p;
  }
  key.set_content(*content);
  return 0;
}

int ConfKeyFactory::read_multi(ConfKeyMulti& group, std::size_t& p) {
  const std::size_t n = tokens.size(), old = p;
  // Skips the name, the equals sign and the opening brace, so p stands on the first child.
  p += 3;
  if (n < old + 4) return -1019;
  for (;;) {
    if (p >= n) return -1019;
    if (tokens[p] == "}") {
      ++p;
      return 0;
    }
    // A child takes at least three tokens, name, equals sign and value, and the group's closing
    // brace must follow.
    if (n < p + 4) return -1019;
    auto child = create_key(p);
    if (!child) return -1019;
    int r;
    if (auto* data = dynamic_cast<ConfKeyData*>(child.get()))
      r = read_data_value(*data, p);
    else
      r = read_multi(static_cast<ConfKeyMulti&>(*child), p);
    if (r != 0) return r;
    group.append_key(std::move(child));
  }
}

std::unique_ptr<ConfKeyInterface> ConfKeyFactory::parse(const std::string& text) {
  if (tokenize(text) != 0) {
    error = -1020;
    return nullptr;
  }
  try {
    auto key = create_key(0);
    if (!key) {
      // Text with no tokens, such as one of comments only, gives a null key with error 0, which
      // load turns into -1024.
      error = tokens.empty() ? 0 : -1015;
      return nullptr;
    }
    std::size_t p = 0;
    int r;
    if (auto* data = dynamic_cast<ConfKeyData*>(key.get()))
      r = read_data_value(*data, p);
    else
      r = read_multi(static_cast<ConfKeyMulti&>(*key), p);
    error = r != 0 ? r : p == tokens.size() ? 0 : -1015;
    return key;
  } catch (const std::runtime_error&) {
    // A key name holding a path separator: the file is refused as not starting with a key.
    error = -1015;
    return nullptr;
  }
}

// --- the manager ---

int SettingMgrInterface::add_client(SettingClientInterface* client) {
  int r = 0;
  for (SettingClientInterface* c : clients)
    if (c == client) r = -1023;
  clients.push_back(client);
  return r;
}

// Gives lines that end in a plain line feed whatever the file uses, the last one included: abc
// without a line end becomes abc plus a line feed. Returns -1020 if the file can't be opened and
// -1019 if reading breaks off.
int SettingMgrInterface::read_text_file(const std::string& file_name, std::string& out) {
  out.clear();
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return -1020;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line;
    out += '\n';
  }
  return in.bad() ? -1019 : 0;
}

// Once pre_load has run, the clients follow in the order they were added until one returns a code
// other than 0. post_load comes after them even then and can change the code.
int SettingMgrInterface::load(const std::string& file_name) {
  try {
    std::string text;
    if (const int r = read_text_file(file_name, text); r != 0) return r;
    ConfKeyFactory parser;  // each load its own tokens and code
    std::unique_ptr<ConfKeyInterface> key = parser.parse(text);
    // The shift by 1024 keeps parser codes apart from file codes: -1020 is a file that can't be
    // opened, -2044 a text that can't be split into tokens.
    if (!key) return parser.get_error() - 1024;
    std::unique_ptr<ConfKeyMulti> root;
    if (auto* group = dynamic_cast<ConfKeyMulti*>(key.get())) {
      // Ownership passes from key to root, which is the same object under its real type; without
      // the release both would delete it.
      key.release();
      root.reset(group);
    } else {
      auto& data = static_cast<ConfKeyData&>(*key);
      auto* list = dynamic_cast<ConfKeyContentMulti*>(&data.get_content());
      // An empty root group, as in Default = { }, was parsed as a data key with an empty list and
      // is made a group again here. Any other value at the root is refused.
      if (!list || list->get_nbr_elts() != 0) return -1016;
      root = std::make_unique<ConfKeyMulti>(data.get_name());
    }
    int code = 0;
    pre_load(*root, file_name, &code);
    for (SettingClientInterface* c : clients) {
      if (code != 0) break;
      code = c->load_setting(*root);
    }
    post_load(*root, file_name, &code);
    return code;
  } catch (const std::exception&) {
    return -1015 - 1024;
  }
}

int SettingMgrInterface::save(const std::string& file_name) {
  ConfKeyMulti root("Default");
  int code = 0;
  pre_save(root, file_name, &code);
  for (SettingClientInterface* c : clients) {
    if (code != 0) break;
    code = c->save_setting(root);
  }
  post_save(root, file_name, &code);
  // post_save has run by now whatever the outcome, and with a code other than 0 no file is
  // touched.
  if (code != 0) return code;
  std::string text;
  try {
    root.write_to_string(text);
  } catch (const std::exception&) {
    return -1015;
  }
  // The bytes a Windows text-mode write gives: CR LF line ends.
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  const std::string temporary = file_name + ".tmp";
  {
    // Written beside the target, so a failed write leaves the old setting file whole. The block
    // closes the stream before the rename, which Windows refuses for a file still open this way.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return -1018;
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      out.close();
      std::remove(temporary.c_str());
      return -1017;
    }
  }
  std::error_code ec;
  // Replaces an existing target in one step. If it fails, the temporary file is removed and the
  // old settings stay.
  std::filesystem::rename(temporary, file_name, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return -1018;
  }
  return 0;
}

}  // namespace basic
