/*
 * Writes installation and user settings into a store below the test's folder and checks the
 * result, either as a whole store file against a golden file or value by value. Input() supplies
 * the user's choices and counts how often the question about keeping the configuration is asked,
 * which depends on what is already stored. Further tests cover the removal of keys beside those of
 * other programs, and the choice of a colour scheme from a stored list of colours, which needs no
 * store.
 */
#include "installer/settings.h"

#include <gtest/gtest.h>

#include <array>

#include "installer/tests/setup_test_support.h"
#include "platform/registry/registry.h"

namespace sorv::setup {
namespace {

namespace fs = std::filesystem;
using reg::Key;
using reg::Root;
using reg::Status;
using test::ReadFile;

// Each test has its own store folder.
class SettingsTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    environment_ =
        std::make_unique<test::EnvironmentGuard>(std::vector<std::string>{"SORVINAXEL_REGISTRY_DIR"});
    ::setenv("SORVINAXEL_REGISTRY_DIR", (root_ / "settings").c_str(), 1);
  }
  void TearDown() override {
    environment_.reset();
    TempFolderTest::TearDown();
  }

  // The counter is held by pointer and must outlive the input; null means that nobody counts.
  // Chat, Updates and News are off, on, off, so that mixed-up bytes would show in the stored
  // options.
  static UserSettingsInput Input(bool keep_answer, int* asked) {
    UserSettingsInput input;
    input.Language = 0;
    input.HighColour = true;
    input.FlatButtons = true;
    input.Chat = false;
    input.Updates = true;
    input.News = false;
    input.Processors = 4;
    input.KeepConfiguration = [=] {
      if (asked) ++*asked;
      return keep_answer;
    };
    return input;
  }

  // Compares with a golden file; SORV_UPDATE_GOLDEN=1 writes it instead (to be read before committing).
  static void ExpectGolden(const char* name, const std::string& actual) {
    // In an updating run the file is written just before it is compared, so the comparison accepts
    // whatever was produced. The folder comes from a macro set by the build.
    const fs::path file = fs::path(SORV_SETUP_GOLDEN) / name;
    if (const char* update = std::getenv("SORV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
      test::WriteFile(file, actual);
    }
    EXPECT_EQ(actual, ReadFile(file)) << name;
  }
  // The text of the entire store file is compared, so a surplus key or value is noticed as well.
  static std::string Store(Root root) { return ReadFile(reg::StoreFile(root)); }

  // Gives an empty vector if the key or the value cannot be read, which no expected value here
  // equals. The buffer of 256 bytes is cut to the reported size; the values read here have 24 and
  // 32 bytes.
  static std::vector<std::uint8_t> Binary(const char* key_path, const char* name) {
    Key key;
    if (reg::OpenKey(Root::CurrentUser, key_path, key) != Status::Ok) return {};
    std::vector<std::uint8_t> room(256);
    std::uint32_t size = 0;
    if (reg::QueryValue(key, name, nullptr, room, &size) != Status::Ok) return {};
    room.resize(size);
    return room;
  }

  std::unique_ptr<test::EnvironmentGuard> environment_;
};

TEST_F(SettingsTest, AFreshUserGetsTheGoldenSettings) {
  InstallationValues values;
  values.Path = "/opt/Sorvinaxel";
  values.Extensions = 0x1F;
  values.InstalledShortcuts = 3;
  values.StartMenuPath = "/home/u/.local/share/applications";
  values.NewMenuPath = "Sorvinaxel";
  WriteInstallationValues(values);
  int asked = 0;
  WriteUserSettings("/opt/Sorvinaxel", Input(true, &asked));
  EXPECT_EQ(asked, 0) << "nothing to keep yet";
  ExpectGolden("fresh_machine.reg", Store(Root::LocalMachine));
  ExpectGolden("fresh_user.reg", Store(Root::CurrentUser));
}

TEST_F(SettingsTest, KeepingTheConfigurationWritesNothingAndNotKeepingItKeepsWhatThePartsSay) {
  Key key;
  ASSERT_EQ(reg::CreateKey(Root::CurrentUser, kProgramKey, key), Status::Ok);
  // The bytes are filled with 2, and those of Display with 5, values that the settings do not
  // write, so that untouched bytes can be told from written ones.
  std::array<std::uint8_t, 32> options;
  options.fill(2);
  ASSERT_EQ(reg::SetBinary(key, "Options", options), Status::Ok);
  std::array<std::uint8_t, 24> display;
  display.fill(5);
  ASSERT_EQ(reg::SetBinary(key, "Display", display), Status::Ok);
  Key folders;
  ASSERT_EQ(reg::CreateKey(key, "Folders", folders), Status::Ok);
  ASSERT_EQ(reg::SetString(folders, "Modules", "/home/u/My songs"), Status::Ok);
  ASSERT_EQ(reg::SetString(folders, "Samples", ""), Status::Ok);
  const std::string before = Store(Root::CurrentUser);

  int asked = 0;
  // Answering that the configuration is kept must leave the store file identical to the text taken
  // above, and the question comes exactly once.
  WriteUserSettings("/opt/S", Input(true, &asked));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Store(Root::CurrentUser), before);

