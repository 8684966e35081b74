// Start and end of the library: the settings' rules against the settings store, the reference count, the
// tables, and notifications that stop with the last end.

#include <cstring>
#include <vector>

#include "platform/registry/registry.h"
#include "plugins/controls/pictures.h"
#include "plugins/controls/tests/welkor_fixture.h"
#include "plugins/controls/welkor.h"

namespace {

using namespace winui;

// The last part is the name given to Welkor_Init, so tests can fill the key before a start and
// read it after an end.
const char* kRackKey = "Tesmond_Audio\\Welkor\\Pandor16VST";

// The start value is one that no test stores, so a read that leaves v alone shows up as a mismatch
// and not as a plausible zero.
std::uint32_t stored(const char* key, const char* name) {
  std::uint32_t v = 0xDEADBEEF;
  WinUtil_RegReadBinary(key, name, &v, 4);
  return v;
}

// Settings are kept as four raw bytes, not as a number type; AFirstStartWritesAllTenValues checks
// that type.
void store(const char* key, const char* name, std::uint32_t v) {
  WinUtil_RegWriteBinary(key, name, &v, 4);
}

using WelkorFrame = WelkorTest;

// Some fields are corrected when read and others are taken as they are: a Rot_Latency of 700
// becomes 0 while 500 stays, a Rot_Move of 5 becomes 1, but a Rot_Mode of 7 stays 7.
TEST_F(WelkorFrame, StoredSettingsFollowTheirRules) {
  struct Case {
    const char* name;
    std::uint32_t stored;
    // A pointer to the member, so that one loop can check a different field for each row.
    std::uint32_t WelkorSettings::*field;
    std::uint32_t read;
  } cases[] = {
      {"Rot_Latency", 700, &WelkorSettings::rotLatency, 0}, {"Rot_Latency", 500, &WelkorSettings::rotLatency, 500},
      {"Rot_Move", 5, &WelkorSettings::rotMove, 1},        {"S_capture", 0, &WelkorSettings::sCapture, 0},
      {"S_settopos", 9, &WelkorSettings::sSettopos, 1},    {"A_imode", 3, &WelkorSettings::aImode, 1},
      {"Rot_Mode", 7, &WelkorSettings::rotMode, 7},        {"INp_Mode", 2, &WelkorSettings::inpMode, 2},
      {"infovalue", 0x12, &WelkorSettings::infoValue, 0x12},
  };
  for (const Case& c : cases) {
    // Every row starts without a key; otherwise the values written back by the previous round
    // would be read again.
    sorv::reg::DeleteKey(sorv::reg::Root::CurrentUser, kRackKey);
    store(kRackKey, c.name, c.stored);
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    EXPECT_EQ(Welkor_Settings().*(c.field), c.read) << c.name << " " << c.stored;
    Welkor_Exit();
    // The end writes the corrected value, not the stored one: after 700 the store holds 0.
    EXPECT_EQ(stored(kRackKey, c.name), c.read) << c.name << " written back";
  }
}

TEST_F(WelkorFrame, AFirstStartWritesAllTenValuesAndTheCallersRecordIsTheDefault) {
  WelkorSettings mine;
  mine.rotMode = 2;
  // With no stored values, the caller's record supplies the defaults, so its rotMode of 2 must
  // turn up in the store.
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", &mine), 1);
  EXPECT_EQ(Welkor_LastError(), 0);
  Welkor_Exit();
  sorv::reg::Key key;
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kRackKey, key), sorv::reg::Status::Ok);
  std::vector<std::string> names;
  // The number of values is not asked for: the loop runs until the enumeration reports something
  // other than Ok, and the list of names then shows whether ten were found.
  for (std::uint32_t i = 0;; ++i) {
    std::string name;
    std::uint32_t size = 0;
    sorv::reg::ValueType type{};
    // Room for the largest value, the 44 bytes of Dial_tCtx.
    std::uint8_t room[64];
    if (sorv::reg::EnumValue(key, i, &name, 64, &type, room, &size) != sorv::reg::Status::Ok) break;
    EXPECT_EQ(type, sorv::reg::kBinary) << name;
    EXPECT_EQ(size, name == "Dial_tCtx" ? 44u : 4u) << name;
    names.push_back(name);
  }
  // The vectors are compared in order, so this also fixes the order in which the enumeration
  // returns the values.
  EXPECT_EQ(names, (std::vector<std::string>{"Rot_Mode", "INp_Mode", "infovalue", "KeyboardType", "Rot_Latency",
                                             "Rot_Move", "S_capture", "S_settopos", "A_imode", "Dial_tCtx"}));
  EXPECT_EQ(stored(kRackKey, "Rot_Mode"), 2u);
  // The record set nothing but rotMode; this value and the next check what the untouched fields
  // are stored as.
  EXPECT_EQ(stored(kRackKey, "infovalue"), 0x80000003u);
  EXPECT_EQ(stored(kRackKey, "S_capture"), 1u);
}

