// Writes the control library's pictures at build time: the bitmaps 1500 to 1518 at their sizes (1506 and
// 1513 with 16 colours) and the menu icons 1600 to 1619, as BMP files, and a C++ source that compiles them
// into the library as resources found by type and number. The faces are drawn with winui's GDI from a few
// shapes: a bevelled plate, a lit or unlit lamp, a tile of brushed grey, the note grid of the time entry.
//
//   welkor_artwork <output folder> <resource source>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winui/winui.h"

using namespace winui;

namespace {

// The type string goes into the BMP's file name and the resource table, and bits selects the
// layout in bmp(), which knows 4 and 24.
struct Picture {
  const char* type;
  int number, width, height, bits;
};

// Each row is width, height and bits per pixel. The row index is the picture number minus 1500, so
// a row put in the middle would renumber all that follow. Row 6 is 160 × 96 because noteGrid()
// draws five by three cells of 32.
constexpr int kSizes[19][3] = {{24, 16, 24},  {24, 16, 24},  {33, 23, 24}, {33, 23, 24}, {16, 16, 24},
                               {16, 16, 24},  {160, 96, 4},  {32, 32, 24}, {17, 128, 24}, {15, 20, 24},
                               {128, 17, 24}, {20, 15, 24},  {80, 80, 24}, {12, 12, 4},  {300, 50, 24},
                               {50, 100, 24}, {100, 50, 24}, {50, 50, 24}, {80, 100, 24}};

// The 16 colours of a 4-bit picture.
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// The bevel rests on LineTo leaving out its end pixel. The light line stops short of the top right
// corner, where the dark line then starts from the current position. The last LineTo goes to -1 so
// that column 0 of the bottom row is drawn too.
void plate(HDC dc, int w, int h, COLORREF face) {
  HBRUSH b = CreateSolidBrush(face);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, b);
  DeleteObject(b);
  HPEN light = CreatePen(PS_SOLID, 0, RGB(240, 240, 240)), dark = CreatePen(PS_SOLID, 0, RGB(60, 60, 60));
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, 0, h - 1, nullptr);
  LineTo(dc, 0, 0);
  LineTo(dc, w - 1, 0);
  SelectObject(dc, dark);
  LineTo(dc, w - 1, h - 1);
  LineTo(dc, -1, h - 1);
  // A pen still selected in a device context can't be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

// The lamp's size follows the shorter side. For 24 × 16, d is 8 and the ellipse's box runs from
// (8, 4) to (17, 13). The + 1 makes up for the right and bottom edges, which Ellipse leaves out,
// and so keeps the lamp centred on pixel (12, 8).
void lamp(HDC dc, int w, int h, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  HGDIOBJ oldBrush = SelectObject(dc, b);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  const int d = std::min(w, h) / 2;
  Ellipse(dc, w / 2 - d / 2, h / 2 - d / 2, w / 2 + d / 2 + 1, h / 2 + d / 2 + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(b);
}

void tile(HDC dc, int w, int h) {
  // A grey with a fixed grain, so that tiles join without a seam.
  unsigned seed = 1512;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The unsigned product wraps by rule, so each run yields the same grain. The upper bits are
      // used since the low bits of such a generator repeat quickly; red and green fall in 150 to
      // 161, and blue lies 4 higher.
      seed = seed * 1103515245u + 12345u;
      const int g = 150 + static_cast<int>((seed >> 16) % 12);
      SetPixel(dc, x, y, RGB(g, g, g + 4));
    }
}

