// Text through FreeType: Liberation Sans stands in for Arial and the other sans faces, DejaVu Sans for the
// rest and for characters the first face lacks. Glyphs are grey-scale and blended in the text colour.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/winui/internal.h"

namespace winui::detail {
namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
constexpr const char* kFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// left and top place the bitmap relative to the pen on the baseline, top counting upwards.
// coverage holds width * rows bytes without row padding, 0 for no ink and 255 for full ink.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<std::uint8_t> coverage;
};

// One font file at one pixel size, with the glyphs rendered from it so far. A null face records
// that the file could not be opened.
struct Face {
  FT_Face face = nullptr;
  int pixelSize = 0;
  int ascent = 0, descent = 0, lineHeight = 0;
  std::map<std::uint32_t, Glyph> glyphs;
};

// The mutex covers the FreeType handle, the faces and their glyph caches; measureText and drawText
// hold it for their whole run.
struct Library {
  std::mutex mutex;
  FT_Library ft = nullptr;
  bool tried = false;
  std::map<std::tuple<std::string, int>, std::unique_ptr<Face>> faces;
  ~Library() {
    // Faces belong to the FreeType library, so they are released before it.
    for (auto& [k, f] : faces)
      if (f->face) FT_Done_Face(f->face);
    if (ft) FT_Done_FreeType(ft);
  }
};

Library& library() {
  static Library lib;
  return lib;
}

bool sansFamily(const char* name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n.empty() || n == "arial" || n == "helvetica" || n == "ms sans serif" || n == "ms shell dlg" ||
         n == "ms shell dlg 2" || n == "liberation sans" || n == "tahoma" || n == "verdana";
}

Face* openFace(Library& lib, const char* path, int pixelSize) {
  auto key = std::make_tuple(std::string(path), pixelSize);
  auto it = lib.faces.find(key);
  // A failed open is cached too, so a missing font file is tried once per size and not at each
  // text call.
  if (it != lib.faces.end()) return it->second->face ? it->second.get() : nullptr;
  auto f = std::make_unique<Face>();
  if (lib.ft && FT_New_Face(lib.ft, path, 0, &f->face) == 0) {
    FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixelSize));
    const FT_Size_Metrics& m = f->face->size->metrics;
    f->pixelSize = pixelSize;
    // FreeType's metrics are in 1/64 pixel and are rounded up here: an ascender of 781 (12.2
    // pixels) gives (781 + 63) >> 6 = 13. The descender is negative and is negated first.
    f->ascent = static_cast<int>((m.ascender + 63) >> 6);
    f->descent = static_cast<int>((-m.descender + 63) >> 6);
    f->lineHeight = std::max(static_cast<int>((m.height + 63) >> 6), f->ascent + f->descent);
  } else {
    f->face = nullptr;
  }
  Face* raw = f->face ? f.get() : nullptr;
  lib.faces[key] = std::move(f);
  return raw;
}

struct Faces {
  Face* primary = nullptr;
  Face* fallback = nullptr;
};

// The faces of a font: the LOGFONT height is a character height when negative and a cell height when
// positive, as GDI reads it.
Faces facesOf(HFONT font) {
  Library& lib = library();
  // Runs with the library's mutex held. A failed start is remembered and leaves ft null, which
  // makes openFace fail and the text come out empty.
  if (!lib.tried) {
    lib.tried = true;
    if (FT_Init_FreeType(&lib.ft) != 0) lib.ft = nullptr;
  }
  LOGFONTA lf{};
  if (!fontInfo(font, lf) && !fontInfo(defaultFont(), lf)) lf.lfHeight = -11;
  const bool bold = lf.lfWeight >= 600;
  // A height of 0 takes the default of 12 pixels. A cell height of 16 becomes 16 * 2048 / 2355 =
  // 13 pixels of em.
  int size = lf.lfHeight == 0 ? 12 : std::abs(static_cast<int>(lf.lfHeight));
  if (lf.lfHeight > 0) size = std::max(1, size * 2048 / 2355);  // the sans faces' em in their cell
  size = std::clamp(size, 1, 512);
  Faces f;
  f.fallback = openFace(lib, bold ? kFallbackBold : kFallback, size);
  f.primary = sansFamily(lf.lfFaceName) ? openFace(lib, bold ? kSansBold : kSans, size) : nullptr;
  // primary is null only when neither file could be opened, so callers test that one alone.
  if (!f.primary) f.primary = f.fallback;
  return f;
}

