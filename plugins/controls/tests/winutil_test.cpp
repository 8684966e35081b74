// The utility functions against their worked examples: paths, numbers, musical positions, the clipboard
// record and settings-store values.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "plugins/controls/winutil.h"

namespace {

using namespace winui;

// Runs the utility functions over tables of inputs and expected results, then checks the clipboard
// and the settings store by reading the stored form directly as well as through the library. The
// store tests work in a folder of their own, named after the process and the test, emptied before
// use and removed afterwards. The clipboard record is a zero-ended name, a four-byte length with
// the low byte first, and the data. The last test exchanges such records with another program and
// is skipped without a test display or xclip.
class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("welkor-store-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST(WinUtilPaths, FolderExtensionAndNewExtension) {
  // A last part without a dot counts as a folder and is kept whole, while a bare file name leaves
  // an empty folder. Dots in a folder's name do not start an extension.
  struct Case {
    const char* in;
    const char* folder;
    const char* extension;
  } cases[] = {
      {"/usr/lib/vst/rack.so", "/usr/lib/vst", ".so"},
      {"/usr/lib/vst/Sub", "/usr/lib/vst/Sub", ""},
      {"/rack.so", "/", ".so"},
      {"song.old.ctx", "", ".ctx"},
      {"/a.b/c", "/a.b/c", ""},
  };
  for (const Case& c : cases) {
    // Both functions rewrite the buffer in place, so it is filled again before the second call.
    char path[260];
    std::strcpy(path, c.in);
    WinUtil_PathToFolder(path);
    EXPECT_STREQ(path, c.folder) << c.in;
    std::strcpy(path, c.in);
    WinUtil_KeepExtension(path);
    EXPECT_STREQ(path, c.extension) << c.in;
  }
  // Without an extension, the last part is cut at its space, so "my song" becomes "my.rck"; with
  // one, spaces stay. Spaces in folder names are never cut, a run of trailing dots is dropped, and
  // a one-letter name is left as it is.
  struct Rename {
    const char* in;
    const char* out;
  } renames[] = {
      {"song.old.ctx", "song.old.rck"}, {"song", "song.rck"},   {"my song", "my.rck"},
      {"song..", "song.rck"},           {"s", "s"},             {"/home/me/my racks/song", "/home/me/my racks/song.rck"},
      {"/home/me/my racks/a b.ctx", "/home/me/my racks/a b.rck"},
  };
  for (const Rename& r : renames) {
    char name[260];
    std::strcpy(name, r.in);
    WinUtil_ReplaceExtension(name, ".rck");
    EXPECT_STREQ(name, r.out) << r.in;
  }
}

TEST(WinUtilNumbers, FormatParseAndRound) {
  // Width pads with zeros to the whole text's length, so 3.14 at width 6 gives "003.14". The sign
  // option adds a plus to positive values but not to 0. Without decimals, 2.5 gives "2".
  struct Format {
    float value;
    int decimals, width, sign;
    const char* text;
  } formats[] = {
      {3.14159f, 2, 0, 0, "3.14"}, {3.14159f, 2, 6, 0, "003.14"}, {3.14159f, 2, 0, 1, "+3.14"},
      {0, 2, 0, 1, "0.00"},        {2.5f, 0, 0, 0, "2"},          {-1.5f, 1, 0, 1, "-1.5"},
  };
  for (const Format& f : formats) {
    char buffer[32];
    EXPECT_EQ(WinUtil_FormatFloat(f.value, buffer, sizeof buffer, f.decimals, f.width, f.sign),
              static_cast<int>(std::strlen(f.text)));
    EXPECT_STREQ(buffer, f.text);
  }
  // The caller's room bounds the text.
  char small[5] = "xxxx";
  // Five bytes hold four characters and the closing zero; the text is cut and the result is the
  // length written, not the length needed.
  EXPECT_EQ(WinUtil_FormatFloat(12345.678f, small, sizeof small, 3, 0, 0), 4);
  EXPECT_STREQ(small, "1234");

  // Comma and point both work as the decimal sign, characters before the number are skipped, and
  // reading stops at the first one that does not fit. Exponents are not understood, so "1e3" is 1,
  // and text without digits gives 0.
  struct Parse {
    const char* text;
    float value;
  } parses[] = {{"12,5", 12.5f}, {"-3.25 dB", -3.25f}, {"x7", 7}, {".5", 0.5f}, {"1e3", 1},  {"abc", 0},
                {"--4,25", -4.25f}, {"", 0},          {"5-", 5},  {"-", 0},    {"0.125", 0.125f}};
  for (const Parse& p : parses) EXPECT_FLOAT_EQ(WinUtil_ParseFloat(p.text), p.value) << p.text;

  // Exact halves go down, towards minus infinity: 2.5 gives 2, and -2.5 gives -3. Anything past
  // the half goes to the nearer whole number.
  struct Round {
    float in, out;
  } rounds[] = {{2.5f, 2}, {2.51f, 3}, {-2.5f, -3}, {0.5f, 0}, {1.5f, 1}, {3.6f, 4}, {-0.2f, 0}};
  for (const Round& r : rounds) EXPECT_EQ(WinUtil_RoundFloat(r.in), r.out) << r.in;
  // 100000 × 30000 is 3000000000, beyond a 32-bit int. The quotient 428571428.57 loses its
  // fraction, where Win32's MulDiv would round it up.
  EXPECT_EQ(WinUtil_MulDiv(100000, 30000, 7), 428571428);  // the product needs 64 bits
  // -21 / 2 is -10.5, cut towards zero to -10.
  EXPECT_EQ(WinUtil_MulDiv(-7, 3, 2), -10);
}

TEST(WinUtilNumbers, UnsignedNumbersAtAMovingIndex) {
  const char* text = "12 / 3 / 480";
  int i = 0;
  // Each call skips to the next number and leaves the index behind it, so the same index walks
  // through all three.
  EXPECT_EQ(WinUtil_ParseUInt(text, &i), 12);
  EXPECT_EQ(WinUtil_ParseUInt(text, &i), 3);
  EXPECT_EQ(WinUtil_ParseUInt(text, &i), 480);
  EXPECT_EQ(text[i], 0);
  // At the end of the text there is no number left, which is reported as -1; 0 remains a valid
  // result.
  EXPECT_EQ(WinUtil_ParseUInt(text, &i), -1);
  i = 0;
  // The largest int itself is already refused. Its ten digits stand at indexes 2 to 11, so the
  // index stops on the last one.
  EXPECT_EQ(WinUtil_ParseUInt("x 2147483647", &i), -1);
  EXPECT_EQ(i, 11);  // on the digit that made it too large
  i = 0;
  EXPECT_EQ(WinUtil_ParseUInt("007", &i), 7);
}

TEST(WinUtilMusic, PositionsFormatAndParse) {
  // Bars and beats count from 1, ticks from 0. At 120 bpm a quarter lasts 500 ms: 2000 ms is four
  // beats, so bar 2, beat 1, and 250 ms is half a beat, 240 of 480 ticks. With eighths as beats,
  // the same 250 ms is one whole beat.
  struct Case {
    std::uint32_t ms;
    int tempo, ticks, beats, note;
    const char* text;
  } cases[] = {
      {2000, 120, 480, 4, 4, "     2 /  1 /     0"},
      {250, 120, 480, 4, 4, "     1 /  1 /   240"},
      {250, 120, 480, 4, 8, "     1 /  2 /     0"},
      {0, 0, 480, 0, 4, "     1 /  1 /     0"},
      {1000, 120, 480, 3, 2, "     1 /  2 /     0"},
      // One tick per beat with eighths, or fewer than four with sixteenths: still a position, no fault.
      {1000, 120, 1, 4, 8, "     2 /  1 /     0"},
      {1000, 120, 3, 4, 16, "     3 /  1 /     0"},
  };
  for (const Case& c : cases) {
    char buffer[kWinUtilMusicPositionSize];
    WinUtil_FormatMusicPosition(buffer, c.ms, c.tempo, c.ticks, c.beats, c.note);
    EXPECT_STREQ(buffer, c.text) << c.ms << " ms, note " << c.note;
  }
  EXPECT_FLOAT_EQ(WinUtil_ParseMusicPosition("2 / 1 / 0", 120, 480, 4, 4), 2000);
  // Bar 0 lies before the first bar and gives 0 ms, whatever beat and ticks follow.
  EXPECT_FLOAT_EQ(WinUtil_ParseMusicPosition("0 / 9 / 99999", 120, 480, 4, 4), 0);
  // The inverse of the formatting above: 240 of 480 ticks is half of a 500 ms beat.
  EXPECT_FLOAT_EQ(WinUtil_ParseMusicPosition("1 / 1 / 240", 120, 480, 4, 4), 250);
  EXPECT_FLOAT_EQ(WinUtil_MusicPositionToMs(1, 2, 0, 120, 480, 4, 8), 250);
}

TEST(WinUtilText, ControlCharacters) {
  // A null pointer is accepted and counts as text without control characters.
  EXPECT_EQ(WinUtil_HasControlChars(nullptr), 0);
  EXPECT_EQ(WinUtil_HasControlChars("plain"), 0);
  EXPECT_EQ(WinUtil_HasControlChars("two\nlines"), 1);
  // 0x1F is the last code before the space, the upper edge of the range.
  EXPECT_EQ(WinUtil_HasControlChars("\x1F"), 1);
}

TEST(WinUtilClipboard, RecordLayoutPeekAndGet) {
  const std::uint8_t data[3] = {0xA1, 0xB2, 0xC3};
  ASSERT_EQ(WinUtil_ClipboardPut("R", data, 3), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GetClipboardData(kWinUtilClipboardFormat);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GlobalSize(block), 9u);
  // Two bytes of name, four of length and three of data make exactly the 9 bytes of the block.
  const std::vector<std::uint8_t> expected = {'R', 0, 3, 0, 0, 0, 0xA1, 0xB2, 0xC3};
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 9), expected);
  GlobalUnlock(block);
  CloseClipboard();

  char name[8] = {};
  std::uint32_t length = 0;
  // The size given for the name leaves out its closing zero: 0 is too small for "R" and 1 is
  // enough, but the buffer needs one byte more than the number passed.
  EXPECT_EQ(WinUtil_ClipboardPeek(name, 0, &length), 0);
  EXPECT_EQ(WinUtil_ClipboardPeek(name, 1, &length), 1);
  EXPECT_STREQ(name, "R");
  EXPECT_EQ(length, 3u);
  std::uint8_t out[3] = {};
  EXPECT_EQ(WinUtil_ClipboardGet(out, 2), 0);  // does not fit: nothing copied
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(WinUtil_ClipboardGet(out, 3), 1);
  EXPECT_EQ(std::memcmp(out, data, 3), 0);

  // A record needs a name of at least one character and a data pointer; otherwise the put fails.
  struct Bad {
    const char* name;
    const void* data;
  } bad[] = {{nullptr, data}, {"", data}, {"R", nullptr}};
  for (const Bad& b : bad) EXPECT_EQ(WinUtil_ClipboardPut(b.name, b.data, 3), 0);

  // A record whose stated length passes the block's end is refused.
  HGLOBAL forged = GlobalAlloc(GHND, 8);
  auto* f = static_cast<std::uint8_t*>(GlobalLock(forged));
  const std::uint8_t header[8] = {'X', 0, 200, 0, 0, 0, 1, 2};
  std::memcpy(f, header, 8);
  GlobalUnlock(forged);
  OpenClipboard(nullptr);
  EmptyClipboard();
  // The clipboard owns the block from here on, so the test does not free it.
  SetClipboardData(kWinUtilClipboardFormat, forged);
  CloseClipboard();
  std::uint8_t room[256];
  // Peek reports the length as the record states it, 200, though only two data bytes follow. Get
  // checks it against the block and refuses even with 256 bytes of room, so a peeked length alone
  // proves nothing about the data.
  EXPECT_EQ(WinUtil_ClipboardPeek(name, 4, &length), 1);
  EXPECT_EQ(length, 200u);
  EXPECT_EQ(WinUtil_ClipboardGet(room, sizeof room), 0);
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(WinUtil_ClipboardPeek(name, 4, &length), 0);
}

