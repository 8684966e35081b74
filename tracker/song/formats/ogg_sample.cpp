/*
 * Decodes Ogg Vorbis data to interleaved 16-bit stereo and stores it in a sample slot. Bytes are
 * pulled from a source callback in chunks and pass through libogg's sync layer (pages) and stream
 * layer (packets) to libvorbis, whose float output is converted and appended to one growing
 * buffer. Streams chained in one file are decoded one after another into that buffer. The slot is
 * changed only after the whole decode has succeeded.
 */
#include "tracker/song/formats/ogg_sample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"
#include "tracker/song/vorbis_library.h"

namespace sorv {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr float kLowest = -32768.0f;
constexpr float kHighest = 32767.0f;

std::int16_t RoundSaturated(float value) {
  // NaN goes to the top of the range, as in the SSE form.
  if (!(value <= kHighest)) return 32767;
  if (value < kLowest) return -32768;
  return static_cast<std::int16_t>(std::nearbyint(value));
}

// The decoding state of one logical stream, cleared in the reverse order of its set-up.
struct StreamDecoder {
  explicit StreamDecoder(int serial) : stream(serial) {}
  OggStream stream;
  // The order of the members matters: libvorbis keeps a pointer to the info in its DSP state, and
  // the block refers to the DSP state, so each must outlive what follows it.
  VorbisInfo info;
  VorbisComment comment;
  VorbisDsp dsp;
  VorbisBlock block;
};

class Decoder {
 public:
  // Holds the source by reference, so it must outlive the decoder. An object serves for one Run,
  // which moves the result out.
  Decoder(const OggByteSource& read, std::size_t max_bytes) : read_(read), max_bytes_(max_bytes) {}

  OggDecodeResult Run() {
    try {
      // NextStream gives false both at a normal end and on a failure; the status tells them apart,
      // staying Done in the first case.
      while (result_.Status == OggDecodeStatus::Done && NextStream()) {
      }
    } catch (const std::bad_alloc&) {
      result_.Status = OggDecodeStatus::OutOfMemory;
    }
    return std::move(result_);
  }

 private:
  // Reads up to one chunk into the sync layer; the byte count read.
  std::size_t ReadChunk() {
    char* buffer = ogg_sync_buffer(sync_.get(), kReadChunk);
    if (buffer == nullptr) throw std::bad_alloc();
    // The cap keeps a source that reports more than it was offered from having the sync layer
    // count bytes beyond the chunk.
    const std::size_t bytes = std::min(read_(std::span<char>(buffer, kReadChunk)), kReadChunk);
    ogg_sync_wrote(sync_.get(), static_cast<long>(bytes));
    return bytes;
  }

  bool Fail() {
    result_.Status = OggDecodeStatus::ReadError;
    return false;
  }

