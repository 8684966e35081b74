/*
 * Turns the song's global tables and the entries of a folder into plain rows that the browser can
 * show, sort and act on. Each row carries a code: the high bits tell its kind, the low 16 bits its
 * index, and file rows add kFileCode to the type found by FileTypeOf. FileIcon takes that type to
 * pick the picture, and CheckSelected takes the codes to decide which commands apply. Sub-item k
 * of a row belongs to column k + 1 of ContentColumns, an order that CompareRows relies on. Rows
 * are copies, so they go stale when the song changes.
 */
#include "tracker/services/browser/browser_items.h"

#include <algorithm>
#include <system_error>

#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/text_routines.h"

namespace sorv {

namespace {

struct FixedType {
  std::string_view Extension;
  std::uint32_t Type;
};
// For module types the low 16 bits are also the offset that FileIcon adds to 2, so renumbering an
// entry changes its picture. The loader tests 0x10001 to tell .XI from .VQI.
constexpr FixedType kFixedTypes[] = {
    {".VQI", 0x10000}, {".XI", 0x10001},  {".VQP", 0x30000}, {".VQ2", 0x80000}, {".XM", 0x80001},
    {".IT", 0x80002},  {".MOD", 0x80003}, {".S3M", 0x80004}, {".UMX", 0x80005}, {".MID", 0x80000},
};

// Changes ASCII letters only, whatever the locale; other bytes, such as those of accented letters,
// stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result is limited to -1, 0 or 1, so CompareRows can reverse it by negation.
int CompareText(std::string_view a, std::string_view b) {
  const int c = Lower(a).compare(Lower(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string SampleFormatText(std::uint8_t bytes, std::uint8_t channels) {
  return std::string(bytes >= 2 ? "16-bit" : "8-bit") + (channels >= 2 ? " stereo" : " mono");
}

// Format then size is the order of the sample columns. The length also goes into Bytes, because
// the formatted size text would not sort by magnitude.
BrowserRow PoolSampleRow(int s) {
  const TSampleHeader& h = Samples[s];
  return {kSampleCode + static_cast<std::uint32_t>(s),
          SampleNames[s].Str(),
          kSampleIcon,
          {SampleFormatText(h.BytesPerSample, h.Channels), FormatByteSize(h.Length)},
          h.Length};
}

// Packs both numbers into the index, the instrument in the high byte: instrument 3, sample 5 gives
// 256 * 3 + 5 = 0x305, so the code is 0x20305.
BrowserRow XMSampleRow(int i, int s) {
  const TXMSampleHeader& h = XMSamples[i][s];
  return {kSampleCode + static_cast<std::uint32_t>(256 * i + s),
          XMSampleNames[i][s].Str(),
          kSampleIcon,
          {SampleFormatText(h.BytesPerSample, h.Channels), FormatByteSize(h.Length)},
          h.Length};
}

// The last valid number, not a count to stay below: instruments are numbered from 1, so loops run
// up to and including it.
int LastInstrument() {
  return FT2Mode ? kXMInstrumentSlots : kInstrumentSlots;
}

// An unused slot that has a name is still listed.
bool Listed(int i) {
  return InstrumentUsed[i] || !InstrumentNames[i].Str().empty();
}

}  // namespace

// The match is exact, so callers must pass upper case. Fixed types are tried first and win over a
// sample format with the same extension.
std::uint32_t FileTypeOf(std::string_view upper_extension) {
  for (const FixedType& t : kFixedTypes)
    if (t.Extension == upper_extension) return t.Type;
  // Stops at the table's capacity even if Count is larger. The position becomes the low bits of
  // the type, so format 0 gives 0x20000, which stays distinct from the 0 for unknown files.
  for (std::int32_t n = 0; n < SampleFormatTable.Count && n < static_cast<std::int32_t>(kSampleFormatSlots);
       ++n)
    if (!upper_extension.empty() && SampleFormatTable.Entries[n].Extension.Str() == upper_extension)
      return kSampleCode + static_cast<std::uint32_t>(n);
  return 0;
}

// Expects a type without kFileCode; CodeKind keeps that bit, so a whole row code would match no
// case and take the default.
int FileIcon(std::uint32_t type) {
  switch (CodeKind(type)) {
    case kInstrumentCode:
      return kInstrumentIcon;
    case kSampleCode:
      return kSampleIcon;
    case kPatternCode:
      return kPatternIcon;
    default:
      // Module icons start at 2: .S3M is 0x80004 and gets 2 + 4 = 6, the same icon that ModuleIcon
      // gives it.
      return 2 + static_cast<int>(type & 0xFFFF);
  }
}

// The mode counts only while there is no file; with one, an extension not tested here gives icon 2
// in either mode.
int ModuleIcon(std::string_view module_file, bool ft2) {
  if (module_file.empty()) return ft2 ? 3 : 2;
  const std::string ext = Upper(std::filesystem::path(module_file).extension().string());
  if (ext == ".XM") return 3;
  if (ext == ".IT") return 4;
  if (ext == ".MOD") return 5;
  if (ext == ".S3M") return 6;
  return 2;
}

std::vector<BrowserColumn> ContentColumns(ContentKind kind, bool english) {
  const std::string name = english ? "Name" : "Nom";
  switch (kind) {
    case ContentKind::Instruments:
      return {{name, 160}, english ? BrowserColumn{"Samples", 64} : BrowserColumn{"Échantillons", 80}};
    case ContentKind::Samples:
      return {{name, 160}, {"Format", 80}, {english ? "Size" : "Taille", 80}};
    case ContentKind::Patterns:
      return {{name, 160}, {english ? "Length" : "Longueur", 80}};
    case ContentKind::Files:
      return {{name, 160}, {"Type", 40}};
    case ContentKind::Nothing:
      break;
  }
  return {{name, 160}};
}

std::string InstrumentCaption(int instrument) {
  return InstrumentNames[instrument].Str();
}

// The instrument matters only in FT2 mode, where both numbers index the table directly and must be
// in range. In module mode a sample outside the pool gives an empty caption.
std::string SampleCaption(int instrument, int sample) {
  if (FT2Mode) return XMSampleNames[instrument][sample].Str();
  return sample >= 0 && sample < kPoolSamples ? SampleNames[sample].Str() : std::string();
}

std::vector<BrowserRow> InstrumentRows() {
  std::vector<BrowserRow> rows;
  for (int i = 1; i <= LastInstrument(); ++i) {
    if (!Listed(i)) continue;
    int samples = Instruments[i].SampleCount;
    // In FT2 mode the count is taken from the slots that hold data, not from SampleCount.
    if (FT2Mode) {
      samples = 0;
      for (int s = 0; s < kXMSamplesPerInstrument; ++s) samples += XMSampleData[i][s] != nullptr ? 1 : 0;
    }
    rows.push_back({kInstrumentCode + static_cast<std::uint32_t>(i),
                    InstrumentCaption(i),
                    kInstrumentIcon,
                    {std::to_string(samples)},
                    0});
  }
  return rows;
}

std::vector<BrowserRow> SampleRows(int instrument) {
  std::vector<BrowserRow> rows;
  if (FT2Mode) {
    for (int i = 1; i <= kXMInstrumentSlots; ++i) {
      // A given instrument is listed whether or not it is in use; without one, unused instruments
      // are skipped.
      if (instrument > 0 ? i != instrument : !InstrumentUsed[i]) continue;
      for (int s = 0; s < kXMSamplesPerInstrument; ++s)
        if (XMSampleData[i][s] != nullptr) rows.push_back(XMSampleRow(i, s));
    }
    return rows;
  }
  // Marking pool slots first lists a sample once however many notes reach it, and keeps the rows
  // in pool order. Without an instrument every slot starts marked.
  std::vector<bool> shown(kPoolSamples, instrument <= 0);
  if (instrument > 0)
    for (std::uint8_t entry : Instruments[instrument].NoteMap)
      shown[InstrumentSamples[instrument][entry % kInstrumentSampleEntries].Sample] = true;
  for (int s = 0; s < kPoolSamples; ++s)
    if (shown[s] && SampleData[s] != nullptr) rows.push_back(PoolSampleRow(s));
  return rows;
}

std::vector<BrowserRow> PatternListRows() {
  std::vector<BrowserRow> rows;
  for (int p = 0; p < kPatternSlots; ++p)
    if (PatternData[p] != nullptr)
      rows.push_back({kPatternCode + static_cast<std::uint32_t>(p),
                      "Pattern " + HexByte(p),
                      kPatternIcon,
                      {std::to_string(PatternRows[p])},
                      0});
  return rows;
}

std::vector<BrowserRow> FolderRows(const std::filesystem::path& folder) {
  std::vector<BrowserRow> rows;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                         ec);
  // Errors go to ec instead of being thrown: a folder that can't be opened gives no rows, and an
  // error on the way ends the loop with the rows found so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error)) continue;
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    const std::uint32_t type = FileTypeOf(Upper(ext));
    if (type == 0) continue;
    rows.push_back({kFileCode + type, name, FileIcon(type), {ext.empty() ? ext : ext.substr(1)}, 0});
  }
  // Sort state 2 means column 1 ascending, the type text, with equal types ordered by name.
  std::stable_sort(rows.begin(), rows.end(), [](const BrowserRow& a, const BrowserRow& b) {
    return CompareRows(a, b, 2, ContentKind::Files) < 0;
  });
  return rows;
}

// Returns false only when the folder can't be opened; an empty folder gives true and no names.
bool ListSubFolders(const std::filesystem::path& folder, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                         ec);
  if (ec) return false;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error)) names.push_back(it->path().filename().string());
  }
  // Names that differ only in case fall back to a byte comparison, so their order doesn't depend
  // on the file system.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return true;
}

