#pragma once
// What `modtool info` reports of the song that the last load left in the song model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::modtool {

struct SampleInfo {
  int Index = 0;
  std::string Name;
  std::uint32_t Frames = 0;
  int Channels = 0;
  int Bits = 0;
  std::uint32_t Rate = 0;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
};

struct ModuleInfo {
  std::string Format;
  std::string Title;
  int Tracks = 0;
  std::vector<int> Orders;
  int Patterns = 0;
  std::vector<int> Rows;
  int Instruments = 0;
  int Samples = 0;
  std::vector<SampleInfo> SampleList;
};

// The loaded song, described under the format name of the table entry that read it.
ModuleInfo DescribeLoadedModule(std::string_view format);
// One JSON object on one line; texts are taken as Windows-1252 and written as UTF-8.
std::string ToJson(const ModuleInfo& info);
// A file text (Windows-1252) as UTF-8.
std::string AnsiToUtf8(std::string_view text);
// Appends text (already UTF-8) as a quoted JSON string.
void AppendJsonText(std::string& out, std::string_view utf8);

}  // namespace sorv::modtool