const Glyph* glyphOf(Faces& faces, std::uint32_t code) {
  Face* face = faces.primary;
  if (!face) return nullptr;
  FT_UInt index = FT_Get_Char_Index(face->face, code);
  // Index 0 means the face lacks the character. If the fallback lacks it as well, the first face's
  // missing-glyph shape is drawn.
  if (index == 0 && faces.fallback && faces.fallback != face) {
    const FT_UInt other = FT_Get_Char_Index(faces.fallback->face, code);
    if (other) {
      face = faces.fallback;
      index = other;
    }
  }
  auto it = face->glyphs.find(code);
  if (it != face->glyphs.end()) return &it->second;
  // The entry exists before rendering, so a glyph that fails stays cached as empty with no
  // advance. Map nodes do not move, which keeps returned pointers valid while more glyphs are
  // added.
  Glyph& g = face->glyphs[code];
  if (FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
      FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    // Rounded to the nearest pixel: 480/64, or 7.5, becomes 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    // FreeType's rows lie pitch bytes apart, so they are copied one at a time into the packed
    // array.
    for (int y = 0; y < g.rows; ++y)
      std::memcpy(g.coverage.data() + static_cast<std::size_t>(y) * g.width, b.buffer + y * b.pitch,
                  static_cast<std::size_t>(g.width));
  }
  return &g;
}

}  // namespace

// The width is the plain sum of the advances that drawText steps by, so measured and drawn text
// agree. Without a usable face the run stays at its defaults.
TextRun measureText(HFONT font, const char* text, int length) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  Faces faces = facesOf(font);
  TextRun run;
  if (!faces.primary) return run;
  run.ascent = faces.primary->ascent;
  run.descent = faces.primary->descent;
  run.lineHeight = faces.primary->lineHeight;
  for (int i = 0; i < length; ++i)
    if (const Glyph* g = glyphOf(faces, static_cast<unsigned char>(text[i]))) run.width += g->advance;
  return run;
}

void drawText(const Target& t, HFONT font, int x, int baseline, const char* text, int length,
              COLORREF color) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  Faces faces = facesOf(font);
  if (!faces.primary) return;
  const std::uint32_t ink = pixelOf(color);
  for (int i = 0; i < length; ++i) {
    const Glyph* g = glyphOf(faces, static_cast<unsigned char>(text[i]));  // ANSI text read as Latin-1
    if (!g) continue;
    for (int row = 0; row < g->rows; ++row) {
      const int y = baseline - g->top + row;
      if (y < t.clip.top || y >= t.clip.bottom) continue;
      std::uint32_t* line = t.row(y);
      for (int col = 0; col < g->width; ++col) {
        const int px = x + g->left + col;
        if (px < t.clip.left || px >= t.clip.right) continue;
        const unsigned a = g->coverage[static_cast<std::size_t>(row) * g->width + col];
        if (a == 0) continue;
        const std::uint32_t d = line[px];
        std::uint32_t out = 0;
        // Blends the three colour bytes separately, rounding to nearest: ink 0 over 255 at
        // coverage 128 gives (255 * 127 + 127) / 255 = 127. The top byte of the pixel becomes 0.
        for (int shift = 0; shift <= 16; shift += 8) {
          const unsigned dc = (d >> shift) & 0xFF, ic = (ink >> shift) & 0xFF;
          out |= ((ic * a + dc * (255 - a) + 127) / 255) << shift;
        }
        line[px] = out;
      }
    }
    x += g->advance;
  }
}

}  // namespace winui::detail
