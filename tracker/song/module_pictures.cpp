/*
 * Checks and produces the JPEG images of module pictures with libjpeg, wholly in memory. The
 * public functions validate the arguments and fill the picture, while DecodeInto and EncodeInto
 * hold the library calls and the setjmp to which fatal library errors jump back. The picture is
 * written only after the inner function has succeeded, so a refused image leaves it unchanged.
 */
#include "tracker/song/module_pictures.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sorv {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return; it jumps back to the caller's
// setjmp. Only trivially destructible objects live between the setjmp and the jump.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  // The cast relies on manager being the first member of JpegError, so that info->err is also the
  // address of the whole struct. Keep it first.
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr /*info*/) {}

// The row buffer belongs to the caller because longjmp runs no destructors: a vector created here
// after the setjmp could not be released properly.
bool DecodeInto(std::span<const std::uint8_t> jpeg, std::vector<JSAMPLE>& row, int& width, int& height) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  // jpeg_std_error fills in the whole manager, so the two replacements have to follow it.
  error.manager.error_exit = OnJpegError;
  error.manager.output_message = IgnoreJpegMessage;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
      info.image_width > kMaxPictureSide || info.image_height > kMaxPictureSide) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
  // Every scanline lands in the same row and the pixels are dropped. Reading to the end shows that
  // the image data decodes, not just its header.
  JSAMPROW rows[1] = {row.data()};
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool EncodeInto(std::span<const std::uint8_t> rgb, int width, int height, int quality, unsigned char*& out,
                unsigned long& size) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.output_message = IgnoreJpegMessage;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // The library allocates the output itself and reports it through out and size, which is why both
  // are references; the caller releases it with free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and would overwrite a quality set earlier, so the colour
  // space comes before this call and the quality after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(rgb.data() + info.next_scanline * stride)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool DecodeModulePicture(std::span<const std::uint8_t> jpeg, TModulePicture& picture) {
  if (jpeg.empty()) return false;
  std::vector<JSAMPLE> row;
  int width = 0;
  int height = 0;
  if (!DecodeInto(jpeg, row, width, height)) return false;
  picture.Jpeg.assign(jpeg.begin(), jpeg.end());
  picture.Width = width;
  picture.Height = height;
  return true;
}

bool EncodeModulePicture(std::span<const std::uint8_t> rgb, int width, int height, int quality,
                         TModulePicture& picture) {
  // The sides are checked before they are converted to size_t, where a negative one would turn
  // huge. A 320 x 200 picture needs at least 192000 bytes; surplus bytes are ignored.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    return false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeInto(rgb, width, height, quality, out, size);
  if (ok) {
    picture.Jpeg.assign(out, out + size);
    picture.Width = width;
    picture.Height = height;
  }
  std::free(out);
  return ok;
}

}  // namespace sorv