// The end pixel (x2, y2) is not drawn, so the callers give an end one step past the last pixel
// they want.
void segment(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The note grid of the time entry: five durations (whole to sixteenth) in three rows (plain, triplets
// marked "3", dotted), one 32 × 32 cell each.
void noteGrid(HDC dc, int w, int h) {
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN grey = CreatePen(PS_SOLID, 0, RGB(192, 192, 192));
  HGDIOBJ oldPen = SelectObject(dc, grey);
  // The last line, at x = w, falls outside the bitmap and is clipped, and so does the one at y =
  // h. The grid therefore has lines at its left and top edges but none at the right and bottom.
  for (int x = 0; x <= w; x += 32) segment(dc, x, 0, x, h);
  for (int y = 0; y <= h; y += 32) segment(dc, 0, y, w, y);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) {
      const int x = col * 32, y = row * 32;
      // Whole and half notes, columns 0 and 1, have hollow heads; the shorter ones are filled.
      SelectObject(dc, GetStockObject(col < 2 ? WHITE_BRUSH : BLACK_BRUSH));
      Ellipse(dc, x + 9, y + 20, x + 20, y + 28);
      // All but the whole note get a stem, two pixels thick from two neighbouring lines.
      if (col > 0) {
        segment(dc, x + 19, y + 24, x + 19, y + 5);
        segment(dc, x + 18, y + 24, x + 18, y + 5);
      }
      // The count is negative or zero up to the quarter note in column 2, so the loop draws
      // nothing there. The eighth gets one flag and the sixteenth two, 5 pixels apart.
      for (int flag = 0; flag < col - 2; ++flag) {
        segment(dc, x + 19, y + 5 + 5 * flag, x + 25, y + 11 + 5 * flag);
        segment(dc, x + 19, y + 6 + 5 * flag, x + 25, y + 12 + 5 * flag);
      }
      if (row == 1) {  // a small "3"
        segment(dc, x + 3, y + 3, x + 8, y + 3);
        segment(dc, x + 8, y + 3, x + 8, y + 11);
        segment(dc, x + 4, y + 7, x + 8, y + 7);
        segment(dc, x + 3, y + 11, x + 9, y + 11);
      }
      if (row == 2) {
        // The dot is filled even beside a hollow head, so the brush is set again; the next cell
        // chooses its own.
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, x + 23, y + 23, x + 27, y + 27);
      }
    }
  SelectObject(dc, oldPen);
  DeleteObject(grey);
}

// The device context must already hold a bitmap of w × h, because the shapes are placed from these
// sizes alone.
void drawFace(HDC dc, int w, int h, int number) {
  switch (number) {
    case 1500:  // the button's off face
      plate(dc, w, h, RGB(120, 120, 120));
      lamp(dc, w, h, RGB(60, 20, 20));
      break;
    case 1501:  // on
      plate(dc, w, h, RGB(120, 120, 120));
      lamp(dc, w, h, RGB(250, 40, 30));
      break;
    case 1506:
      noteGrid(dc, w, h);
      break;
    case 1512:
      tile(dc, w, h);
      break;
    default:  // icons and the plug-ins' plates: a plate marked by its number
      plate(dc, w, h, RGB(200, 200, 200));
      // The remainder is taken before the sum: 1600 gives red 40 + 0 and blue 200 - 50, thus
      // RGB(40, 90, 150). Red can't repeat within a span of 200 numbers, so no two of the default
      // faces share a lamp colour.
      lamp(dc, w, h, RGB(40 + number * 7 % 200, 90, 200 - number * 5 % 150));
      break;
  }
}

// Picks the palette entry with the least squared distance in RGB; on a tie the lower index stays.
// The plate's grey 200 is 3 × 64 = 192 away from entry 7, which wins.
int nearest(COLORREF c) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = GetRValue(c) - GetRValue(kPalette[i]), dg = GetGValue(c) - GetGValue(kPalette[i]),
              db = GetBValue(c) - GetBValue(kPalette[i]);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The low byte goes first, as BMP requires, whatever the byte order of the machine that runs the
