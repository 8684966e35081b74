/*
 * Carries out cuts, pastes, format changes and header changes on one sample of the song, and
 * translates sample data to and from a WAV image. The edits share one path: ReadSampleFields
 * checks the reference and copies the header, the edit changes that copy, and StoreBack or
 * WriteFields puts it back under the audio lock. DataSlot and WriteFields index the song's arrays
 * without a check, so ReadSampleFields has to succeed first. The song holds 8-bit data signed and
 * the WAV image holds it unsigned, so FlipSign8 runs once in each direction.
 */
#include "tracker/editors/sample/sample_edits.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/wav.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

constexpr std::uint16_t kPcm = 1;
// The two modes scale volume differently, so a paste into a sample with volume 0 picks its default
// by mode.
constexpr std::uint32_t kPoolDefaultVolume = 0x8000;
constexpr std::uint32_t kXMDefaultVolume = 64;

// Little-endian read without a bounds check: the caller makes sure that at + 1 lies inside the
// span.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Each byte is widened before its shift, because a byte promoted to int and shifted by 24 could
// reach the sign bit.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// Returns a reference to the song's own pointer, so assigning to it replaces the sample's block;
// the old block is not freed here.
std::uint8_t*& DataSlot(const SampleRef& r) {
  return r.FT2 ? XMSampleData[r.Instrument][r.Sample] : SampleData[r.Sample];
}

// For a 16-bit field 70000 becomes 65535, where a plain cast would wrap it to 4464.
template <class T>
T Held(std::uint32_t v) {
  return static_cast<T>(std::min<std::uint32_t>(v, std::numeric_limits<T>::max()));
}

// Both header layouts take the fields alike; what a narrower field cannot hold is held at its largest.
template <class Header>
void Assign(Header& h, const SampleFields& f) {
  h.Length = f.Length;
  h.Frames = f.Frames;
  h.Rate = Held<decltype(h.Rate)>(f.Rate);
  h.LoopStart = f.LoopStart;
  h.LoopEnd = f.LoopEnd;
  h.Volume = Held<decltype(h.Volume)>(f.Volume);
  h.BytesPerSample = f.BytesPerSample;
  h.Channels = f.Channels;
  h.BytesPerFrame = f.BytesPerFrame;
  h.LoopType = f.LoopType;
}

// Writes the fields into the sample's header (not the data pointer); the caller holds the audio lock.
void WriteFields(const SampleRef& r, const SampleFields& f) {
  if (r.FT2)
    Assign(XMSamples[r.Instrument][r.Sample], f);
  else
    Assign(Samples[r.Sample], f);
}

// Puts the edited header and data block into the song in one step under the audio lock.
void StoreBack(const SampleRef& r, const SampleFields& f, std::uint8_t* data) {
  // One lock spans both writes, so whoever takes the lock next never finds the new length beside
  // the old block.
  AudioLockGuard lock;
  WriteFields(r, f);
  DataSlot(r) = data;
}

// A new block holding `bytes` copied from `source` (the spare bytes around it zero).
std::uint8_t* CopyBlock(const std::uint8_t* source, std::size_t bytes) {
  // Null means the allocation failed. Otherwise Release hands the block to the caller, who must
  // store it in the song or free it.
  SampleBlock block = SampleBlock::Allocate(bytes);
  if (!block) return nullptr;
  if (bytes != 0) std::memcpy(block.Frames(), source, bytes);
  return block.Release();
}

}  // namespace

SampleRef CurrentSampleRef() {
  return SampleRef{static_cast<std::uint8_t>(CurInstrument), CurSample, FT2Mode};
}

bool SampleRefValid(const SampleRef& r) {
  if (r.FT2) return r.Instrument >= 1 && r.Instrument <= 128 && r.Sample < kXMSamplesPerInstrument;
  return r.Sample <= kPoolSamples;
}

// The fields are a copy, but Data points at the song's live block, so it must not be used once
// that block has been replaced or freed.
std::optional<SampleFields> ReadSampleFields(const SampleRef& r) {
  if (!SampleRefValid(r)) return std::nullopt;
  SampleFields f;
  if (r.FT2) {
    const TXMSampleHeader& h = XMSamples[r.Instrument][r.Sample];
    f = {h.Length,         h.Frames,   h.Rate,          h.LoopStart, h.LoopEnd, h.Volume,
         h.BytesPerSample, h.Channels, h.BytesPerFrame, h.LoopType,  nullptr};
  } else {
    const TSampleHeader& h = Samples[r.Sample];
    f = {h.Length,         h.Frames,   h.Rate,
         h.LoopStart,      h.LoopEnd,  h.Volume,
         h.BytesPerSample, h.Channels, static_cast<std::uint8_t>(h.BytesPerFrame),
         h.LoopType,       nullptr};
  }
  f.Data = DataSlot(r);
  return f;
}

