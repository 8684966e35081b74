#pragma once
// Small text routines shared by the file formats and the windows: file names, folders relative to each
// other, numbers inside texts, byte sizes and byte order. Folder separators are "/" and "\" alike.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorv {

// The name with a tidy letter case: a base name all in upper or all in lower case becomes capitalised, an
// extension all in upper case becomes lower case; mixed spellings and the folder stay as they are.
std::string FileNameToTitle(std::string_view name);
// 1-based position of the last "." or folder separator, 0 when there is none.
std::size_t LastDelimiterPos(std::string_view text);
// `folder` written relative to `base` ("..\" steps up); the folder itself when they share no start.
// Both end in a separator in the result's terms. The separator written is the one the texts use ("/" unless
// they use only "\").
std::string RelativePath(std::string_view base, std::string_view folder);
// False when the text holds one of \ / : * ? " < > |.
bool IsValidFileName(std::string_view text);
// The number formed by the text's decimal digits, every other character skipped; 0 without digits. Numbers
// too large for 32 bits stop at the largest value.
std::uint32_t ParseUnsigned(std::string_view text);
// As ParseUnsigned, negated when the first character is "-"; kept within the signed 32-bit range.
std::int32_t ParseSigned(std::string_view text);
// A value with thousands separators and the given decimals, in the number format of `Language`
// (English 1,234.50; French 1 234,50).
std::string FormatGroupedNumber(double value, int decimals);
// "1023 bytes", "1.50 kb", "2.00 Mb", "1.00 Gb" (French octets, ko, Mo, Go), by `Language`.
std::string FormatByteSize(std::uint64_t bytes);

constexpr std::uint32_t SwapBytes32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Swaps the two low bytes and keeps the high 16 bits.
constexpr std::uint32_t SwapBytes16(std::uint32_t v) {
  return (v & 0xFFFF0000u) | ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu);
}

}  // namespace sorv