  // The same counter goes on, so the second question brings it to 2.
  UserSettingsInput one_processor = Input(false, &asked);
  one_processor.Processors = 1;
  WriteUserSettings("/opt/S", one_processor);
  EXPECT_EQ(asked, 2);
  // Ten of the 32 bytes are written and the other 22 keep their 2. Bytes 16 to 18 follow Chat,
  // Updates and News from Input(), and byte 22 follows the number of processors.
  std::vector<std::uint8_t> expected_options(32, 2);
  expected_options[16] = 0;  // chat
  expected_options[17] = 1;  // updates
  expected_options[18] = 0;  // news
  expected_options[20] = expected_options[21] = expected_options[24] = expected_options[25] = 0;
  expected_options[27] = 0;
  expected_options[23] = 1;
  expected_options[22] = 0;  // one processor
  EXPECT_EQ(Binary(kProgramKey, "Options"), expected_options);
  // Four bytes of Display are written; the other twenty keep their 5.
  std::vector<std::uint8_t> expected_display(24, 5);
  expected_display[4] = expected_display[8] = 1;
  expected_display[9] = expected_display[15] = 0;
  EXPECT_EQ(Binary(kProgramKey, "Display"), expected_display);
  ExpectGolden("not_kept_user.reg", Store(Root::CurrentUser));
}

TEST_F(SettingsTest, AShortStoredOptionsValueKeepsItsOwnFirstBytes) {
  Key key;
  ASSERT_EQ(reg::CreateKey(Root::CurrentUser, kProgramKey, key), Status::Ok);
  // The stored value has 12 of the 32 bytes, so the rest must be filled in. Only byte 10 is not
  // zero, to make its change visible.
  const std::array<std::uint8_t, 12> options = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  ASSERT_EQ(reg::SetBinary(key, "Options", options), Status::Ok);
  WriteUserSettings("/opt/S", Input(false, nullptr));
  const std::vector<std::uint8_t> stored = Binary(kProgramKey, "Options");
  // An assertion that ends the test, because the lines below index up to byte 31.
  ASSERT_EQ(stored.size(), 32u);
  // Byte 10 goes from 1 to 0 while the other eleven stay, and byte 13, beyond the stored length,
  // becomes 1. In the test above, with a full value of 32 bytes, both keep what was stored.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(stored[i], i == 10 ? 0 : options[i]) << i;
  EXPECT_EQ(stored[13], 1);
  EXPECT_EQ(stored[14], 0);
  EXPECT_EQ(stored[15], 0);
  EXPECT_EQ(stored[31], 1);
}

TEST_F(SettingsTest, ForeignAssociationsAddUpOverInstallations) {
  InstallationValues values;
  values.Path = "/opt/S";
  values.Extensions = 1;
  values.InstalledShortcuts = 1;
  values.StartMenuPath = "/apps";
  values.NewMenuPath = "Sorvinaxel";
  WriteInstallationValues(values);
  // 1 and 4 are different bits, so associations that add up (5) can be told from ones that the
  // second installation replaced (4).
  values.Extensions = 4;
  values.NewMenuPath = "";  // the menu folder existed the second time
  WriteInstallationValues(values);
  ExpectGolden("two_installs_machine.reg", Store(Root::LocalMachine));
}