TEST_F(StoreFolder, StringAndBinaryValuesWithTheirLimits) {
  const char* key = "Tesmond_Audio\\QELM\\DXRack";
  char buffer[4096];
  EXPECT_EQ(WinUtil_RegReadString(key, "Missing", buffer), 0);
  ASSERT_EQ(WinUtil_RegWriteString(key, "Name", "rack one"), 1);
  EXPECT_EQ(WinUtil_RegReadString(key, "Name", buffer), 1);
  EXPECT_STREQ(buffer, "rack one");
  sorv::reg::Key k;
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, key, k), sorv::reg::Status::Ok);
  sorv::reg::ValueType type{};
  std::uint32_t size = 0;
  sorv::reg::QueryValue(k, "Name", &type, {}, &size);
  EXPECT_EQ(type, sorv::reg::kString);
  EXPECT_EQ(size, 8u);  // the characters without their zero

  const std::string long5000(5000, 'a'), long4060(4060, 'b');
  WinUtil_RegWriteString(key, "Long", long5000.c_str());
  // 5000 characters make the read fail, while 4060 are read but cut to 4050; success therefore
  // does not mean the text is complete.
  EXPECT_EQ(WinUtil_RegReadString(key, "Long", buffer), 0);
  WinUtil_RegWriteString(key, "Long", long4060.c_str());
  ASSERT_EQ(WinUtil_RegReadString(key, "Long", buffer), 1);
  EXPECT_EQ(std::strlen(buffer), 4050u);

  const std::uint32_t four = 0x01020304;
  std::uint32_t got = 0;
  sorv::reg::SetDWord(k, "Word", four);
  EXPECT_EQ(WinUtil_RegReadBinary(key, "Word", &got, 4), 0);  // a DWORD is not binary
  WinUtil_RegWriteBinary(key, "Bin", &four, 4);
  EXPECT_EQ(WinUtil_RegReadBinary(key, "Bin", &got, 4), 1);
  EXPECT_EQ(got, four);
  std::uint8_t eight[8] = {};
  EXPECT_EQ(WinUtil_RegReadBinary(key, "Bin", eight, 8), 1);  // shorter value: its own length
  std::uint16_t two = 0;
  // Binary values are not cut as strings are: four bytes into room for two is a failure.
  EXPECT_EQ(WinUtil_RegReadBinary(key, "Bin", &two, 2), 0);  // longer value fails
}

}  // namespace

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/winui/backend.h"
#include "tools/vst2host/run_tool.h"

