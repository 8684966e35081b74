/*
 * Renders the current song block by block, encodes it as Vorbis and writes the Ogg pages to a
 * temporary file that takes the target's place when the stream is complete. EncodeSong drives the
 * loop: samples from the render source pass through OggEncoder into ReplacingFile, and ExportOgg
 * turns the outcome into a commit or an error message. The dialog and batch functions only prepare
 * an OggExportSettings and end in the same export call. Module name, title, length and the wave
 * export range are shared globals, so a batch must load a module and set its file name before
 * exporting it.
 */
#include "tracker/song/ogg_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_renderer.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"
#include "tracker/song/vorbis_library.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {

OggExportSettings OggExport;

namespace {

// Answers for as long as installed_host is null, so GetOggExportHost can return a reference
// without a check at the callers.
OggExportHost default_host;
OggExportHost* installed_host = nullptr;

constexpr std::string_view kFreeComment = "Made with Sorvinaxel\r\n";
// A comment without a field name is not a valid Vorbis comment (checkers reject the stream), so the free
// comment goes under the usual field for free text.
constexpr const char* kFreeCommentTag = "comment";
constexpr std::string_view kOggFilter = "Ogg File (*.ogg)|*.ogg";
// Byte position in a preset file of the 32-bit big-endian identifier that LoadBatchPreset passes
// to the host.
constexpr std::size_t kPresetIdOffset = 16;
// Keeps a bad mixer setting from asking for an absurd block.
constexpr std::uint32_t kLargestBlock = 1u << 16;

void ShowError(TextKey key) {
  GetModuleFileHost().ShowMessage(Text(key), MessageIcon::Error, true);
}

// A temporary file beside the target that replaces the target on Commit; dropped otherwise.
class ReplacingFile : public OggByteSink {
 public:
  explicit ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {}
  // After a successful Commit fd_ is -1 and temp_ is empty, so nothing is closed or removed here.
  ~ReplacingFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  // A copy would close the same descriptor and remove the same temporary file a second time.
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Open() {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path folder = target_.parent_path();
    // A bare file name has no parent path. The temporary file must lie in the target's own folder
    // because rename does not work across file systems.
    if (folder.empty()) folder = ".";
    const std::string base = target_.filename().string();
    if (base.empty()) return false;
    mode_t mode = 0666;
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
      if (S_ISDIR(st.st_mode)) return false;
      // An existing target passes its permission bits on to the file that replaces it.
      mode = st.st_mode & 07777;
    }
    // O_EXCL refuses a name already in use, and the counter then supplies another, such as
    // ".song.ogg.tmp1234.0" followed by ".song.ogg.tmp1234.1". Errors other than EEXIST would
    // recur with the next name, so they end the search.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::filesystem::path temp =
          folder / ("." + base + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++));
      fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0)
        temp_ = std::move(temp);
      else if (errno != EEXIST)
        return false;
    }
    if (fd_ < 0) return false;
    // The umask cuts the mode given to open: with umask 022, a target of 0664 would come back as
    // 0644. fchmod restores the full mode; a new file keeps what the umask left.
    return !exists || ::fchmod(fd_, mode) == 0;
  }

  // A single write call may accept fewer bytes than asked, so the loop goes on from where it
  // stopped and repeats interrupted calls. A result below bytes.size() means the write failed.
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool Commit() {
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content. Each early return keeps temp_ set, so the destructor still removes the
    // file.
    if (::fsync(fd_) != 0) return false;
    // fd_ is given up before close, since the descriptor must not be closed again by the
    // destructor even when close reports an error.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    return true;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

// Reads the number of continuation bytes from each lead byte and checks that they are present and
// have the form 10xxxxxx. Empty text passes.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // An invalid lead byte gets the whole text length, which the next test rejects at every
    // position. A lone 0xE9 asks for 2 more bytes where only 1 byte is left in total, so it fails
    // too.
    const std::size_t extra = c < 0x80             ? 0
                              : (c & 0xE0) == 0xC0 ? 1
                              : (c & 0xF0) == 0xE0 ? 2
                              : (c & 0xF8) == 0xF0 ? 3
                                                   : text.size();
    if (extra >= text.size() - i) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Vorbis comments are UTF-8; a title that is not is taken as Latin-1, the 8-bit texts of the module files.
std::string CommentText(std::string_view text) {
  if (IsUtf8(text)) return std::string(text);
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
      // becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Refused comes before any byte is written and leads to the bitrate message; WriteFailed leads to
// the save error. A cancelled export still counts as Done.
enum class EncodeResult { Done, Refused, WriteFailed };

// The calls must come in the order Setup, WriteHeaders, then pairs of Buffer and Wrote, and at
// last Wrote(0), which ends the stream.
class OggEncoder {
 public:
  OggEncoder(ReplacingFile& file, int serial) : file_(file), stream_(serial) {}

  bool Setup(std::uint32_t rate, const OggBitrates& rates, bool managed) {
    int result = vorbis_encode_setup_managed(info_.get(), 2, static_cast<long>(rate), rates.Maximum,
                                             rates.Nominal, rates.Minimum);
    // Passing null switches the encoder's bitrate management off. This has to happen between the
    // managed setup and vorbis_encode_setup_init, which fixes the settings.
    if (result == 0 && !managed) result = vorbis_encode_ctl(info_.get(), OV_ECTL_RATEMANAGE2_SET, nullptr);
    if (result == 0) result = vorbis_encode_setup_init(info_.get());
    return result == 0 && dsp_.InitAnalysis(info_.get()) && block_.Init(dsp_);
  }

  bool WriteHeaders(std::string_view title, std::string_view web_address) {
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    {
      VorbisComment comment;
      const std::string title_text = CommentText(title);
      vorbis_comment_add_tag(comment.get(), "title", title_text.c_str());
      const std::string free_comment = std::string(kFreeComment) + std::string(web_address);
      vorbis_comment_add_tag(comment.get(), kFreeCommentTag, free_comment.c_str());
      if (vorbis_analysis_headerout(dsp_.get(), comment.get(), &identification, &comments, &codebooks) != 0)
        return false;
      // The stream copies each packet's data, so the packets need not outlive this block. Their
      // order is prescribed by Vorbis: identification, comments, codebooks.
      ogg_stream_packetin(stream_.get(), &identification);
      ogg_stream_packetin(stream_.get(), &comments);
      ogg_stream_packetin(stream_.get(), &codebooks);
    }
    ogg_page page;
    // Flush forces out pages that are not yet full, so that the first audio packet begins on a
    // fresh page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(stream_.get(), &page) != 0)
      if (!WritePage(page)) return false;
    return true;
  }

  // The float buffers of the next `frames` frames, left and right.
  float** Buffer(int frames) { return vorbis_analysis_buffer(dsp_.get(), frames); }

  // Must follow Buffer with no more frames than were asked for. A count of 0 tells the encoder
  // that the input is over, and Drain then also brings out the remaining packets.
  bool Wrote(int frames) {
    vorbis_analysis_wrote(dsp_.get(), frames);
    return Drain();
  }

 private:
  bool WritePage(const ogg_page& page) {
    const auto size = static_cast<std::size_t>(page.header_len) + static_cast<std::size_t>(page.body_len);
    return WriteOggPage(file_, page) == size;
  }

  // Takes out all that the encoder can deliver so far: blocks are analysed, go through the bitrate
  // stage and come back as packets, which the stream gathers into pages. Incomplete blocks and
  // pages wait for the next call.
  bool Drain() {
    while (vorbis_analysis_blockout(dsp_.get(), block_.get()) == 1) {
      vorbis_analysis(block_.get(), nullptr);
      vorbis_bitrate_addblock(block_.get());
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(dsp_.get(), &packet) == 1) {
        ogg_stream_packetin(stream_.get(), &packet);
        ogg_page page;
        while (!ended_ && ogg_stream_pageout(stream_.get(), &page) != 0) {
          if (!WritePage(page)) return false;
          if (ogg_page_eos(&page)) ended_ = true;
        }
      }
    }
    return true;
  }

  ReplacingFile& file_;
  OggStream stream_;
  // Members are destroyed in reverse order, so the block goes before the DSP state and that before
  // the info it was set up from. Keep this order.
  VorbisInfo info_;
  VorbisDsp dsp_;
  VorbisBlock block_;
  // Set once the page with the end-of-stream mark is written; no page is taken out after it.
  bool ended_ = false;
};

std::uint32_t BlockLength(std::uint32_t mixer_block) {
  // Rounds down to a power of two after the clamp: 1500 gives 1024, and 0 gives 1.
  return std::bit_floor(std::clamp<std::uint32_t>(mixer_block, 1, kLargestBlock));
}

EncodeResult EncodeSong(ReplacingFile& file, int serial, const OggBitrates& rates, bool managed,
                        bool realtime, bool& cancelled) {
  OggExportHost& host = GetOggExportHost();
  SongRenderSource& source = RenderSource();
  const std::uint32_t rate = source.MixRate();
  OggEncoder encoder(file, serial);
  if (!encoder.Setup(rate, rates, managed)) return EncodeResult::Refused;
  if (!encoder.WriteHeaders(ModuleTitle.View(), host.WebAddress())) return EncodeResult::WriteFailed;

  const std::uint32_t block = BlockLength(source.MixBlockFrames());
  // Playing time of one block, rounded down, used for pacing in real time: 1024 frames at 44100 Hz
  // give 23 ms.
  const std::uint32_t block_ms =
      rate != 0 ? static_cast<std::uint32_t>(std::uint64_t{block} * 1000 / rate) : 0;
  const int length = SongLength;
  Engine().StopPlayback(false);
  SongRenderRequest request;
  request.Rate = rate;
  request.BlockFrames = block;
  // The whole song, and the wave export's range says so too: its dialog opens on "All" afterwards.
  WaveExportSettings.FromPosition = 0;
  // An empty song would give -1, which must not wrap in the unsigned field, so it becomes 0.
  WaveExportSettings.ToPosition = static_cast<std::uint16_t>(std::max(length - 1, 0));
  request.FirstOrder = WaveExportSettings.FromPosition;
  request.LastOrder = WaveExportSettings.ToPosition;
  request.NewEngine = Shell().OptionSwitch(kOptionNewEngine);
  // Interleaved stereo, two samples to a frame: left at 2 * i, right at 2 * i + 1.
  std::vector<std::int16_t> mix(std::size_t{block} * 2);
  {
    std::unique_ptr<SongRenderer> renderer = source.OpenRender(request);
    while (renderer) {
      host.ShowProgress(renderer->PlayOrder(), length);
      if (host.EscapePressed()) {
        // Leaves only the loop, so the stream is still closed below and the part rendered so far
        // becomes a playable file.
        cancelled = true;
        break;
      }
      const std::uint32_t started = host.TickCount();
      std::size_t frames = 0;
      {
        // The lock covers the rendering alone; encoding, file writes and the real-time wait run
        // without holding it.
        AudioLockGuard lock;
        frames = std::min<std::size_t>(renderer->RenderFrames(mix), block);
      }
      if (frames == 0) break;
      float** buffer = encoder.Buffer(static_cast<int>(frames));
      for (std::size_t i = 0; i < frames; ++i) {
        // Scales to the encoder's float range: -32768 becomes -1.0 and 32767 just under 1.0.
        buffer[0][i] = static_cast<float>(mix[2 * i]) / 32768.0f;
        buffer[1][i] = static_cast<float>(mix[2 * i + 1]) / 32768.0f;
      }
      if (!encoder.Wrote(static_cast<int>(frames))) return EncodeResult::WriteFailed;
      if (realtime) {
        // Covers rendering, encoding and writing of this block. With 23 ms per block and 9 ms
        // spent, the wait is 14 ms. The unsigned difference stays right when the tick counter
        // wraps.
        const std::uint32_t elapsed = host.TickCount() - started;
        if (elapsed < block_ms) host.Sleep(block_ms - elapsed);
      }
    }
  }
  // The last page carries the end of the stream, also after Escape.
  return encoder.Wrote(0) ? EncodeResult::Done : EncodeResult::WriteFailed;
}

std::filesystem::path FromList(const std::filesystem::path& list_folder, const std::string& name) {
  const std::filesystem::path path(name);
  return path.is_absolute() ? path : list_folder / path;
}

// A preset that cannot be read, or is too short to hold the identifier, is skipped without a
// message, and the export goes on without it.
void LoadBatchPreset(const std::filesystem::path& preset) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(preset, bytes, error)) return;
  ByteReader in(bytes);
  if (!in.Seek(kPresetIdOffset)) return;
  const std::uint32_t id = in.U32BE();
  if (in.Failed()) return;
  GetOggExportHost().LoadMasterPreset(id, preset);
}

}  // namespace

