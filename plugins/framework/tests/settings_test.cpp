// Setting files: the writer's exact text, the parser's codes, load and save through the manager, and the
// host-order map as a setting client.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plugins/framework/param_reorder.h"
#include "plugins/framework/settings.h"

namespace {

using basic::ConfKeyContentMulti;
using basic::ConfKeyContentString;
using basic::ConfKeyData;
using basic::ConfKeyMulti;

// Checks setting files from three sides: the text the key tree writes, the tree and error code the
// parser makes of a text, and whole files passed through the manager. The tree tests work in
// memory with LF line ends, while saved files carry CR LF. Client stands in for an object with
// settings: save asks it to add its keys to the root, and load hands it the parsed root. Expected
// texts are compared byte by byte, so indentation and trailing spaces are part of the format.
std::string tempFile(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; on failure
// the caller goes on with whatever was written.
std::string text(const basic::ConfKeyInterface& key) {
  std::string out;
  EXPECT_EQ(key.write_to_string(out), 0);
  return out;
}

ConfKeyContentMulti listOf(int n) {
  ConfKeyContentMulti list;
  for (int i = 0; i < n; ++i) list.add(ConfKeyContentString(std::to_string(i)));
  return list;
}

TEST(SettingText, WriterForms) {
  ConfKeyMulti a("a");
  a.add_key(ConfKeyData("b", "x"));
  EXPECT_EQ(text(a), "a =\n{\n   b = x\n}");

  struct Case {
    std::string value, written;
  };
  // A space, a comma or a tab calls for quotes, and the tab is written raw inside them. An empty
  // value gets no quotes, so the line ends with the space after the equals sign.
  for (const Case& c : {Case{"two words", "v = \"two words\""}, Case{"a,b", "v = \"a,b\""}, Case{"word", "v = word"},
                        Case{"", "v = "}, Case{"tab\there", "v = \"tab\there\""}}) {
    EXPECT_EQ(text(ConfKeyData("v", c.value)), c.written) << c.value;
  }

  ConfKeyMulti root("r");
  ConfKeyData seven("seven"), eight("eight"), empty("empty");
  // Seven and eight entries sit on either side of the layout limit: seven stay on one line, eight
  // go on a line each.
  seven.set_content(listOf(7));
  eight.set_content(listOf(8));
  empty.set_content(ConfKeyContentMulti());
  root.add_key(seven);
  root.add_key(eight);
  root.add_key(empty);
  ConfKeyData commented("c", "1");
  // A value's comment goes behind it after a tab, with the newline turned into a space. A group's
  // comment gets a line of its own above the group.
  commented.set_comment("first\nsecond");
  root.add_key(commented);
  ConfKeyMulti inner("g");
  inner.set_comment("a group");
  root.add_key(inner);
  EXPECT_EQ(text(root),
            "r =\n{\n"
            "   seven = { 0 1 2 3 4 5 6 }\n"
            "   eight = {\n      0\n      1\n      2\n      3\n      4\n      5\n      6\n      7\n   }\n"
            "   empty = { }\n"
            "   c = 1\t// first second\n"
            "   // a group\n   g =\n   {\n   }\n"
            "}");

  ConfKeyMulti anonymous("top");
  // append_key accepts a key without a name; the refusal comes only when the tree is written.
  anonymous.append_key(ConfKeyData(""));
  std::string out;
  EXPECT_THROW(anonymous.write_to_string(out), std::runtime_error);
  // Both slashes separate the parts of a lookup path, so a name must not contain them; the
  // constructor already throws.
  EXPECT_THROW(ConfKeyData("a/b"), std::runtime_error);
  EXPECT_THROW(ConfKeyMulti("a\\b"), std::runtime_error);
}

TEST(SettingText, ParserCodes) {
  struct Case {
    const char* what;
    std::string text;
    bool key;
    int error;
  };
  // The key and the error are independent results. Left-over text gives a key together with -1015,
  // and an empty text gives no key with error 0, so a caller has to look at both.
  const std::vector<Case> cases = {
      {"group", "a = { b = 1 c = { 1 2 } }", true, 0},
      {"no spaces", "a={b=1}", true, 0},
      {"left over", "a = { b = 1 } c", true, -1015},
      {"no key", "{ a = 1 }", false, -1015},
      {"empty", "", false, 0},
      {"comments only", "// nothing\n   // more\n", false, 0},
      {"string to the line end", "a = { b = \"open\n}", false, -1020},
      {"too many closing", "a = { } }", false, -1020},
      {"unclosed", "a = { b = 1", false, -1020},
      {"list unclosed", "a = { b = { 1 2 } c = { 3 }", false, -1020},
      {"group child no key", "a = { b = 1 2 }", true, -1019},
      {"data braces at the end", "a = {", false, -1020},
      {"name with a slash", "a = { b/c = 1 }", false, -1015},
      {"name with a backslash", "a\\b = { c = 1 }", false, -1015},
  };
  for (const Case& c : cases) {
    basic::ConfKeyFactory parser;
    auto key = parser.parse(c.text);
    EXPECT_EQ(key != nullptr, c.key) << c.what;
    EXPECT_EQ(parser.get_error(), c.error) << c.what;
  }
  basic::ConfKeyFactory parser;
  auto key = parser.parse("a = { v = x // comment\n w = \"// kept\" e = { } }");
  ASSERT_TRUE(key);
  auto& a = static_cast<ConfKeyMulti&>(*key);
  EXPECT_EQ(a.get_string("v"), "x");
  EXPECT_EQ(a.get_string("w"), "// kept");
  EXPECT_GE(a.find_data("e"), 0);  // an empty group inside a group reads as a data key with an empty list
  // A path may not begin with a separator: that throws, unlike a name that is not found.
  EXPECT_THROW(a.find_key("/v"), std::runtime_error);
}

// A file as the writer makes it reads back into a tree that writes the same bytes.
TEST(SettingText, WrittenFilesReadBackByteExact) {
  // Holds the forms that are easy to break: a quoted list entry, a list over the one-line limit, a
  // group inside the root and a quoted value with a comment behind it.
  const std::string file =
      "Dravelin_config_section =\n{\n   version = 1.42\n   parameter_reorder_map = { 0_Gain \"1 Mix\" }\n"
      "   eight = {\n      0\n      1\n      2\n      3\n      4\n      5\n      6\n      7\n   }\n"
      "   // a group\n   g =\n   {\n      w = \"a,b\"\t// note\n   }\n}";
  basic::ConfKeyFactory parser;
  auto key = parser.parse(file);
  ASSERT_TRUE(key);
  EXPECT_EQ(parser.get_error(), 0);
  auto& root = static_cast<ConfKeyMulti&>(*key);
  EXPECT_EQ(root.get_string("g/w"), "a,b");
  // Comments are not read back; set them again to compare the whole text.
  static_cast<ConfKeyMulti&>(*root.find_key("g")).set_comment("a group");
  static_cast<ConfKeyMulti&>(*root.find_key("g")).use_key(0).set_comment("note");
  EXPECT_EQ(text(root), file);
}

TEST(SettingText, TreeOperations) {
  ConfKeyMulti root("root");
  ConfKeyMulti group("g");
  group.add_key(ConfKeyData("leaf", "1"));
  root.add_key(group);
  root.add_key(ConfKeyData("x", "first"));
  root.add_key(ConfKeyData("x", "second"));  // replaces in place
  ASSERT_EQ(root.get_nbr_keys(), 2);
  EXPECT_EQ(root.get_string("x"), "second");
  // Unlike add_key, append_key does not look for the same name. The keys are now g, x "second" and
  // x "third" at 0, 1 and 2, and a lookup by name stops at the first match.
  root.append_key(ConfKeyData("x", "third"));
  EXPECT_EQ(root.find_data("x"), 1);
  // The second argument is the index where the search starts, which is how later duplicates are
  // reached.
  EXPECT_EQ(root.find_data("x", 2), 2);
  EXPECT_EQ(root.get_string("x"), "second");
  EXPECT_EQ(root.get_string("g/leaf"), "1");
  EXPECT_EQ(root.get_string("g\\leaf"), "1");
  // x is a value and not a group, so the path leads nowhere; the result is an empty string and no
  // exception.
  EXPECT_EQ(root.get_string("x/leaf"), "");
  EXPECT_EQ(root.find_multi("g"), 0);
  EXPECT_EQ(root.find_multi("x"), -1);
  EXPECT_EQ(basic::to_identifier("Dra velin-1!"), "Dra_velin_1_");
}

// A setting client that keeps one string. Its return codes can be set from outside, so a test can
// make saving or loading fail on purpose.
class Client : public basic::SettingClientInterface {
 public:
  int save_setting(ConfKeyMulti& root) override {
    root.add_key(ConfKeyData("value", value));
    return saveCode;
  }
  int load_setting(ConfKeyMulti& root) override {
    value = root.get_string("value");
    ++loads;
    return loadCode;
  }
  std::string value = "a b";
  int saveCode = 0, loadCode = 0, loads = 0;
};

TEST(SettingFiles, SaveWritesWindowsBytesAndLoadReadsThem) {
  basic::SettingMgrInterface empty;
  const std::string plain = tempFile("empty.cfg.txt");
  ASSERT_EQ(empty.save(plain), 0);
  EXPECT_EQ(readBytes(plain), "Default =\r\n{\r\n}");
  EXPECT_EQ(empty.load(plain), 0);

  basic::SettingMgrInterface mgr;
  Client client;
  EXPECT_EQ(mgr.add_client(&client), 0);
  const std::string path = tempFile("client.cfg.txt");
  ASSERT_EQ(mgr.save(path), 0);
  EXPECT_EQ(readBytes(path), "Default =\r\n{\r\n   value = \"a b\"\r\n}");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // Cleared so that the value checked below can only have come from the file.
  client.value.clear();
  ASSERT_EQ(mgr.load(path), 0);
  EXPECT_EQ(client.value, "a b");
  // The same text with LF line ends reads the same.
  writeBytes(path, "Default =\n{\n   value = \"a b\"\n}\n");
  client.value.clear();
  ASSERT_EQ(mgr.load(path), 0);
  EXPECT_EQ(client.value, "a b");
  // A failing client: no file is written, the old one stays.
  client.saveCode = -7;
  // The client's code comes back unchanged. The file on disk has LF line ends at this point, so
  // even a rewrite with the same contents would show as CR LF.
  EXPECT_EQ(mgr.save(path), -7);
  EXPECT_EQ(readBytes(path), "Default =\n{\n   value = \"a b\"\n}\n");
  // The same client is refused a second time, which keeps it from being asked twice in one save or
  // load.
  EXPECT_EQ(mgr.add_client(&client), -1023);
}

TEST(SettingFiles, LoadCodes) {
  basic::SettingMgrInterface mgr;
  Client client;
  mgr.add_client(&client);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  };
  // When the parser gives no key, its error is moved down by 1024: -1020 becomes -2044, -1015
  // becomes -2039, and an empty file with error 0 gives -1024. The group may have any name here,
  // since this base manager does not compare it with its own section.
  const std::vector<Case> cases = {
      {"empty", "", -1024},
      {"comments only", "// x\r\n", -1024},
      {"unclosed string", "a = { v = \"x\r\ny\" }", -2044},
      {"no key", "{ }", -2039},
      {"not a group", "a = 1", -1016},
      {"empty group as written", "x = {\r\n}", 0},
      {"left over tokens ignored", "a = { value = 1 } c", 0},
      {"key name with a slash", "a = { v/w = 1 }", -2039},
  };
  for (const Case& c : cases) {
    const std::string path = tempFile("case.cfg.txt");
    writeBytes(path, c.bytes);
    EXPECT_EQ(mgr.load(path), c.code) << c.what;
  }
  // A missing file gives -1020 as it stands; the same number from the parser would arrive as
  // -2044, so the two can be told apart.
  EXPECT_EQ(mgr.load(tempFile("missing.cfg.txt")), -1020);
  // Saving does not create missing folders.
  EXPECT_EQ(mgr.save(tempFile("no/such/dir/x.cfg.txt")), -1018);
  // A value with a newline is written inside quotes over two lines, which cannot be read back.
  client.value = "one\ntwo";
  const std::string path = tempFile("newline.cfg.txt");
  // Saving still reports success: the string is only found to be open at the line end when it is
  // read, which gives -1020 - 1024 = -2044.
  ASSERT_EQ(mgr.save(path), 0);
  EXPECT_EQ(mgr.load(path), -2044);
}


}  // namespace
