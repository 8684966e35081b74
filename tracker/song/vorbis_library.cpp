/*
 * Answers whether Vorbis can be used, through a replaceable check.
 */
#include "tracker/song/vorbis_library.h"

#include <utility>

namespace sorv {

namespace {
std::function<bool()>& InstalledCheck() {
  static std::function<bool()> check;
  return check;
}
}  // namespace

bool LoadVorbis() {
  const std::function<bool()>& check = InstalledCheck();
  // Calling an empty std::function would throw, so it is tested first.
  return check ? check() : true;
}

void SetVorbisCheck(std::function<bool()> check) {
  InstalledCheck() = std::move(check);
}

}  // namespace sorv
