#pragma once
// The browser's Load command for one file: an instrument, sample, pattern or module file goes into the
// current item ("replace the current item", option switch 7) or into the first free one.
#include <cstdint>
#include <filesystem>

namespace sorv {

inline constexpr int kOptionReplaceCurrentItem = 7;

// The first instrument not in use (1-255; 1-128 in FT2 mode), 0 when none is free.
int FirstFreeInstrument();
// Module mode: the first pool sample with neither data nor a linked file; FT2 mode: the first sample of the
// current instrument without data; -1 when none is free.
int FirstFreeSample();
// The first pattern that does not exist, -1 when all do.
int FirstMissingPattern();

// Loads the file of that browser type. An instrument that is replaced is cleared first and put back as it
// was when the file is refused; a refused sample or pattern file leaves its item as it was. False when
// nothing was loaded.
bool LoadBrowserFile(const std::filesystem::path& file, std::uint32_t type, bool replace);

}  // namespace sorv
