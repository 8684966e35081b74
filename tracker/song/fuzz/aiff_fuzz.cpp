// Arbitrary bytes read as an AIFF sample file; the checks are those of every PCM sample file.
#include "tracker/song/formats/aiff.h"
#include "tracker/song/fuzz/pcm_sample_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sorv::fuzz::FuzzPcmSampleFile(data, size, sorv::ReadAIFFImage, sorv::BuildAIFFFile);
}
