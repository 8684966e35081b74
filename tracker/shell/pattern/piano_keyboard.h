#pragma once
// TKeyboard: a clickable piano keyboard drawn into a paint box's picture from a sheet of key pictures; the
// key under the mouse comes from a colour-coded picture of one octave. The owner keeps the note data and
// answers through the callbacks which keys are marked (mapped) and lit.
#include <QImage>
#include <functional>

namespace sorv {

class TKeyboard {
 public:
  // box: the picture drawn into (its width gives the octaves: width div 63).
  TKeyboard(QImage* box, QImage board, QImage key_sheet, QImage mask_sheet, QImage positions);
  // The program's own pictures.
  static TKeyboard WithArtwork(QImage* box);

  void Paint();
  void DrawKeys();
  void DrawKey(int note);
  void ReleaseKey();
  void MouseMove(int x, int y);
  void MouseDown(bool left, int x, int y);
  void MouseUp();
  // The note (1-96) under a point, 0 for none.
  int NoteAt(int x, int y) const;

  bool ButtonDown = false;
  bool HoverIsBlack = false;
  int HoverX = -1;
  int HoverOffset = 0;
  int HoverNote = 0;
  int Octaves = 0;
  QImage* Box;
  QImage BoardPicture;
  QImage KeyPictures;
  QImage KeyMask;
  QImage PositionPicture;
  std::function<bool(int note)> IsMarked = [](int) { return false; };
  std::function<bool(int note)> IsLit = [](int) { return false; };
  std::function<void(int note)> OnKeyClick = [](int) {};
  std::function<void(int note)> OnKeyAltClick = [](int) {};

 private:
  // Draws a key with the given look; a black key `lines` high.
  void DrawLook(int note, bool marked, bool lit, int lines);
};

}  // namespace sorv