  // Decodes the stream that starts at the next page; false when the file is done or broken.
  bool NextStream() {
    ogg_page page;
    const std::size_t bytes = ReadChunk();
    // After at least one stream, a short read that completes no page is the normal end of the
    // file. A full chunk without a page at its start is an error.
    if (ogg_sync_pageout(sync_.get(), &page) != 1) {
      // A file in which no stream starts at all is no Ogg file, short or not.
      if (bytes < kReadChunk && streams_ > 0) return false;
      return Fail();
    }
    const int serial = ogg_page_serialno(&page);
    ++streams_;
    StreamDecoder d(serial);
    ogg_packet packet;
    // The first page must yield the identification header as its first packet; a stream of another
    // codec fails at the header check.
    if (ogg_stream_pagein(d.stream.get(), &page) != 0) return Fail();
    if (ogg_stream_packetout(d.stream.get(), &packet) != 1) return Fail();
    if (vorbis_synthesis_headerin(d.info.get(), d.comment.get(), &packet) != 0) return Fail();

    // The identification header is in; the comment and setup headers are still due. They may share
    // a page or stretch over several, so pages are fed in until both are complete.
    int headers = 1;
    while (headers < 3) {
      const int got = ogg_sync_pageout(sync_.get(), &page);
      if (got == 1) {
        // Pages of other streams multiplexed into the file are not ours; pagein refuses them.
        ogg_stream_pagein(d.stream.get(), &page);
        while (headers < 3) {
          const int out = ogg_stream_packetout(d.stream.get(), &packet);
          if (out == 0) break;
          // A gap is fatal here, unlike in the audio below, because nothing can be decoded without
          // complete headers.
          if (out < 0) return Fail();
          if (vorbis_synthesis_headerin(d.info.get(), d.comment.get(), &packet) != 0) return Fail();
          ++headers;
        }
      } else if (got == 0) {
        if (ReadChunk() == 0) return Fail();
      }
    }
    // The first stream sets the rate for the whole sample.
    if (result_.Sample.Rate == 0) result_.Sample.Rate = static_cast<std::uint32_t>(d.info.get()->rate);

    if (!d.dsp.InitSynthesis(d.info.get())) return Fail();
    if (!d.block.Init(d.dsp)) return Fail();
    // A mono stream has no pcm[1], so its one channel goes to both sides. Of more than two
    // channels the first two are taken.
    const bool mono = d.info.get()->channels < 2;

    bool end = false;
    while (!end) {
      const int got = ogg_sync_pageout(sync_.get(), &page);
      if (got == 0) {
        // Running out of bytes before the end-of-stream page is no error: a file cut short keeps
        // what was decoded up to there.
        if (ReadChunk() == 0) end = true;
        continue;
      }
      if (got < 0) continue;  // a hole: the sync layer has skipped to the next page
      if (ogg_page_serialno(&page) != serial) continue;
      ogg_stream_pagein(d.stream.get(), &page);
      for (;;) {
        const int out = ogg_stream_packetout(d.stream.get(), &packet);
        if (out == 0) break;
        // Lost data between packets; decoding goes on with the next one.
        if (out < 0) continue;
        if (vorbis_synthesis(d.block.get(), &packet) == 0)
          vorbis_synthesis_blockin(d.dsp.get(), d.block.get());
        float** pcm = nullptr;
        int frames = 0;
        // libvorbis hands out what is ready and keeps it until vorbis_synthesis_read reports it
        // consumed, so both calls are needed for the loop to come to an end. The first audio
        // packet yields no frames, as blocks overlap.
        while ((frames = vorbis_synthesis_pcmout(d.dsp.get(), &pcm)) > 0) {
          if (!Append(pcm[0], mono ? pcm[0] : pcm[1], static_cast<std::size_t>(frames))) return false;
          vorbis_synthesis_read(d.dsp.get(), frames);
        }
      }
      // Checked after the page's packets have been decoded, since the last page carries audio too.
      if (ogg_page_eos(&page)) end = true;
    }
    return true;
  }

  bool Append(const float* left, const float* right, std::size_t frames) {
    std::vector<std::int16_t>& out = result_.Sample.Frames;
    const std::size_t bytes = out.size() * 2;
    // A frame takes 4 bytes. With a limit of 1000 and 600 bytes held, 100 more frames fit and 101
    // are refused. The inner min keeps the unsigned subtraction from wrapping, and dividing the
    // room avoids an overflow from multiplying the frames.
    if (frames > (max_bytes_ - std::min(bytes, max_bytes_)) / 4) {
      result_.Status = OggDecodeStatus::OutOfMemory;
      return false;
    }
    const std::size_t at = out.size();
    out.resize(at + frames * 2);
    InterleaveFloatTo16(std::span(out).subspan(at), left, right, 32767.0f, frames);
    return true;
  }

  const OggByteSource& read_;
  std::size_t max_bytes_;
  OggSync sync_;
  OggDecodeResult result_;
  int streams_ = 0;
};

// The decoded frames become the staged sample's data; the old data is taken out of playback first and freed
// once the new one is in place.
bool StoreSample(const DecodedOggSample& decoded, StagedSample& staged, const char* file_name) {
  const std::size_t length = decoded.Frames.size() * sizeof(std::int16_t);
  // Allocated before the staged sample is changed, so a failure leaves it as it was.
  SampleBlock block = SampleBlock::Allocate(length);
  if (!block) return false;
  std::memcpy(block.Frames(), decoded.Frames.data(), length);
  // Starts from the present shape so that fields not set here keep their values.
  SampleShape shape = staged.Shape();
  shape.Channels = 2;
  shape.BytesPerSample = 2;
  shape.BytesPerFrame = 4;
  shape.LoopType = 0;
  shape.LoopEnd = 0;
  shape.Frames = static_cast<std::uint32_t>(decoded.FrameCount());
  shape.Length = static_cast<std::uint32_t>(length);
  shape.Rate = decoded.Rate;
  staged.SetShape(shape);
  staged.DefaultVolume();
  staged.Name = SampleTitleFromFile(file_name, staged.NameWidth());
  staged.SetData(std::move(block));
  CommitSample(staged);
  return true;
}

}  // namespace

