#pragma once
// Setting files: a small tree of named keys written as text and read back, and the manager that collects
// the parts of a plug-in that have settings and loads or saves them through one file.
#include <memory>
#include <string>
#include <vector>

namespace basic {

struct ConfKeyIndent {
  int level = 0;
};

class ConfKeyStreamInterface {
 public:
  virtual ~ConfKeyStreamInterface() = default;
  virtual int write(std::string& out, ConfKeyIndent indent) const = 0;
};

class ConfKeyContentInterface : public ConfKeyStreamInterface {
 public:
  virtual std::unique_ptr<ConfKeyContentInterface> clone() const = 0;
};

class ConfKeyContentString : public ConfKeyContentInterface {
 public:
  ConfKeyContentString() = default;
  explicit ConfKeyContentString(std::string t) : text(std::move(t)) {}
  const std::string& get_string() const { return text; }
  void set_string(const std::string& t) { text = t; }
  int write(std::string& out, ConfKeyIndent indent) const override;
  std::unique_ptr<ConfKeyContentInterface> clone() const override;

  std::string text;
};

class ConfKeyContentMulti : public ConfKeyContentInterface {
 public:
  void clear() { elts.clear(); }
  void add(const ConfKeyContentInterface& content) { elts.push_back(content.clone()); }
  int get_nbr_elts() const { return static_cast<int>(elts.size()); }
  ConfKeyContentInterface& use_elt(int i) { return *elts.at(static_cast<std::size_t>(i)); }
  const ConfKeyContentInterface& use_elt(int i) const { return *elts.at(static_cast<std::size_t>(i)); }
  int write(std::string& out, ConfKeyIndent indent) const override;
  std::unique_ptr<ConfKeyContentInterface> clone() const override;

  std::vector<std::unique_ptr<ConfKeyContentInterface>> elts;
};

class ConfKeyInterface : public ConfKeyStreamInterface {
 public:
  // Throws std::runtime_error when the name holds '/' or '\'.
  explicit ConfKeyInterface(std::string name);
  const std::string& get_name() const { return name; }
  const std::string& get_comment() const { return comment; }
  void set_name(const std::string& n);
  void set_comment(const std::string& text);
  void check_name_throw() const;
  // Throws std::runtime_error for a key without a name.
  int write(std::string& out, ConfKeyIndent indent) const override { return do_write_to_string(out, indent); }
  int do_write_to_string(std::string& out, ConfKeyIndent indent) const;
  virtual std::unique_ptr<ConfKeyInterface> clone() const = 0;
  virtual int write_key(std::string& out, ConfKeyIndent indent) const = 0;
  int write_to_string(std::string& out) const { return write(out, ConfKeyIndent{}); }

 protected:
  std::string name;
  std::string comment;
};

class ConfKeyData : public ConfKeyInterface {
 public:
  explicit ConfKeyData(std::string name);
  ConfKeyData(std::string name, const std::string& value);
  ConfKeyContentInterface& get_content() const { return *content; }
  void set_content(const ConfKeyContentInterface& c) { content = c.clone(); }
  std::unique_ptr<ConfKeyInterface> clone() const override;
  int write_key(std::string& out, ConfKeyIndent indent) const override;

 private:
  std::unique_ptr<ConfKeyContentInterface> content;
};

class ConfKeyMulti : public ConfKeyInterface {
 public:
  explicit ConfKeyMulti(std::string name) : ConfKeyInterface(std::move(name)) {}
  // Replaces a child of exactly that name in its place, else appends; stores a copy.
  void add_key(const ConfKeyInterface& key);
  void append_key(const ConfKeyInterface& key) { keys.push_back(key.clone()); }
  void append_key(std::unique_ptr<ConfKeyInterface> key) { keys.push_back(std::move(key)); }
  int get_nbr_keys() const { return static_cast<int>(keys.size()); }
  ConfKeyInterface& use_key(int i) { return *keys.at(static_cast<std::size_t>(i)); }
  int find_multi(const std::string& n, int start = 0) const;
  int find_data(const std::string& n, int start = 0) const;
  // A path of names separated by '/' or '\'; null when it reaches nothing.
  ConfKeyInterface* find_key(const std::string& path);
  std::string get_string(const std::string& path);
  static void split_key_path_first(const std::string& path, std::string& first, std::string& rest);
  std::unique_ptr<ConfKeyInterface> clone() const override;
  int write_key(std::string& out, ConfKeyIndent indent) const override;

 private:
  std::vector<std::unique_ptr<ConfKeyInterface>> keys;
};

std::string repeat_char(char c, int n);
int split_words(std::vector<std::string>& words, const std::string& text, const char* delimiters);
bool is_char_in(char c, const char* set);
std::string to_identifier(const std::string& text);

// The parser. Each load makes its own, so two loads never share tokens or codes.
class ConfKeyFactory {
 public:
  static ConfKeyFactory* get_instance();
  std::unique_ptr<ConfKeyInterface> parse(const std::string& text);
  int get_error() const { return error; }
  int tokenize(const std::string& text);
  const std::vector<std::string>& get_tokens() const { return tokens; }

 private:
  std::unique_ptr<ConfKeyInterface> create_key(std::size_t i) const;
  int read_multi(ConfKeyMulti& group, std::size_t& p);
  int read_data_value(ConfKeyData& key, std::size_t& p);
  std::unique_ptr<ConfKeyContentInterface> create_content(std::size_t i) const;
  int read_content_multi(ConfKeyContentMulti& list, std::size_t& p);

  std::vector<std::string> tokens;
  int error = 0;
};

class SettingClientInterface {
 public:
  virtual ~SettingClientInterface() = default;
  virtual int save_setting(ConfKeyMulti& root) = 0;
  virtual int load_setting(ConfKeyMulti& root) = 0;
};

class SettingMgrInterface {
 public:
  virtual ~SettingMgrInterface() = default;
  virtual void pre_load(ConfKeyMulti&, const std::string&, int*) {}
  virtual void post_load(ConfKeyMulti&, const std::string&, int*) {}
  virtual void pre_save(ConfKeyMulti&, const std::string&, int*) {}
  virtual void post_save(ConfKeyMulti&, const std::string&, int*) {}

  int add_client(SettingClientInterface* client);
  int load(const std::string& file_name);
  // Written to a temporary file beside the target and renamed over it.
  int save(const std::string& file_name);
  // The file's text with CR LF line ends read as LF.
  static int read_text_file(const std::string& file_name, std::string& out);

 protected:
  std::vector<SettingClientInterface*> clients;
};

}  // namespace basic
