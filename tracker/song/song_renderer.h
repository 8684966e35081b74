#pragma once
// How the song's exporters render the song offline without knowing the engine: the engine installs a render
// source at start-up; without one nothing is rendered and an export holds no audio.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sorv {

struct SongRenderRequest {
  std::uint32_t Rate = 44100;
  // Frames of one block; RenderFrames is never asked for more.
  std::uint32_t BlockFrames = 1024;
  std::uint16_t FirstOrder = 0;
  std::uint16_t LastOrder = 0;
  // The "New engine" option: the multiprocessor mix.
  bool NewEngine = false;
};

// One offline render of the song. While it exists the output device plays nothing and the player belongs to
// the render (PlayState 4); destroying it gives both back.
class SongRenderer {
 public:
  virtual ~SongRenderer() = default;
  // Renders up to out.size() / 2 frames of interleaved 16-bit stereo and returns the frames written: fewer
  // than asked in the block where the song ends, 0 once it has ended.
  virtual std::size_t RenderFrames(std::span<std::int16_t> out) = 0;
  // The order position being played.
  virtual std::uint16_t PlayOrder() const = 0;
};

class SongRenderSource {
 public:
  virtual ~SongRenderSource() = default;
  virtual std::uint32_t MixRate();
  // The mixer's block length in frames.
  virtual std::uint32_t MixBlockFrames() { return 1024; }
  // Stops playback and prepares the render; nullptr when the song cannot be rendered.
  virtual std::unique_ptr<SongRenderer> OpenRender(const SongRenderRequest& /*request*/) { return nullptr; }
};

SongRenderSource& RenderSource();
// nullptr puts the default back; the source must outlive its use.
void InstallRenderSource(SongRenderSource* source);

}  // namespace sorv
