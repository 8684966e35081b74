/*
 * Renders a song through the host's mixer and saves it as a PCM wave file. The export routine
 * reads its choices from the settings record, writes the header to a temporary file, then
 * alternates between mixing a block and appending it, and renames the file over the target at the
 * end. While it runs, the host's shared output format and state are replaced by values for the
 * export, and scope-bound objects undo that and remove an unfinished file on an early return.
 * Header building and 24-bit conversion touch no shared state, and the host reaches the export
 * through the pointer in the feature record.
 */
#include "extensions/default/wave_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>

namespace vq2default {

namespace {

// The rates the mixer renders at; the dialog takes any number.
constexpr std::uint32_t kLowestRate = 1000;
constexpr std::uint32_t kHighestRate = 768000;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Copies exactly four bytes and no terminator, so the tag must have at least four characters.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// A length-prefixed string of the settings record.
std::string ShortText(const std::uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Reads the low byte first: 44 AC 00 00 gives 44100. Each byte is widened before its shift so that
// a top byte of 128 or more doesn't land in a signed int's sign bit.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The summary's items in the file's order; the title is the song's, the date today's.
std::vector<InfoItem> SummaryItems(const std::uint8_t* settings) {
  const std::uint8_t* summary = settings + VQ2_EXPORT_SUMMARY;
  char title[65] = {};
  // The limit of 64 leaves the array's last byte zero, so the title is always terminated.
  VQ2GetVariable(VQ2_VAR_SONG, VQ2_SONG_TITLE, title, 64);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32] = {};
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  // The first six summary bytes are on/off flags in this same order, so flag i governs all[i];
  // reordering one means reordering the other. Each text field takes 256 bytes, a length byte and
  // up to 255 characters, hence the offsets 6, 262, 518 and 774.
  const InfoItem all[6] = {{"INAM", title},
                           {"IART", ShortText(summary + 6)},
                           {"ICOP", ShortText(summary + 262)},
                           {"ICMT", ShortText(summary + 518)},
                           {"ICRD", date},
                           {"IGNR", ShortText(summary + 774)}};
  std::vector<InfoItem> items;
  for (int i = 0; i < 6; ++i) {
    if (summary[i] != 0 && !all[i].Text.empty()) items.push_back(all[i]);
  }
  return items;
}

// Holds the output under a temporary name beside the target, which keeps both in one directory for
// the rename. Unless Commit succeeds, the destructor deletes the file, and a file already at the
// target stays as it was.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : name_(target + ".XXXXXX") {
    fd_ = ::mkstemp(name_.data());
    // mkstemp creates the file readable by its owner alone; the finished export gets ordinary
    // permissions.
    if (fd_ >= 0) ::fchmod(fd_, 0644);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(name_.c_str());
  }
  bool Open() const { return fd_ >= 0; }
  bool Write(const std::uint8_t* data, std::size_t size) {
    // A single write may accept only part of the data, so the rest is offered again until nothing
    // remains.
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // Closes the file and renames it over the target.
  bool Commit(const std::string& target) {
    const int fd = fd_;
    fd_ = -1;
    // The data is flushed before the rename, so the target's name isn't moved to contents still
    // waiting to be stored.
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    if (::rename(name_.c_str(), target.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
};

// Puts the host's output format and state back however the export ends.
class OutputRestore {
 public:
  OutputRestore() {
    VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format_, sizeof format_);
    VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_STATE, &state_, sizeof state_);
  }
  ~OutputRestore() {
    VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format_, sizeof format_);
    VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_STATE, &state_, sizeof state_);
  }
  const TVQ2OutputFormat& Format() const { return format_; }
  const TVQ2OutputState& State() const { return state_; }

 private:
  TVQ2OutputFormat format_{};
  TVQ2OutputState state_{};
};

