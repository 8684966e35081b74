// The table of drawing cases that the headless and the X11 tests both paint: each draws into a window DC
// and lists pixels whose colours follow from the operation's definition.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/winui/winui.h"

namespace winui_test {

using namespace winui;

// One pixel to read back after drawing. The coordinates are device pixels, also in the case that
// draws through a scaled mapping mode.
struct Expect {
  int x, y;
  COLORREF color;
};

// A case carries its own drawing and its own answers, so a test can run draw on a DC and then
// compare the pixels in expect without knowing what was drawn. The name tells the cases apart.
struct GdiCase {
  std::string name;
  std::function<void(HDC)> draw;
  std::vector<Expect> expect;
};

// Drawing and samples are laid out for x 0..95 and y 0..63, so a target must be at least this
// large. Moving a shape means moving its samples too.
constexpr int kCanvasWidth = 96, kCanvasHeight = 64;
// The three channels differ within each colour, so swapped red and blue would show. The two
// colours also share some bits and differ in others, which keeps AND, OR and XOR results apart.
constexpr COLORREF kBack = RGB(0x30, 0x60, 0x90);
constexpr COLORREF kPen = RGB(0xF0, 0x0F, 0x55);

// The mask keeps the unused top byte zero, so that the result equals a colour built with RGB. For
// kBack it gives RGB(0xCF, 0x9F, 0x6F).
inline COLORREF invert(COLORREF c) {
  return ~c & 0xFFFFFF;
}

// Gives every sample a known starting colour. The fill goes through the DC's current clip and
// mapping, so the cases call it before they change either. The brush is never selected, so it can
// be deleted at once.
inline void background(HDC dc, COLORREF c = kBack) {
  HBRUSH b = CreateSolidBrush(c);
  RECT r{0, 0, kCanvasWidth, kCanvasHeight};
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A memory DC holding a 16 × 16 source: left half white, right half RGB(0x12, 0x34, 0x56).
struct Source {
  HDC dc;
  HBITMAP bitmap;
  // The bitmap the memory DC was created with, kept so that it can be put back before the cleanup.
  HGDIOBJ old;
  explicit Source(HDC like) {
    dc = CreateCompatibleDC(like);
    // The bitmap is made to match like and not the new memory DC: a fresh memory DC holds a
    // monochrome bitmap, and one compatible with it would lose the colours.
    bitmap = CreateCompatibleBitmap(like, 16, 16);
    old = SelectObject(dc, bitmap);
    // Right and bottom edges are exclusive, so the halves cover columns 0..7 and 8..15 and meet
    // without a gap.
    RECT left{0, 0, 8, 16}, right{8, 0, 16, 16};
    FillRect(dc, &left, GetStockObject(WHITE_BRUSH));
    HBRUSH b = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(dc, &right, b);
    DeleteObject(b);
  }
  ~Source() {
    // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Builds the table anew on each call. The cases select their own pens, brushes and fonts, and put
// the earlier object back before deleting them. Samples sit mostly on both sides of an edge,
// because an edge off by one pixel is the likeliest difference between two drawing routines.
inline std::vector<GdiCase> gdiCases() {
  std::vector<GdiCase> cases;
  cases.push_back({"rop2_modes",
                   [](HDC dc) {
                     background(dc);
                     HPEN pen = CreatePen(PS_SOLID, 1, kPen);
                     HGDIOBJ old = SelectObject(dc, pen);
                     // The sixteen modes are numbered from 1 without gaps, so each gets its own
                     // vertical line, 5 pixels from the last. R2_XORPEN is 7 and lands at x = 6 *
                     // 5 + 4 = 34, where kBack and kPen combine to RGB(0xC0, 0x6F, 0xC5). The
                     // factor in each sample below is the mode's number less one.
                     for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
                       SetROP2(dc, mode);
                       const int x = (mode - 1) * 5 + 4;
                       MoveToEx(dc, x, 4, nullptr);
                       LineTo(dc, x, 40);
                     }
                     // Back to plain copying, so that later drawing on the same DC is not combined
                     // with what is there.
                     SetROP2(dc, R2_COPYPEN);
                     SelectObject(dc, old);
                     DeleteObject(pen);
                   },
                   {{4, 10, 0},                             // R2_BLACK
                    {4 + 5 * 5, 10, invert(kBack)},         // R2_NOT
                    {4 + 6 * 5, 10, kBack ^ kPen},          // R2_XORPEN
                    {4 + 8 * 5, 10, kBack & kPen},          // R2_MASKPEN
                    {4 + 10 * 5, 10, kBack},                // R2_NOP
                    {4 + 12 * 5, 10, kPen},                 // R2_COPYPEN
                    {4 + 14 * 5, 10, kBack | kPen},         // R2_MERGEPEN
                    {4 + 15 * 5, 10, RGB(255, 255, 255)},   // R2_WHITE
                    {4 + 3 * 5, 10, invert(kPen)},          // R2_NOTCOPYPEN
                    {4 + 1 * 5, 10, invert(kBack | kPen)},  // R2_NOTMERGEPEN
                    {4 + 12 * 5, 40, kBack}}});             // the end point is not drawn
  cases.push_back({"rectangles",
                   [](HDC dc) {
                     background(dc);
                     HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                     HGDIOBJ oldBrush = SelectObject(dc, red);
                     // Drawn with the pen the DC came with, whose black outline is expected at
                     // columns 4 and 19 and rows 4 and 13. The box's right and bottom edges are
                     // exclusive, so (20, 14) keeps the background.
                     Rectangle(dc, 4, 4, 20, 14);
                     // This call yields the DC's first pen; the results of later pen selections
                     // are dropped, since oldPen is the one to put back. Without a pen the filled
                     // area is one pixel smaller at the right and bottom: it ends at column 32 and
                     // row 12, and (33, 12) and (32, 13) stay clear.
                     HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
                     Rectangle(dc, 24, 4, 34, 14);
                     SelectObject(dc, GetStockObject(BLACK_PEN));
                     // With the hollow brush only the outline is drawn, so the middle at (50, 10)
                     // still shows the background.
                     SelectObject(dc, GetStockObject(NULL_BRUSH));
                     Rectangle(dc, 40, 4, 60, 20);
                     HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
                     SelectObject(dc, thick);
                     SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
                     Rectangle(dc, 4, 30, 30, 56);
                     RECT frame{40, 30, 70, 50};
                     // The frame is one pixel wide and takes its colour from the brush, not from
                     // the pen: column 40 is white and column 41 is untouched.
                     FrameRect(dc, &frame, GetStockObject(WHITE_BRUSH));
                     RECT inv{72, 30, 90, 50};
                     // Inverts columns 72..89; (90, 40) shows that the right edge is left out.
                     InvertRect(dc, &inv);
                     // The first pen and brush go back before the deletes, because thick would
                     // otherwise still be selected.
                     SelectObject(dc, oldPen);
                     SelectObject(dc, oldBrush);
                     DeleteObject(thick);
                     DeleteObject(red);
                   },
                   {{4, 4, 0},
                    {19, 13, 0},
                    {20, 14, kBack},
                    {5, 5, RGB(255, 0, 0)},
                    {32, 12, RGB(255, 0, 0)},
                    {33, 12, kBack},
                    {32, 13, kBack},
                    {50, 10, kBack},
                    {40, 10, 0},
                    {4, 30, RGB(0, 255, 0)},
                    {6, 32, RGB(0, 255, 0)},
                    {7, 33, GetSysColor(COLOR_BTNFACE)},
                    {40, 40, RGB(255, 255, 255)},
                    {41, 40, kBack},
                    {80, 40, invert(kBack)},
                    {90, 40, kBack}}});
  cases.push_back({"blit_rops",
                   [](HDC dc) {
                     background(dc);
                     // Destroyed when the lambda returns, after the last blit has read from it.
                     Source src(dc);
                     HBRUSH pattern = CreateSolidBrush(RGB(0x0F, 0xF0, 0x3C));
                     // The pattern brush must stay selected through all the blits: MERGECOPY,
                     // PATCOPY, PATINVERT and PATPAINT read it as their third operand. It is one
                     // solid colour, so its alignment has no effect on the result.
                     HGDIOBJ old = SelectObject(dc, pattern);
                     // The order must match the want table below, as both are read with the same
                     // index.
                     const DWORD rops[] = {SRCCOPY,   SRCAND,    SRCPAINT,   SRCINVERT,   NOTSRCCOPY,
                                           SRCERASE,  MERGECOPY, MERGEPAINT, PATCOPY,     PATINVERT,
                                           DSTINVERT, BLACKNESS, WHITENESS,  NOTSRCERASE, PATPAINT};
                     // Fifteen tiles of 16 × 16, five to a row, at steps of 18 across and 20 down,
                     // so that a gap of background separates them. MERGEPAINT, index 7, starts at
                     // (2 * 18 + 2, 1 * 20 + 2) = (38, 22).
                     for (int i = 0; i < 15; ++i)
                       BitBlt(dc, (i % 5) * 18 + 2, (i / 5) * 20 + 2, 16, 16, src.dc, 0, 0, rops[i]);
                     SelectObject(dc, old);
                     DeleteObject(pattern);
                   },
                   [] {
                     // Source, destination and pattern. The operations work bit by bit, so they
                     // can be computed on whole COLORREF values with no carry between channels: s
                     // & d is RGB(0x10, 0x20, 0x10).
                     const COLORREF s = RGB(0x12, 0x34, 0x56), d = kBack, p = RGB(0x0F, 0xF0, 0x3C);
                     const COLORREF want[15] = {s,        s & d,         s | d,
                                                s ^ d,    invert(s),     s & invert(d),
                                                p & s,    invert(s) | d, p,
                                                p ^ d,    invert(d),     0,
                                                0xFFFFFF, invert(s | d), p | invert(s) | d};
                     std::vector<Expect> e;
                     // The offset (12, 8) lies in the dark right half of the source, where s
                     // holds. A white source would make several operations give the same colour.
                     for (int i = 0; i < 15; ++i)
                       e.push_back({(i % 5) * 18 + 2 + 12, (i / 5) * 20 + 2 + 8, want[i]});
                     e.push_back({2 + 3, 2 + 3, RGB(255, 255, 255)});  // the white half of SRCCOPY
                     return e;
                   }()});
  cases.push_back({"stretch_and_mirror",
                   [](HDC dc) {
                     background(dc);
                     Source src(dc);
                     // Doubled in both directions: source columns 0..7 become 2..17 and columns
                     // 8..15 become 18..33, so the colour changes between x = 17 and x = 18.
                     StretchBlt(dc, 2, 2, 32, 32, src.dc, 0, 0, 16, 16, SRCCOPY);
                     // A negative width draws leftwards from x = 71 down to x = 40. The source's
                     // white left half therefore ends up on the right.
                     StretchBlt(dc, 40 + 31, 2, -32, 32, src.dc, 0, 0, 16, 16, SRCCOPY);
                     // Only the height is halved here; source columns 4..11 keep their width. Four
                     // white columns land on 76..79 and four dark ones on 80..83.
                     StretchBlt(dc, 76, 2, 8, 8, src.dc, 4, 0, 8, 16, SRCCOPY);
                   },
                   {{2, 2, RGB(255, 255, 255)},
                    {17, 20, RGB(255, 255, 255)},
                    {18, 20, RGB(0x12, 0x34, 0x56)},
                    {33, 33, RGB(0x12, 0x34, 0x56)},
                    {34, 33, kBack},
                    {40, 2, RGB(0x12, 0x34, 0x56)},
                    {71, 2, RGB(255, 255, 255)},
                    {77, 5, RGB(255, 255, 255)},
                    {83, 5, RGB(0x12, 0x34, 0x56)}}});
  cases.push_back({"dib_sections",
                   [](HDC dc) {
                     background(dc);
                     // The sign of the height sets the row order: negative puts the first row in
                     // memory at the top, positive at the bottom. The same bytes are drawn both
                     // ways, so the red row appears at y = 4 in the left copy and at y = 4 + 7 =
                     // 11 in the right one.
                     for (LONG height : {-8L, 8L}) {
                       BITMAPINFO info{};
                       info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
                       void* bits = nullptr;
                       HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                       // The section's own pixel memory: writing here changes the bitmap directly,
                       // without a drawing call.
                       auto* px = static_cast<std::uint32_t*>(bits);
                       for (int i = 0; i < 16 * 8; ++i)
                         px[i] = 0x00112233;                             // red 0x11, green 0x22, blue 0x33
                       for (int x = 0; x < 16; ++x) px[x] = 0x00FF0000;  // first row in memory: pure red
                       HDC mem = CreateCompatibleDC(dc);
                       HGDIOBJ old = SelectObject(mem, b);
                       BitBlt(dc, height < 0 ? 4 : 30, 4, 16, 8, mem, 0, 0, SRCCOPY);
                       // The section is taken out of the memory DC before both are deleted.
                       SelectObject(mem, old);
                       DeleteDC(mem);
                       DeleteObject(b);
                     }
                   },
                   {{6, 4, RGB(255, 0, 0)},
                    {6, 6, RGB(0x11, 0x22, 0x33)},
                    {32, 11, RGB(255, 0, 0)},
                    {32, 4, RGB(0x11, 0x22, 0x33)},
                    {21, 4, kBack}}});
  cases.push_back({"clipping",
                   [](HDC dc) {
                     background(dc);
                     SaveDC(dc);
                     // The fill that follows covers the whole canvas, so only the clip can keep
                     // pixels outside 10..29 unchanged.
                     IntersectClipRect(dc, 10, 10, 30, 30);
                     RECT all{0, 0, kCanvasWidth, kCanvasHeight};
                     FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
                     // -1 goes back to the latest SaveDC and so removes the clip. Otherwise the
                     // region test below would start from a narrowed DC.
                     RestoreDC(dc, -1);
                     HRGN region = CreateRectRgn(40, 10, 60, 20);
                     SelectClipRgn(dc, region);
                     HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
                     HGDIOBJ old = SelectObject(dc, pen);
                     MoveToEx(dc, 0, 15, nullptr);
                     // The line runs past both sides of the region, so the samples at 39, 40, 59
                     // and 60 test where it is cut on the left and on the right.
                     LineTo(dc, 96, 15);
                     SelectObject(dc, old);
                     // A null region removes the clip, so nothing later on this DC is cut.
                     SelectClipRgn(dc, nullptr);
                     DeleteObject(region);
                     DeleteObject(pen);
                   },
                   {{9, 9, kBack},
                    {10, 10, RGB(255, 255, 255)},
                    {29, 29, RGB(255, 255, 255)},
                    {30, 30, kBack},
                    {39, 15, kBack},
                    {40, 15, RGB(255, 255, 0)},
                    {59, 15, RGB(255, 255, 0)},
                    {60, 15, kBack}}});
  cases.push_back({"text_alignment",
                   [](HDC dc) {
                     // A white canvas, so that the blue text background drawn later stands out.
                     background(dc, RGB(255, 255, 255));
                     HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
                     HGDIOBJ old = SelectObject(dc, font);
                     SetBkMode(dc, TRANSPARENT);
                     SetTextColor(dc, 0);
                     const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
                     // Three rows of 14 pixels, 16 apart, with one alignment each. Glyph shapes
                     // depend on the installed fonts, so no sample below is taken from these rows.
                     for (int i = 0; i < 3; ++i) {
                       RECT r{2, 2 + i * 16, 94, 16 + i * 16};
                       DrawTextA(dc, "Gain", -1, &r, formats[i] | DT_VCENTER | DT_SINGLELINE);
                     }
                     SetBkMode(dc, OPAQUE);
                     SetBkColor(dc, RGB(0, 0, 255));
                     SetTextColor(dc, RGB(255, 255, 255));
                     // The text is wider than this box and must be cut at its right edge. If it
                     // ran on, its blue background would show at (60, 55); (31, 51) lies close to
                     // the box's corner and is expected to have that blue.
                     RECT narrow{30, 50, 60, 62};
                     DrawTextA(dc, "clipped text", -1, &narrow, DT_LEFT | DT_SINGLELINE);
                     SelectObject(dc, old);
                     DeleteObject(font);
                   },
                   {{29, 55, RGB(255, 255, 255)}, {60, 55, RGB(255, 255, 255)}, {31, 51, RGB(0, 0, 255)}}});
  cases.push_back({"text_out_and_system_colours",
                   [](HDC dc) {
                     RECT all{0, 0, kCanvasWidth, kCanvasHeight};
                     // FillRect also takes a system colour in place of a brush handle. The index
                     // is raised by one because index 0 would otherwise look like a null handle.
                     FillRect(dc, &all,
                              reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
                     SetBkMode(dc, TRANSPARENT);
                     SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                     // With this alignment the point given to TextOutA is the middle of the text
                     // on its baseline; TA_RIGHT | TA_TOP below makes it the top right corner.
                     // Only two canvas corners, well away from the text, are sampled.
                     SetTextAlign(dc, TA_CENTER | TA_BASELINE);
                     TextOutA(dc, 48, 30, "-6.0 dB", 7);
                     SetTextAlign(dc, TA_RIGHT | TA_TOP);
                     HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
                     HGDIOBJ old = SelectObject(dc, font);
                     TextOutA(dc, 94, 40, "Wide", 4);
                     SelectObject(dc, old);
                     DeleteObject(font);
                   },
                   {{0, 0, GetSysColor(COLOR_BTNFACE)}, {95, 63, GetSysColor(COLOR_BTNFACE)}}});
  cases.push_back({"ellipse_round_rect_polygon",
                   [](HDC dc) {
                     background(dc);
                     // Width 0 means a pen one pixel wide.
                     HPEN pen = CreatePen(PS_SOLID, 0, kPen);
                     HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
                     HGDIOBJ oldPen = SelectObject(dc, pen);
                     HGDIOBJ oldBrush = SelectObject(dc, white);
                     Ellipse(dc, 2, 2, 22, 22);
                     // The last two numbers are the full width and height of the corner ellipse,
                     // so each corner has a radius of 6. The straight top edge runs between about
                     // x = 36 and x = 54, and the sample at 45 is in its middle.
                     RoundRect(dc, 30, 2, 60, 22, 12, 12);
                     const POINT triangle[] = {{70, 2}, {90, 2}, {70, 22}};
                     // The figure closes itself from the last point to the first. The slanted side
                     // lies on x + y = 92: (74, 6) adds up to 80 and is inside, (88, 20) to 108
                     // and is outside.
                     Polygon(dc, triangle, 3);
                     SelectObject(dc, oldBrush);
                     SelectObject(dc, oldPen);
                     DeleteObject(pen);
                   },
                   {{12, 12, RGB(255, 255, 255)},   // centre: brush
                    {2, 12, kPen},                  // leftmost pixel of the widest row: pen
                    {2, 2, kBack},                  // box corner outside the ellipse
                    {21, 12, kPen},                 // right edge inside the box
                    {22, 12, kBack},                // the box's right edge is excluded
                    {30, 2, kBack},                 // rounded corner left undrawn
                    {45, 2, kPen},                  // straight top edge
                    {45, 12, RGB(255, 255, 255)},   //
                    {59, 12, kPen},                 //
                    {74, 6, RGB(255, 255, 255)},    // inside the triangle
                    {88, 20, kBack},                // beyond the hypotenuse
                    {80, 2, kPen}}});               // the top side
  cases.push_back({"pattern_brush_and_dash_dot",
                   [](HDC dc) {
                     background(dc);
                     // Rows of 16 bits: a checker, white where x + y is even.
                     const std::uint16_t rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
                     // One bit per pixel, with each row padded to 16 bits: two bytes a row, 16 for
                     // the eight rows.
                     std::uint8_t bits[16];
                     for (int i = 0; i < 8; ++i) {
                       // The leftmost pixel is the top bit, so 0xAA (10101010) sets x = 0, 2, 4
                       // and 6 for the even rows, and 0x55 sets the odd columns for the odd rows.
                       // The second byte of each row is padding.
                       bits[i * 2] = static_cast<std::uint8_t>(rows[i] == 0x55 ? 0xAA : 0x55);
                       bits[i * 2 + 1] = 0;
                     }
                     HBITMAP checker = CreateBitmap(8, 8, 1, 1, bits);
                     HBRUSH brush = CreatePatternBrush(checker);
                     RECT box{0, 0, 32, 32};
                     // Filled before the background colour is set to blue further down, because a
                     // monochrome pattern takes its two colours from the DC's text and background
                     // colours.
                     FillRect(dc, &box, brush);
                     HPEN dashDot = CreatePen(PS_DASHDOT, 0, kPen);
                     HGDIOBJ old = SelectObject(dc, dashDot);
                     // The same dashed line is drawn twice: first with gaps that leave the canvas
                     // alone, then with gaps painted in the background colour. The first dash
                     // covers x = 40..57, so x = 59 is in a gap both times.
                     SetBkMode(dc, TRANSPARENT);
                     MoveToEx(dc, 40, 40, nullptr);
                     LineTo(dc, 90, 40);
                     SetBkMode(dc, OPAQUE);
                     SetBkColor(dc, RGB(0, 0, 255));
                     MoveToEx(dc, 40, 50, nullptr);
                     LineTo(dc, 90, 50);
                     SelectObject(dc, old);
                     DeleteObject(dashDot);
                     DeleteObject(brush);
                     DeleteObject(checker);
                   },
                   {{0, 0, RGB(255, 255, 255)},
                    {1, 0, RGB(0, 0, 0)},
                    {9, 1, RGB(255, 255, 255)},   // repeats every 8 pixels
                    {31, 31, RGB(255, 255, 255)},
                    {40, 40, kPen},               // dash
                    {59, 40, kBack},              // gap after the 18-pixel dash
                    {64, 40, kPen},               // dot
                    {67, 40, kBack},
                    {59, 50, RGB(0, 0, 255)},     // an opaque gap takes the background colour
                    {64, 50, kPen},
                    {90, 50, kBack}}});
  cases.push_back({"clip_exclusion_and_regions",
                   [](HDC dc) {
                     background(dc);
                     HBRUSH ink = CreateSolidBrush(kPen);
                     // A hole in the middle of a fill and of a line.
                     const int saved = SaveDC(dc);
                     // The hole takes away columns and rows 10..19, so (15, 15) stays clear while
                     // (20, 20) is filled again.
                     ExcludeClipRect(dc, 10, 10, 20, 20);
                     RECT box{4, 4, 26, 26};
                     FillRect(dc, &box, ink);
                     // Goes back to the level SaveDC returned, which drops the hole before the
                     // next clip is built.
                     RestoreDC(dc, saved);
                     // An L-shaped clip: a square less its top-right quarter.
                     HRGN square = CreateRectRgn(40, 4, 60, 24), corner = CreateRectRgn(50, 4, 60, 14);
                     // The result may replace one of its operands. It is combined before being
                     // selected, because the DC takes a copy of the region and would not see later
                     // changes.
                     CombineRgn(square, square, corner, RGN_DIFF);
                     SelectClipRgn(dc, square);
                     // Wider than the region on each side, so that the clip alone decides the
                     // shape; (38, 10) is inside this box but outside the region.
                     RECT all{36, 0, 64, 28};
                     FillRect(dc, &all, ink);
                     SelectClipRgn(dc, nullptr);
                     // XOR of two overlapping squares: the overlap stays clear.
                     HRGN a = CreateRectRgn(70, 4, 84, 18), b = CreateRectRgn(76, 10, 90, 24);
                     // The squares share 76..83 × 10..17, which XOR removes. (72, 6) is in the
                     // first square only and (88, 22) in the second only, so both are filled.
                     CombineRgn(a, a, b, RGN_XOR);
                     SelectClipRgn(dc, a);
                     FillRect(dc, &all, ink);
                     // Covers both squares completely, so the one clear spot among them comes from
                     // the region.
                     RECT right{64, 0, 96, 28};
                     FillRect(dc, &right, ink);
                     SelectClipRgn(dc, nullptr);
                     DeleteObject(a);
                     DeleteObject(b);
                     DeleteObject(square);
                     DeleteObject(corner);
                     DeleteObject(ink);
                   },
                   {{5, 5, kPen},
                    {15, 15, kBack},  // excluded
                    {20, 20, kPen},   // the hole's right and bottom edges are outside it
                    {45, 20, kPen},
                    {55, 8, kBack},   // the cut corner
                    {55, 20, kPen},
                    {38, 10, kBack},  // outside the region
                    {72, 6, kPen},
                    {80, 14, kBack},  // in both squares
                    {88, 22, kPen}}});
  cases.push_back({"isotropic_mapping",
                   [](HDC dc) {
                     background(dc);
                     // The mode comes first, as the extents have no effect in MM_TEXT, and the
                     // window extent comes before the viewport extent, which is adjusted against
                     // it to keep both axes equal.
                     SetMapMode(dc, MM_ISOTROPIC);
                     SetWindowExtEx(dc, 100, 100, nullptr);
                     SetViewportExtEx(dc, 80, 40, nullptr);  // y scales less: 0.4 on both axes
                     // Logical (0, 0) now falls on device (10, 20). The point (50, 50) becomes (10
                     // + 50 * 0.4, 20 + 50 * 0.4) = (30, 40), the exclusive corner of the filled
                     // box.
                     SetViewportOrgEx(dc, 10, 20, nullptr);
                     HBRUSH ink = CreateSolidBrush(kPen);
                     RECT r{0, 0, 50, 50};  // device 10..30 × 20..40
                     FillRect(dc, &r, ink);
                     // One logical unit is less than a pixel at this scale, but a pen is never
                     // thinner than one pixel: x = 50 is white and x = 51 is not.
                     HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
                     HGDIOBJ old = SelectObject(dc, pen);
                     MoveToEx(dc, 100, 0, nullptr);  // device (50, 20) to (50, 40)
                     LineTo(dc, 100, 50);
                     SelectObject(dc, old);
                     // Back to one unit per pixel, so the scale does not carry over to later
                     // drawing.
                     SetMapMode(dc, MM_TEXT);
                     DeleteObject(pen);
                     DeleteObject(ink);
                   },
                   {{10, 20, kPen},
                    {29, 39, kPen},
                    {30, 39, kBack},
                    {29, 40, kBack},
                    {9, 20, kBack},
                    {50, 30, RGB(255, 255, 255)},
                    {51, 30, kBack}}});
  return cases;
}

}  // namespace winui_test
