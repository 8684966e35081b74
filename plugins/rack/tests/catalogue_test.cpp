/*
 * Checks which registered filters the catalogue offers and how class identifier texts are parsed.
 * A test builds a RegNode tree, hands it over with SetClassesRoot and then reads the catalogue,
 * which is filled while the module is held and emptied by the last RackModule_Release. The tree
 * therefore has to be complete before RackModule_Acquire. The last test uses the machine's own
 * plug-ins instead and compares the catalogue with what the analyseplugin tool prints.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "plugins/rack/tests/rack_fixture.h"

namespace rack_test {
namespace {

using namespace dshow;

class Catalogue : public ::testing::Test {
 protected:
  void TearDown() override { UseTestClasses(); }
  // The class identifier differs only in n. A meritBytes of 4 keeps the whole DWORD, 2 cuts the
  // stored value short, and a negative number renames the value so that the filter has no Merit at
  // all.
  static void Offer(RegNode& root, std::uint32_t n, const char* name, std::vector<std::pair<std::string, DWORD>> pins,
                    int meritBytes = 4, DWORD merit = 0x200000) {
    const CLSID clsid{n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    AddFilterKeys(root, clsid, name, merit, pins);
    RegNode& key = root.Key("CLSID\\" + GuidText(clsid));
    auto& values = key.values;
    for (auto& v : values)
      if (v.name == "Merit") {
        if (meritBytes < 0) v.name = "NoMerit";
        else v.data.resize(static_cast<std::size_t>(meritBytes));
      }
  }
  // Copies the names into strings while the module is held, because the catalogue's own texts go
  // with the last release.
  static std::vector<std::string> Names() {
    RackModule_Acquire();
    std::vector<std::string> names;
    for (int i = 0; i < FilterCatalog_Count(); ++i) names.emplace_back(FilterCatalog_Name(i));
    RackModule_Release();
    return names;
  }
};

TEST_F(Catalogue, OffersFiltersByMeritAndPins) {
  auto root = std::make_unique<RegNode>();
  const std::vector<std::pair<std::string, DWORD>> both = {{"In", 0}, {"Out", 1}};
  Offer(*root, 1, "merit 0x200000", both);
  Offer(*root, 2, "merit 0x200001", both, 4, 0x200001);
  Offer(*root, 3, "no merit", both, -1);
  Offer(*root, 4, "short merit", both, 2);
  Offer(*root, 5, "source", {{"Out", 1}});
  Offer(*root, 6, "renderer", {{"In", 0}, {"In 2", 0}});
  Offer(*root, 7, "other direction", {{"In", 0}, {"Out", 2}});
  Offer(*root, 8, "three pins", {{"Side", 7}, {"In", 0}, {"Out", 1}});
  Offer(*root, 9, "not audio", both);
  RegNode& notAudio = root->Key("CLSID\\" + GuidText(CLSID{9, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}) + "\\Pins\\In");
  // The input pin keeps its direction but loses its media types, so filter 9 has no audio input
  // and must not be listed.
  notAudio.keys.clear();
  root->Key("Filter\\{00000010-1111-2222-0102-030405060708}");  // no CLSID key
  // The ACM wrapper qualifies but is never offered.
  AddFilterKeys(*root, CLSID{0x6A08CF80, 0x0E18, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}}, "ACM", 0,
                both);
  // The same class twice, once in another spelling: two entries.
  Offer(*root, 11, "twice", both);
  root->Key("Filter\\0000000b-1111-2222-0102-030405060708");
  RegNode& again = root->Key("CLSID\\0000000b-1111-2222-0102-030405060708");
  again.SetString("", "twice");
  again.Key("Pins\\In").SetDWord("Direction", 0).Key("Types\\" + GuidText(MEDIATYPE_Audio));
  again.Key("Pins\\Out").SetDWord("Direction", 1).Key("Types\\" + GuidText(MEDIATYPE_Audio));
  root->Key(std::string("Filter\\{") + std::string(260, 'A') + "}");  // too long a name: skipped
  SetClassesRoot(std::move(root));
  // Merit 0x200000 still passes and 0x200001 does not; a missing Merit passes, a two-byte one
  // fails. The extra pin with direction 7 does no harm, since that filter still has an input and
  // an output.
  EXPECT_EQ(Names(), (std::vector<std::string>{"merit 0x200000", "no merit", "three pins", "twice", "twice"}));
  RackModule_Acquire();
  // The class stands at indexes 3 and 4, and the search must give the first.
  EXPECT_EQ(FilterCatalog_FindByClsid(CLSID{11, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}), 3);
  EXPECT_EQ(FilterCatalog_FindByClsid(CLSID{0x12, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}), -1);
  EXPECT_EQ(FilterCatalog_Name(-1), nullptr);
  EXPECT_EQ(FilterCatalog_Name(FilterCatalog_Count()), nullptr);
  EXPECT_EQ(FilterCatalog_Entry(0)->reserved, 0u);
  RackModule_Release();
  EXPECT_EQ(FilterCatalog_Count(), 0) << "the last release frees the catalogue";
}

TEST_F(Catalogue, ParsesClassIdentifierTexts) {
  // Expected bytes are in memory order, with the first three fields little-endian. Characters that
  // are not hex digits are skipped, digits after the 32nd are ignored and missing ones count as
  // zero: "{12 34 zz 56}" gives a first field of 0x12345600, stored as 00 56 34 12.
  struct Case {
    const char* text;
    std::uint8_t bytes[16];
  } cases[] = {
      {"{6A08CF80-0E18-11CF-A24D-0020AFD79767}",
       {0x80, 0xCF, 0x08, 0x6A, 0x18, 0x0E, 0xCF, 0x11, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}},
      {"6a08cf800e1811cfa24d0020afd79767ffff",
       {0x80, 0xCF, 0x08, 0x6A, 0x18, 0x0E, 0xCF, 0x11, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}},
      {"{12 34 zz 56}", {0, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    GUID g;
    // The filler shows up any byte the parser leaves unwritten, such as the zeros a short text
    // must produce.
    std::memset(&g, 0xEE, sizeof g);
    ParseClsidText(&g, c.text);
    EXPECT_EQ(std::memcmp(&g, c.bytes, 16), 0) << c.text;
  }
}

// The plug-ins with audio inputs and outputs, as the LADSPA SDK's analyser reports them.
std::set<std::string> AnalysedNames() {
  std::set<std::string> names;
  std::vector<std::string> folders = {"/usr/local/lib/ladspa", "/usr/lib/ladspa"};
  if (const char* home = std::getenv("HOME")) folders.insert(folders.begin(), std::string(home) + "/.ladspa");
  for (const std::string& folder : folders) {
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".so") continue;
      const std::string command = "analyseplugin '" + entry.path().string() + "' 2>/dev/null";
      FILE* pipe = popen(command.c_str(), "r");
      if (!pipe) continue;
      char line[4096];
      std::string name;
      int ins = 0, outs = 0;
      // A plug-in's ports follow its name line, so its counts are complete only when the next name
      // or the end of the output is reached.
      auto flush = [&] {
        if (!name.empty() && ins > 0 && outs > 0) names.insert(name);
        name.clear();
        ins = outs = 0;
      };
      while (std::fgets(line, sizeof line, pipe)) {
        const std::string l = line;
        if (l.rfind("Plugin Name: \"", 0) == 0) {
          flush();
          // The prefix is 14 characters long, and searching for the last quote keeps quotes inside
          // a name.
          name = l.substr(14, l.rfind('"') - 14);
        } else if (l.find("\" input, audio") != std::string::npos) {
          ++ins;
        } else if (l.find("\" output, audio") != std::string::npos) {
          ++outs;
        }
      }
      // No further name line follows the last plug-in of a library, so it is added here.
      flush();
      pclose(pipe);
    }
  }
  return names;
}

TEST_F(Catalogue, RealCatalogueListsThePluginsTheAnalyserShows) {
  // The shell returns 127 for a command it cannot find; any other exit code means the tool is
  // installed.
  if (std::system("analyseplugin >/dev/null 2>&1; test $? -ne 127") != 0) GTEST_SKIP() << "no analyseplugin";
  SetClassesRoot(nullptr);
  const std::vector<std::string> listed = Names();
  const std::set<std::string> expected = AnalysedNames();
  // Two empty sets would compare equal and prove nothing.
  ASSERT_FALSE(expected.empty());
  // Comparing as sets ignores the order and counts plug-ins of the same name once.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  EXPECT_NE(expected.count("Amplifier (Stereo)"), 0u);
}

}  // namespace
}  // namespace rack_test
