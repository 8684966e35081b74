/*
 * Describes the module that was loaded last and writes the description as JSON.
 * DescribeLoadedModule copies what it needs from the global song data into a ModuleInfo, so a
 * module has to be loaded first; ToJson then works from that copy alone. Names keep their
 * Windows-1252 bytes in the copy and become UTF-8 only while the JSON is written.
 */
#include "tools/modtool/module_info.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"

namespace sorv::modtool {

namespace {

// Code points of 0x80-0x9F in Windows-1252; 0 where the code page leaves the byte undefined.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, which covers code points up to 0xFFFF; the callers here pass nothing
// higher. 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// For text in the ANSI code page only: text that is UTF-8 already would be encoded twice here and
// belongs in AppendJsonText.
void AppendJsonString(std::string& out, std::string_view text) {
  AppendJsonText(out, AnsiToUtf8(text));
}

void AppendIntList(std::string& out, const std::vector<int>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  out += ']';
}

// The values are given by position, so their order must match the fields of SampleInfo. The index
// isn't checked here; the caller keeps it below kPoolSamples. Two bytes per sample are reported as
// 16 bits.
SampleInfo PoolSample(int s) {
  const TSampleHeader& h = Samples[s];
  return {s,      SampleNames[s].Str(), h.Frames, h.Channels, h.BytesPerSample * 8,
          h.Rate, h.LoopStart,          h.LoopEnd};
}

}  // namespace

// Escapes only quotes, backslashes and control characters below 0x20. Bytes from 0x80 up are
// copied as they are, so the text must be valid UTF-8 for the JSON to be.
void AppendJsonText(std::string& out, std::string_view utf8) {
  out += '"';
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string AnsiToUtf8(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Only 0x80-0x9F need the table: 0x80 reads entry 0 and becomes 0x20AC. Other bytes equal
    // their code points, and an undefined one such as 0x81 is kept as U+0081.
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0)
      AppendUtf8(out, kCp1252High[c - 0x80]);
    else
      AppendUtf8(out, c);
  }
  return out;
}

ModuleInfo DescribeLoadedModule(std::string_view format) {
  ModuleInfo info;
  info.Format = std::string(format);
  info.Title = ModuleTitle.Str();
  info.Tracks = TrackCount;
  for (int i = 0; i < std::min<int>(SongLength, kOrderSlots); ++i) info.Orders.push_back(OrderList[i]);
  // A negative count in LoadedModuleFacts means none was recorded, and the song's own count is
  // used; a recorded 0 counts as a value. The same goes for instruments and samples below.
  info.Patterns = LoadedModuleFacts.Patterns >= 0 ? LoadedModuleFacts.Patterns : PatternCount;
  // The limit guards the read of PatternRows but leaves info.Patterns alone, so the row list can
  // be shorter than the reported pattern count.
  for (int p = 0; p < std::min(info.Patterns, kPatternSlots); ++p) info.Rows.push_back(PatternRows[p]);
  info.Instruments = LoadedModuleFacts.Instruments >= 0 ? LoadedModuleFacts.Instruments : InstrumentCount;
  info.Samples = LoadedModuleFacts.Samples >= 0 ? LoadedModuleFacts.Samples : SampleCount;
  if (!FT2Mode) {
    for (int s = 0; s < std::min(info.Samples, kPoolSamples); ++s) info.SampleList.push_back(PoolSample(s));
    return info;
  }
  // FT2 mode: each instrument's own samples, numbered one after the other.
  int index = 0;
  // Instruments count from 1, their samples from 0. With 2 samples in the first instrument and 3
  // in the second, the indexes run 0-1 and 2-4. The loop goes by InstrumentCount, not by the count
  // reported in info.
  for (int i = 1; i <= std::min<int>(InstrumentCount, kXMInstrumentSlots); ++i) {
    const int count = std::min<int>(Instruments[i].SampleCount, kXMSamplesPerInstrument);
    for (int s = 0; s < count; ++s) {
      const TXMSampleHeader& h = XMSamples[i][s];
      info.SampleList.push_back({index++, XMSampleNames[i][s].Str(), h.Frames, h.Channels,
                                 h.BytesPerSample * 8, h.Rate, h.LoopStart, h.LoopEnd});
    }
  }
  return info;
}

// Only the names, title and format go through the string writer; numbers need no escaping.
std::string ToJson(const ModuleInfo& info) {
  std::string out = "{\"format\":";
  AppendJsonString(out, info.Format);
  out += ",\"title\":";
  AppendJsonString(out, info.Title);
  out += ",\"tracks\":" + std::to_string(info.Tracks);
  out += ",\"orders\":";
  AppendIntList(out, info.Orders);
  out += ",\"patterns\":" + std::to_string(info.Patterns);
  out += ",\"rows\":";
  AppendIntList(out, info.Rows);
  out += ",\"instruments\":" + std::to_string(info.Instruments);
  out += ",\"samples\":" + std::to_string(info.Samples);
  out += ",\"sample_list\":[";
  for (std::size_t i = 0; i < info.SampleList.size(); ++i) {
    const SampleInfo& s = info.SampleList[i];
    if (i > 0) out += ',';
    out += "{\"index\":" + std::to_string(s.Index) + ",\"name\":";
    AppendJsonString(out, s.Name);
    out += ",\"frames\":" + std::to_string(s.Frames) + ",\"channels\":" + std::to_string(s.Channels) +
           ",\"bits\":" + std::to_string(s.Bits) + ",\"rate\":" + std::to_string(s.Rate) +
           ",\"loop_start\":" + std::to_string(s.LoopStart) + ",\"loop_end\":" + std::to_string(s.LoopEnd) +
           "}";
  }
  out += "]}";
  return out;
}

}  // namespace sorv::modtool
