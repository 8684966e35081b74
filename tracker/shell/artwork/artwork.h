#pragma once
// The program's artwork as PNG data that tools/artwork wrote at build time: "FONTS" the pattern font, "TOOLS"
// the tool image strip (16 x 16 images, magenta transparent), "VQ2" the program icon, "VQ2_1" to "VQ2_10"
// the document icons, "CUR1" the pen cursor, "HINTDOWN" and "HINTUP" the hint balloon's arrows (32 x 32,
// fuchsia see-through), "VQ2LOGO" the start-up logo (512 x 192), "REWIREPANEL" the ReWire panel's picture
// (352 x 88, the scope's place at 80,31), "CARROWS" the sample editor's arrow and loop-mark template
// (32 x 48), "STOOLS" the sample editor's tool images (16 x 16, magenta see-through), "LOGO1" and "LOGO2" the
// display area's logos (256 x 96), "IOSC" the track scopes' overlays (32 x 16), and the piano keyboard's
// "KEYBOARDPOS" (63 x 48), "KEYBOARDMASK" (72 x 96) and "KEYBOARDKEYS" (144 x 96), with the instrument editor's key pictures
// "KEYBOARDBOARD" (72 x 96) and outline mask "KEYBOARDOUTLINE" (72 x 48), and "FXICONS" the track effects
// window's filter-type and wave icons (64 x 128, one bit, black strokes; 32 x 16 each, filters on the left).
#include <QImage>
#include <cstddef>
#include <span>

namespace sorv {

struct ArtworkResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};
std::span<const ArtworkResource> ArtworkResources();

// The named picture; a null image when there is none by that name.
QImage LoadArtwork(const char* name);

// Tool strip images by index.
inline constexpr int kToolImageSize = 16;
inline constexpr int kToolNew = 2, kToolOpen = 3, kToolSave = 4, kToolPlay = 5, kToolPlayPattern = 6,
                     kToolPlayLoop = 7, kToolStop = 8, kToolRecord = 9, kToolMode = 10, kToolFull = 11,
                     kToolConfig = 12, kToolHelp = 13, kToolInstrument = 14, kToolSample = 15, kToolMixer = 16,
                     kToolEffects = 17, kToolAutomation = 18, kToolDrums = 19, kToolPattern = 20,
                     kToolBrowser = 21, kToolChat = 22, kToolSequence = 23, kToolTranspose = 24,
                     kToolInsertPlus = 25, kToolInsert = 26, kToolDelete = 27, kToolDuplicate = 28,
                     kToolPreview = 29, kToolFollow = 30, kToolWave = 31, kToolMeter = 32, kToolEqualiser = 33,
                     kToolReWire = 34, kToolDatabase = 35, kToolProperties = 36, kToolEdit = 37,
                     kToolRemove = 38, kToolMidi = 39, kToolPlugin = 40;

}  // namespace sorv
