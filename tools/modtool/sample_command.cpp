// modtool sample FILE        loads FILE through LoadSampleFile into pool sample 0 and prints its header as
// JSON modtool sample FILE OUT    loads FILE and saves the sample with the writer of OUT's extension
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/modtool/module_info.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv::modtool {

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : AnsiToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int RunSampleCommand(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::filesystem::path file = argv[2];
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return 1;
  }
  InitModuleData();
  InitSampleFormats();
  if (argc == 4 && FindSampleSaver(argv[3]) == nullptr) {
    std::fprintf(stderr, "%s\n", std::string(Text(TextKey::InvalidFormatText)).c_str());
    return 1;
  }
  if (!LoadSampleFile(file, 0, 0, 0, false)) return 1;
  if (argc == 4) return SaveSampleFile(argv[3], 0, 0, false) ? 0 : 1;

  const TSampleHeader& h = Samples[0];
  std::printf(
      "{\"name\":%s,\"frames\":%u,\"channels\":%d,\"bits\":%d,\"rate\":%u,\"loop_type\":%d,\"loop_start\":%u,"
      "\"loop_end\":%u,\"length\":%u}\n",
      JsonString(SampleNames[0].View()).c_str(), h.Frames, h.Channels, h.BytesPerSample * 8, h.Rate,
      h.LoopType, h.LoopStart, h.LoopEnd, h.Length);
  return 0;
}

}  // namespace sorv::modtool
