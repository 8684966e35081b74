#pragma once
// Unreal music packages (.umx): a package of the Unreal engine games that carries one module as its music
// object. The importer finds where the module lies and what kind it is, and hands the file to that kind's
// reader in the format table with the module's position as the start offset. There is no UMX writer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace sorv {

inline constexpr std::uint32_t kUMXSignature = 0x9E2A83C1;

// The embedded module: its kind (the package's first name in upper case, at most 8 characters: "XM", "IT",
// "S3M", "MOD", "VQ2" or anything else) and its bytes, always inside the package.
struct UMXModule {
  std::string Kind;
  std::size_t Offset = 0;
  std::size_t Size = 0;
};

enum class UMXFindResult { Found, NotPackage, NoModule };

// Finds the module in a package image. The package's export table names the music object and its data,
// whose last field is the module with its length; a package whose tables do not lead to it is searched in
// the fixed layout of the common music packages (eight names, five bytes, then a short size field).
UMXFindResult FindUMXModule(std::span<const std::uint8_t> image, UMXModule& module);

// Reads the embedded module through its kind's reader. False when the file cannot be opened, is not a
// package, holds no module that can be found, holds a kind that has no reader (without a message), or when
// that reader fails.
bool ImportUMXModule(const std::filesystem::path& file);

}  // namespace sorv