// Returns 1 when the finished file is in place and 0 otherwise. Unusable settings and oversized
// results are refused before a file is created or the host's output is changed.
int32_t ExportWave(const char* file_name, TVQ2MixRoutine mix, int32_t length) {
  if (file_name == nullptr || mix == nullptr || length <= 0) return 0;
  std::uint8_t settings[VQ2_EXPORT_SETTINGS_SIZE] = {};
  VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_EXPORT_SETTINGS, settings, VQ2_EXPORT_SETTINGS_SIZE);
  const int bytes_per_sample = settings[VQ2_EXPORT_BYTES_PER_SAMPLE];
  const int channels = settings[VQ2_EXPORT_CHANNELS];
  const std::uint32_t rate = ReadU32(settings + VQ2_EXPORT_RATE);
  if ((bytes_per_sample != 1 && bytes_per_sample != 2 && bytes_per_sample != 4) ||
      (channels != 1 && channels != 2) || rate < kLowestRate || rate > kHighestRate)
    return 0;
  const int gain = std::clamp<int>(settings[VQ2_EXPORT_GAIN], 1, 16);

  WaveFormat format;
  format.Rate = rate;
  format.Channels = static_cast<std::uint16_t>(channels);
  // Four-byte samples are mixed as 32-bit values but stored as 24-bit, so a stereo frame takes 8
  // bytes in the mix buffer and 6 in the file.
  format.BitsPerSample = static_cast<std::uint16_t>(bytes_per_sample == 4 ? 24 : 8 * bytes_per_sample);
  const std::size_t file_frame = static_cast<std::size_t>(channels) * format.BitsPerSample / 8;
  // Computed in 64 bits so the size test sees the true value: 2,000,000,000 frames of 6 bytes make
  // 12,000,000,000, which would wrap in 32 bits.
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(length) * file_frame;
  std::vector<InfoItem> info;
  if (settings[VQ2_EXPORT_SAVE_SUMMARY] != 0) info = SummaryItems(settings);
  // RIFF sizes are 32-bit.
  if (data_bytes + WaveHeader(format, 0, info).size() > std::numeric_limits<std::uint32_t>::max()) return 0;

  TempFile file(file_name);
  if (!file.Open()) return 0;
  const std::vector<std::uint8_t> header = WaveHeader(format, static_cast<std::uint32_t>(data_bytes), info);
  if (!file.Write(header.data(), header.size())) return 0;

  // Must be constructed before the first VQ2SetVariable call, since it captures the values to put
  // back.
  OutputRestore restore;
  TVQ2OutputFormat out = restore.Format();
  out.BytesPerSample = static_cast<std::uint8_t>(bytes_per_sample);
  out.Channels = static_cast<std::uint8_t>(channels);
  out.BytesPerFrame = static_cast<std::uint8_t>(bytes_per_sample * channels);
  // 8- and 16-bit samples come converted at the gain; 24-bit ones are made here from the bus values.
  out.Gain = static_cast<std::uint8_t>(std::min(gain, 12));
  out.InterpolationMode = settings[VQ2_EXPORT_INTERPOLATION];
  out.Polyphony = settings[VQ2_EXPORT_POLYPHONY];
  out.TrackEffects = settings[VQ2_EXPORT_TRACK_EFFECTS];
  out.MixRate = rate;
  if (settings[VQ2_EXPORT_FILTER_HALF_LENGTH] != 0)
    out.FilterQuality = settings[VQ2_EXPORT_FILTER_HALF_LENGTH];
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &out, sizeof out);

  TVQ2OutputState state = restore.State();
  const std::uint32_t block = state.BufferFrames;
  // A zero block would divide by zero below and leave the loop without progress.
  if (block == 0) return 0;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(block) * out.BytesPerFrame);
  // The host is left with one buffer, owned here, so the loop can read each block from the same
  // memory.
  std::fill(std::begin(state.Buffers), std::end(state.Buffers), nullptr);
  state.Buffers[0] = buffer.data();
  state.BufferCount = 1;
  state.CurrentBuffer = 0;
  state.BufferBytes = static_cast<std::uint32_t>(buffer.size());
  state.AllBufferBytes = state.BufferBytes;
  state.FilterQuality = out.FilterQuality;
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_STATE, &state, sizeof state);

  TVQ2Interface* host = VQ2GetVQ2Interface();
  // Rounds up: 1000 frames in blocks of 512 give (1000 + 511) / 512 = 2 steps.
  const std::uint32_t blocks = (static_cast<std::uint32_t>(length) + block - 1) / block;
  if (host != nullptr && host->SetProgressRange != nullptr)
    host->SetProgressRange(static_cast<int32_t>(blocks), 1);
  const bool real_time = settings[VQ2_EXPORT_REAL_TIME] != 0;
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> converted(static_cast<std::size_t>(block) * file_frame);
  std::uint64_t written = 0;
  while (written < static_cast<std::uint64_t>(length)) {
    mix();
    // The last block may be partly used: of 1000 frames in blocks of 512, the second pass writes
    // 488.
    const std::size_t frames = static_cast<std::size_t>(
        std::min<std::uint64_t>(block, static_cast<std::uint64_t>(length) - written));
    const std::uint8_t* samples = buffer.data();
    if (bytes_per_sample == 4) {
      BusTo24Bit(std::span<const std::int32_t>(reinterpret_cast<const std::int32_t*>(buffer.data()),
                                               frames * static_cast<std::size_t>(channels)),
                 gain, converted.data());
      samples = converted.data();
    }
    if (!file.Write(samples, frames * file_frame)) return 0;
    written += frames;
    if (host != nullptr && host->StepProgress != nullptr) host->StepProgress();
    if (real_time) {
      // The deadline is counted from the start, so delays don't add up: 22050 frames at 44100 Hz
      // are due after 500,000 microseconds.
      std::this_thread::sleep_until(started + std::chrono::microseconds(written * 1'000'000 / rate));
    }
  }
  return file.Commit(file_name) ? 1 : 0;
}

}  // namespace