// Each loop point moves back by the cut length when the cut ends before it, and stays when the cut
// starts at or after it. A cut that reaches over a point sets it to 0 and turns the loop off. Loop
// 100 to 200 with [20, 50) cut becomes 70 to 170; with [150, 250) cut, End drops to 0, Start
// follows it and the type becomes 0.
LoopPoints LoopAfterCut(LoopPoints loop, std::uint32_t s, std::uint32_t e, std::uint32_t frames) {
  const std::int64_t cut = std::int64_t{e} - s;
  if (e < loop.End) {
    loop.End -= cut;
  } else if (s < loop.End) {
    loop.End = 0;
    loop.Type = 0;
  }
  if (e < loop.Start) {
    loop.Start -= cut;
  } else if (s < loop.Start) {
    loop.Start = 0;
    loop.Type = 0;
  }
  // The points are signed 64-bit so that the subtractions above cannot wrap; here End is brought
  // back into the frames that remain, and an empty or inverted loop is then collapsed and switched
  // off.
  loop.End = std::clamp<std::int64_t>(loop.End, 0, frames);
  if (loop.Start >= loop.End) {
    loop.Start = loop.End;
    loop.Type = 0;
  }
  return loop;
}

std::vector<std::uint8_t> BuildClipboardWave(const SampleRef& r, std::uint32_t start, std::uint32_t end) {
  const std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f || f->Data == nullptr || f->BytesPerFrame == 0) return {};
  // Takes the smaller of the header's count and what the bytes hold: Frames 100 with Length 150 at
  // 2 bytes per frame gives 75, so the copy stays inside the block.
  const std::uint32_t frames = std::min(f->Frames, f->Length / f->BytesPerFrame);
  end = std::min(end, frames);
  start = std::min(start, end);
  if (start == end) {
    start = 0;
    end = frames;
  }
  const std::size_t bytes = std::size_t{end - start} * f->BytesPerFrame;
  const auto header = BuildWAVHeader(r.Instrument, r.Sample, static_cast<std::uint32_t>(bytes), r.FT2);
  std::vector<std::uint8_t> wave(header.begin(), header.end());
  // An empty range still says so in the header: a header whose length 0 would mean "the whole sample".
  if (bytes == 0) {
    // With no data the RIFF size is the 44 header bytes less the 8 of the tag and the size field
    // itself, which is 36; bytes 40 to 43 are the data chunk's size.
    wave[4] = 36;
    wave[5] = wave[6] = wave[7] = 0;
    wave[40] = wave[41] = wave[42] = wave[43] = 0;
  }
  const std::uint8_t* from = f->Data + std::size_t{start} * f->BytesPerFrame;
  wave.insert(wave.end(), from, from + bytes);
  // Only the bytes after the header are flipped, and only in the image, so the song's data keeps
  // its sign.
  if (f->BytesPerSample == 1) FlipSign8(std::span<std::uint8_t>(wave).subspan(kWAVHeaderBytes));
  return wave;
}

std::optional<ClipboardWave> ReadClipboardWave(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  // The RIFF size may claim more than the block holds; the block is what counts.
  const std::size_t riff_end = std::min<std::size_t>(b.size(), std::size_t{U32(b, 4)} + 8);
  std::optional<ClipboardWave> format;
  std::optional<std::span<const std::uint8_t>> data;
  std::size_t at = 12;
  // Needing 8 bytes for a chunk header keeps the size read in bounds and body at or below
  // riff_end, so the subtractions below cannot wrap.
  while (at + 8 <= riff_end) {
    const std::size_t size = U32(b, at + 4);
    const std::size_t body = at + 8;
    const std::size_t avail = std::min(size, riff_end - body);
    // The first format chunk and the first data chunk count, in either order; later ones are
    // skipped like unknown chunks.
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && !format) {
      if (avail < 16) return std::nullopt;
      ClipboardWave w;
      const std::uint16_t tag = U16(b, body);
      w.Channels = U16(b, body + 2);
      w.Rate = U32(b, body + 4);
      w.BlockAlign = U16(b, body + 12);
      w.Bits = U16(b, body + 14);
      // The block align must match channels and bits exactly, which also rules out 0 as the
      // divisor used at the end.
      if (tag != kPcm || (w.Bits != 8 && w.Bits != 16) || (w.Channels != 1 && w.Channels != 2) ||
          w.BlockAlign != w.Channels * (w.Bits / 8))
        return std::nullopt;
      format = w;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && !data) {
      data = b.subspan(body, avail);
    }
    // A chunk claiming more than is left ends the walk, after its available part has been used.
    // Otherwise the next chunk starts on an even offset, so a 5-byte body is followed by one pad
    // byte.
    if (size > riff_end - body) break;
    at = body + size + (size & 1);
  }
  if (!format || !data) return std::nullopt;
  // A trailing part of a frame is dropped: 10 bytes at 4 per frame leave 8.
  format->Data = data->first(data->size() / format->BlockAlign * format->BlockAlign);
  return format;
}

