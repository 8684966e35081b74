/*
 * Builds XM and XI files in memory from draft structs, and stands in for the program's host so
 * that tests can see what was shown and asked. BuildXM and BuildXI share the writers for the
 * instrument body, the sample headers and the delta-coded data. Optional "Field" values in a draft
 * replace only the number written, not the data behind it, which is how malformed files are made.
 * Song and host are global state, so a test resets the song first and keeps a RecordingHost alive
 * while it loads or saves.
 */
#include <algorithm>
#include <cstring>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/xm_test_support.h"

namespace sorv::test {

namespace {

void Field(ByteWriter& out, std::string_view text, std::size_t width) {
  out.Name(text, width);
}

// The table has a fixed size of 12 points of 4 bytes: missing points become zeros and points past
// the twelfth are dropped.
void WriteEnvelopePoints(ByteWriter& out, const XMEnvelopeDraft& envelope) {
  for (std::size_t p = 0; p < 12; ++p) {
    const auto point =
        p < envelope.Points.size() ? envelope.Points[p] : std::pair<std::uint16_t, std::uint16_t>{};
    out.U16LE(point.first);
    out.U16LE(point.second);
  }
}

std::uint8_t CountOf(const XMEnvelopeDraft& envelope) {
  return envelope.CountField.value_or(static_cast<std::uint8_t>(envelope.Points.size()));
}

// Draft loops count frames while the file counts bytes: a 16-bit loop at 4 of length 10 is written
// as 8 and 20. LengthField goes out unscaled.
void WriteSampleHeader(ByteWriter& out, const XMSampleDraft& s, std::uint32_t header_size) {
  const std::uint32_t bytes = s.Sixteen ? 2 : 1;
  ByteWriter h;
  h.U32LE(s.LengthField.value_or(static_cast<std::uint32_t>(s.Values.size() * bytes)));
  h.U32LE(s.LoopStart * bytes);
  h.U32LE(s.LoopLength * bytes);
  h.U8(s.Volume);
  h.I8(s.FineTune);
  h.U8(static_cast<std::uint8_t>(s.LoopType | (s.Sixteen ? 0x10 : 0)));
  h.U8(s.Panning);
  h.I8(s.RelativeNote);
  h.U8(0);
  Field(h, s.Name, 22);
  // A header size other than 40 cuts the header short or pads it.
  std::vector<std::uint8_t> record = h.Take();
  // The fields above add up to 40 bytes: three 32-bit values, six single bytes and a 22-byte name.
  record.resize(header_size, 0);
  out.Bytes(record);
}

void WriteInstrumentBody(ByteWriter& out, const XMInstrumentDraft& ins) {
  out.Bytes(std::span<const std::uint8_t>(ins.NoteMap));
  WriteEnvelopePoints(out, ins.Volume);
  WriteEnvelopePoints(out, ins.Panning);
  out.U8(CountOf(ins.Volume));
  out.U8(CountOf(ins.Panning));
  out.U8(ins.Volume.Sustain);
  out.U8(ins.Volume.LoopStart);
  out.U8(ins.Volume.LoopEnd);
  out.U8(ins.Panning.Sustain);
  out.U8(ins.Panning.LoopStart);
  out.U8(ins.Panning.LoopEnd);
  out.U8(ins.Volume.Type);
  out.U8(ins.Panning.Type);
  for (std::uint8_t v : ins.Vibrato) out.U8(v);
  out.U16LE(ins.Fadeout);
}

// All headers come before the first data byte, so a wrong length in one header shifts the data of
// the samples after it.
void WriteSamples(ByteWriter& out, const XMInstrumentDraft& ins) {
  for (const XMSampleDraft& s : ins.Samples) WriteSampleHeader(out, s, ins.SampleHeaderSize);
  for (const XMSampleDraft& s : ins.Samples) out.Bytes(DeltaCode(s.Values, s.Sixteen));
}

}  // namespace

// Differences wrap to the sample width: 100 followed by -100 gives -200, stored as 0x38, and a
// decoder adding modulo 256 gets 0x9C, which is -100 again.
std::vector<std::uint8_t> DeltaCode(const std::vector<int>& values, bool sixteen) {
  std::vector<std::uint8_t> out;
  int previous = 0;
  for (int v : values) {
    const int delta = v - previous;
    previous = v;
    out.push_back(static_cast<std::uint8_t>(delta & 0xFF));
    if (sixteen) out.push_back(static_cast<std::uint8_t>((delta >> 8) & 0xFF));
  }
  return out;
}

// An empty cell packs to 0x80, a lone note 97 to 0x81 0x61, and a cell with five non-zero bytes to
// those bytes without a mask. That last form needs a note below 0x80, or the note would read as a
// mask. If two entries name the same row and track, the later one wins.
std::vector<std::uint8_t> PackXMCells(int rows, int tracks, const std::vector<XMCell>& cells) {
  std::vector<std::uint8_t> out;
  for (int r = 0; r < rows; ++r) {
    for (int t = 0; t < tracks; ++t) {
      std::array<std::uint8_t, 5> c{};
      for (const XMCell& cell : cells)
        if (cell.Row == r && cell.Track == t)
          c = {cell.Note, cell.Instrument, cell.Volume, cell.Effect, cell.Param};
      if (std::all_of(c.begin(), c.end(), [](std::uint8_t b) { return b != 0; })) {
        out.insert(out.end(), c.begin(), c.end());
        continue;
      }
      std::uint8_t mask = 0x80;
      for (int i = 0; i < 5; ++i)
        if (c[i] != 0) mask = static_cast<std::uint8_t>(mask | (1 << i));
      out.push_back(mask);
      for (int i = 0; i < 5; ++i)
        if (c[i] != 0) out.push_back(c[i]);
    }
  }
  return out;
}

std::vector<std::uint8_t> BuildXM(const XMFileDraft& draft) {
  ByteWriter out;
  out.Bytes(draft.Id);
  Field(out, draft.Title, 20);
  out.U8(0x1A);
  if (draft.TrackerBytes)
    out.Bytes(std::span<const std::uint8_t>(*draft.TrackerBytes));
  else
    Field(out, draft.Tracker, 20);
  out.U16LE(0x0104);
  out.U32LE(draft.HeaderSizeField.value_or(draft.HeaderSize));
  std::vector<std::uint8_t> fields;
  {
    ByteWriter f;
    f.U16LE(draft.SongLength);
    f.U16LE(draft.Restart);
    f.U16LE(draft.Channels);
    f.U16LE(draft.PatternCountField.value_or(static_cast<std::uint16_t>(draft.Patterns.size())));
    f.U16LE(draft.InstrumentCountField.value_or(static_cast<std::uint16_t>(draft.Instruments.size())));
    f.U16LE(draft.Flags);
    f.U16LE(draft.Tempo);
    f.U16LE(draft.Bpm);
    std::array<std::uint8_t, 256> orders{};
    std::copy_n(draft.Orders.begin(), std::min<std::size_t>(draft.Orders.size(), 256), orders.begin());
    f.Bytes(std::span<const std::uint8_t>(orders));
    fields = f.Take();
  }
  // The size counts its own 4 bytes: 276 leaves 272, which is eight 16-bit fields plus 256 orders.
  // Other sizes cut or pad this block.
  const std::size_t header_bytes = draft.HeaderSize >= 4 ? draft.HeaderSize - 4 : 0;
  fields.resize(header_bytes, 0);
  out.Bytes(fields);

  for (const XMPatternDraft& p : draft.Patterns) {
    out.U32LE(9);
    out.U8(0);
    out.U16LE(p.Rows);
    out.U16LE(static_cast<std::uint16_t>(p.Packed.size()));
    out.Bytes(p.Packed);
  }
  for (const XMInstrumentDraft& ins : draft.Instruments) {
    const std::uint16_t count = ins.SampleCountField.value_or(static_cast<std::uint16_t>(ins.Samples.size()));
    // The written count decides, not the samples in the draft: a SampleCountField of 17 leaves out
    // the body and the samples.
    const bool with_body = count >= 1 && count <= 16;
    // 33 is the size of the fields up to the sample header size: 4 + 22 + 1 + 2 + 4. HeaderSize
    // changes the bytes really written, HeaderSizeField only what the file claims.
    const std::uint32_t header_size = ins.HeaderSize.value_or(with_body ? 263 : 33);
    ByteWriter h;
    h.U32LE(ins.HeaderSizeField.value_or(header_size));
    Field(h, ins.Name, 22);
    h.U8(0);
    h.U16LE(count);
    h.U32LE(ins.SampleHeaderSizeField.value_or(ins.SampleHeaderSize));
    if (with_body) WriteInstrumentBody(h, ins);
    std::vector<std::uint8_t> header = h.Take();
    header.resize(header_size, 0);
    out.Bytes(header);
    if (with_body) WriteSamples(out, ins);
  }
  return out.Take();
}

std::vector<std::uint8_t> BuildXI(const XIFileDraft& draft) {
  const XMInstrumentDraft& ins = draft.Instrument;
  ByteWriter out;
  out.Bytes(draft.Id);
  Field(out, ins.Name, 22);
  out.U8(0x1A);
  Field(out, "FastTracker v2.00", 20);
  out.U16LE(0x0102);
  WriteInstrumentBody(out, ins);
  out.Zeros(22);
  out.U16LE(ins.SampleCountField.value_or(static_cast<std::uint16_t>(ins.Samples.size())));
  // Sample headers are 40 bytes here whatever the draft's SampleHeaderSize says.
  for (const XMSampleDraft& s : ins.Samples) WriteSampleHeader(out, s, 40);
  for (const XMSampleDraft& s : ins.Samples) out.Bytes(DeltaCode(s.Values, s.Sixteen));
  return out.Take();
}

RecordingHost::RecordingHost() {
  SetModuleFileHost(this);
  InstallShellServices(this);
}

// Clears both registrations, so no global pointer outlives the host. Hosts must not overlap, since
// an earlier one is not put back.
RecordingHost::~RecordingHost() {
  SetModuleFileHost(nullptr);
  InstallShellServices(nullptr);
}

void RecordingHost::ShowMessage(std::string_view text, MessageIcon icon, bool /*owned*/) {
  Messages.push_back({std::string(text), icon});
}

// Answers are used up in order, and an empty queue means No, so a test has to queue a Yes
// explicitly.
bool RecordingHost::AskYesNo(std::string_view question) {
  Questions.emplace_back(question);
  if (Answers.empty()) return false;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool RecordingHost::Showed(std::string_view text) const {
  return std::any_of(Messages.begin(), Messages.end(), [&](const Message& m) { return m.Text == text; });
}

// FT2Mode is set on both sides of InitModuleData, so the requested mode holds during that call and
// after it. The locks are created only once and kept for later tests.
void ResetSongForTest(bool ft2) {
  if (!AudioLock) CreateAudioLocks();
  SuspendCount = 0;
  FT2Mode = ft2;
  TrackCount = 16;
  InitModuleData();
  FT2Mode = ft2;
  if (ft2) ResetModule(kResetAll);
  BuildSampleHeaderPointers(ft2);
}

}  // namespace sorv::test
