/*
 * Adapts the offline renderer to the interface the song's exporters call. OpenRender turns a
 * request into renderer settings and returns an owned EngineSongRenderer, which renders one block
 * per RenderFrames call. MixRate and OpenRender clamp to the same limits, so a rate taken from the
 * first reaches the renderer unchanged.
 */
#include "tracker/engine/song_render_source.h"

#include <algorithm>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/offline_render.h"
#include "tracker/engine/player.h"

namespace sorv {

namespace {

// The rates the offline renderer accepts; the encoder must be told the rate that is rendered.
constexpr std::int32_t kLowestRate = 1000;
constexpr std::int32_t kHighestRate = 768000;

class EngineSongRenderer : public SongRenderer {
 public:
  explicit EngineSongRenderer(const OfflineRenderSettings& settings) : renderer_(settings) {}
  std::size_t RenderFrames(std::span<std::int16_t> out) override {
    // A negative result becomes 0 frames; cast directly, -1 would turn into a huge size_t.
    return static_cast<std::size_t>(std::max(renderer_.RenderBlock(out), 0));
  }
  std::uint16_t PlayOrder() const override { return sorv::PlayOrder; }

 private:
  OfflineRenderer renderer_;
};

}  // namespace

std::uint32_t EngineRenderSource::MixRate() {
  return static_cast<std::uint32_t>(std::clamp(sorv::MixRate, kLowestRate, kHighestRate));
}

std::uint32_t EngineRenderSource::MixBlockFrames() {
  return static_cast<std::uint32_t>(std::max(sorv::BlockFrames, 1));
}

std::unique_ptr<SongRenderer> EngineRenderSource::OpenRender(const SongRenderRequest& request) {
  OfflineRenderSettings settings;
  // Clamped while still unsigned, so a rate above the int32 range ends at 768000 instead of going
  // negative in the cast.
  settings.Rate =
      static_cast<std::int32_t>(std::clamp<std::uint32_t>(request.Rate, kLowestRate, kHighestRate));
  settings.BlockFrames = static_cast<std::int32_t>(request.BlockFrames);
  settings.FirstOrder = request.FirstOrder;
  settings.FirstRow = 0;
  settings.LastOrder = request.LastOrder;
  return std::make_unique<EngineSongRenderer>(settings);
}

void InstallEngineRenderSource() {
  static EngineRenderSource source;
  InstallRenderSource(&source);
}

}  // namespace sorv