std::uint32_t OggExportHost::TickCount() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Use differences, not
  // absolute values.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void OggExportHost::Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

OggExportHost& GetOggExportHost() {
  return installed_host != nullptr ? *installed_host : default_host;
}

void SetOggExportHost(OggExportHost* host) {
  installed_host = host;
}

OggBitrates OggExportBitrates(int bitrate, bool managed) {
  // 128 is held to 112, giving a nominal 112000. Managed encoding at 100 gives 100000 at most and
  // 50000 at least; the half is a whole number, so 33 gives 16000.
  const int held = std::clamp(bitrate, kOggLowestBitrate, kOggHighestBitrate);
  OggBitrates rates;
  rates.Nominal = held * 1000L;
  rates.Maximum = managed ? held * 1000L : -1000L;
  rates.Minimum = managed ? (held / 2) * 1000L : -1000L;
  return rates;
}

std::size_t WriteOggPage(OggByteSink& file, const ogg_page& page) {
  const std::size_t header = file.Write({page.header, static_cast<std::size_t>(page.header_len)});
  // A short header ends the page at once. The count is then below the page's full size, which is
  // how OggEncoder notices the failure.
  if (header != static_cast<std::size_t>(page.header_len)) return header;
  return header + file.Write({page.body, static_cast<std::size_t>(page.body_len)});
}

