#pragma once
// The engine's offline render offered to the song's exporters: each render is an OfflineRenderer over the
// whole song at the mixing rate, in the block length the exporter asks for.
#include <memory>

#include "tracker/song/song_renderer.h"

namespace sorv {

class EngineRenderSource : public SongRenderSource {
 public:
  std::uint32_t MixRate() override;
  std::uint32_t MixBlockFrames() override;
  std::unique_ptr<SongRenderer> OpenRender(const SongRenderRequest& request) override;
};

// Installs one EngineRenderSource as the song's render source (the start-up sequence does).
void InstallEngineRenderSource();

}  // namespace sorv
