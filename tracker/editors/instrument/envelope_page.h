#pragma once
// The instrument editor's envelope page without its controls: the current instrument's envelope of one kind
// on a TEnvelopeManager (16 points, 324 ticks, values 0-64), the mouse rules of the view, the sustain and
// loop indices kept on their points, the scale tool, the copy buffer, the readouts, the play marks and the
// drawing into an off-screen picture. The mixer's tables are rebuilt after every change they depend on.
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tracker/shell/pattern/envelope_graph.h"
#include "tracker/song/song_model.h"

namespace sorv {

inline constexpr int kEnvelopeTicks = 324;
inline constexpr int kEnvelopeTop = 64;

// The up-downs of the sustain, loop start and loop end points.
struct EnvelopeUpDowns {
  bool Enabled = false;
  int Sustain = 0, SustainMax = 0;
  int LoopStart = 0, LoopStartMax = 0;
  int LoopEnd = 0, LoopEndMin = 0, LoopEndMax = 0;
};

enum class EnvelopeButton { Left, Right, Middle };

class EnvelopePage {
 public:
  explicit EnvelopePage(int width = 384, int height = 188);

  // The kind shown (0 volume, 1 panning, 2 pitch, 3 filter) and its record of CurInstrument.
  int Kind = 0;
  TEnvelope* Current = nullptr;
  TEnvelopeManager Manager;
  // EnvelopeCopy: the copy buffer, empty at start.
  std::optional<TEnvelope> Copy;
  // Per track, voice and kind the position a playing voice reached; -1 none.
  std::array<std::int16_t, kMaxTracks * 4 * kEnvelopeKinds> PlayMarks;
  int LastPanPosition = 0;
  bool Zoom = false;  // the Zoom box: fixed 4 pixels per tick, pannable
  QImage Bitmap;
  // The readouts under the view.
  std::string PositionText, ValueText;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  // Asked when the point count changed, so that the sustain and loop controls follow (settings flag 1).
  std::function<void()> CountChanged;

  void SelectEnvelope();
  // The four kind buttons: selects the envelope and its base line.
  void SelectKind(int kind);
  EnvelopeUpDowns UpDowns() const;

  // The boxes: flag bits 0 (on), 1 (sustain), 2 (loop).
  void SetFlag(std::uint8_t bit, bool on);
  // The edits, held to the up-downs' ranges.
  void SetSustainPoint(int index);
  void SetLoopStart(int index);
  void SetLoopEnd(int index);
  void SetZoom(bool on);

  // Pixels of the view to envelope units.
  int MousePosition(int x) const;
  int MouseValue(int y) const;
  void MouseDown(EnvelopeButton button, bool left_held, int x, int y);
  void MouseMove(bool left_alone, int x, int y);
  void MouseUp();
  void DoubleClick();
  void Deactivate() { Manager.SelectedPoint = -1; }

  // The options menu.
  bool CanCopy() const;
  bool CanPaste() const;
  void CopyEnvelope();
  bool PasteEnvelope();
  bool StartScaleTool();

  // The value readout of a value for the current kind and instrument.
  std::string ValueReadout(int value) const;
  void ShowReadouts(int mouse_position, int mouse_value);

  void Draw(bool fill);
  void DrawPlayMarks(bool erase);
  // The display tick: the positions of the voices that play CurInstrument, for each active envelope.
  void CollectPlayMarks();

 private:
  void Attach();
  void RebuildTables();
  void InsertPoint(int position, int value);
  void DeleteSelectedPoint();
  void HoldIndices();
};

}  // namespace sorv