// Builds everything that precedes the first sample, 44 bytes without summary items. The length
// doesn't depend on data_bytes, which lets ExportWave measure the header with a zero.
std::vector<std::uint8_t> WaveHeader(const WaveFormat& format, std::uint32_t data_bytes,
                                     std::span<const InfoItem> info) {
  std::vector<std::uint8_t> list;
  if (!info.empty()) {
    PutTag(list, "LIST");
    PutU32(list, 0);
    PutTag(list, "INFO");
    for (const InfoItem& item : info) {
      PutTag(list, item.Id);
      // The size counts the terminator but not the padding that keeps chunks even: "Ab" is
      // recorded as 3 and occupies 4 bytes.
      const std::uint32_t size = static_cast<std::uint32_t>(item.Text.size() + 1);
      PutU32(list, size);
      list.insert(list.end(), item.Text.begin(), item.Text.end());
      list.push_back(0);
      if (size % 2 != 0) list.push_back(0);
    }
    // Fills in the placeholder; the size leaves out the LIST tag and the size field itself, 8
    // bytes.
    const std::uint32_t list_size = static_cast<std::uint32_t>(list.size() - 8);
    std::memcpy(list.data() + 4, &list_size, 4);
  }
  const std::uint16_t block_align = static_cast<std::uint16_t>(format.Channels * format.BitsPerSample / 8);
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  PutU32(out, static_cast<std::uint32_t>(4 + 24 + list.size() + 8 + data_bytes + (data_bytes & 1)));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, format.Channels);
  PutU32(out, format.Rate);
  PutU32(out, format.Rate * block_align);
  PutU16(out, block_align);
  PutU16(out, format.BitsPerSample);
  out.insert(out.end(), list.begin(), list.end());
  PutTag(out, "data");
  PutU32(out, data_bytes);
  return out;
}

// Gain 4 leaves values unchanged, and each step up or down doubles or halves them. Widening to 64
// bits keeps the largest shift from overflowing before the clamp: at gain 6, 3,000,000 becomes
// 12,000,000 and is stored as 8388607, bytes FF FF 7F. The output needs three bytes per value.
void BusTo24Bit(std::span<const std::int32_t> bus, int gain, std::uint8_t* out) {
  const int shift = gain - 4;
  for (const std::int32_t v : bus) {
    std::int64_t s = shift >= 0 ? static_cast<std::int64_t>(v) * (std::int64_t{1} << shift) : v >> -shift;
    s = std::clamp<std::int64_t>(s, -8388608, 8388607);
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(s));
    *out++ = static_cast<std::uint8_t>(u);
    *out++ = static_cast<std::uint8_t>(u >> 8);
    *out++ = static_cast<std::uint8_t>(u >> 16);
  }
}

void FillWaveExportFeature(TVQ2ExportFormatFeature& feature) {
  feature = {};
  feature.Type = VQ2_FEATURE_EXPORT_FORMAT;
  std::strncpy(feature.Extension, ".WAV", sizeof feature.Extension);
  std::strncpy(feature.Description, "Wave file", sizeof feature.Description);
  feature.Flags = VQ2_EXPORT_CARRIES_SUMMARY;
  feature.Export = &ExportWave;
}

}  // namespace vq2default