TEST_F(SettingsTest, TheReWireEntryOnlyWithTheDeviceLibrary) {
  InstallationValues values;
  // This folder does not exist yet, so the device library is missing and not even the parent key
  // may be created.
  values.Path = (root_ / "program").string();
  WriteInstallationValues(values);
  Key key;
  EXPECT_EQ(reg::OpenKey(Root::LocalMachine, kReWireKey, key), Status::NotFound);

  test::WriteFile(root_ / "program" / kReWireDevice, "device");
  // The values are the same as before; only the file created above makes the difference.
  WriteInstallationValues(values);
  ASSERT_EQ(reg::OpenKey(Root::LocalMachine, std::string(kReWireKey) + "\\Sorvinaxel", key), Status::Ok);
  std::string device;
  ASSERT_EQ(reg::QueryString(key, "Device Path", 4096, device), Status::Ok);
  EXPECT_EQ(device, (root_ / "program" / kReWireDevice).string());

  RemoveReWireEntry();
  EXPECT_EQ(reg::OpenKey(Root::LocalMachine, std::string(kReWireKey) + "\\Sorvinaxel", key),
            Status::NotFound);
  // Only the program's own sub-key is removed, as other programs may have entries below the shared
  // one.
  EXPECT_EQ(reg::OpenKey(Root::LocalMachine, kReWireKey, key), Status::Ok);
}

TEST_F(SettingsTest, RemovalLeavesNoInstalledKeyButKeepsOthersSubKeys) {
  InstallationValues values;
  values.Path = "/opt/S";
  WriteInstallationValues(values);
  WriteUserSettings("/opt/S", Input(false, nullptr));
  Key other;
  // Another program's key below the shared parent: in this root the parent has to stay for it,
  // while in the machine's root it is empty after the removal and goes.
  ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Software\\Pelkwist\\Other program", other), Status::Ok);
  RemoveSettings();
  Key key;
  EXPECT_EQ(reg::OpenKey(Root::CurrentUser, kProgramKey, key), Status::NotFound);
  EXPECT_EQ(reg::OpenKey(Root::LocalMachine, kProgramKey, key), Status::NotFound);
  EXPECT_EQ(reg::OpenKey(Root::LocalMachine, "Software\\Pelkwist", key), Status::NotFound);
  EXPECT_EQ(reg::OpenKey(Root::CurrentUser, "Software\\Pelkwist\\Other program", key), Status::Ok);
}

TEST(ColorSchemeTest, TheCurrentSchemeFromWhatIsStored) {
  const ColorScheme& sorvinaxel = kColorSchemes[1];
  const ColorScheme& platinum = kColorSchemes[kPlatinum];
  ColorScheme own = platinum;
  own[31] = 0x123456;
  // A full value of 32 colours is taken as it is, even if it equals none of the schemes.
  EXPECT_EQ(CurrentScheme(own.data(), 32), own);
  EXPECT_EQ(CurrentScheme(nullptr, 0), platinum);
  // Five colours that match the beginning of scheme 1 are completed from that scheme.
  EXPECT_EQ(CurrentScheme(sorvinaxel.data(), 5), sorvinaxel);
  // These three match no scheme, so they replace the first three of platinum and the other 29 come
  // from there.
  const std::uint32_t odd[3] = {1, 2, 3};
  ColorScheme expected = platinum;
  expected[0] = 1;
  expected[1] = 2;
  expected[2] = 3;
  EXPECT_EQ(CurrentScheme(odd, 3), expected);
  // Scheme 4 is not matched by a short value.
  EXPECT_EQ(CurrentScheme(kColorSchemes[4].data(), 2)[2], platinum[2]);
  // Single colours checked as samples, so that a shifted or mistyped table is noticed.
  EXPECT_EQ(kColorSchemes[2][17], 0x0000FFu);
  EXPECT_EQ(kColorSchemes[3][31], 0xDBD2C0u);
}

}  // namespace
}  // namespace sorv::setup
