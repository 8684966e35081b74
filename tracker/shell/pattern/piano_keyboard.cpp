/*
 * Draws a piano keyboard pixel by pixel into the owner's picture and turns mouse points into notes
 * numbered from 1. One routine draws a key in the look for its marked and lit state, which the
 * owner's callbacks supply, so the hover and the button are the only changing state kept here. A
 * hovered key is shown with its mark inverted, and a HoverX below zero means that no key is
 * hovered. A move to another key restores the old one before it draws the new one.
 */
#include "tracker/shell/pattern/piano_keyboard.h"

#include <algorithm>

#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/pattern/pattern_display.h"

namespace sorv {

namespace {

constexpr int kOctaveWidth = 63;
// Left edge of the twelve pitches within an octave, in pixels, indexed by (note - 1) % 12.
constexpr int kKeyOffsets[12] = {1, 6, 10, 15, 19, 28, 33, 37, 42, 46, 51, 55};
// White key index of a pitch (-1 for a black key) and black key index.
constexpr int kWhiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr int kWhiteNotes[7] = {1, 3, 5, 6, 8, 10, 12};
constexpr int kBlackNotes[5] = {2, 4, 7, 9, 11};

}  // namespace

TKeyboard::TKeyboard(QImage* box, QImage board, QImage key_sheet, QImage mask_sheet, QImage positions)
    : Octaves(box ? box->width() / kOctaveWidth : 0),
      Box(box),
      BoardPicture(std::move(board)),
      KeyPictures(key_sheet.convertToFormat(QImage::Format_RGB32)),
      KeyMask(mask_sheet.convertToFormat(QImage::Format_RGB32)),
      PositionPicture(positions.convertToFormat(QImage::Format_RGB32)) {}

TKeyboard TKeyboard::WithArtwork(QImage* box) {
  return TKeyboard(box, QImage(), LoadArtwork("KEYBOARDKEYS"), LoadArtwork("KEYBOARDMASK"),
                   LoadArtwork("KEYBOARDPOS"));
}

// The top three bits of red number a white key from 1, those of blue a black key. At x = 70 with
// red 0x60, octave 1 and w = 3 give 12 + 5 = 17.
int TKeyboard::NoteAt(int x, int y) const {
  if (x < 0 || y < 0 || y >= PositionPicture.height() || PositionPicture.width() < kOctaveWidth) return 0;
  const QRgb pixel = PositionPicture.pixel(x % kOctaveWidth, y);
  const int octave = x / kOctaveWidth;
  int pitch_note = 0;
  if (qRed(pixel) != 0) {
    const int w = (qRed(pixel) >> 5) & 7;
    if (w >= 1 && w <= 7) pitch_note = kWhiteNotes[w - 1];
  } else if (qBlue(pixel) != 0) {
    const int h = (qBlue(pixel) >> 5) & 7;
    if (h >= 1 && h <= 5) pitch_note = kBlackNotes[h - 1];
  }
  if (pitch_note == 0) return 0;
  const int note = octave * 12 + pitch_note;
  // A key right of the eighth octave gives 96.
  return std::clamp(note, 1, 96);
}

void TKeyboard::DrawLook(int note, bool marked, bool lit, int lines) {
  if (Box == nullptr || note < 1 || note > 96) return;
  const int pitch = (note - 1) % 12, octave = (note - 1) / 12;
  const int x = kOctaveWidth * octave + kKeyOffsets[pitch];
  const int sy = lit ? 49 : 1;
  if (IsBlackKey(note)) {
    const int sx = marked ? 64 : 136;
    for (int dy = 0; dy < lines; ++dy)
      for (int dx = 0; dx < 7; ++dx)
        if (x + dx < Box->width() && dy < Box->height())
          Box->setPixel(x + dx, dy, KeyPictures.pixel(sx + dx, sy + dy));
    return;
  }
  const int w = kWhiteIndex[pitch];
  const int sx = marked ? 9 * w + 1 : 9 * w + 73;
  for (int dy = 0; dy < 46; ++dy) {
    for (int dx = 0; dx < 9; ++dx) {
      if (x + dx >= Box->width() || dy >= Box->height()) continue;
      // The mask chooses which box pixels survive under the ORed picture, so the result depends on
      // what was drawn before. White keys ignore `lines`.
      const QRgb kept = Box->pixel(x + dx, dy) & KeyMask.pixel(9 * w + 1 + dx, 49 + dy);
      Box->setPixel(x + dx, dy, (kept | KeyPictures.pixel(sx + dx, sy + dy)) | 0xFF000000u);
    }
  }
}

void TKeyboard::Paint() {
  if (Box == nullptr) return;
  // White keys mix with the pixels already there, so old content is blacked out first.
  for (int y = 0; y < std::min(48, Box->height()); ++y)
    for (int x = 0; x < std::min(kOctaveWidth * Octaves + 1, Box->width()); ++x)
      Box->setPixel(x, y, qRgb(0, 0, 0));
  DrawKeys();
}

void TKeyboard::DrawKeys() {
  // White keys first: their masks keep the black keys drawn over them.
  for (int pass = 0; pass < 2; ++pass)
    for (int note = 1; note <= 12 * Octaves && note <= 96; ++note)
      if (IsBlackKey(note) == (pass == 1)) DrawKey(note);
  HoverX = -1;
}

void TKeyboard::DrawKey(int note) {
  DrawLook(note, IsMarked(note), IsLit(note), 27);
  // A white key's picture is ORed over its black neighbours' edges: they are drawn again.
  if (!IsBlackKey(note)) {
    for (int n : {note - 1, note + 1})
      if (n >= 1 && n <= 12 * Octaves && IsBlackKey(n)) DrawLook(n, IsMarked(n), IsLit(n), 27);
  }
}

void TKeyboard::ReleaseKey() {
  if (HoverX >= 0 && HoverNote >= 1) DrawLook(HoverNote, IsMarked(HoverNote), IsLit(HoverNote), 26);
  HoverX = -1;
}

void TKeyboard::MouseMove(int x, int y) {
  const int note = NoteAt(x, y);
  if (note == 0) return;
  // HoverNote outlives ReleaseKey, so HoverX is tested too; otherwise returning to the same key
  // would not highlight it.
  if (note != HoverNote || HoverX < 0) {
    ReleaseKey();
    DrawLook(note, !IsMarked(note), IsLit(note), 26);
    const int pitch = (note - 1) % 12;
    HoverX = kOctaveWidth * ((note - 1) / 12) + kKeyOffsets[pitch];
    HoverOffset = x % kOctaveWidth;
    HoverIsBlack = IsBlackKey(note);
    HoverNote = note;
  }
  // With the button held, the callback runs again for moves inside the same key.
  if (ButtonDown) OnKeyClick(note);
}

void TKeyboard::MouseDown(bool left, int x, int y) {
  // Set before the key test, so a drag begun off the keys still reports those it reaches.
  ButtonDown = true;
  const int note = NoteAt(x, y);
  if (note == 0 || IsMarked(note)) return;
  if (left) {
    OnKeyClick(note);
  } else {
    OnKeyAltClick(note);
  }
  DrawLook(note, false, false, 27);
}

void TKeyboard::MouseUp() {
  ButtonDown = false;
}

}  // namespace sorv