// Stops at the first sub-folder, which is cheaper than a full listing when only its existence
// matters. An unreadable folder counts as having none.
bool HasSubFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                         ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error)) return true;
  }
  return false;
}

int CompareRows(const BrowserRow& a, const BrowserRow& b, int sort, ContentKind kind) {
  // Undoes the sort state: 3 and -3 both give column 2. State 0 gives -1, which skips both
  // branches below and leaves the names to decide.
  const int column = sort < 0 ? -sort - 1 : sort - 1;
  int c = 0;
  if (kind == ContentKind::Samples && column == 2) {
    c = a.Bytes < b.Bytes ? -1 : (a.Bytes > b.Bytes ? 1 : 0);
  } else if (column > 0) {
    const std::size_t k = static_cast<std::size_t>(column - 1);
    // A row with too few sub-items compares as if the text were empty.
    c = CompareText(k < a.SubItems.size() ? a.SubItems[k] : "", k < b.SubItems.size() ? b.SubItems[k] : "");
  }
  if (c == 0) c = CompareText(a.Caption, b.Caption);
  // Negating last also reverses the order of names among equal values.
  return sort < 0 ? -c : c;
}

// A click on the sorted column flips it, another column starts ascending: for column 1, state 0
// becomes 2, then -2, then 2 again.
int NextSort(int sort, int column) {
  return sort == column + 1 ? -(column + 1) : column + 1;
}

