// The time entry dialog driven by typing and clicks: the derived fields, the note grid in both modes, the
// position under a time signature, Cancel against OK, the ticks' limits, and its context in the store.

#include <cstring>
#include <string>
#include <vector>

#include "plugins/controls/tests/value_fixture.h"

namespace {

using namespace winui;

// Drives the dialog as a user would, with typed text, clicks in client coordinates and command
// messages, and reads the outcome in three places: the fields' texts, the raw bytes of the time
// context, and the answers given to the caller. The context is shared by the library and the
// dialog and changes while the dialog is open. It is read from the settings store at start and
// written back at exit, so tests that plant a stored context end the library first, write, then
// start it again. Each such test leaves the library started for the fixture.
constexpr const char* kKey = "Tesmond_Audio\\Welkor\\Pandor16VST";

class TimeEntry : public ValueControlTest {
 protected:
  // The call returns while the dialog is still open; the result arrives later through the
  // callback, which collects it in `answers`. After the dialog closes, `dialog` is stale until the
  // next open.
  void open(float seconds) {
    ASSERT_EQ(
        Welkor_TimeEntry(owner, 0x0400 | 0xE0, 300, 200, seconds, [this](float t) { answers.push_back(t); }),
        1);
    dialog = Welkor_TimeEntryWindow();
    ASSERT_NE(dialog, nullptr);
    RunIdle();
  }
  std::string text(int id) {
    char t[128] = {};
    GetWindowTextA(GetDlgItem(dialog, id), t, sizeof t);
    return t;
  }
  // Typed with the keyboard into the field, its old text selected.
  void type(int id, const std::string& t) {
    HWND f = GetDlgItem(dialog, id);
    SetFocus(f);
    SendMessageA(f, EM_SETSEL, 0, -1);
    // The backend types into whatever has the focus, so the focus and the selection must be set
    // first; without the selection the new text would join the old.
    backend->type(t);
    RunIdle();
  }
  // A click at a point of the dialog's client area.
  void click(int x, int y) {
    POINT p{x, y};
    // The backend's pointer works in screen coordinates, hence the conversion.
    ClientToScreen(dialog, &p);
    backend->click(p.x, p.y);
    RunIdle();
  }
  // The grid has five columns of 32-pixel cells starting at (180, 25), and the click lands in a
  // cell's middle. Cell 14 is column 4, row 2, so x = 180 + 128 + 16 = 324 and y = 25 + 64 + 16 =
  // 105.
  void clickCell(int cell) { click(180 + (cell % 5) * 32 + 16, 25 + (cell / 5) * 32 + 16); }
  void press(int id) {
    // The high word of the first parameter stays 0, which is BN_CLICKED, so the dialog sees an
    // ordinary button click.
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    RunIdle();
    RunIdle();
  }
  float tempo() {
    float t;
    // The context is a plain byte block, so numbers are copied out rather than read through a cast
    // pointer.
    std::memcpy(&t, Welkor_TimeContext() + 16, 4);
    return t;
  }
  std::uint32_t u32(int offset) {
    std::uint32_t v;
    std::memcpy(&v, Welkor_TimeContext() + offset, 4);
    return v;
  }
  // The sequence is five 16-bit cell numbers at the start of the context; 0xFFFF marks an unused
  // place.
  std::vector<std::uint16_t> notes() {
    std::vector<std::uint16_t> n;
    for (int i = 0; i < 5; ++i) {
      std::uint16_t v;
      std::memcpy(&v, Welkor_TimeContext() + 2 * i, 2);
      n.push_back(v);
    }
    return n;
  }
  HWND dialog = nullptr;
  std::vector<float> answers;
};

TEST_F(TimeEntry, HalfASecondInEveryUnit) {
  open(0.5f);
  struct Case {
    int id;
    const char* text;
  };
  // All follow from 0.5 s and the default context: 0.5 × 44100 = 22050 in field 51, 0.5 × 25 =
  // 12.5 in field 70, and one beat at 120 bpm, which is bar 1, beat 2.
  const Case cases[] = {{10, "0.500000"},
                        {11, "500.000"},
                        {12, "2.000"},
                        {13, "120.000"},
                        {50, "165.000"},
                        {51, "22050"},
                        {70, "12.500"},
                        {14, "120.000"},
                        {60, "0096"},
                        {71, "25.000"},
                        {63, "     1 /  2 /     0"}};
  for (const Case& c : cases) EXPECT_EQ(text(c.id), c.text) << c.id;
  RECT r{};
  GetClientRect(dialog, &r);
  EXPECT_EQ(r.right, 544);
  EXPECT_EQ(r.bottom, 220);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10)) << "the field of the context has the focus";
  const auto px = backend->presented(dialog);
  int w = 0, h = 0;
  const auto shot = backend->presented(dialog, &w, &h);
  if (!shot.empty()) saveShot("time-entry", shot, w, h);
  EXPECT_FALSE(px.empty());
}