void InterleaveFloatTo16(std::span<std::int16_t> dest, const float* left, const float* right, float scale,
                         std::size_t count, bool sse) {
  // Limited to the whole left/right pairs that `dest` can hold; `left` and `right` must each have
  // that many values.
  count = std::min(count, dest.size() / 2);
  std::int16_t* out = dest.data();
  std::size_t i = 0;
  if (sse) {
    const __m128 factor = _mm_set1_ps(scale);
    const __m128 lowest = _mm_set1_ps(kLowest);
    const __m128 highest = _mm_set1_ps(kHighest);
    auto convert = [&](__m128 values) {
      // Clamped before the conversion: a value beyond the 32-bit range would come back as the lowest one.
      values = _mm_max_ps(_mm_min_ps(_mm_mul_ps(values, factor), highest), lowest);
      const __m128i words = _mm_cvttps_epi32(values);
      // Both halves of the result hold the same four words; the callers store only the lower half
      // or part of it.
      return _mm_packs_epi32(words, words);
    };
    for (; i + 2 <= count; i += 2) {
      const __m128 frames = _mm_setr_ps(left[i], right[i], left[i + 1], right[i + 1]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), convert(frames));
    }
    // An odd last frame: with a count of 5 the loop handles frames 0 to 3, and frame 4 goes to
    // out[8] and out[9]. Only 4 bytes are written, as a full 8-byte store could run past the end
    // of `dest`.
    if (i < count) {
      const __m128i packed = convert(_mm_setr_ps(left[i], right[i], 0.0f, 0.0f));
      const auto pair = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
      std::memcpy(out + 2 * i, &pair, sizeof(pair));
    }
    return;
  }
  for (; i < count; ++i) {
    out[2 * i] = RoundSaturated(left[i] * scale);
    out[2 * i + 1] = RoundSaturated(right[i] * scale);
  }
}

OggDecodeResult DecodeOggVorbis(const OggByteSource& read, std::size_t max_bytes) {
  return Decoder(read, max_bytes).Run();
}

OggDecodeResult DecodeOggVorbis(std::span<const std::uint8_t> image, std::size_t max_bytes) {
  std::size_t at = 0;
  const OggByteSource read = [&](std::span<char> out) {
    // `at` never passes the image's size, so the subtraction cannot wrap. Once the image is used
    // up this gives 0, which the decoder takes as the end of input.
    const std::size_t n = std::min(out.size(), image.size() - at);
    if (n != 0) std::memcpy(out.data(), image.data() + at, n);
    at += n;
    return n;
  };
  return DecodeOggVorbis(read, max_bytes);
}

std::int32_t ImportOggSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                             std::int32_t /*xm_mode*/, std::int32_t /*reserved*/, std::int32_t /*limit*/) {
  // The library must be loaded before the decoder calls into it. The result is 1 for a stored
  // sample and 0 for every refusal, of which only read and memory errors show a message.
  if (file_name == nullptr || !LoadVorbis()) return 0;
  std::optional<StagedSample> staged = StageSample(instrument, sample, FT2Mode);
  if (!staged) return 0;
  std::ifstream in(std::filesystem::path(file_name), std::ios::binary);
  if (!in) return 0;
  const OggByteSource read = [&](std::span<char> out) {
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    // The last chunk is usually short and sets the stream's fail state; gcount still tells how
    // many bytes arrived, and later reads give 0.
    return static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
  };
  OggDecodeResult result = DecodeOggVorbis(read);
  in.close();
  switch (result.Status) {
    case OggDecodeStatus::ReadError:
      GetModuleFileHost().ShowMessage(Text(TextKey::ReadErrorText), MessageIcon::Warning, true);
      return 0;
    case OggDecodeStatus::OutOfMemory:
      GetModuleFileHost().ShowMessage(Text(TextKey::OutOfMemoryText), MessageIcon::Error, true);
      return 0;
    case OggDecodeStatus::Done:
      break;
  }
  // A valid file without audio leaves the slot's present sample in place.
  if (result.Sample.FrameCount() == 0) return 0;
  if (!StoreSample(result.Sample, *staged, file_name)) {
    GetModuleFileHost().ShowMessage(Text(TextKey::OutOfMemoryText), MessageIcon::Error, true);
    return 0;
  }
  return 1;
}

}  // namespace sorv
