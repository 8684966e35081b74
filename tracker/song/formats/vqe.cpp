/*
 * Moves a single envelope between the song tables and a small file image made of the magic, a
 * 16-bit kind, the raw envelope record and two 32-bit view-range words. The owner, index and
 * envelope numbers pick the place through IsAutomation and IsInstrument, for saving and loading
 * alike. Loading decodes into a local record, checks its point count and then stores it under the
 * audio lock, so a refused image leaves the envelope as it was. The view-range words are written
 * but not read back. The file-level functions add the status display, the error message and the
 * refresh of views and tables.
 */
#include "tracker/song/formats/vqe.h"

#include <cstring>
#include <string>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

constexpr std::string_view kMagic = "VQE2";
// The view range an instrument envelope file carries: 320 ticks wide, 64 high.
constexpr std::uint32_t kInstrumentViewRange = 320u << 16;
constexpr std::uint32_t kInstrumentViewHeight = 64u << 16;

bool IsAutomation(int owner, int index, int envelope) {
  return owner >= 0 && owner < kPatternSlots && index >= 0 && index < kAutomationTargets && envelope >= 0 &&
         envelope < kAutomationEnvelopesPerTarget;
}

bool IsInstrument(int owner, int index, int envelope) {
  return envelope == kInstrumentEnvelopeNumber && Instruments.Contains(owner) && index >= 0 &&
         index < kEnvelopeKinds;
}

// The target's envelope block, allocated when the target has none; nullptr only when memory runs out.
TAutomationEnvelope* AutomationEnvelopeFor(int pattern, int target, int envelope) {
  TAutomationTarget& entry = AutomationTable[pattern][target];
  if (entry.Envelopes == nullptr) {
    AutomationBlock block = AutomationBlock::Allocate();
    if (!block) return nullptr;
    // The block is allocated before the lock is taken, so playback waits for no more than the
    // pointer store. The guard ends with this scope, before the callers take the lock themselves.
    AudioLockGuard lock;
    entry.Envelopes = block.Release();
  }
  return &(*entry.Envelopes)[static_cast<std::size_t>(envelope)];
}

void BuildInstrumentTable(int instrument, int index) {
  // Pitch and filter envelopes fall through both tests, as no table is built for them here.
  if (index == kVolumeEnvelope)
    BuildEnvelopeTables(static_cast<std::uint8_t>(instrument), kBuildVolumeEnvelope);
  if (index == kPanningEnvelope)
    BuildEnvelopeTables(static_cast<std::uint8_t>(instrument), kBuildPanningEnvelope);
}

}  // namespace

std::vector<std::uint8_t> BuildEnvelopeFile(int owner, int index, int envelope) {
  ByteWriter out;
  out.Bytes(kMagic);
  if (IsAutomation(owner, index, envelope)) {
    out.U16LE(kAutomationEnvelopeKind);
    const TAutomationBlock* block = AutomationTable[owner][index].Envelopes;
    // A target without a block is saved as an empty, zeroed envelope, so the record has its full
    // size either way.
    out.Record(block != nullptr ? (*block)[static_cast<std::size_t>(envelope)] : TAutomationEnvelope{});
    const AutomationViewRange view = FileViews().AutomationView();
    out.U32LE(std::uint32_t{view.RangeX} << 16);
    // The low half holds MinY and the high half MaxY: 0 and 64 give 64 << 16, the same word as
    // kInstrumentViewHeight.
    out.U32LE(view.MinY + (std::uint32_t{view.MaxY} << 16));
  } else if (IsInstrument(owner, index, envelope)) {
    out.U16LE(kInstrumentEnvelopeKind);
    out.Record(InstrumentEnvelopes[owner][index]);
    out.U32LE(kInstrumentViewRange);
    out.U32LE(kInstrumentViewHeight);
  }
  return out.Take();
}

std::optional<FileRefusal> ReadEnvelopeFile(std::span<const std::uint8_t> image, int owner, int index,
                                            int envelope) {
  if (image.size() < 4) return kReadError;
  ByteReader in(image);
  if (!in.MagicIs(kMagic)) return kInvalidFormat;
  const std::uint16_t kind = in.U16LE();
  // An image holding just the four magic bytes passes the size test above and is refused here.
  if (in.Failed()) return kReadError;
  const bool automation = IsAutomation(owner, index, envelope);
  const bool instrument = IsInstrument(owner, index, envelope);

  if (kind == kAutomationEnvelopeKind && automation) {
    TAutomationEnvelope read{};
    if (!in.Record(read)) return kReadError;
    if (read.PointCount > kAutomationPoints) return kInvalidFormat;
    TAutomationEnvelope* target = AutomationEnvelopeFor(owner, index, envelope);
    if (target == nullptr) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
    AudioLockGuard lock;
    // Envelope 3 sets bit 3 (value 8) and keeps the bits of the target's other envelopes. Mask and
    // contents change under the same lock.
    AutomationTable[owner][index].Mask |= 1u << envelope;
    *target = read;
  } else if (kind == kInstrumentEnvelopeKind && (automation || instrument)) {
    TEnvelope read{};
    if (!in.Record(read)) return kReadError;
    if (read.PointCount > kEnvelopePoints) return kInvalidFormat;
    if (automation) {
      TAutomationEnvelope* target = AutomationEnvelopeFor(owner, index, envelope);
      if (target == nullptr) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
      AudioLockGuard lock;
      AutomationTable[owner][index].Mask |= 1u << envelope;
      target->PointCount = read.PointCount;
      // The two point types differ, so the points are converted one at a time. Target points from
      // kEnvelopePoints on keep their old contents, but the checked PointCount does not reach
      // them.
      for (int p = 0; p < kEnvelopePoints; ++p)
        target->Points[p] = {read.Points[p].Position, read.Points[p].Value};
    } else {
      AudioLockGuard lock;
      InstrumentEnvelopes[owner][index] = read;
    }
  }
  return std::nullopt;
}

bool SaveEnvelopeFile(const std::filesystem::path& file, int owner, int index, int envelope) {
  FileWorkStatus status(TextKey::SavingAsFormat, file);
  return WriteFileImage(file, BuildEnvelopeFile(owner, index, envelope));
}

bool LoadEnvelopeFile(const std::filesystem::path& file, int owner, int index, int envelope) {
  FileWorkStatus status(TextKey::ReadingFormat, file);
  std::vector<std::uint8_t> image;
  std::string error;
  // This preset is the answer when the file cannot be read at all.
  std::optional<FileRefusal> refusal = kReadError;
  if (ReadWholeFile(file, image, error)) refusal = ReadEnvelopeFile(image, owner, index, envelope);
  if (refusal) {
    ShowRefusal(*refusal);
    return false;
  }
  // What the editors show follows the file's kind and the target, as the envelope views expect.
  const std::uint16_t kind = static_cast<std::uint16_t>(image[4] | (image[5] << 8));
  // An unknown kind changed nothing, so the load counts as done without a redraw.
  if (kind > kInstrumentEnvelopeKind) return true;
  if (IsAutomation(owner, index, envelope)) FileViews().DrawEnvelope(1, 0, 0);
  if (IsInstrument(owner, index, envelope)) {
    FileViews().ShowEnvelopeSettings(1);
    // Must follow the load, since the tables are derived from the envelope just stored.
    BuildInstrumentTable(owner, index);
  }
  return true;
}

}  // namespace sorv
