// modtool save FILE OUT [--yes]: loads FILE and writes it by OUT's extension: a module writer (.vq2, .xm),
// the Standard MIDI File export (.mid) or the Ogg Vorbis export (.ogg), each export with the settings its
// dialog starts with. The program's Yes/No questions are answered No, as an unattended run should, unless
// --yes is given; every refusal says why on standard error and gives exit code 1.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modtool/render_tool.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/song_render_source.h"
#include "tracker/song/formats/midi_export.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/ogg_export.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv::modtool {

namespace {

// A song that never ends still gives a file: an hour at most, as `modtool render` does.
constexpr std::uint64_t kExportLimitSeconds = 3600;
// Without an output device the mixer has no block length of its own.
constexpr std::uint32_t kToolBlockFrames = 1024;

enum class Target : std::uint8_t { Module, Midi, Ogg };

// Which targets take a song of each mode. The module writers keep one mode each; the exports walk or render
// the song in either.
struct TargetFormat {
  std::string_view Extension;
  Target Kind;
  bool ModuleMode;
  bool FT2Mode;
};
constexpr TargetFormat kTargets[] = {
    {".VQ2", Target::Module, true, false},
    {".XM", Target::Module, false, true},
    {".MID", Target::Midi, true, true},
    {".OGG", Target::Ogg, true, true},
};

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

const TargetFormat* FindTarget(const std::filesystem::path& file) {
  const std::string ext = Upper(file.extension().string());
  for (const TargetFormat& target : kTargets)
    if (target.Extension == ext) return &target;
  return nullptr;
}

// ".vq2, .mid or .ogg": the targets that take a song of the mode (every target when `all`).
std::string TargetList(bool ft2, bool all) {
  std::vector<std::string> names;
  for (const TargetFormat& target : kTargets)
    if (all || (ft2 ? target.FT2Mode : target.ModuleMode)) names.push_back(Lower(target.Extension));
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

std::string ModeName(bool ft2) {
  return ft2 ? "FT2 mode" : "module mode";
}

// The program's texts break lines with CR LF; a terminal wants LF.
std::string ConsoleText(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

class ConsoleShell : public ShellServices {
 public:
  explicit ConsoleShell(bool yes) : yes_(yes) {}
  bool AskYesNo(std::string_view question) override {
    std::fprintf(stderr, "%s\n", ConsoleText(question).c_str());
    std::fprintf(stderr, yes_ ? "Answered yes (--yes).\n" : "Answered no; --yes answers yes.\n");
    if (!yes_) refused_ = true;
    return yes_;
  }
  bool Refused() const { return refused_; }

 private:
  bool yes_;
  bool refused_ = false;
};

// The engine's render, cut at a frame count and mixed in the tool's block length.
class BoundedRenderer : public SongRenderer {
 public:
  BoundedRenderer(std::unique_ptr<SongRenderer> inner, std::uint64_t max_frames)
      : inner_(std::move(inner)), left_(max_frames) {}
  std::size_t RenderFrames(std::span<std::int16_t> out) override {
    if (left_ == 0) return 0;
    const std::size_t asked = std::min<std::uint64_t>(out.size() / 2, left_);
    const std::size_t frames = inner_->RenderFrames(out.first(asked * 2));
    left_ -= frames;
    return frames;
  }
  std::uint16_t PlayOrder() const override { return inner_->PlayOrder(); }

 private:
  std::unique_ptr<SongRenderer> inner_;
  std::uint64_t left_;
};

class BoundedRenderSource : public SongRenderSource {
 public:
  std::uint32_t MixRate() override { return engine_.MixRate(); }
  std::uint32_t MixBlockFrames() override { return kToolBlockFrames; }
  std::unique_ptr<SongRenderer> OpenRender(const SongRenderRequest& request) override {
    std::unique_ptr<SongRenderer> inner = engine_.OpenRender(request);
    if (!inner) return nullptr;
    return std::make_unique<BoundedRenderer>(std::move(inner),
                                             std::uint64_t{request.Rate} * kExportLimitSeconds);
  }

 private:
  EngineRenderSource engine_;
};

int Refuse(const std::filesystem::path& out, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", out.string().c_str(), reason.c_str());
  return 1;
}

int ExportMidi(const std::filesystem::path& out) {
  std::string error;
  switch (ExportMIDIFile(out, error)) {
    case MidiExportError::None:
      return 0;
    case MidiExportError::NothingToExport:
      return Refuse(out, "nothing to export: no instrument that the song uses has an export channel");
    case MidiExportError::InvalidDivision:
      return Refuse(out, "ticks per line x lines per beat (" + std::to_string(TicksPerLine * LinesPerBeat) +
                             ") makes no MIDI division");
    case MidiExportError::OutOfMemory:
      return Refuse(out, "out of memory");
    case MidiExportError::WriteFailed:
      return Refuse(out, error.empty() ? std::string(Text(TextKey::SaveErrorText)) : error);
  }
  return 1;
}

int ExportOggFile(const std::filesystem::path& out) {
  static BoundedRenderSource source;
  InstallRenderSource(&source);
  ApplyLoadedModuleMode();
  // The dialog's settings as it first opens: the slider at its maximum, fixed bitrate, not in real time.
  const OggExportSettings settings;
  bool cancelled = false;
  const bool ok = ExportOgg(out, settings.Bitrate, settings.VariableBitrate, settings.RealTime, cancelled);
  InstallRenderSource(nullptr);
  return ok && !cancelled ? 0 : 1;
}

}  // namespace

int RunSaveCommand(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  bool yes = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--yes")
      yes = true;
    else if (arg.starts_with("--"))
      return 2;
    else
      files.emplace_back(arg);
  }
  if (files.size() != 2) return 2;
  const std::filesystem::path& file = files[0];
  const std::filesystem::path& out = files[1];

  const TargetFormat* target = FindTarget(out);
  if (target == nullptr) {
    std::fprintf(stderr, "%s\n", std::string(Text(TextKey::InvalidFormatText)).c_str());
    return Refuse(out, "modtool saves as " + TargetList(false, true));
  }
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return 1;
  }
  if (target->Kind == Target::Ogg) {
    InitModuleData();
    InstallRenderEngine();
  }
  // Questions asked while loading are answered as well.
  static ConsoleShell shell(yes);
  InstallShellServices(&shell);
  if (!LoadModuleFile(file, false)) return 1;
  if (!(FT2Mode ? target->FT2Mode : target->ModuleMode)) {
    return Refuse(out, "the song is in " + ModeName(FT2Mode) + " (read from " +
                           Lower(file.extension().string()) + "); a song in " + ModeName(FT2Mode) +
                           " can be saved as " + TargetList(FT2Mode, false));
  }

  switch (target->Kind) {
    case Target::Midi:
      return ExportMidi(out);
    case Target::Ogg:
      return ExportOggFile(out);
    case Target::Module:
      break;
  }
  if (FindModuleFormat(out)->Save(out)) return 0;
  if (shell.Refused()) return Refuse(out, "not saved: the question was answered no");
  return 1;
}

}  // namespace sorv::modtool
