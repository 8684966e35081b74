/*
 * Checks the text helpers for file names, paths, number parsing, number formatting and byte order.
 * Most tests run a table of inputs and expected results through one function and print the input
 * when a row fails. The formatting tests depend on the global Language, so they set it through
 * LanguageScope, which restores it when the scope ends. The other tests leave Language alone.
 */
#include "tracker/song/text_routines.h"

#include <gtest/gtest.h>

#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Sets the language for one test and puts the old one back.
class LanguageScope {
 public:
  explicit LanguageScope(std::uint16_t language) : saved_(Language) { Language = language; }
  // A copy would restore the language a second time, perhaps after another scope had changed it.
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
  ~LanguageScope() { Language = saved_; }

 private:
  std::uint16_t saved_;
};

TEST(TextRoutines, FileNameToTitle) {
  struct Case {
    std::string_view in, out;
  };
  // The name and the extension are judged separately. A part wholly in capitals is lowered, one in
  // mixed case is kept, and the name then gets a capital first letter. So MixedCase.WAV changes
  // only its extension and hat.WAV becomes Hat.wav.
  const Case cases[] = {
      {"C:\\S\\KICK.WAV", "C:\\S\\Kick.wav"},
      {"Snare.Wav", "Snare.Wav"},
      {"hat.WAV", "Hat.wav"},
      {"/home/u/SONGS/BASS01.XM", "/home/u/SONGS/Bass01.xm"},  // the folder keeps its case
      {"lead.xm", "Lead.xm"},
      {"MixedCase.WAV", "MixedCase.wav"},
      {"loop.Wav", "Loop.Wav"},
      {"NOEXT", "Noext"},
      {"a.b.C", "A.b.c"},  // the extension is what follows the last dot
      {"", ""},
      {"dir/", "dir/"},
      {"123.IT", "123.it"},
      {"caf\xc3\xa9.WAV", "Caf\xc3\xa9.wav"},  // bytes beyond ASCII stay
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameToTitle(c.in), c.out) << c.in;
}

TEST(TextRoutines, LastDelimiterPos) {
  // Positions count from 1, which leaves 0 free to mean that no delimiter was found. The dot in
  // song.it is the fifth character.
  EXPECT_EQ(LastDelimiterPos("song.it"), 5u);
  EXPECT_EQ(LastDelimiterPos("C:\\a.b\\song"), 7u);
  EXPECT_EQ(LastDelimiterPos("/x/song"), 3u);
  EXPECT_EQ(LastDelimiterPos("song"), 0u);
  EXPECT_EQ(LastDelimiterPos(""), 0u);
}

TEST(TextRoutines, RelativePath) {
  struct Case {
    std::string_view base, folder, out;
  };
  // Both arguments are folders, with or without a closing separator, and a result that isn't empty
  // ends in one. Whole folder names are compared, so A and AB differ although one begins the
  // other. Without a common root the folder comes back as it is, apart from the closing separator.
  const Case cases[] = {
      {"C:\\A\\B", "C:\\A\\C\\", "..\\C\\"},
      {"C:\\A\\", "C:\\A\\B\\C\\", "B\\C\\"},
      {"C:\\A\\B\\C\\", "C:\\A\\", "..\\..\\"},
      {"C:\\A\\", "D:\\X\\", "D:\\X\\"},
      {"C:\\A\\", "C:\\A", ""},
      {"C:\\A\\", "C:\\AB\\", "..\\AB\\"},
      {"C:\\AB\\", "C:\\A\\", "..\\A\\"},
      {"/home/u/songs", "/home/u/samples/drums", "../samples/drums/"},
      {"/home/u/songs/", "/home/u/songs/x", "x/"},
      {"/home/u/a/b/c", "/home/u/", "../../../"},
      {"/a", "b", "b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativePath(c.base, c.folder), c.out) << c.base << " | " << c.folder;
}

TEST(TextRoutines, IsValidFileName) {
  EXPECT_TRUE(IsValidFileName("my song"));
  // An empty name passes, so a caller that needs a name must test for that itself.
  EXPECT_TRUE(IsValidFileName(""));
  for (char bad : std::string_view("\\/:*?\"<>|")) {
    EXPECT_FALSE(IsValidFileName(std::string("a") + bad + "b")) << bad;
  }
}

TEST(TextRoutines, ParseNumbers) {
  struct Case {
    std::string_view text;
    std::uint32_t unsigned_value;
    std::int32_t signed_value;
  };
  // Characters that are not digits are skipped, not treated as the end, so "-1a2" reads as 12.
  // Values out of range stop at the limit of the type, and the unsigned reading ignores the minus.
  const Case cases[] = {
      {"-1a2", 12, -12},
      {"no digits", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"1 234", 1234, 1234},
      {"a-5", 5, 5},  // only a leading minus counts
      {"4294967295", 4294967295u, 2147483647},
      {"99999999999", 4294967295u, 2147483647},
      {"-2147483648", 2147483648u, -2147483647 - 1},
      {"-99999999999", 4294967295u, -2147483647 - 1},
      {"007", 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsigned(c.text), c.unsigned_value) << c.text;
    EXPECT_EQ(ParseSigned(c.text), c.signed_value) << c.text;
  }
}

TEST(TextRoutines, FormatByteSize) {
  struct Case {
    std::uint64_t bytes;
    std::string_view english, french;
  };
  // The unit is chosen from the exact byte count, before rounding. That is why 0xFFFFF, one byte
  // short of a megabyte, shows as 1,024.00 kb.
  const Case cases[] = {
      {0, "0 bytes", "0 octets"},
      {1023, "1023 bytes", "1023 octets"},
      {1024, "1.00 kb", "1,00 ko"},
      {1536, "1.50 kb", "1,50 ko"},
      {0xFFFFF, "1,024.00 kb", "1 024,00 ko"},  // 1023.999 rounds in the number format
      {0x100000, "1.00 Mb", "1,00 Mo"},
      {0x3FFFFFFF, "1,024.00 Mb", "1 024,00 Mo"},
      {0x40000000, "1.00 Gb", "1,00 Go"},
      {0x280000000ull, "10.00 Gb", "10,00 Go"},
  };
  for (const Case& c : cases) {
    {
      // The inner braces end the English scope before the French one begins.
      LanguageScope english(kLanguageEnglish);
      EXPECT_EQ(FormatByteSize(c.bytes), c.english);
    }
    LanguageScope french(kLanguageFrench);
    EXPECT_EQ(FormatByteSize(c.bytes), c.french);
  }
}

TEST(TextRoutines, FormatGroupedNumber) {
  LanguageScope english(kLanguageEnglish);
  EXPECT_EQ(FormatGroupedNumber(1234567.891, 2), "1,234,567.89");
  EXPECT_EQ(FormatGroupedNumber(-1234.5, 1), "-1,234.5");
  EXPECT_EQ(FormatGroupedNumber(999, 0), "999");
  EXPECT_EQ(FormatGroupedNumber(125, 3), "125.000");
}

TEST(TextRoutines, ByteOrder) {
  static_assert(SwapBytes32(0x11223344u) == 0x44332211u);
  // Only the low two bytes trade places; the upper half stays as it was.
  static_assert(SwapBytes16(0x11223344u) == 0x11224433u);
  EXPECT_EQ(SwapBytes32(SwapBytes32(0xDEADBEEFu)), 0xDEADBEEFu);
  EXPECT_EQ(SwapBytes16(0x000000FFu), 0x0000FF00u);
}

}  // namespace
}  // namespace sorv
