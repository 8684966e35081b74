/*
 * Tidies file names, relates folders to each other, reads numbers out of text and formats values
 * and sizes. Both parsers go through DigitsValue, and FormatByteSize hands its scaled values to
 * FormatGroupedNumber. Letter case is judged on the ASCII letters alone, so other characters pass
 * unchanged. Number marks and unit names follow the global Language at the moment of each call.
 */
#include "tracker/song/text_routines.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
char ToUpper(char c) {
  return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLower(char c) {
  return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NoLower(std::string_view s) {
  return std::none_of(s.begin(), s.end(), IsLower);
}
bool NoUpper(std::string_view s) {
  return std::none_of(s.begin(), s.end(), IsUpper);
}

std::size_t CountSeparators(std::string_view s) {
  return std::count_if(s.begin(), s.end(), IsSeparator);
}

std::string WithFinalSeparator(std::string_view s, char sep) {
  std::string out(s);
  if (out.empty() || !IsSeparator(out.back())) out += sep;
  return out;
}

std::string StepsUp(std::size_t count, char sep) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += "..";
    out += sep;
  }
  return out;
}

// Digits of the text as one number, saturating at `limit`.
std::uint64_t DigitsValue(std::string_view text, std::uint64_t limit) {
  // v is at most a 32-bit limit before each step, so multiplying by ten cannot overflow 64 bits.
  // Skipped characters do not end the number: "12a3" gives 123.
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > limit) return limit;
  }
  return v;
}

}  // namespace

std::string FileNameToTitle(std::string_view name) {
  std::size_t folder_end = 0;
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1])) {
      folder_end = i;
      break;
    }
  }
  // The folder keeps its final separator, so joining the three parts again needs none added.
  // Without a separator the folder is empty.
  const std::string_view folder = name.substr(0, folder_end);
  const std::string_view file = name.substr(folder_end);
  const std::size_t dot = file.rfind('.');
  std::string base(file.substr(0, dot == std::string_view::npos ? file.size() : dot));
  std::string ext(dot == std::string_view::npos ? std::string_view{} : file.substr(dot));

  // "README" and "readme" both become "Readme", while "ReadMe" has both cases and is left alone. A
  // base without letters passes the test but comes out unchanged.
  if (NoLower(base) || NoUpper(base)) {
    for (std::size_t i = 0; i < base.size(); ++i) base[i] = i == 0 ? ToUpper(base[i]) : ToLower(base[i]);
  }
  if (NoLower(ext)) std::transform(ext.begin(), ext.end(), ext.begin(), ToLower);
  return std::string(folder) + base + ext;
}

std::size_t LastDelimiterPos(std::string_view text) {
  // The result is also the length of the text up to and including the delimiter: "a/b.xm" gives 4,
  // and a substring from 4 is "xm".
  for (std::size_t i = text.size(); i > 0; --i) {
    if (text[i - 1] == '.' || IsSeparator(text[i - 1])) return i;
  }
  return 0;
}

std::string RelativePath(std::string_view base_text, std::string_view folder_text) {
  const bool backslashes =
      (base_text.find('\\') != std::string_view::npos || folder_text.find('\\') != std::string_view::npos) &&
      base_text.find('/') == std::string_view::npos && folder_text.find('/') == std::string_view::npos;
  const char sep = backslashes ? '\\' : '/';
  // Ending both in a separator keeps "/ab" from passing as the start of "/abc", and makes each
  // remaining separator of the base stand for one folder to leave.
  const std::string base = WithFinalSeparator(base_text, sep);
  const std::string folder = WithFinalSeparator(folder_text, sep);
  const std::size_t shorter = std::min(base.size(), folder.size());

  std::size_t i = 0;
  while (i < shorter && base[i] == folder[i]) ++i;
  if (i == 0) return folder;  // another drive or root
  if (i < shorter) {
    // Both agree up to the last separator before i: go up out of the rest of the base, down into the folder.
    std::size_t j = i;
    while (j > 0 && !IsSeparator(folder[j - 1])) --j;
    return StepsUp(CountSeparators(std::string_view(base).substr(i)), sep) + folder.substr(j);
  }
  // The folder is a parent of the base, so only steps up are needed.
  if (base.size() > folder.size())
    return StepsUp(CountSeparators(std::string_view(base).substr(shorter)), sep);
  // The base is a parent of the folder or equal to it; equal folders give an empty text.
  return folder.substr(shorter);
}

bool IsValidFileName(std::string_view text) {
  return text.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

std::uint32_t ParseUnsigned(std::string_view text) {
  return static_cast<std::uint32_t>(DigitsValue(text, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t ParseSigned(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  // The negative side reaches one further, to 2147483648. The negation below is done in 64 bits
  // because that value has no positive 32-bit form.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  const std::uint64_t v = DigitsValue(text, limit);
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
}

std::string FormatGroupedNumber(double value, int decimals) {
  const bool french = Language == kLanguageFrench;
  const char thousands = french ? ' ' : ',';
  const char point = french ? ',' : '.';
  // The largest double has 309 digits before the point; with a sign, a point and the 20 decimals
  // allowed by the clamp it still fits.
  char raw[400];
  std::snprintf(raw, sizeof raw, "%.*f", std::clamp(decimals, 0, 20), value);
  std::string_view text(raw);
  std::string sign;
  // The sign is taken off before grouping, or -123 would be counted as four characters and come
  // out as "-,123".
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string out = sign;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A mark goes in wherever a multiple of three digits remains: in "1234" at i = 1, giving
    // "1,234".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += thousands;
    out += whole[i];
  }
  if (dot != std::string_view::npos) {
    out += point;
    out += text.substr(dot + 1);
  }
  return out;
}

std::string FormatByteSize(std::uint64_t bytes) {
  const bool french = Language == kLanguageFrench;
  if (bytes < 1024) return std::to_string(bytes) + (french ? " octets" : " bytes");
  // Units change on the exact byte count, not on the rounded text, so 1048575 bytes reads
  // "1,024.00 kb" and one byte more reads "1.00 Mb".
  if (bytes <= 0xFFFFF) return FormatGroupedNumber(double(bytes) / 1024.0, 2) + (french ? " ko" : " kb");
  if (bytes > 0x3FFFFFFF)
    return FormatGroupedNumber(double(bytes) / double(1u << 30), 2) + (french ? " Go" : " Gb");
  return FormatGroupedNumber(double(bytes) / double(1u << 20), 2) + (french ? " Mo" : " Mb");
}

}  // namespace sorv