TEST_F(WelkorFrame, TwoStartsUseTheFirstNameAndOnlyTheLastEndWrites) {
  store(kRackKey, "Rot_Mode", 0);
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  // The second start succeeds but adds just a reference: the settings stay those of the first
  // name.
  ASSERT_EQ(Welkor_Init(nullptr, "Corvandel", nullptr), 1);
  EXPECT_EQ(Welkor_Settings().rotMode, 0u);
  // Welkor_Settings gives access to the live record, so this change reaches the store without a
  // further call once the last end writes.
  Welkor_Settings().rotMode = 2;
  Welkor_Exit();
  // One reference is left, so the first end has written nothing and the store still holds the 0
  // from above.
  EXPECT_EQ(stored(kRackKey, "Rot_Mode"), 0u);
  EXPECT_TRUE(Welkor_IsInitialised());
  Welkor_Exit();
  EXPECT_FALSE(Welkor_IsInitialised());
  EXPECT_EQ(stored(kRackKey, "Rot_Mode"), 2u);
  sorv::reg::Key other;
  // The second name must not have left a key of its own, neither at its start nor at either end.
  EXPECT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\Welkor\\Corvandel", other),
            sorv::reg::Status::NotFound);
}

TEST_F(WelkorFrame, TablesHoldTheColoursFontsAndPictures) {
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  EXPECT_EQ(Welkor_GetColor(1), 0x1428CCu);
  EXPECT_EQ(Welkor_GetColor(14), 0xE6E6E6u);
  // Index 19 has to give the same colour as index 3, so the table repeats there instead of ending
  // at 16.
  EXPECT_EQ(Welkor_GetColor(16 + 3), Welkor_GetColor(3));  // taken as an index, not checked
  LOGFONTA lf{};
  // Fonts of slots 16 to 31 stay empty.
  EXPECT_NE(Welkor_GetFont(15), nullptr);
  EXPECT_EQ(Welkor_GetFont(16), nullptr);
  (void)lf;
  // The table index is the resource number less 1500: picture 14 is 300 by 50, just as bitmap 1514
  // is in the WelkorPictures test.
  const struct {
    unsigned index;
    int width, height;
  } sizes[] = {{0, 24, 16}, {1, 24, 16}, {6, 160, 96}, {12, 80, 80}, {14, 300, 50}, {18, 80, 100}};
  for (const auto& s : sizes) {
    int w = 0, h = 0;
    WinUtil_GetBitmapSize(Welkor_GetBitmap(s.index), &w, &h);
    EXPECT_EQ(w, s.width) << s.index;
    EXPECT_EQ(h, s.height) << s.index;
  }
  // Twenty icons, as many as the resources 1600 to 1619.
  for (unsigned i = 0; i < 20; ++i) EXPECT_NE(Welkor_GetIcon(i), nullptr) << i;
  // Starting makes no window: the info box waits for its first showing.
  EXPECT_EQ(Welkor_InfoWindow(), nullptr);
  EXPECT_EQ(backend->surfaceCount(), 0u);
  Welkor_Exit();
  // Error texts do not depend on a running library: this one is fetched after the end.
  EXPECT_STREQ(Welkor_ErrorText(3), "[Welkor] Failed to register I2P class");
}

struct Heard {
  std::uintptr_t user;
  std::uint32_t code, bits;
};
// The callback is a plain function and cannot carry a test object, so it records here; the test
// empties the list before use.
std::vector<Heard> heard;
void listen(std::uintptr_t user, std::uint32_t code, std::uint32_t bits) {
  heard.push_back({user, code, bits});
}