bool ExportOgg(const std::filesystem::path& file, int bitrate, bool managed, bool realtime) {
  return ExportOgg(file, bitrate, managed, realtime, OggExport.Cancelled);
}

bool ExportOgg(const std::filesystem::path& file, int bitrate, bool managed, bool realtime, bool& cancelled) {
  OggExportHost& host = GetOggExportHost();
  const OggBitrates rates = OggExportBitrates(bitrate, managed);
  // The millisecond clock supplies the stream's serial number, so exports made at different times
  // normally get different ones.
  const auto serial = static_cast<int>(host.TickCount());
  // Tested before the status text and progress bar are touched, so this early return has nothing
  // to put back.
  if (!LoadVorbis()) {
    ShowError(TextKey::NoVorbisText);
    return false;
  }
  ModuleFileHost& files = GetModuleFileHost();
  files.SetStatusText(FormatText(TextKey::SavingAsFormat, file.filename().string()));
  const int length = SongLength;
  host.ShowProgress(0, length);

  bool ok = false;
  try {
    // Lives inside the try block, so an uncommitted temporary file is gone before the status text
    // is restored, also when an exception passes through.
    ReplacingFile out(file);
    if (!out.Open()) {
      ShowError(TextKey::SaveErrorText);
    } else {
      switch (EncodeSong(out, serial, rates, managed, realtime, cancelled)) {
        case EncodeResult::Refused:
          ShowError(TextKey::InvalidBitrateText);
          break;
        case EncodeResult::WriteFailed:
          ShowError(TextKey::SaveErrorText);
          break;
        case EncodeResult::Done:
          // The commit can still fail after a complete encode, for instance when the rename is
          // refused, so its result decides the export's.
          ok = out.Commit();
          if (!ok) ShowError(TextKey::SaveErrorText);
          break;
      }
    }
  } catch (const std::exception&) {
    ShowError(TextKey::SaveErrorText);
    ok = false;
  }
  host.ShowProgress(0, length);
  files.RestoreStatusText();
  Engine().StopPlayback(false);
  return ok;
}

