/*
 * Edits one envelope of the current instrument with the mouse and paints it into a bitmap. Current
 * points into the instrument's data and Manager works directly on the same point array, so Attach
 * has to run again whenever the envelope or its point count may have changed. Mouse calls turn
 * pixels into a tick and a value, change points or the view through Manager, and redraw; edits to
 * the points also rebuild the playback tables. The play marks are separate: CollectPlayMarks
 * stores the voices' positions, and DrawPlayMarks inverts pixel columns for them, so that drawing
 * a second time erases them.
 */
#include "tracker/editors/instrument/envelope_page.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/forms/colors.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/song/envelope_tables.h"

namespace sorv {

namespace {

constexpr int kMarkVoices = 4;

// Kinds lie next to each other within a voice, and voices within a track. With four kinds, track
// 2, voice 1, kind 3 is (2 * 4 + 1) * 4 + 3 = 39.
int MarkIndex(int track, int voice, int kind) {
  return (track * kMarkVoices + voice) * kEnvelopeKinds + kind;
}

}  // namespace

EnvelopePage::EnvelopePage(int width, int height) : Bitmap(width, height, QImage::Format_RGB32) {
  // -1 means no mark; 0 is a real position.
  PlayMarks.fill(-1);
  Manager.Capacity = kEnvelopePoints;
  Manager.ZoomX = 4;
  Manager.SetWidth(width);
  Manager.SetHeight(height);
  Manager.SetRangeX(kEnvelopeTicks);
  Manager.SetMinY(0);
  Manager.SetMaxY(kEnvelopeTop);
  Manager.BaseValue = 0;
  Bitmap.fill(Qt::black);
}

// Instruments count from 1. With any other number Current becomes null, and the editing methods
// then do nothing.
void EnvelopePage::SelectEnvelope() {
  Current = CurInstrument >= 1 && CurInstrument <= kInstrumentSlots
                ? &InstrumentEnvelopes[CurInstrument][static_cast<std::size_t>(Kind)]
                : nullptr;
  Attach();
}

void EnvelopePage::Attach() {
  // Manager must let go of the old points, or it would go on changing an envelope that is no
  // longer selected.
  if (Current == nullptr) {
    Manager.Points = nullptr;
    Manager.PointCount = 0;
    return;
  }
  Manager.Points = Current->Points;
  Manager.PointCount = std::min<int>(Current->PointCount, kEnvelopePoints);
  // A selection past the end moves to the last point. Without points this gives -1, which means
  // none selected.
  if (Manager.SelectedPoint >= Manager.PointCount) Manager.SelectedPoint = Manager.PointCount - 1;
}

void EnvelopePage::SelectKind(int kind) {
  Kind = std::clamp(kind, 0, kEnvelopeKinds - 1);
  SelectEnvelope();
  // Panning and pitch are stored with their centre at 32, the others count from 0.
  Manager.BaseValue = Kind == kPanningEnvelope || Kind == kPitchEnvelope ? 32 : 0;
}

// Works out limits that keep the loop start below the loop end. With 5 points and a loop from 1 to
// 3, the start may go up to 2 and the end from 2 to 4. The stored values are held to these limits
// only in the result; the envelope is not changed.
EnvelopeUpDowns EnvelopePage::UpDowns() const {
  EnvelopeUpDowns u;
  if (Current == nullptr || Current->PointCount == 0) return u;
  const int count = std::min<int>(Current->PointCount, kEnvelopePoints);
  u.Enabled = true;
  u.SustainMax = count - 1;
  u.LoopEndMax = count - 1;
  u.LoopStartMax = std::max(0, Current->LoopEnd - 1);
  // The minimum is held to the maximum because std::clamp needs its bounds in order: with a single
  // point both are 0, not 1 and 0.
  u.LoopEndMin = std::min(Current->LoopStart + 1, u.LoopEndMax);
  u.Sustain = std::min<int>(Current->SustainPoint, u.SustainMax);
  u.LoopStart = std::min<int>(Current->LoopStart, u.LoopStartMax);
  u.LoopEnd = std::clamp<int>(Current->LoopEnd, u.LoopEndMin, u.LoopEndMax);
  return u;
}

void EnvelopePage::RebuildTables() {
  // Only the volume and panning envelopes have tables.
  if (CurInstrument >= 1 && CurInstrument <= kInstrumentSlots && Kind <= kPanningEnvelope)
    BuildEnvelopeTables(static_cast<std::uint8_t>(CurInstrument), static_cast<std::uint8_t>(Kind + 1));
}

void EnvelopePage::SetFlag(std::uint8_t bit, bool on) {
  if (Current == nullptr) return;
  Current->Flags = static_cast<std::uint8_t>(on ? Current->Flags | bit : Current->Flags & ~bit);
  // Sustain and loop flags go into the tables; switching the envelope on or off does not rebuild
  // them.
  if (bit != kEnvelopeOn) RebuildTables();
  Draw(true);
}

void EnvelopePage::SetSustainPoint(int index) {
  if (Current == nullptr) return;
  const EnvelopeUpDowns u = UpDowns();
  // The limit is the last point's index, so the value always fits the byte.
  Current->SustainPoint = static_cast<std::uint8_t>(std::clamp(index, 0, u.SustainMax));
  RebuildTables();
  Draw(true);
}

void EnvelopePage::SetLoopStart(int index) {
  if (Current == nullptr) return;
  const EnvelopeUpDowns u = UpDowns();
  Current->LoopStart = static_cast<std::uint8_t>(std::clamp(index, 0, u.LoopStartMax));
  RebuildTables();
  Draw(true);
}

void EnvelopePage::SetLoopEnd(int index) {
  if (Current == nullptr) return;
  const EnvelopeUpDowns u = UpDowns();
  Current->LoopEnd = static_cast<std::uint8_t>(std::clamp(index, u.LoopEndMin, u.LoopEndMax));
  RebuildTables();
  Draw(true);
}

// Zooming means switching Manager's automatic X scale off, and only then can MouseMove pan.
void EnvelopePage::SetZoom(bool on) {
  Zoom = on;
  Manager.SetAutoScaleX(!on);
  Draw(true);
}

// Undoes the drawing's scale, its 4 pixel margin and its scrolling: with ScaleX 2 and ScrollX 10,
// x 24 gives 20 / 2 + 10 = 20. The result is not held to the envelope's range; callers do that. A
// scale of 0 would divide by zero.
int EnvelopePage::MousePosition(int x) const {
  if (Manager.ScaleX == 0) return Manager.ScrollX;
  return static_cast<int>(std::trunc((x - 4) / Manager.ScaleX)) + Manager.ScrollX;
}

int EnvelopePage::MouseValue(int y) const {
  if (Manager.ScaleY == 0) return 0;
  // Values grow upwards while y grows downwards, so y is taken from the bottom edge: height 100,
  // ScaleY 1 and y 46 give 50.
  return static_cast<int>(std::trunc((Manager.Height - y - 4) / Manager.ScaleY));
}

// Keeps the sustain and loop indices on the points after the count changed.
void EnvelopePage::HoldIndices() {
  // Without points all three indices go to 0, not to -1, which a byte cannot hold.
  const int last = std::max(0, Current->PointCount - 1);
  for (std::uint8_t* index : {&Current->SustainPoint, &Current->LoopStart, &Current->LoopEnd})
    *index = static_cast<std::uint8_t>(std::min<int>(*index, last));
}

void EnvelopePage::InsertPoint(int position, int value) {
  const int before = Manager.PointCount;
  // An unchanged count means that Manager refused the point, and then neither indices nor tables
  // may change.
  if (Manager.AddPoint(position, value) == before) return;
  Current->PointCount = static_cast<std::uint8_t>(Manager.PointCount);
  // Manager leaves the new point selected, so this is the index it went in at. A sustain point at
  // 2 becomes 3 when a point goes in at 1.
  const int at = Manager.SelectedPoint;
  // The indices follow their points when a point goes in before them.
  for (std::uint8_t* index : {&Current->SustainPoint, &Current->LoopStart, &Current->LoopEnd})
    if (*index >= at && before > 0) ++*index;
  HoldIndices();
  RebuildTables();
  if (CountChanged) CountChanged();
}

void EnvelopePage::DeleteSelectedPoint() {
  if (Manager.SelectedPoint < 0) return;
  Current->PointCount = static_cast<std::uint8_t>(Manager.DeleteSelectedPoint());
  const int selection = Manager.SelectedPoint;
  for (std::uint8_t* index : {&Current->SustainPoint, &Current->LoopStart, &Current->LoopEnd})
    if (*index > selection && *index > 0) --*index;
  // Covers an index that stood on the deleted last point: with 3 points and sustain at 2, deleting
  // the last leaves sustain at 1.
  HoldIndices();
  RebuildTables();
  if (CountChanged) CountChanged();
}

void EnvelopePage::MouseDown(EnvelopeButton button, bool left_held, int x, int y) {
  if (Current == nullptr) return;
  Attach();
  const int position = MousePosition(x), value = MouseValue(y);
  // Kept relative to the left edge of the view, so that scrolling does not change it and MouseMove
  // can compare it with the next position.
  LastPanPosition = position - Manager.ScrollX;
  if (position < 0 || position >= kEnvelopeTicks || value < 0 || value > kEnvelopeTop) return;
  if (Manager.ScaleToolActive) {
    if (button == EnvelopeButton::Left) {
      Manager.ScaleHandle = Manager.ScaleHandleAt(x, y);
    } else if (button == EnvelopeButton::Right) {
      // The right button gives up the scaling. The points are still as they were, because only
      // DoubleClick applies the frame.
      Manager.ScaleToolActive = false;
      Manager.SetAutoScaleX(!Zoom);
    }
  } else if (button == EnvelopeButton::Left) {
    // A press on empty ground gives -1, which clears the selection and lets the following drag pan
    // the view.
    Manager.SelectedPoint = Manager.PointAt(position, value);
  } else if (button == EnvelopeButton::Right && left_held) {
    DeleteSelectedPoint();
  } else if (button == EnvelopeButton::Right) {
    InsertPoint(position, value);
  } else {
    Manager.SelectedPoint = Manager.PointAt(position, value);
    if (Manager.SelectedPoint >= 0) DeleteSelectedPoint();
  }
  Draw(true);
}

void EnvelopePage::MouseMove(bool left_alone, int x, int y) {
  if (Current == nullptr) {
    Cursor = Qt::ArrowCursor;
    return;
  }
  Attach();
  // A drag that leaves the picture holds the point at the edge; MouseDown instead ignores a press
  // out there.
  const int position = std::clamp(MousePosition(x), 0, kEnvelopeTicks - 1);
  const int value = std::clamp(MouseValue(y), 0, kEnvelopeTop);
  if (left_alone && Manager.SelectedPoint < 0 && !Manager.AutoScaleX && !Manager.ScaleToolActive) {
    const int relative = position - Manager.ScrollX, before = Manager.ScrollX;
    // Scrolls by the distance since the last event: from 10 to 7 scrolls by -3. LastPanPosition is
    // then renewed, or the same distance would be added again.
    Manager.Scroll(relative - LastPanPosition, 0);
    if (Manager.ScrollX != before) Draw(true);
    LastPanPosition = relative;
  } else if (left_alone && (Manager.SelectedPoint >= 0 || Manager.ScaleToolActive)) {
    if (Manager.ScaleToolActive) {
      // Handles 0 and 7 move the bottom, 1 and 5 the top, 6 the right side, 2 and 3 a right
      // corner. The frame has no left side to move, so handle 4 does nothing.
      switch (Manager.ScaleHandle) {
        case 0:
        case 7:
          Manager.ScaleBottom = value;
          break;
        case 1:
        case 5:
          Manager.ScaleTop = value;
          break;
        case 2:
          Manager.ScaleRight = position;
          Manager.ScaleTop = value;
          break;
        case 3:
          Manager.ScaleRight = position;
          Manager.ScaleBottom = value;
          break;
        case 6:
          Manager.ScaleRight = position;
          break;
        default:
          break;
      }
    } else {
      Manager.MoveSelectedPoint(position, value);
    }
    Draw(true);
  }
  if (Manager.ScaleToolActive) {
    switch (Manager.ScaleHandleAt(x, y)) {
      case -1:
        Cursor = Qt::ArrowCursor;
        break;
      case 2:
        Cursor = Qt::SizeBDiagCursor;
        break;
      case 3:
        Cursor = Qt::SizeFDiagCursor;
        break;
      case 6:
        Cursor = Qt::SizeHorCursor;
        break;
      case 4:
        break;
      default:
        Cursor = Qt::SizeVerCursor;
        break;
    }
  } else {
    // Uses the position before clamping, so the cross does not appear for a point at the edge
    // while the mouse is outside.
    Cursor = Manager.PointAt(MousePosition(x), MouseValue(y)) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor;
  }
  ShowReadouts(position, value);
}

void EnvelopePage::ShowReadouts(int mouse_position, int mouse_value) {
  int position = mouse_position, value = mouse_value;
  // A selected point takes precedence over the mouse, so during a drag the texts show where the
  // point really went.
  if (Current != nullptr && Manager.SelectedPoint >= 0 && Manager.SelectedPoint < Manager.PointCount) {
    position = Current->Points[Manager.SelectedPoint].Position;
    value = Current->Points[Manager.SelectedPoint].Value;
  }
  PositionText = std::to_string(position);
  ValueText = ValueReadout(value);
}

void EnvelopePage::MouseUp() {
  if (Current == nullptr || Manager.SelectedPoint < 0) return;
  // Dragging changes points without touching the tables; they are rebuilt once here, at the
  // release.
  RebuildTables();
  Draw(true);
}

void EnvelopePage::DoubleClick() {
  if (Current == nullptr || !Manager.ScaleToolActive) return;
  Attach();
  Manager.ScaleToolActive = false;
  // Maps the points from the frame as it was when the tool started to the frame as dragged. This
  // is the only step of the tool that changes points.
  Manager.ScalePoints({Manager.SourceTop, Manager.SourceRight, Manager.SourceBottom},
                      {Manager.ScaleTop, Manager.ScaleRight, Manager.ScaleBottom});
  Manager.SetAutoScaleX(!Zoom);
  RebuildTables();
  Draw(true);
}

bool EnvelopePage::CanCopy() const {
  return Current != nullptr && Current->PointCount > 0 && !Manager.ScaleToolActive;
}

bool EnvelopePage::CanPaste() const {
  return Current != nullptr && Copy && Copy->PointCount > 0 && !Manager.ScaleToolActive;
}

void EnvelopePage::CopyEnvelope() {
  if (Current != nullptr) Copy = *Current;
}

bool EnvelopePage::PasteEnvelope() {
  if (Current == nullptr || !Copy || Copy->PointCount == 0) return false;
  *Current = *Copy;
  // The pasted envelope can have fewer points, so Manager needs the new count and perhaps another
  // selection. Nothing is redrawn here.
  Attach();
  RebuildTables();
  return true;
}

bool EnvelopePage::StartScaleTool() {
  if (Current == nullptr || Current->PointCount < 2) return false;
  Attach();
  int low = kEnvelopeTop, high = 0;
  for (int i = 0; i < Manager.PointCount; ++i) {
    low = std::min<int>(low, Current->Points[i].Value);
    high = std::max<int>(high, Current->Points[i].Value);
  }
  // A flat envelope gives a frame without height, which cannot be scaled.
  if (low == high) return false;
  // Source and target start out equal; only the target follows the mouse.
  Manager.ScaleRight = Manager.SourceRight = Current->Points[Manager.PointCount - 1].Position;
  Manager.ScaleTop = Manager.SourceTop = high;
  Manager.ScaleBottom = Manager.SourceBottom = low;
  Manager.ScaleHandle = -1;
  Manager.ScaleToolActive = true;
  Manager.SetAutoScaleX(true);
  Draw(true);
  return true;
}

// Panning 20 reads L12 and 40 reads R8; pitch 20 reads -12. A filter value is shown as its share
// of the instrument's cutoff: cutoff 100 at value 32 gives 100 * 32.025 / 64.025, so 50.
std::string EnvelopePage::ValueReadout(int value) const {
  switch (Kind) {
    case kPanningEnvelope:
      if (value == 32) return "MID";
      return value < 32 ? "L" + std::to_string(32 - value) : "R" + std::to_string(value - 32);
    case kPitchEnvelope:
      return std::to_string(value - 32);
    case kFilterEnvelope: {
      const int cutoff =
          CurInstrument >= 1 && CurInstrument <= kInstrumentSlots ? Instruments[CurInstrument].Cutoff : 0;
      return std::to_string(static_cast<long>(std::lround(cutoff * (value + 0.025) / 64.025)));
    }
    default:
      return std::to_string(value);
  }
}

void EnvelopePage::Draw(bool fill) {
  if (Current == nullptr) return;
  Attach();
  // The fill below wipes the marks anyway, but their stored positions must go too: a later erase
  // would otherwise invert columns that are no longer marked.
  DrawPlayMarks(true);
  const int w = Bitmap.width(), h = Bitmap.height();
  const QColor back = ToQColor(SchemeColor(8)), selection = ToQColor(SchemeColor(9));
  Bitmap.fill(back);
  QPainter p(&Bitmap);
  p.setClipRect(2, 2, w - 4, h - 4);
  // The filled area goes first so that the row and centre lines stay visible on it; the curve
  // itself follows after them.
  if (fill) Manager.Draw(p, -1, -1, true);
  // One line per pattern row, on the rows counted from position 0.
  const int ticks = std::max<int>(1, TicksPerLine);
  const int spacing = static_cast<int>(std::trunc(ticks * Manager.ScaleX));
  // At a very small scale the spacing truncates to 0, and the loop would never end.
  if (spacing > 0) {
    p.setPen(QPen(ToQColor(SchemeColor(11)), 1, Qt::SolidLine));
    // Rounds up to the first row at or after the left edge: ScrollX 10 with 4 ticks per row gives
    // row 3, position 12.
    const int first_row = (Manager.ScrollX + ticks - 1) / ticks;
    for (int x = Manager.PixelX(first_row * ticks); x < w - 4; x += spacing) p.drawLine(x, 4, x, h - 4);
  }
  if (Kind == kPanningEnvelope || Kind == kPitchEnvelope) {
    p.setPen(selection);
    p.drawLine(4, Manager.PixelY(32), w - 4, Manager.PixelY(32));
  }
  Manager.Draw(p, -1, -1, false);
  const auto mark = [&](int index, QColor colour) {
    if (index >= Manager.PointCount) return;
    const int x = Manager.PixelX(Current->Points[index].Position);
    p.setPen(QPen(colour, 1, Qt::DotLine));
    p.drawLine(x, 2, x, h - 2);
  };
  if (Current->Flags & kEnvelopeSustain) mark(Current->SustainPoint, QColor(0, 255, 255));
  if (Current->Flags & kEnvelopeLoop) {
    mark(Current->LoopStart, QColor(0, 128, 255));
    mark(Current->LoopEnd, QColor(0, 128, 255));
  }
  if (Manager.ScaleToolActive) Manager.DrawScaleFrame(p);
}

// Inverting a column twice restores it, so a call with `erase` takes away what an earlier call
// drew and then forgets the positions.
void EnvelopePage::DrawPlayMarks(bool erase) {
  const int h = Bitmap.height();
  for (int t = 0; t < kMaxTracks; ++t) {
    for (int v = 0; v < kMarkVoices; ++v) {
      std::int16_t& position = PlayMarks[static_cast<std::size_t>(MarkIndex(t, v, Kind))];
      if (position == -1) continue;
      // A position an earlier voice stands for is drawn once.
      bool duplicate = false;
      // Two voices at the same position would invert the column twice and so hide it.
      for (int e = 0; e < t * kMarkVoices + v && !duplicate; ++e)
        duplicate = PlayMarks[static_cast<std::size_t>(MarkIndex(e / kMarkVoices, e % kMarkVoices, Kind))] ==
                    position;
      if (!duplicate) {
        const int x = static_cast<int>(std::trunc((position - Manager.ScrollX) * Manager.ScaleX)) + 4;
        if (x >= 0 && x < Bitmap.width())
          for (int y = 4; y < h - 4; ++y) Bitmap.setPixel(x, y, Bitmap.pixel(x, y) ^ 0x00FFFFFFu);
      }
      // Duplicates are forgotten even when drawing, so that the later erase also inverts each
      // column once.
      if (erase || duplicate) position = -1;
    }
  }
}

// Takes the sounding voices of this instrument, for each envelope that is switched on. Old marks
// are overwritten, not erased, so DrawPlayMarks(true) has to run before this while marks are on
// the picture.
void EnvelopePage::CollectPlayMarks() {
  if (CurInstrument < 1 || CurInstrument > kInstrumentSlots) return;
  const auto& envelopes = InstrumentEnvelopes[CurInstrument];
  for (int t = 0; t < kMaxTracks; ++t) {
    for (int v = 0; v < kMarkVoices && v < kVoicesPerTrack; ++v) {
      const TVoice& voice = TrackVoices[static_cast<std::size_t>(t)].Voices[v];
      if (voice.Data == nullptr || voice.Instrument != CurInstrument) continue;
      // The order must match the kind numbers, because k selects both the envelope's flags and its
      // mark.
      const std::uint16_t positions[kEnvelopeKinds] = {voice.VolEnvPos, voice.PanEnvPos, voice.PitchEnvPos,
                                                       voice.FilterEnvPos};
      for (int k = 0; k < kEnvelopeKinds; ++k)
        if (envelopes[static_cast<std::size_t>(k)].Flags & kEnvelopeOn)
          PlayMarks[static_cast<std::size_t>(MarkIndex(t, v, k))] = static_cast<std::int16_t>(positions[k]);
    }
  }
}

}  // namespace sorv