TEST_F(TimeEntry, TypingRewritesTheOtherFields) {
  open(0.5f);
  // A frequency of 0 has no period, so the division is avoided: the time becomes 0 and the
  // position goes to the very start.
  type(12, "0");
  struct Case {
    int id;
    const char* text;
  };
  for (const Case& c : {Case{10, "0.000000"}, Case{11, "0.000"}, Case{13, "0.000"}, Case{50, "0.000"},
                        Case{51, "0"}, Case{70, "0.000"}, Case{63, "     1 /  1 /     0"}})
    EXPECT_EQ(text(c.id), c.text) << c.id;
  EXPECT_EQ(text(12), "0") << "the field typed in keeps its text";
  // 250 ms is 0.25 s: 1 / 0.25 = 4 Hz, and 0.25 × 44100 = 11025.
  type(11, "250");
  EXPECT_EQ(text(10), "0.250000");
  EXPECT_EQ(text(12), "4.000");
  EXPECT_EQ(text(51), "11025");
  type(51, "-5");
  EXPECT_EQ(text(10), "0.000000") << "negative values count as 0";
  // The field's id takes only two bytes of the context, so the upper half of the four read here is
  // masked off.
  EXPECT_EQ(u32(20) & 0xFFFF, 51u) << "the field last used goes to the context";
}