std::string OggBitrateLabel(int position) {
  return std::to_string(position) + " kbps";
}

std::filesystem::path ProposedOggFileName(const std::filesystem::path& folder) {
  // Only the extension changes, so the proposal stays in the module's own folder and `folder` is
  // not used: "/songs/a.xm" gives "/songs/a.ogg".
  if (!ModuleFileName.empty()) return std::filesystem::path(ModuleFileName).replace_extension(".ogg");
  const std::string_view title = ModuleTitle.View();
  if (!title.empty() && IsValidFileName(title)) return folder / (std::string(title) + ".ogg");
  return folder / (std::string(Text(TextKey::UntitledText)) + ".ogg");
}

void ShowOggExportDialog(OggExportSettings& settings, const std::filesystem::path& folder) {
  // A name the user typed survives reopening the dialog as long as the module file name stays the
  // same.
  if (ModuleFileName != settings.RememberedModule) {
    settings.RememberedModule = ModuleFileName;
    settings.FileName.clear();
  }
  if (settings.FileName.empty()) settings.FileName = ProposedOggFileName(folder).string();
}

bool OggExportEnabled(const OggExportSettings& settings) {
  return !settings.FileName.empty();
}

void BrowseOggExportFile(OggExportSettings& settings, const std::filesystem::path& folder,
                         const std::filesystem::path& export_folder) {
  const std::filesystem::path name =
      settings.FileName.empty() ? ProposedOggFileName(folder) : std::filesystem::path(settings.FileName);
  std::optional<std::filesystem::path> chosen =
      GetOggExportHost().AskSaveFile(Text(TextKey::ExportAsTitle), kOggFilter, export_folder, name);
  if (!chosen) return;
  // Any extension counts, so "song.v2" is kept as chosen while "song" becomes "song.ogg".
  if (!chosen->has_extension()) chosen->replace_extension(".ogg");
  settings.FileName = chosen->string();
}