// A selection takes precedence over the total number of rows.
std::string BrowserStatus(int rows, int selected, bool english) {
  if (selected > 0)
    return std::to_string(selected) + (english ? " selected item(s)" : " objet(s) sélectionné(s)");
  return std::to_string(rows) + (english ? " item(s)" : " objet(s)");
}

// Module items can be deleted together but saved only one at a time. A mix of files and module
// items allows nothing.
SelectionCommands CheckSelected(std::span<const std::uint32_t> codes) {
  SelectionCommands commands;
  if (codes.empty()) return commands;
  const auto files = std::count_if(codes.begin(), codes.end(), IsFileCode);
  if (files == 0) {
    commands.Save = codes.size() == 1;
    commands.Delete = true;
  } else if (static_cast<std::size_t>(files) == codes.size()) {
    const bool modules = std::any_of(codes.begin(), codes.end(), [](std::uint32_t code) {
      return CodeKind(FileTypeOfCode(code)) == kModuleFileType;
    });
    // Several files can be loaded together only if none is a module; a single file of any listed
    // type can be loaded.
    commands.Load = codes.size() == 1 || !modules;
  }
  return commands;
}

std::string ProposedPatternFile(int pattern) {
  return "Pattern" + HexByte(static_cast<unsigned>(pattern)) + ".vqp";
}

}  // namespace sorv