TEST_F(WelkorFrame, NotificationsGoByCallbackOrPostAndStopAfterTheLastEnd) {
  heard.clear();
  HWND host = hostWindow();
  // No target window, the callback flag, and 77 as the user value that must come back unchanged in
  // listen.
  WelkorNotify byCallback{nullptr, listen, kWelkorNotifyCallback, 77};
  WelkorNotify none{};
  Welkor_Notify(&byCallback, 5, 1);
  EXPECT_TRUE(heard.empty());  // not started
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  // The flag is added to the code, so 5 arrives as 0x8005. The value travels as the bits of a
  // float: 0x3F800000 is 1.0f.
  Welkor_Notify(&byCallback, 5 + kWelkorActionStarts, 0x3F800000);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].user, 77u);
  EXPECT_EQ(heard[0].code, 0x8005u);
  EXPECT_EQ(heard[0].bits, 0x3F800000u);
  Welkor_Notify(&none, 5, 1);  // no target, no callback: nothing, no fault
  EXPECT_EQ(Welkor_BitsToFloat(Welkor_PassValue(0x3F800000)), 1.0f);
  // A command to no window gives 0 instead of failing.
  EXPECT_EQ(Welkor_SendCommand(nullptr, 3, 0), 0.0f);
  Welkor_Exit();
  Welkor_Notify(&byCallback, 5, 1);
  // Still the one entry from the running phase: the notification after the end was dropped.
  EXPECT_EQ(heard.size(), 1u);
  DestroyWindow(host);
}

// Storage grows in steps of 8192 bytes, and elements are numbered from 1, with null for a number
// outside the range.
TEST(WelkorArray, GrowsInStepsAndAddressesFromOne) {
  DynArray a;
  ASSERT_EQ(DynArray_Init(&a, 324), 1);
  std::uint8_t element[324];
  for (int i = 1; i <= 25; ++i) {
    // Each element is filled with its own number, so reading one back shows which element it is.
    std::memset(element, i, sizeof element);
    ASSERT_NE(DynArray_Append(&a, element), nullptr);
  }
  // 25 elements of 324 bytes take 8100 bytes and leave 92, too few for another, so the 26th append
  // below has to grow the block to 16384.
  EXPECT_EQ(a.allocated, 8192u);
  EXPECT_EQ(a.used, 8100u);
  EXPECT_EQ(a.freeBytes, 92u);
  std::memset(element, 26, sizeof element);
  ASSERT_NE(DynArray_Append(&a, element), nullptr);
  EXPECT_EQ(a.allocated, 16384u);
  EXPECT_EQ(DynArray_Count(&a), 26u);
  EXPECT_EQ(DynArray_At(&a, 0), nullptr);
  EXPECT_EQ(DynArray_At(&a, 27), nullptr);
  EXPECT_EQ(*static_cast<std::uint8_t*>(DynArray_At(&a, 26)), 26);
  EXPECT_EQ(*static_cast<std::uint8_t*>(DynArray_At(&a, 1)), 1);
  std::uint8_t* block = a.block;
  // A reset gives up the grown part and the elements but keeps the block, unlike DynArray_Free,
  // after which an append is refused.
  ASSERT_EQ(DynArray_Reset(&a), 1);
  EXPECT_EQ(a.allocated, 8192u);
  EXPECT_EQ(DynArray_Append(&a, element), block);  // from the start of the same block
  DynArray_Free(&a);
  EXPECT_EQ(DynArray_Count(&a), 0u);
  EXPECT_EQ(DynArray_Append(&a, element), nullptr);

  DynArray big;
  // One element is larger than the first 8192 bytes, which Init accepts. The append then adds 9000
  // rounded up to two steps, 16384, to what is there.
  ASSERT_EQ(DynArray_Init(&big, 9000), 1);
  std::vector<std::uint8_t> large(9000, 1);
  ASSERT_NE(DynArray_Append(&big, large.data()), nullptr);
  EXPECT_EQ(big.allocated, 8192u + 16384u);  // the element size rounded up to 8192
  DynArray_Free(&big);
}