TEST_F(TimeEntry, NoteGridReplacesOrAppends) {
  open(2.0f);
  // A quarter at 120 bpm lasts 60 / 120 = 0.5 s, which replaces the 2 s the dialog opened with.
  clickCell(2);  // the quarter note, replace mode of the default context
  EXPECT_EQ(text(10), "0.500000");
  EXPECT_EQ(notes(), (std::vector<std::uint16_t>{2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
  click(315 + 5, 126 + 5);  // the replace-mode button off
  EXPECT_EQ(u32(12), 0u);
  clickCell(2);
  EXPECT_EQ(text(10), "1.000000") << "two quarter notes";
  clickCell(0);
  // In quarters, cell 0 counts 4, cell 5 counts 8/3 and cell 14 counts 3/8. With the two quarters
  // already there the sum is about 9.04, or 4.52 s at half a second each.
  clickCell(5);
  clickCell(14);
  EXPECT_EQ(notes(), (std::vector<std::uint16_t>{2, 2, 0, 5, 14}));
  // 1 + 1 + 4 + 8/3 + 3/8 quarters at 120 bpm.
  EXPECT_NEAR(std::stof(text(10)), 0.5f * (6 + 8.0f / 3 + 0.375f), 1e-5);
  clickCell(3);  // a sixth note starts a new sequence
  EXPECT_EQ(notes(), (std::vector<std::uint16_t>{3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(text(10), "0.250000");
  EXPECT_EQ(text(51), "11025");
  // A press on a cell released on another adds nothing.
  POINT from{180 + 16, 25 + 16}, to{180 + 48, 25 + 16};
  ClientToScreen(dialog, &from);
  ClientToScreen(dialog, &to);
  backend->movePointer(from.x, from.y);
  backend->press(1);
  backend->movePointer(to.x, to.y);
  backend->release(1);
  RunIdle();
  // The sequence still holds one note, so its second place must remain unused.
  EXPECT_EQ(notes()[1], 0xFFFF);
  const auto shot = [&] {
    int w = 0, h = 0;
    auto p = backend->presented(dialog, &w, &h);
    if (!p.empty()) saveShot("time-entry-notes", p, w, h);
    return p;
  }();
  EXPECT_FALSE(shot.empty());
}

TEST_F(TimeEntry, CancelPutsTheContextBackOkKeepsIt) {
  open(0.5f);
  type(14, "60");
  // The new tempo is in the context before OK is pressed, so Cancel has to restore the old one,
  // not merely skip a write.
  EXPECT_EQ(tempo(), 60.0f);
  // The sequence is one quarter note: 60 / 60 = 1 s.
  EXPECT_EQ(text(10), "1.000000") << "T becomes the duration of the sequence at the new tempo";
  press(IDCANCEL);
  EXPECT_EQ(tempo(), 120.0f);
  ASSERT_EQ(answers.size(), 1u);
  // Cancel still answers, with the special no-value number, so the caller hears exactly once about
  // each opening.
  EXPECT_EQ(answers[0], Welkor_NoValue());
  EXPECT_EQ(Welkor_TimeEntryWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));

  open(0.5f);
  type(14, "60");
  press(IDOK);
  EXPECT_EQ(tempo(), 60.0f);
  ASSERT_EQ(answers.size(), 2u);
  // OK answers with the time as it stands after the tempo change, not with the 0.5 s passed in.
  EXPECT_EQ(answers[1], 1.0f);
}

TEST_F(TimeEntry, TicksAreHeldToTheirRangeAndEveryNoteValueShowsAPosition) {
  open(0.5f);
  type(60, "120000");
  // Ticks outside 1 to 99999 are moved to the nearer limit while typing; a stored context out of
  // range gets the default instead.
  EXPECT_EQ(u32(28), 99999u);
  type(60, "0");
  EXPECT_EQ(u32(28), 1u);
  EXPECT_EQ(text(63), "     1 /  2 /     0");
  // LB_SETCURSEL does not notify the parent, so the selection change has to be sent by hand.
  SendMessageA(GetDlgItem(dialog, 62), LB_SETCURSEL, 1, 0);  // note value 8
  SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(62, LBN_SELCHANGE)),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, 62)));
  EXPECT_EQ(u32(36), 8u);
  EXPECT_EQ(text(63), "     1 /  3 /     0") << "one beat is two eighths";
  // The list counts down from 64, so index 61 selects 3 beats.
  SendMessageA(GetDlgItem(dialog, 61), LB_SETCURSEL, 64 - 3, 0);
  SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(61, LBN_SELCHANGE)),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, 61)));
  EXPECT_EQ(u32(32), 3u);
  // 2 s at 120 bpm is 4 quarters or 8 eighths: two full bars of three and two beats more, hence
  // bar 3, beat 3.
  type(10, "2");
  EXPECT_EQ(text(63), "     3 /  3 /     0") << "eight eighths in bars of three";
}

TEST_F(TimeEntry, ApplyTakesTheDurationAndTheBackgroundMovesTheDialog) {
  open(3.0f);
  EXPECT_EQ(text(10), "3.000000");
  // Apply takes over the sequence's duration and leaves the dialog open, so its fields can still
  // be read.
  press(3);  // Apply: the quarter note at 120 bpm
  EXPECT_EQ(text(10), "0.500000");
  RECT before{};
  GetWindowRect(dialog, &before);
  POINT a{100, 160}, b{140, 190};
  ClientToScreen(dialog, &a);
  ClientToScreen(dialog, &b);
  backend->movePointer(a.x, a.y);
  backend->press(1);
  // Each pointer step is processed before the next, so the drag starts at the pressed point and
  // the window moves by the difference, 40 and 30.
  RunIdle();
  backend->movePointer(b.x, b.y);
  RunIdle();
  backend->release(1);
  RunIdle();
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 30);
  // The library's end closes the dialog and keeps the context's changes.
  type(14, "90");
  // Ending the library answers the caller like Cancel, but the typed 90 bpm is stored rather than
  // undone.
  Welkor_Exit();
  EXPECT_EQ(Welkor_TimeEntryWindow(), nullptr);
  std::uint8_t stored[kWelkorTimeContextSize] = {};
  ASSERT_EQ(WinUtil_RegReadBinary(kKey, "Dial_tCtx", stored, sizeof stored), 1);
  float t = 0;
  std::memcpy(&t, stored + 16, 4);
  EXPECT_EQ(t, 90.0f);
  RunIdle();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], Welkor_NoValue());
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);  // for the fixture's end
}

