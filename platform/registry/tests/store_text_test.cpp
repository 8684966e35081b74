/*
 * Checks the text form of a store without files or handles. One test writes an image, parses the
 * text and compares the two; the others feed hand-written text to the parser and look at the image
 * it leaves, including the part kept when a line is damaged.
 */
#include "platform/registry/store_text.h"

#include <gtest/gtest.h>

namespace sorv::reg {
namespace {

TEST(StoreText, EveryByteAndTypeSurvivesWritingAndReading) {
  StoreImage image;
  // The root key has to come first in an image, even when it has no values.
  image.keys.push_back(StoredKey{});
  image.keys.push_back(StoredKey{"Software", {}});
  // The path holds "] [", so a section line cannot be taken to end at its first closing bracket.
  StoredKey key{"Software\\Caf\xC3\xA9 ] [x", {}};
  std::string all_bytes;
  for (int c = 1; c < 256; ++c) all_bytes += static_cast<char>(c);
  std::vector<std::uint8_t> text(all_bytes.begin(), all_bytes.end());
  // With this single zero at the end the data takes the quoted form, so the bytes 1 to 255 pass
  // through the escapes both as name and as data.
  text.push_back(0);
  key.values.push_back({all_bytes, 1, text});
  key.values.push_back({"", 3, std::vector<std::uint8_t>(200, 0xAB)});
  // The name is made of characters that have a meaning in a value line: the equals sign, the quote
  // and the @ of the default value.
  key.values.push_back({"=\"@", 4, {1, 2, 3, 4}});
  key.values.push_back({"odd", 0x20000, {0, 1}});
  key.values.push_back({"none", 0, {}});
  // Truncated UTF-8, a surrogate and an overlong form are bytes, not characters.
  const std::string bad_utf8 = "\xC3 \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80 \xE2\x82";
  key.values.push_back({bad_utf8, 1, {0xE2, 0x82, 0xAC, 0}});
  image.keys.push_back(key);

  const std::string written = WriteStoreText(image);
  StoreImage back;
  ASSERT_TRUE(ParseStoreText(written, back)) << written;
  ASSERT_EQ(back.keys.size(), 3u);
  EXPECT_EQ(back.keys[2].path, key.path);
  EXPECT_EQ(back.keys[2].values, key.values);
  EXPECT_EQ(WriteStoreText(back), written);
  // Invalid bytes appear as lower-case escapes, while the valid three-byte character in the data
  // stays unescaped.
  EXPECT_NE(
      written.find("\"\\xc3 \\xed\\xa0\\x80 \\xc0\\xaf \\xf4\\x90\\x80\\x80 \\xe2\\x82\"=\"\xE2\x82\xAC\""),
      std::string::npos)
      << written;
}

// The path has 48 names, k0 to k47. The root is at index 0, so the full path is at 48; the second
// section finds all its parents and adds just one key, which makes 50.
TEST(StoreText, DeepKeysAddEachKeyAboveOnce) {
  std::string path = "k0";
  for (int i = 1; i < 48; ++i) path += "\\k" + std::to_string(i);
  StoreImage image;
  ASSERT_TRUE(ParseStoreText("[" + path + "]\n\"v\"=dword:00000001\n[" + path + "\\x]\n", image));
  ASSERT_EQ(image.keys.size(), 1u + 48 + 1);  // the root, every key of the path and the one below
  EXPECT_EQ(image.keys[1].path, "k0");
  EXPECT_EQ(image.keys[48].path, path);
  EXPECT_EQ(image.keys[48].values.size(), 1u);
}

struct DamagedCase {
  const char* text;
  // Names are joined without a separator, so "" means that no value was kept.
  const char* kept;  // the value names read before the damage, in order
};

TEST(StoreText, ReadingStopsAtTheFirstLineThatDoesNotParse) {
  const DamagedCase cases[] = {
      {"[A]\n\"x\"=dword:00000001\n\"y\"=dword:1\n\"z\"=dword:00000001\n", "x"},
      {"\"x\"=dword:00000001\n[A]\n", ""},  // a value before any key
      {"[A]\n\"x\"=hex:01,02,\\\n  03\n\"y\"=hex:01,0\n", "x"},
      {"[A]\n\"x\"=hex:01,\\\n", ""},  // continuation missing
      {"[A]\n\"x\"=\"open\n\"y\"=\"\"\n", ""},
      {"[A]\n\"x\"=\"bad \\q escape\"\n", ""},
      {"[A]\n\"x\"=\"ok\" trailing\n", ""},
      {"[A]\n\"\"=dword:00000001\n", ""},  // the default value is written @
      {"[A]\n\"x\"=hex(zz):00\n", ""},
      {"[A]\n\"x\"=dword:00000001\n[A\\\\B]\n\"y\"=dword:00000001\n", "x"},
      {"[A]\n\"x\"=dword:00000001\ngarbage\n", "x"},
      {"[A]\n\"x\"=dword:00000001\n[B\n", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StoreImage image;
    // A false answer still leaves the keys and values read so far in the image, which is what the
    // loop below collects.
    EXPECT_FALSE(ParseStoreText(c.text, image));
    std::string names;
    for (const auto& key : image.keys) {
      for (const auto& value : key.values) names += value.name;
    }
    EXPECT_EQ(names, c.kept);
  }
  StoreImage image;
  // Lines may end in CR LF, and hex digits may have either case.
  EXPECT_TRUE(
      ParseStoreText("; comment\r\n\r\n[A\\B]\r\n\"X\"=dword:0000000A\r\n\"x\"=dword:0000000b\r\n", image));
  ASSERT_EQ(image.keys.size(), 3u);            // root, the implied parent A, A\B
  ASSERT_EQ(image.keys[2].values.size(), 1u);  // the second line replaces the first, whatever its case
  // The dword 0000000b is kept as bytes with the lowest first, hence 11, 0, 0, 0.
  EXPECT_EQ(image.keys[2].values[0].data, (std::vector<std::uint8_t>{11, 0, 0, 0}));
}

}  // namespace
}  // namespace sorv::reg
