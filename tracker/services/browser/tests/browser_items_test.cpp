// The browser's rules without its window: file types, columns, sorting, status texts and the pop-up's
// commands for a selection.
#include "tracker/services/browser/browser_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/song/sample_formats.h"

namespace sorv {
namespace {

// Checks the browser's rules as plain functions, mostly with tables of cases, so no window or song
// is needed. A file's extension gives a type number whose upper part is the kind and whose lower
// part is the format within it. The type selects the icon, and with kFileCode added it becomes the
// row code from which the menu's commands are decided. The one piece of shared state is the sample
// format table, which has to be set up before sample extensions can be looked up.
TEST(BrowserItems, FileTypesOfTheFixedAndSampleExtensions) {
  InitSampleFormats();
  int wav = -1;
  for (int n = 0; n < SampleFormatTable.Count; ++n)
    if (SampleFormatTable.Entries[n].Extension.Str() == ".WAV") wav = n;
  // Without this stop, an index of -1 would be turned into a huge unsigned number in the expected
  // type.
  ASSERT_GE(wav, 0);
  const struct {
    const char* extension;
    std::uint32_t type;
  } cases[] = {
      {".VQI", 0x10000},
      {".XI", 0x10001},
      {".VQP", 0x30000},
      {".VQ2", 0x80000},
      {".XM", 0x80001},
      {".IT", 0x80002},
      {".MOD", 0x80003},
      {".S3M", 0x80004},
      {".UMX", 0x80005},
      {".MID", 0x80000},
      {".WAV", 0x20000u + static_cast<std::uint32_t>(wav)},
      {".TXT", 0},
      {"", 0},
      {".xm", 0},  // the caller upper-cases
  };
  for (const auto& c : cases) EXPECT_EQ(FileTypeOf(c.extension), c.type) << c.extension;
  EXPECT_EQ(FileIcon(0x80001), 3);
  EXPECT_EQ(FileIcon(0x10001), kInstrumentIcon);
  EXPECT_EQ(FileIcon(0x20000u + static_cast<std::uint32_t>(wav)), kSampleIcon);
  EXPECT_EQ(FileIcon(0x30000), kPatternIcon);
}

// The extension decides, in either case of letters, even against the mode: a.IT gives 4 although
// FT2 is on. The mode chooses between 2 and 3 only when there is no file name.
TEST(BrowserItems, ModuleIconByFileOrMode) {
  const struct {
    const char* file;
    bool ft2;
    int icon;
  } cases[] = {{"", false, 2},         {"", true, 3},          {"/m/a.xm", false, 3}, {"/m/a.IT", true, 4},
               {"/m/a.mod", false, 5}, {"/m/a.s3m", false, 6}, {"/m/a.vq2", true, 2}};
  for (const auto& c : cases) EXPECT_EQ(ModuleIcon(c.file, c.ft2), c.icon) << c.file << " " << c.ft2;
}

TEST(BrowserItems, ColumnsByKindAndLanguage) {
  const auto captions = [](ContentKind kind, bool english) {
    std::string out;
    // Joins captions and widths into one text, so a single comparison covers number, order,
    // caption and width of the columns.
    for (const BrowserColumn& c : ContentColumns(kind, english))
      out += c.Caption + ":" + std::to_string(c.Width) + " ";
    return out;
  };
  EXPECT_EQ(captions(ContentKind::Instruments, true), "Name:160 Samples:64 ");
  EXPECT_EQ(captions(ContentKind::Instruments, false), "Nom:160 Échantillons:80 ");
  EXPECT_EQ(captions(ContentKind::Samples, true), "Name:160 Format:80 Size:80 ");
  EXPECT_EQ(captions(ContentKind::Samples, false), "Nom:160 Format:80 Taille:80 ");
  EXPECT_EQ(captions(ContentKind::Patterns, false), "Nom:160 Longueur:80 ");
  EXPECT_EQ(captions(ContentKind::Files, true), "Name:160 Type:40 ");
  EXPECT_EQ(captions(ContentKind::Nothing, true), "Name:160 ");
}

// As soon as something is selected, the number selected takes the place of the total: 2 of 3 rows
// read as 2.
TEST(BrowserItems, StatusTexts) {
  EXPECT_EQ(BrowserStatus(3, 0, true), "3 item(s)");
  EXPECT_EQ(BrowserStatus(3, 0, false), "3 objet(s)");
  EXPECT_EQ(BrowserStatus(3, 2, true), "2 selected item(s)");
  EXPECT_EQ(BrowserStatus(3, 2, false), "2 objet(s) sélectionné(s)");
}

// A sort is a column number counted from 1, negative for descending, so even the first column can
// carry a sign. NextSort takes the clicked column counted from 0: column 2 gives 3, then -3, then
// 3 again, and column 0 after that gives 1.
TEST(BrowserItems, SortingComparesSizesAsNumbersAndTextsWithoutCase) {
  const BrowserRow small{0x20000, "b", 8, {"8-bit mono", "900 bytes"}, 900};
  const BrowserRow large{0x20001, "a", 8, {"8-bit mono", "1.17 kb"}, 1200};
  EXPECT_LT(CompareRows(small, large, 3, ContentKind::Samples), 0) << "the Size column sorts by bytes";
  EXPECT_GT(CompareRows(small, large, -3, ContentKind::Samples), 0) << "descending";
  EXPECT_GT(CompareRows(small, large, 1, ContentKind::Samples), 0) << "names: a before b";
  EXPECT_GT(CompareRows(small, large, 2, ContentKind::Samples), 0) << "equal formats fall back to the names";
  const BrowserRow upper{0x100000, "Z.XI", 7, {"XI"}, 0};
  const BrowserRow lower{0x100000, "a.xm", 3, {"xm"}, 0};
  EXPECT_LT(CompareRows(upper, lower, 2, ContentKind::Files), 0) << "XI before xm, whatever the case";
  EXPECT_EQ(NextSort(0, 2), 3);
  EXPECT_EQ(NextSort(3, 2), -3);
  EXPECT_EQ(NextSort(-3, 2), 3);
  EXPECT_EQ(NextSort(3, 0), 1);
}

// Load needs one module file alone or any number of other files, Save exactly one item of the
// song, Delete one or more of them. Files mixed with song items allow nothing.
TEST(BrowserItems, PopupCommandsForASelection) {
  const std::uint32_t xm = kFileCode + 0x80001, it = kFileCode + 0x80002, wav = kFileCode + 0x20001,
                      xi = kFileCode + 0x10001;
  const struct {
    const char* label;
    std::vector<std::uint32_t> codes;
    bool load, save, remove;
  } cases[] = {
      {"nothing", {}, false, false, false},
      {"one instrument", {0x10001}, false, true, true},
      {"two module items", {0x10001, 0x20003}, false, false, true},
      {"one module file", {xm}, true, false, false},
      {"two module files", {xm, it}, false, false, false},
      {"several samples", {wav, wav + 0, xi}, true, false, false},
      {"a module file among samples", {wav, xm}, false, false, false},
      {"files and items", {wav, 0x10001}, false, false, false},
  };
  for (const auto& c : cases) {
    const SelectionCommands got = CheckSelected(c.codes);
    EXPECT_EQ(got.Load, c.load) << c.label;
    EXPECT_EQ(got.Save, c.save) << c.label;
    EXPECT_EQ(got.Delete, c.remove) << c.label;
  }
  EXPECT_EQ(ProposedPatternFile(10), "Pattern0A.vqp");
}

}  // namespace
}  // namespace sorv
