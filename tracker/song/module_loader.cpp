/*
 * Loads module files by their extension and reads titles without loading. Both paths look the file
 * up in kModuleFormats: LoadModuleFile stops playback, runs the row's reader against the song
 * model and then refreshes editors and displays, while ProbeModuleInfo hands only the first
 * kProbeHeadBytes to the row's title probe. A LoadEpilogue object brackets the reader, so that the
 * busy flags and the cursor are put back before the caption or a dialog of a successful load
 * appears. The probes accept a head shorter than their header and share the bounded field readers
 * near the top.
 */
#include "tracker/song/module_loader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "tracker/song/formats/it.h"
#include "tracker/song/formats/midi_import.h"
#include "tracker/song/formats/mod.h"
#include "tracker/song/formats/s3m.h"
#include "tracker/song/formats/skm.h"
#include "tracker/song/formats/umx.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

// One line per module format. A format without a reader yet keeps its line with Load = nullptr, so that
// its title probe works and its reader only has to be filled in.
// clang-format off
constexpr ModuleFormat kModuleFormats[] = {
    {".VQ2", "vq2", LoadVQ2Module,   SaveVQ2Module, ProbeVQ2Title},
    {".XM",  "xm",  LoadXMModule,    SaveXMModule,  ProbeXMTitle},
    {".IT",  "it",  ImportITModule,  nullptr,       ProbeITTitle},
    {".S3M", "s3m", ImportS3MModule, nullptr,       ProbeS3MTitle},
    {".MOD", "mod", ImportMODModule, nullptr,       ProbeMODTitle},
    {".UMX", "umx", ImportUMXModule, nullptr,       nullptr},
    {".SKM", "skm", ImportSKMModule, nullptr,       nullptr},
    {".MID", "mid", ImportMIDIFile,  nullptr,       nullptr},
};
// clang-format on

std::string UpperExtension(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // toupper is undefined for negative values, hence the unsigned char parameter: where char is
  // signed, extension bytes above 127 would arrive negative.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return ext;
}

// A prefix test that ignores case. A head shorter than the text does not match, and bytes after
// the text are not looked at.
bool SameLetters(std::span<const std::uint8_t> bytes, std::string_view text) {
  if (bytes.size() < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// The text of a fixed-width field up to its first zero byte; a field cut short by the end of the head
// gives what is there.
std::string FieldText(std::span<const std::uint8_t> head, std::size_t offset, std::size_t width) {
  if (offset >= head.size()) return {};
  const std::size_t n = std::min(width, head.size() - offset);
  const auto* begin = reinterpret_cast<const char*>(head.data() + offset);
  return std::string(begin, strnlen(begin, n));
}

// Little-endian whatever the host's byte order: 78 56 34 12 gives 0x12345678. A value that does
// not lie wholly inside the head reads as 0.
std::uint32_t U32At(std::span<const std::uint8_t> head, std::size_t offset) {
  if (head.size() < offset + 4) return 0;
  return std::uint32_t{head[offset]} | std::uint32_t{head[offset + 1]} << 8 |
         std::uint32_t{head[offset + 2]} << 16 | std::uint32_t{head[offset + 3]} << 24;
}

// Leaves the busy flags, the cursor, the status text and playback as the load found them, also when the
// reader throws.
class LoadEpilogue {
 public:
  explicit LoadEpilogue(std::uint8_t resume_mode) : resume_mode_(resume_mode) {}
  // The flags drop before playback restarts. A resume mode of 0 leaves the engine stopped.
  ~LoadEpilogue() {
    ModuleLoading = false;
    QuietFileWork = false;
    ModuleFileHost& host = GetModuleFileHost();
    host.SetRestingStatusText(Text(TextKey::ReadyText));
    host.SetBusyCursor(false);
    if (resume_mode_ != 0) Engine().StartPlayback(resume_mode_);
    host.UpdateHostTempo();
  }
  LoadEpilogue(const LoadEpilogue&) = delete;
  LoadEpilogue& operator=(const LoadEpilogue&) = delete;

 private:
  std::uint8_t resume_mode_;
};

}  // namespace

ModuleFacts LoadedModuleFacts;
bool ModuleLoading = false;
bool QuietFileWork = false;
std::filesystem::path ModuleFolder;
std::uint64_t ModuleStartOffset = 0;

std::span<const ModuleFormat> ModuleFormats() {
  return kModuleFormats;
}

// A name such as song.Xm is looked up as ".XM"; a file without an extension matches no row. The
// result points into the static table, so it stays valid and is not the caller's to free.
const ModuleFormat* FindModuleFormat(const std::filesystem::path& file) {
  const std::string ext = UpperExtension(file);
  for (const ModuleFormat& format : kModuleFormats)
    if (format.Extension == ext) return &format;
  return nullptr;
}

bool LoadModuleFile(const std::filesystem::path& file, bool user_load) {
  ModuleFileHost& host = GetModuleFileHost();
  // Read before StopPlayback, which ends the state that is to be resumed. A user load with the
  // play-after-loading switch on replaces it with 1, even when nothing was playing.
  std::uint8_t resume_mode = Engine().PlayState();
  if (user_load) {
    ModuleFolder = file.parent_path();
    if (Shell().OptionSwitch(kOptionPlayAfterLoading)) resume_mode = 1;
  }
  Engine().StopPlayback(false);
  host.SetBusyCursor(true);
  ShowMessage = false;
  ModuleLoading = true;
  QuietFileWork = true;

  const ModuleFormat* format = FindModuleFormat(file);
  bool known = format != nullptr && format->Load != nullptr;
  bool ok = false;
  {
    // The inner block fixes the moment of the epilogue: its destructor runs at the closing brace,
    // ahead of the return for an unknown format and of the caption, dialogs and refreshes below.
    LoadEpilogue epilogue(resume_mode);
    ModuleStartOffset = 0;
    LoadedModuleFacts = ModuleFacts{};
    if (!known) {
      // No reader runs on this path, so the song loaded before stays in place and the epilogue
      // resumes it.
      host.SetBusyCursor(false);
      host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, false);
    } else {
      ok = format->Load(file);
      // The player finds sample headers through this table; it must follow the mode the reader left even
      // where no window applies the mode (offline tools, the batch export).
      BuildSampleHeaderPointers(FT2Mode);
      host.ApplyModuleMode();
    }
  }
  if (!known) return false;

  if (ok && user_load) {
    Shell().SetCaption("Sorvinaxel 2 - [" + file.filename().string() + "]");
    ModuleFileName = file.string();
    host.IndexModuleNow(file);
    if (ShowMessage && !host.ReWirePanelVisible() && !host.BatchExportRunning()) {
      if (ModulePictures[0].Width > 0)
        host.ShowModulePictures();
      else
        host.ShowModuleProperties(FT2Mode);
    }
  }
  // This and the refreshes below also run after a failed read, because a reader may have reset the
  // song before giving up.
  Editors().UpdateSampleList();
  host.RefreshAfterLoad();
  // The second argument is a position, not a count, hence SongLength - 1; an empty song uses
  // position 0 instead of -1.
  host.MeasureOrderRange(0, SongLength > 0 ? SongLength - 1 : 0);
  return ok;
}