namespace {

// Another program reads the record the library put, byte for byte, and puts one the library reads.
TEST(WinUtilClipboardX11, RecordsTravelAsTheirFormatTarget) {
  const char* name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test display (SORVINAXEL_TEST_DISPLAY)";
  if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
  winui::SetBackend(winui::OpenX11Backend(name));
  ASSERT_NE(winui::CurrentBackend(), nullptr);
  const std::uint8_t data[4] = {0x00, 0xFF, 0x41, 0x0A};
  ASSERT_EQ(WinUtil_ClipboardPut("DXRackSlot", data, 4), 1);
  // The flag is atomic because the waiting loop polls it while the other thread sets it.
  std::atomic<bool> done = false;
  sorv::vst2host::ToolResult read;
  std::thread reader([&] {
    read = sorv::vst2host::runTool({"/usr/bin/xclip", "-selection", "clipboard", "-t", "WINUI_CLIPBOARD_FORMAT_128", "-o"},
                                   {std::string("DISPLAY=") + name});
    done = true;
  });
  // xclip gets its answer only while this thread handles window events, so waiting in join at once
  // would leave its request unserved. The loop gives it about 400 × 5 ms, or two seconds.
  for (int i = 0; i < 400 && !done; ++i) {
    winui::RunIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // `read` is filled by the other thread, so it is looked at only after the join.
  reader.join();
  // Name, zero and length bytes are joined piece by piece, with explicit sizes where zeros occur,
  // since a plain C string would end at the first one.
  const std::string expected = std::string("DXRackSlot") + '\0' + std::string("\x04\x00\x00\x00", 4) +
                               std::string(reinterpret_cast<const char*>(data), 4);
  EXPECT_EQ(read.out, expected);

  // xclip puts "Q", 2 bytes "hi"; it stays in the background serving it.
  const std::string put = "printf 'Q\\000\\002\\000\\000\\000hi' | DISPLAY=" + std::string(name) +
                          " /usr/bin/xclip -selection clipboard -t WINUI_CLIPBOARD_FORMAT_128 -i";
  ASSERT_EQ(std::system(put.c_str()), 0);
  char type[16] = {};
  std::uint32_t length = 0;
  bool peeked = false;
  // The new record may not be visible at once, so it is looked for up to 100 times, 10 ms apart.
  for (int i = 0; i < 100 && !peeked; ++i) {
    winui::RunIdle();
    peeked = WinUtil_ClipboardPeek(type, 15, &length) == 1 && std::string(type) == "Q";
    if (!peeked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(peeked);
  EXPECT_EQ(length, 2u);
  char hi[2] = {};
  EXPECT_EQ(WinUtil_ClipboardGet(hi, 2), 1);
  EXPECT_EQ(std::string(hi, 2), "hi");
  // Taking the clipboard back ends xclip's service.
  ASSERT_EQ(WinUtil_ClipboardPut("X", data, 1), 1);
  // The backend is global and would otherwise stay in place for whatever runs next in this
  // process.
  winui::SetBackend(nullptr);
}

}  // namespace
