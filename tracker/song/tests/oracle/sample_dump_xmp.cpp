// Test oracle: loads a module with the reference library and writes the decoded data of every sample to a
// file: per sample a 32-bit frame count, a 32-bit bit depth (8 or 16), then the frames as the library holds
// them (signed; 16-bit values in host order). Used only by the song tests.
#include <xmp.h>
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s MODULE OUT\n", argv[0]);
    return 2;
  }
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module(ctx, argv[1]) != 0) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  struct xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  for (int i = 0; i < info.mod->smp; ++i) {
    const struct xmp_sample* s = &info.mod->xxs[i];
    std::uint32_t frames = s->len > 0 ? static_cast<std::uint32_t>(s->len) : 0;
    std::uint32_t bits = (s->flg & XMP_SAMPLE_16BIT) ? 16 : 8;
    fwrite(&frames, 4, 1, out);
    fwrite(&bits, 4, 1, out);
    if (frames > 0 && s->data != nullptr) fwrite(s->data, bits / 8, frames, out);
  }
  fclose(out);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return 0;
}