// build.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A BMP file: rows bottom-up, each padded to 4 bytes; 4-bit pictures carry the 16-colour palette.
std::vector<std::uint8_t> bmp(const Picture& p) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, p.width, p.height);
  HGDIOBJ old = SelectObject(dc, bm);
  drawFace(dc, p.width, p.height, p.number);
  // Bits are rounded up to whole 32-bit words. A 33-pixel row at 24 bits is 792 bits, so 25 words
  // or 100 bytes, one of them padding; 12 pixels at 4 bits take 8 bytes.
  const int stride = ((p.width * p.bits + 31) / 32) * 4;
  const int paletteBytes = p.bits == 4 ? 16 * 4 : 0;
  // The pixels start after the 14-byte file header, the 40-byte info header and the palette: at 54
  // for 24 bits and 118 for 4 bits. Picture 1506 comes to 118 + 80 × 96 = 7798 bytes.
  const std::uint32_t offset = 14 + 40 + paletteBytes, size = offset + stride * p.height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, size);
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(p.width));
  // A positive height declares the rows bottom-up, so the pixel loop below has to run from the
  // last row to the first.
  put32(out, static_cast<std::uint32_t>(p.height));
  put16(out, 1);
  put16(out, static_cast<unsigned>(p.bits));
  put32(out, 0);  // BI_RGB
  put32(out, static_cast<std::uint32_t>(stride * p.height));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, p.bits == 4 ? 16 : 0);
  put32(out, 0);
  for (int i = 0; p.bits == 4 && i < 16; ++i) {
    out.push_back(GetBValue(kPalette[i]));
    out.push_back(GetGValue(kPalette[i]));
    out.push_back(GetRValue(kPalette[i]));
    out.push_back(0);
  }
  for (int y = p.height - 1; y >= 0; --y) {
    // The zero fill supplies the padding bytes and lets the 4-bit branch OR two pixels into one
    // byte.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (p.bits == 4) {
        // The left pixel of a pair takes the high half: x = 4 goes to the upper four bits of byte
        // 2, x = 5 to the lower four.
        row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(nearest(c) << (x % 2 ? 0 : 4));
      } else {
        row[static_cast<std::size_t>(x * 3)] = GetBValue(c);
        row[static_cast<std::size_t>(x * 3 + 1)] = GetGValue(c);
        row[static_cast<std::size_t>(x * 3 + 2)] = GetRValue(c);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return out;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 if the source can't be renamed into place, and otherwise
// 0.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: welkor_artwork <output folder> <resource source>\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<Picture> pictures;
  for (int i = 0; i < 19; ++i) pictures.push_back({"BITMAP", 1500 + i, kSizes[i][0], kSizes[i][1], kSizes[i][2]});
  for (int i = 0; i < 20; ++i) pictures.push_back({"ICON", 1600 + i, 32, 32, 24});
  std::ostringstream source;
  source << "// Made by welkor_artwork at build time: the library's pictures and icons as BMP resources.\n"
            "#include \"plugins/controls/pictures.h\"\n\nnamespace {\n";
  for (const Picture& p : pictures) {
    const std::vector<std::uint8_t> data = bmp(p);
    const std::string file = folder + "/" + p.type + "_" + std::to_string(p.number) + ".bmp";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    // The array is named by number alone, so a bitmap and an icon must never share a number.
    source << "const unsigned char k" << p.number << "[] = {";
    // The cast makes the stream print numbers instead of characters.
    for (std::size_t i = 0; i < data.size(); ++i) source << (i % 24 ? "" : "\n") << static_cast<int>(data[i]) << ",";
    source << "};\n";
  }
  source << "}  // namespace\n\nconst WelkorResource kWelkorResources[] = {\n";
  for (const Picture& p : pictures)
    source << "    {\"" << p.type << "\", " << p.number << ", k" << p.number << ", sizeof k" << p.number << "},\n";
  source << "};\nconst int kWelkorResourceCount = " << pictures.size() << ";\n";
  // The text goes to a temporary name first, so an interrupted run leaves no half-written source
  // under the final one. The unnamed stream closes at the end of its statement, before the rename.
  const std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream(tmp) << source.str();
  return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
}
