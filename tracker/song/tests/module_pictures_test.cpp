// Module pictures: JPEG images encoded and decoded in memory.
#include <gtest/gtest.h>

#include <vector>

#include "tracker/song/module_pictures.h"

namespace sorv {
namespace {

// Repeatable RGB bytes, three per pixel, that count up and start again at 0 after 250.
std::vector<std::uint8_t> Gradient(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
  for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<std::uint8_t>(k % 251);
  return rgb;
}

// Neither 33 nor 17 is a multiple of the 8-pixel JPEG block, so a size rounded up to whole blocks
// would show.
TEST(ModulePictures, EncodedPictureDecodesWithItsSize) {
  TModulePicture picture;
  ASSERT_TRUE(EncodeModulePicture(Gradient(33, 17), 33, 17, 85, picture));
  ASSERT_GT(picture.Jpeg.size(), 4u);
  EXPECT_EQ(picture.Jpeg[0], 0xFF);
  EXPECT_EQ(picture.Jpeg[1], 0xD8);
  TModulePicture decoded;
  ASSERT_TRUE(DecodeModulePicture(picture.Jpeg, decoded));
  EXPECT_EQ(decoded.Width, 33);
  EXPECT_EQ(decoded.Height, 17);
  // Decoding also keeps the compressed bytes in the picture.
  EXPECT_EQ(decoded.Jpeg, picture.Jpeg);
}

TEST(ModulePictures, DamagedImagesLeaveThePictureAlone) {
  TModulePicture good;
  ASSERT_TRUE(EncodeModulePicture(Gradient(8, 8), 8, 8, 75, good));
  // No data, a start marker alone, an image cut after 20 bytes, and bytes without a marker.
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {0xFF, 0xD8},
      std::vector<std::uint8_t>(good.Jpeg.begin(), good.Jpeg.begin() + 20),
      std::vector<std::uint8_t>(300, 0x41),
  };
  for (const auto& bytes : damaged) {
    // A fresh copy for each case exposes anything a failed decode writes.
    TModulePicture picture = good;
    EXPECT_FALSE(DecodeModulePicture(bytes, picture)) << bytes.size();
    EXPECT_EQ(picture.Jpeg, good.Jpeg);
    EXPECT_EQ(picture.Width, 8);
  }
}

TEST(ModulePictures, EncodingRefusesBadSizes) {
  TModulePicture picture;
  EXPECT_FALSE(EncodeModulePicture(Gradient(4, 4), 0, 4, 75, picture));
  // A 4 by 4 gradient has 48 bytes, but 8 by 8 pixels need 192.
  EXPECT_FALSE(EncodeModulePicture(Gradient(4, 4), 8, 8, 75, picture)) << "too few pixels";
  EXPECT_FALSE(EncodeModulePicture({}, kMaxPictureSide + 1, 1, 75, picture));
  // A refusal leaves the output picture unset.
  EXPECT_EQ(picture.Width, 0);
}

}  // namespace
}  // namespace sorv