TEST_F(TimeEntry, ContextRoundTripsByteExactAndIsHeldToItsRanges) {
  std::uint8_t mine[kWelkorTimeContextSize];
  Welkor_DefaultTimeContext(mine);
  // The values are valid but unlike the defaults, so a context silently reset to its defaults
  // could not pass.
  const std::uint16_t seq[5] = {14, 3, 0xFFFF, 0xFFFF, 0xFFFF};
  std::memcpy(mine, seq, sizeof seq);
  const float t = 133.25f, fps = 29.97f;
  std::memcpy(mine + 16, &t, 4);
  const std::uint32_t rate = 48000, ticks = 480, beats = 7, value = 8;
  std::memcpy(mine + 24, &rate, 4);
  std::memcpy(mine + 28, &ticks, 4);
  std::memcpy(mine + 32, &beats, 4);
  std::memcpy(mine + 36, &value, 4);
  std::memcpy(mine + 40, &fps, 4);
  mine[20] = 63;
  // Exit writes the library's own context to the store, so it must come before the planted write
  // or it would overwrite it.
  Welkor_Exit();
  ASSERT_EQ(WinUtil_RegWriteBinary(kKey, "Dial_tCtx", mine, sizeof mine), 1);
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
  EXPECT_EQ(std::memcmp(Welkor_TimeContext(), mine, sizeof mine), 0);
  Welkor_Exit();
  std::uint8_t back[kWelkorTimeContextSize] = {};
  ASSERT_EQ(WinUtil_RegReadBinary(kKey, "Dial_tCtx", back, sizeof back), 1);
  EXPECT_EQ(std::memcmp(back, mine, sizeof mine), 0);

  struct Broken {
    int offset;
    std::uint32_t bad, restored;
  };
  const float zero = 0, negative = -25;
  std::uint32_t zeroBits, negativeBits, fpsDefault;
  std::memcpy(&zeroBits, &zero, 4);
  std::memcpy(&negativeBits, &negative, 4);
  const float f25 = 25;
  std::memcpy(&fpsDefault, &f25, 4);
  // Each row spoils one field and names the default that replaces it. Just past the limits are
  // 100000 ticks, 65 beats and note cell 15, as the grid ends at 14.
  const Broken cases[] = {{24, 0, 44100},
                          {28, 0, 96},
                          {28, 100000, 96},
                          {32, 0, 4},
                          {32, 65, 4},
                          {36, 3, 4},
                          {36, 32, 4},
                          {40, zeroBits, fpsDefault},
                          {40, negativeBits, fpsDefault},
                          {20, 99, 10},
                          {0, 15, 2}};
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.offset);
    std::uint8_t broken[kWelkorTimeContextSize];
    std::memcpy(broken, mine, sizeof broken);
    // Offsets 0 and 20 hold 16-bit fields; copying four bytes there would damage the neighbouring
    // field as well.
    if (c.offset == 0 || c.offset == 20)
      std::memcpy(broken + c.offset, &c.bad, 2);
    else
      std::memcpy(broken + c.offset, &c.bad, 4);
    ASSERT_EQ(WinUtil_RegWriteBinary(kKey, "Dial_tCtx", broken, sizeof broken), 1);
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    // Starting from 0 lets a two-byte field, copied into the low half, compare equal to the 32-bit
    // expected value.
    std::uint32_t got = 0;
    std::memcpy(&got, Welkor_TimeContext() + c.offset, c.offset == 0 || c.offset == 20 ? 2 : 4);
    EXPECT_EQ(got, c.restored);
    const int width = c.offset == 0 || c.offset == 20 ? 2 : 4;
    // The remaining bytes must still be the planted ones: one bad field does not reset the rest.
    for (int i = 0; i < kWelkorTimeContextSize; ++i)
      if (i < c.offset || i >= c.offset + width) {
        EXPECT_EQ(Welkor_TimeContext()[i], mine[i]) << "byte " << i;
      }
    Welkor_Exit();
  }
  ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);  // for the fixture's end
}

}  // namespace