TEST(WelkorArray, MemoryCopyAndZero) {
  // 13 bytes is not a multiple of a machine word, so the odd tail is tested too; dst has one byte
  // more, which must keep its 0xEE.
  std::uint8_t src[13], dst[14];
  for (int i = 0; i < 13; ++i) src[i] = static_cast<std::uint8_t>(i + 1);
  std::memset(dst, 0xEE, sizeof dst);
  Welkor_MemCopy(dst, src, 13);
  EXPECT_EQ(std::memcmp(dst, src, 13), 0);
  EXPECT_EQ(dst[13], 0xEE);
  Welkor_MemZero(dst, 11);
  EXPECT_EQ(dst[10], 0);
  // The first byte after the zeroed eleven still holds the copied value, 11 + 1 = 12.
  EXPECT_EQ(dst[11], 12);
  Welkor_MemCopy(dst, dst, 13);  // same place: nothing
}

TEST(WelkorPictures, CompiledInResourcesAtTheirSizesAndDecodedWithinTheirBounds) {
  // Every bitmap and icon is there by number, at its size; 1506 and 1513 have 16 colours.
  const int sizes[19][2] = {{24, 16}, {24, 16}, {33, 23}, {33, 23}, {16, 16}, {16, 16}, {160, 96},
                            {32, 32}, {17, 128}, {15, 20}, {128, 17}, {20, 15}, {80, 80}, {12, 12},
                            {300, 50}, {50, 100}, {100, 50}, {50, 50}, {80, 100}};
  for (int i = 0; i < 19; ++i) {
    std::size_t size = 0;
    const unsigned char* d = WelkorResource_Find("BITMAP", 1500 + i, &size);
    ASSERT_NE(d, nullptr) << 1500 + i;
    // The resource includes the 14 byte file header, so the bit count, at offset 14 of the info
    // header, is byte 28.
    EXPECT_EQ(d[28], (i == 6 || i == 13) ? 4 : 24) << "bits per pixel of " << 1500 + i;
    EXPECT_EQ(WelkorPictures_Size(1500 + i).width, sizes[i][0]);
    EXPECT_EQ(WelkorPictures_Size(1500 + i).height, sizes[i][1]);
  }
  for (int n = 1600; n <= 1619; ++n) EXPECT_EQ(WelkorPictures_Size(n).width, 32) << n;
  // The numbers just after the last bitmap and the last icon must not be found.
  EXPECT_EQ(WelkorResource_Find("BITMAP", 1519, nullptr), nullptr);
  EXPECT_EQ(WelkorPictures_Icon(1620), nullptr);
  // The tile's pixels come back as the generator drew them: greys of a fixed grain.
  HBITMAP tile = WelkorPictures_Bitmap(1512);
  ASSERT_NE(tile, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, tile);
  const COLORREF c = GetPixel(dc, 79, 79);
  EXPECT_GE(GetRValue(c), 150);
  EXPECT_LT(GetRValue(c), 162);
  // The tile's blue lies 4 above its red, so swapped colour channels would show here.
  EXPECT_EQ(GetBValue(c), GetRValue(c) + 4);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(tile);
  // Cut short, a palette past the end, pixels past the end: no bitmap, nothing read outside.
  std::size_t size = 0;
  const unsigned char* d = WelkorResource_Find("BITMAP", 1513, &size);
  std::vector<unsigned char> copy(d, d + size);
  // One byte short: the last pixel row is incomplete, so the whole picture is refused.
  EXPECT_EQ(WelkorPictures_Decode(copy.data(), size - 1), nullptr);
  // The two headers take 54 bytes and a palette of 16 colours 64 more, so 60 bytes end inside the
  // palette.
  EXPECT_EQ(WelkorPictures_Decode(copy.data(), 60), nullptr);
  std::vector<unsigned char> far = copy;
  // Byte 10 is the low byte of the offset, which becomes at least 240. Headers, palette and 12
  // rows of 8 bytes end at 54 + 64 + 96 = 214.
  far[10] = 0xF0;  // the pixels' offset beyond the block
  EXPECT_EQ(WelkorPictures_Decode(far.data(), far.size()), nullptr);
  std::vector<unsigned char> rle = copy;
  // Byte 30 starts the compression field, and 2 stands for run length coding with 4 bits a pixel.
  rle[30] = 2;  // compressed
  EXPECT_EQ(WelkorPictures_Decode(rle.data(), rle.size()), nullptr);
  // The unchanged copy decodes, so the refusals above come from the changes and not from the copy.
  HBITMAP small = WelkorPictures_Decode(copy.data(), copy.size());
  EXPECT_NE(small, nullptr);
  DeleteObject(small);
}

}  // namespace