bool RunOggExportDialog(OggExportSettings& settings) {
  OggExportHost& host = GetOggExportHost();
  const std::filesystem::path file(settings.FileName);
  if (file.empty()) return false;
  std::error_code ec;
  // With the error code, a failed look-up throws nothing and counts as no existing file; a path
  // that cannot be written is then reported by the export.
  if (std::filesystem::exists(file, ec)) {
    switch (host.AskOverwrite(FormatText(TextKey::ConfirmOverwriteFormat, settings.FileName))) {
      case OverwriteAnswer::Cancel:
        settings.Cancelled = true;
        return false;
      case OverwriteAnswer::No:
        return false;
      case OverwriteAnswer::Yes:
        break;
    }
  }
  // The export only ever sets the flag, so it is cleared here, or an earlier Escape would count
  // against this file.
  settings.Cancelled = false;
  host.ShowExportRunning(true);
  const bool ok =
      ExportOgg(file, settings.Bitrate, settings.VariableBitrate, settings.RealTime, settings.Cancelled);
  host.ShowExportRunning(false);
  return ok;
}

// Runs of line breaks are skipped as one, so "\r\n" and blank lines between entries add nothing. A
// break at the very start gives one entry with an empty module, which RunOggExportList passes
// over.
std::vector<OggBatchLine> ParseOggBatchList(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<OggBatchLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string_view::npos) at = text.size();
    if (line.starts_with('#')) continue;
    OggBatchLine entry;
    std::size_t field = 0;
    // The first field is the module, the others are presets, empty ones included: "a.xm\tp1\t\tp2"
    // gives the module "a.xm" and the presets "p1", "" and "p2".
    for (;;) {
      const std::size_t tab = line.find('\t', field);
      const std::string_view part =
          line.substr(field, tab == std::string_view::npos ? line.npos : tab - field);
      if (field == 0)
        entry.Module = std::string(part);
      else
        entry.Presets.emplace_back(part);
      if (tab == std::string_view::npos) break;
      field = tab + 1;
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

bool ExportModuleInBatch(OggExportSettings& settings, bool list_file, const std::filesystem::path& folder) {
  // An empty name makes ShowOggExportDialog propose one from the module now loaded, instead of
  // reusing the previous file.
  settings.FileName.clear();
  if (list_file) settings.BitrateMax = kOggBatchSliderMax;
  settings.Bitrate = settings.BitrateMax;
  settings.VariableBitrate = false;
  ShowOggExportDialog(settings, folder);
  return RunOggExportDialog(settings);
}

bool RunOggExportList(const std::filesystem::path& list, OggExportSettings& settings,
                      const std::filesystem::path& folder) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(list, bytes, error)) return false;
  const std::filesystem::path list_folder = list.parent_path();
  const std::string text(bytes.begin(), bytes.end());
  for (const OggBatchLine& line : ParseOggBatchList(text)) {
    if (line.Module.empty()) continue;
    const std::filesystem::path module = FromList(list_folder, line.Module);
    if (!LoadModuleFile(module, false)) continue;
    ModuleFolder = module.parent_path();
    // Must be set before the export, because the proposed output name is derived from it.
    ModuleFileName = module.string();
    // An empty preset field would resolve to the list's folder itself, so it is left out.
    for (const std::string& preset : line.Presets)
      if (!preset.empty()) LoadBatchPreset(FromList(list_folder, preset));
    // The result is ignored on purpose of the loop: a failed or declined file does not stop the
    // list, only Cancelled does.
    ExportModuleInBatch(settings, true, folder);
    if (settings.Cancelled) break;
  }
  return true;
}

}  // namespace sorv
