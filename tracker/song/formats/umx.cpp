#include "tracker/song/formats/umx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/module_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"

namespace sorv {
namespace {

constexpr std::size_t kHeaderBytes = 36;
// Packages from this version bit on store each name behind its length.
constexpr std::uint16_t kLengthPrefixedNames = 0x40;
constexpr std::size_t kKindChars = 8;
constexpr std::size_t kKeptNameChars = 255;
constexpr std::size_t kNameFlagsBytes = 4;
// The fixed layout: the names, then these bytes of the music object before its size field.
constexpr int kFixedLayoutNames = 8;
constexpr std::size_t kFixedLayoutSkip = 5;
constexpr std::size_t kFixedLayoutZeroSkip = 3;
constexpr std::uint8_t kFixedLayoutLastSizeByte = 15;
// Between the music object's property list and the module's length lie its file type and a few fields that
// differ between engine versions; the length is looked for this far.
constexpr std::size_t kSizeFieldSearch = 16;
constexpr std::size_t kMaxCompactBytes = 5;

constexpr std::array<std::string_view, 5> kEmbeddedKinds = {"VQ2", "XM", "IT", "S3M", "MOD"};

struct PackageHeader {
  std::uint16_t Version = 0;
  std::uint32_t NameCount = 0;
  std::uint32_t NameOffset = 0;
  std::uint32_t ExportCount = 0;
  std::uint32_t ExportOffset = 0;
  std::uint32_t ImportCount = 0;
  std::uint32_t ImportOffset = 0;
  bool HasTables = false;  // the file is long enough for the export and import fields
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The engine's variable-length signed index: sign and 6 bits, then 7 bits a byte, the fifth byte whole.
bool ReadCompactIndex(ByteReader& in, std::int64_t& value) {
  std::uint8_t b = in.U8();
  if (in.Failed()) return false;
  const bool negative = (b & 0x80) != 0;
  bool more = (b & 0x40) != 0;
  std::int64_t v = b & 0x3F;
  int shift = 6;
  for (std::size_t i = 1; more && i < kMaxCompactBytes; ++i) {
    b = in.U8();
    if (in.Failed()) return false;
    if (i + 1 < kMaxCompactBytes) {
      v |= std::int64_t{b & 0x7F} << shift;
      more = (b & 0x80) != 0;
      shift += 7;
    } else {
      v |= std::int64_t{b} << shift;
    }
  }
  value = negative ? -v : v;
  return true;
}

// One name table entry and its flags.
std::string ReadName(ByteReader& in, bool length_prefixed) {
  std::string name;
  if (length_prefixed) {
    const std::span<const std::uint8_t> bytes = in.View(in.U8());
    for (std::uint8_t c : bytes) {
      if (c == 0) break;
      name += static_cast<char>(c);
    }
  } else {
    for (std::uint8_t c = in.U8(); in.Ok() && c != 0; c = in.U8())
      if (name.size() < kKeptNameChars) name += static_cast<char>(c);
  }
  in.Skip(kNameFlagsBytes);
  return name;
}

bool ReadHeader(ByteReader& in, PackageHeader& h) {
  if (in.U32LE() != kUMXSignature || in.Failed()) return false;
  h.Version = in.U16LE();
  in.Skip(2 + 4);  // licensee, package flags
  h.NameCount = in.U32LE();
  h.NameOffset = in.U32LE();
  if (in.Failed()) return false;
  h.HasTables = in.CanRead(kHeaderBytes - in.Position());
  if (h.HasTables) {
    h.ExportCount = in.U32LE();
    h.ExportOffset = in.U32LE();
    h.ImportCount = in.U32LE();
    h.ImportOffset = in.U32LE();
  }
  return true;
}

// Every name the table holds up to the end of the file.
std::vector<std::string> ReadNames(std::span<const std::uint8_t> image, const PackageHeader& h) {
  std::vector<std::string> names;
  ByteReader in(image);
  if (!in.Seek(h.NameOffset)) return names;
  const bool length_prefixed = (h.Version & kLengthPrefixedNames) != 0;
  for (std::uint32_t i = 0; i < h.NameCount; ++i) {
    std::string name = ReadName(in, length_prefixed);
    if (in.Failed()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// The module inside one object's data: its property list ends at once ("None"), and the module is the
// object's last field, so its length field is the one whose bytes reach exactly to the object's end.
bool LocateModuleData(std::span<const std::uint8_t> object, const std::vector<std::string>& names,
                      std::size_t& offset, std::size_t& size) {
  ByteReader in(object);
  std::int64_t property = 0;
  if (!ReadCompactIndex(in, property) || property < 0 ||
      static_cast<std::uint64_t>(property) >= names.size() ||
      !SameName(names[static_cast<std::size_t>(property)], "None"))
    return false;
  const std::size_t after = in.Position();
  for (std::size_t p = after; p < std::min(after + kSizeFieldSearch, object.size()); ++p) {
    ByteReader at(object);
    at.Seek(p);
    std::int64_t length = 0;
    if (!ReadCompactIndex(at, length) || length <= 0) continue;
    if (static_cast<std::uint64_t>(length) == at.Remaining()) {
      offset = at.Position();
      size = static_cast<std::size_t>(length);
      return true;
    }
  }
  return false;
}

struct ExportEntry {
  bool Music = false;
  std::int64_t SerialSize = 0;
  std::int64_t SerialOffset = 0;
};

bool FindByExportTable(std::span<const std::uint8_t> image, const PackageHeader& h,
                       const std::vector<std::string>& names, UMXModule& module) {
  if (!h.HasTables) return false;
  // Each import and export entry takes several bytes, so the loops end with the file whatever the counts.
  std::vector<std::int64_t> import_names;
  ByteReader in(image);
  if (!in.Seek(h.ImportOffset)) return false;
  for (std::uint32_t i = 0; i < h.ImportCount; ++i) {
    std::int64_t class_package = 0, class_name = 0, object_name = 0;
    ReadCompactIndex(in, class_package);
    ReadCompactIndex(in, class_name);
    in.Skip(4);  // package
    if (!ReadCompactIndex(in, object_name)) return false;
    import_names.push_back(object_name);
  }

  std::vector<ExportEntry> exports;
  if (!in.Seek(h.ExportOffset)) return false;
  for (std::uint32_t i = 0; i < h.ExportCount; ++i) {
    std::int64_t class_index = 0, super_index = 0, object_name = 0;
    ExportEntry entry;
    ReadCompactIndex(in, class_index);
    ReadCompactIndex(in, super_index);
    in.Skip(4);  // package
    ReadCompactIndex(in, object_name);
    in.Skip(4);  // object flags
    if (!ReadCompactIndex(in, entry.SerialSize)) return false;
    if (entry.SerialSize > 0 && !ReadCompactIndex(in, entry.SerialOffset)) return false;
    // A negative class index names an import: the class object.
    if (class_index < 0 && static_cast<std::uint64_t>(-class_index - 1) < import_names.size()) {
      const std::int64_t name = import_names[static_cast<std::size_t>(-class_index - 1)];
      entry.Music = name >= 0 && static_cast<std::uint64_t>(name) < names.size() &&
                    SameName(names[static_cast<std::size_t>(name)], "Music");
    }
    exports.push_back(entry);
  }

  // Music objects first; a package that names its class otherwise still has its module in some object.
  for (const bool music : {true, false}) {
    for (const ExportEntry& entry : exports) {
      if (entry.Music != music || entry.SerialSize <= 0 || entry.SerialOffset < 0) continue;
      const auto offset = static_cast<std::uint64_t>(entry.SerialOffset);
      const auto size = static_cast<std::uint64_t>(entry.SerialSize);
      if (offset > image.size() || size > image.size() - offset) continue;
      std::size_t inside = 0;
      std::size_t length = 0;
      if (LocateModuleData(image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)),
                           names, inside, length)) {
        module.Offset = static_cast<std::size_t>(offset) + inside;
        module.Size = length;
        return true;
      }
    }
  }
  return false;
}

// The common music package: eight names, then the music object, whose size field ends with a byte of 1 to 15
// or has ended before a byte above 15; a zero is followed by three bytes of another field.
bool FindByFixedLayout(std::span<const std::uint8_t> image, const PackageHeader& h, UMXModule& module) {
  ByteReader in(image);
  if (!in.Seek(h.NameOffset)) return false;
  const bool length_prefixed = (h.Version & kLengthPrefixedNames) != 0;
  for (int i = 0; i < kFixedLayoutNames; ++i) ReadName(in, length_prefixed);
  in.Skip(kFixedLayoutSkip);
  std::size_t start = 0;
  for (;;) {
    const std::uint8_t b = in.U8();
    if (in.Failed()) return false;
    if (b == 0) {
      in.Skip(kFixedLayoutZeroSkip);
      continue;
    }
    start = b <= kFixedLayoutLastSizeByte ? in.Position() : in.Position() - 1;
    break;
  }
  if (start >= image.size()) return false;
  module.Offset = start;
  module.Size = image.size() - start;
  return true;
}

const ModuleFormat* EmbeddedFormat(std::string_view kind) {
  if (std::find(kEmbeddedKinds.begin(), kEmbeddedKinds.end(), kind) == kEmbeddedKinds.end()) return nullptr;
  for (const ModuleFormat& format : ModuleFormats())
    if (format.Extension.size() == kind.size() + 1 && format.Extension.substr(1) == kind) return &format;
  return nullptr;
}

// The start offset is the embedded module's only while its reader runs.
class StartOffsetScope {
 public:
  explicit StartOffsetScope(std::uint64_t offset) : saved_(ModuleStartOffset) { ModuleStartOffset = offset; }
  ~StartOffsetScope() { ModuleStartOffset = saved_; }
  StartOffsetScope(const StartOffsetScope&) = delete;
  StartOffsetScope& operator=(const StartOffsetScope&) = delete;

 private:
  std::uint64_t saved_;
};

}  // namespace

UMXFindResult FindUMXModule(std::span<const std::uint8_t> image, UMXModule& module) {
  module = UMXModule{};
  ByteReader in(image);
  PackageHeader header;
  if (!ReadHeader(in, header)) return UMXFindResult::NotPackage;
  const std::vector<std::string> names = ReadNames(image, header);
  if (names.empty()) return UMXFindResult::NoModule;
  for (std::size_t i = 0; i < std::min(names[0].size(), kKindChars); ++i)
    module.Kind += static_cast<char>(std::toupper(static_cast<unsigned char>(names[0][i])));
  if (FindByExportTable(image, header, names, module) || FindByFixedLayout(image, header, module))
    return UMXFindResult::Found;
  return UMXFindResult::NoModule;
}

bool ImportUMXModule(const std::filesystem::path& file) {
  ModuleFileHost& host = GetModuleFileHost();
  std::vector<std::uint8_t> image;
  if (!ReadModuleFile(file, image)) {
    host.RestoreStatusText();
    return false;
  }
  UMXModule module;
  const UMXFindResult found = FindUMXModule(image, module);
  if (found == UMXFindResult::NotPackage) {
    host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, false);
    return false;
  }
  const ModuleFormat* format = EmbeddedFormat(module.Kind);
  if (format == nullptr || format->Load == nullptr) return false;
  if (found == UMXFindResult::NoModule) {
    host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, false);
    return false;
  }
  image.clear();
  image.shrink_to_fit();
  const StartOffsetScope start(module.Offset);
  return format->Load(file);
}

}  // namespace sorv
