/*
 * Looks up a picture by exact, case-sensitive name among the built-in resources and decodes its
 * PNG data anew on each call.
 */
#include "tracker/shell/artwork/artwork.h"

#include <cstring>

namespace sorv {

QImage LoadArtwork(const char* name) {
  for (const ArtworkResource& r : ArtworkResources()) {
    if (std::strcmp(r.Name, name) == 0) {
      return QImage::fromData(r.Data, static_cast<int>(r.Size), "PNG");
    }
  }
  return {};
}

}  // namespace sorv