bool CutSampleFrames(const SampleRef& r, std::uint32_t start, std::uint32_t end) {
  std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f || f->Data == nullptr || f->BytesPerFrame == 0) return false;
  const std::uint32_t frames = std::min(f->Frames, f->Length / f->BytesPerFrame);
  end = std::min(end, frames);
  start = std::min(start, end);
  if (start == end) return false;
  // From here the function owns the block, so each later exit either stores it back or frees it.
  std::uint8_t* old = DetachSample(r.Instrument, r.Sample, r.FT2);
  if (old == nullptr) return false;
  const std::size_t bpf = f->BytesPerFrame;
  const std::size_t head = std::size_t{start} * bpf;
  const std::size_t cut = std::size_t{end - start} * bpf;
  const std::size_t length = f->Length - cut;
  std::uint8_t* data = nullptr;
  // When less than one whole frame would remain, no block is built and the sample ends with a null
  // pointer and zero length.
  if (length / bpf > 0) {
    // Copies the first `length` bytes of the old block, which puts the head in place; the memcpy
    // below then overwrites everything from the cut on with the old tail.
    data = CopyBlock(old, length);
    if (data == nullptr) {  // no memory: the sample stays as it was
      StoreBack(r, *f, old);
      return false;
    }
    std::memcpy(data + head, old + head + cut, length - head);
  }
  SampleBlock::Free(old);
  f->Length = data != nullptr ? static_cast<std::uint32_t>(length) : 0;
  f->Frames = static_cast<std::uint32_t>(f->Length / bpf);
  const LoopPoints loop = LoopAfterCut({f->LoopStart, f->LoopEnd, f->LoopType}, start, end, f->Frames);
  f->LoopStart = static_cast<std::uint32_t>(loop.Start);
  f->LoopEnd = static_cast<std::uint32_t>(loop.End);
  f->LoopType = loop.Type;
  StoreBack(r, *f, data);
  return true;
}

