/*
 * Holds the one render source that callers share, falling back to a static default whose mix rate
 * comes from the current engine services.
 */
#include "tracker/song/song_renderer.h"

#include "tracker/song/song_services.h"

namespace sorv {

namespace {
SongRenderSource default_source;
SongRenderSource* installed = nullptr;
}  // namespace

std::uint32_t SongRenderSource::MixRate() {
  return Engine().MixRate();
}

SongRenderSource& RenderSource() {
  return installed != nullptr ? *installed : default_source;
}

void InstallRenderSource(SongRenderSource* source) {
  installed = source;
}

}  // namespace sorv