bool ProbeModuleInfo(const std::filesystem::path& file, std::string& title, std::uint32_t& author_id) {
  // Cleared first, so that each failing return leaves an empty title and an id of 0.
  title.clear();
  author_id = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const ModuleFormat* format = FindModuleFormat(file);
  if (format == nullptr || format->ProbeTitle == nullptr) return false;
  std::vector<std::uint8_t> head(kProbeHeadBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than the buffer puts the stream into a failed state, but gcount still tells how
  // much arrived. Cutting the head to that length keeps the probes from taking the zero padding
  // for file content.
  head.resize(static_cast<std::size_t>(in.gcount()));
  ModuleTitleInfo info;
  if (!format->ProbeTitle(head, info)) return false;
  title = std::move(info.Title);
  author_id = info.AuthorId;
  return true;
}

bool ProbeVQ2Title(std::span<const std::uint8_t> head, ModuleTitleInfo& info) {
  if (!SameLetters(head, "VQ20")) return false;
  info.AuthorId = U32At(head, 4);
  info.Title = FieldText(head, 42, 64);
  return true;
}

bool ProbeXMTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info) {
  if (!SameLetters(head, "EXTENDED MODULE: ")) return false;
  info.Title = FieldText(head, 17, 20);
  while (!info.Title.empty() && info.Title.back() == ' ') info.Title.pop_back();
  const std::string tracker = FieldText(head, 38, 20);
  // The tracker field covers bytes 38 to 57. When it starts with this program's name, the id lies
  // inside it at byte 53; for other trackers the id stays 0.
  if (tracker.starts_with("Sorvinaxel")) info.AuthorId = U32At(head, 38 + 15);
  return true;
}

bool ProbeITTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info) {
  if (!SameLetters(head, "IMPM")) return false;
  info.Title = FieldText(head, 4, 26);
  return true;
}

// There is no signature test, so the extension alone decides; even an empty file succeeds, with an
// empty title.
bool ProbeMODTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info) {
  info.Title = FieldText(head, 0, 20);
  return true;
}

bool ProbeS3MTitle(std::span<const std::uint8_t> head, ModuleTitleInfo& info) {
  // The size test must come first, since subspan past the end is undefined; 48 is offset 44 plus
  // the four signature letters.
  if (head.size() < 48 || !SameLetters(head.subspan(44), "SCRM")) return false;
  info.Title = FieldText(head, 0, 28);
  return true;
}

}  // namespace sorv