// Works on its own copy of the clipboard data. That copy becomes the sample's block when the
// sample is empty; otherwise it is merged into a new block and freed.
std::optional<PasteOutcome> PasteClipboardWave(const SampleRef& r, const ClipboardWave& wave,
                                               std::uint32_t sel_start, std::uint32_t sel_end) {
  std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f || wave.Data.empty() || wave.BlockAlign == 0) return std::nullopt;
  // The clipboard's data in the song's signed form.
  std::uint8_t* clip = CopyBlock(wave.Data.data(), wave.Data.size());
  if (clip == nullptr) return std::nullopt;
  std::uint32_t clip_length = static_cast<std::uint32_t>(wave.Data.size());
  const int clip_bps = wave.Bits / 8;
  if (clip_bps == 1) FlipSign8({clip, clip_length});
  PasteOutcome out;
  if (f->Data == nullptr || f->BytesPerFrame == 0) {
    std::uint8_t* old = DetachSample(r.Instrument, r.Sample, r.FT2);
    SampleBlock::Free(old);
    f->Length = clip_length;
    f->Channels = static_cast<std::uint8_t>(wave.Channels);
    f->BytesPerFrame = static_cast<std::uint8_t>(wave.BlockAlign);
    f->BytesPerSample = static_cast<std::uint8_t>(clip_bps);
    f->Rate = wave.Rate;
    if (f->Volume == 0) f->Volume = r.FT2 ? kXMDefaultVolume : kPoolDefaultVolume;
    f->Frames = clip_length / f->BytesPerFrame;
    StoreBack(r, *f, clip);
    out.NewSample = true;
    out.SelStart = 0;
    out.SelEnd = r.FT2 ? 0 : f->Frames;
    return out;
  }
  if (clip_bps != f->BytesPerSample || wave.Channels != f->Channels) {
    bool converted = true;
    // Bits go first, so the channel conversion can already use the sample's own bytes per sample.
    // Both converters may change the block and its length, which is why sizes are computed only
    // afterwards.
    if (clip_bps != f->BytesPerSample) converted = ConvertSampleBits(clip, clip_length, clip_bps);
    if (converted && wave.Channels != f->Channels)
      converted = ConvertSampleChannels(clip, clip_length, f->BytesPerSample, wave.Channels);
    if (!converted) {
      SampleBlock::Free(clip);
      return std::nullopt;
    }
  }
  const std::size_t bpf = f->BytesPerFrame;
  const std::uint32_t frames = std::min(f->Frames, f->Length / f->BytesPerFrame);
  sel_end = std::min(sel_end, frames);
  sel_start = std::min(sel_start, sel_end);
  // Sizes for a 16-bit mono sample of 100 frames with 5 frames pasted over [10, 20): head 20,
  // pasted 10, tail 160, so 190 bytes or 95 frames, and the new selection is 10 to 15.
  const std::size_t pasted_frames = clip_length / bpf;
  const std::size_t pasted = pasted_frames * bpf;
  const std::size_t head = std::size_t{sel_start} * bpf;
  const std::size_t tail_from = std::size_t{sel_end} * bpf;
  const std::size_t tail = f->Length - tail_from;
  const std::size_t length = head + pasted + tail;
  // Length is a 32-bit header field, so a larger result is refused before the sample is touched.
  if (pasted == 0 || length > 0xFFFFFFFFu) {
    SampleBlock::Free(clip);
    return std::nullopt;
  }
  // Allocated before DetachSample, so running out of memory leaves the song's sample in place.
  SampleBlock block = SampleBlock::Allocate(length);
  if (!block) {
    SampleBlock::Free(clip);
    return std::nullopt;
  }
  std::uint8_t* old = DetachSample(r.Instrument, r.Sample, r.FT2);
  if (old == nullptr) {
    SampleBlock::Free(clip);
    return std::nullopt;
  }
  std::uint8_t* data = block.Release();
  std::memcpy(data, old, head);
  std::memcpy(data + head, clip, pasted);
  std::memcpy(data + head + pasted, old + tail_from, tail);
  SampleBlock::Free(old);
  SampleBlock::Free(clip);
  f->Length = static_cast<std::uint32_t>(length);
  f->Frames = static_cast<std::uint32_t>(length / bpf);
  StoreBack(r, *f, data);
  out.SelStart = sel_start;
  out.SelEnd = static_cast<std::uint32_t>(sel_start + pasted_frames);
  return out;
}

bool ChangeSampleFormat(const SampleRef& r, FormatField field, int value, bool convert) {
  std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f || (value != 1 && value != 2)) return false;
  std::uint8_t* data = DetachSample(r.Instrument, r.Sample, r.FT2);
  const int current = field == FormatField::Bits ? f->BytesPerSample : f->Channels;
  // Values are only 1 or 2, so a differing current value already tells the converter which way to
  // go.
  if (convert && data != nullptr && current != value && f->Frames > 0) {
    const bool done = field == FormatField::Bits
                          ? ConvertSampleBits(data, f->Length, current)
                          : ConvertSampleChannels(data, f->Length, f->BytesPerSample, current);
    if (!done) {
      StoreBack(r, *f, data);
      return false;
    }
  }
  if (field == FormatField::Bits)
    f->BytesPerSample = static_cast<std::uint8_t>(value);
  else
    f->Channels = static_cast<std::uint8_t>(value);
  f->BytesPerFrame = static_cast<std::uint8_t>(f->BytesPerSample * f->Channels);
  // Without conversion only the frame count changes: 200 bytes of 8-bit mono read as 16-bit become
  // 100 frames.
  f->Frames = f->Length / f->BytesPerFrame;
  StoreBack(r, *f, data);
  return true;
}

void SetSampleRate(const SampleRef& r, std::uint32_t rate) {
  std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f) return;
  f->Rate = rate;
  AudioLockGuard lock;
  WriteFields(r, *f);
}

void SetSampleLoopType(const SampleRef& r, std::uint8_t type) {
  std::optional<SampleFields> f = ReadSampleFields(r);
  if (!f) return;
  AudioLockGuard lock;
  // Type 2 keeps the direction of running voices; for the others the reverse bit is cleared under
  // the same lock that covers the type change.
  if (type != 2) {
    for (TTrackVoices& block : VoiceBlocks)
      for (TVoice& v : block.Voices) {
        // In FT2 mode instrument and sample must both match; in module mode the sample number
        // decides, and voices with Preview equal to 1 are left out.
        const bool plays = r.FT2 ? v.Instrument == r.Instrument && v.Sample == r.Sample
                                 : v.Preview != 1 && v.Sample == r.Sample;
        if (plays) v.Flags = static_cast<std::uint8_t>(v.Flags & ~kVoiceReverse);
      }
  }
  f->LoopType = type;
  WriteFields(r, *f);
}

}  // namespace sorv
