// The kit on the headless winui backend: bitmaps and their copies, text in the font slots and modes, the
// frame's drawing, dirty updates and mouse dispatch, the option menu and text edit answers, scripted input,
// and frame resizing through the host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vstgui/vstgui.h"
#include "platform/winui/headless.h"

namespace {

using namespace vstgui;

// A BMP in memory: rows bottom-up (height > 0) or top-down, 24 or 32 bits.
std::vector<std::uint8_t> makeBmp(int width, int height, int bpp, const std::vector<std::uint32_t>& rgb) {
  // A negative height is the BMP sign for top-down rows; the row count is its absolute value.
  const int rows = height < 0 ? -height : height;
  // BMP rows are padded to a multiple of four bytes: three pixels at 24 bits take 9 bytes and fill
  // 12.
  const std::size_t stride = (static_cast<std::size_t>(width) * (bpp / 8) + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> d(54 + stride * rows, 0);
  // Writes the low n bytes of v, lowest first, the byte order of BMP fields and pixels.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // A 14-byte file header and a 40-byte info header put the pixels at offset 54. The fields not
  // written stay 0, among them the compression at offset 30, which means uncompressed.
  d[0] = 'B', d[1] = 'M';
  put(2, static_cast<std::uint32_t>(d.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bpp), 2);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      // In a bottom-up file the top picture row is stored last: with two rows, y = 0 goes to file
      // row 1.
      const int fileRow = height < 0 ? y : rows - 1 - y;
      put(54 + stride * fileRow + static_cast<std::size_t>(x) * (bpp / 8), rgb[y * width + x], bpp / 8);
    }
  return d;
}

TEST(VstguiBitmap, DecodesBothRowOrdersAndRefusesWhatItCannotRead) {
  const std::vector<std::uint32_t> rgb = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  // The three files hold the same picture, so one expected array serves them all: decoding must
  // undo the row order, drop the padding and leave the fourth byte of 32-bit pixels out of the
  // colour.
  for (auto [height, bpp] : {std::pair{2, 24}, {-2, 24}, {2, 32}}) {
    const auto bmp = makeBmp(3, height, bpp, rgb);
    int w = 0, h = 0;
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(CBitmap::DecodeBmp(bmp.data(), bmp.size(), w, h, out)) << height << " " << bpp;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(out, rgb);
  }
  auto good = makeBmp(3, 2, 24, rgb);
  struct Bad {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t size;
  };
  // Each case changes one byte of a good file or shortens the size passed in. The two cases about
  // size write back the 'B' that is already at offset 0, so their bytes stay intact. The whole
  // file is 54 + 2 · 12 = 78 bytes.
  const Bad bad[] = {{"not a BMP", 0, 'X', good.size()},        {"8 bits", 28, 8, good.size()},
                     {"compressed", 30, 1, good.size()},        {"zero width", 18, 0, good.size()},
                     {"rows cut off", 0, 'B', good.size() - 4}, {"header only", 0, 'B', 20}};
  for (const Bad& b : bad) {
    auto d = good;
    d[b.at] = b.value;
    int w, h;
    std::vector<std::uint32_t> out;
    EXPECT_FALSE(CBitmap::DecodeBmp(d.data(), b.size, w, h, out)) << b.what;
  }
}

class VstguiKit : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &winui::UseHeadlessBackend();
    // Answers queued by an earlier test would otherwise be taken by the first menu opened here.
    winui::ClearScriptedAnswers();
    host = backend->addHostWindow(0, 0, 200, 100);
  }
  void TearDown() override {
    SetInputSource(nullptr);
    // The frame goes before its host and the backend, because its destructor still destroys its
    // window through them. Deleting null is harmless in tests that open no frame here.
    delete frame;
    backend->removeHostWindow(host);
    winui::SetBackend(nullptr);
  }
  // The fixture owns the frame and TearDown deletes it, so a test calls this once. Views added to
  // the frame are deleted with it and must come from new.
  CFrame* openFrame(AEffGUIEditor* editor = nullptr) {
    frame = new CFrame(CRect(0, 0, 120, 60), reinterpret_cast<void*>(host), editor);
    EXPECT_TRUE(frame->open());
    return frame;
  }
  std::uint32_t shown(int x, int y) {
    int w = 0, h = 0;
    const auto px = backend->presented(frame->getWindow(), &w, &h);
    // Real results are masked to 24 bits, so this marker cannot equal a colour a test expects.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
  }
  winui::HeadlessBackend* backend = nullptr;
  std::uintptr_t host = 0;
  CFrame* frame = nullptr;
};

TEST_F(VstguiKit, OpaqueAndTransparentCopiesOfAPiece) {
  // 4 x 2: the key colour in the left column of the lower row.
  const std::uint32_t rgb[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456,
                               0xFF00FF, 0x222222, 0x333333, 0x444444};
  CBitmap bitmap(4, 2, rgb);
  // The target's origin is (100, 100): drawing uses frame coordinates, while pixel() counts from
  // the target's own corner, so (102, 103) is read back as (2, 3).
  COffscreenContext off(nullptr, 10, 10, CPoint(100, 100));
  off.setFillColor({9, 9, 9});
  off.fillRect(CRect(100, 100, 110, 110));
  bitmap.draw(&off, CRect(102, 103, 104, 104), CPoint(1, 0));  // 2 x 1 piece from (1, 0)
  EXPECT_EQ(off.pixel(2, 3), 0x00FF00u);
  EXPECT_EQ(off.pixel(3, 3), 0xFF0000u);
  // The right edge 104 is exclusive, so the column after the 2-pixel piece keeps the background.
  EXPECT_EQ(off.pixel(4, 3), 0x090909u);
  bitmap.drawTransparent(&off, CRect(100, 105, 104, 106), CPoint(0, 1));
  EXPECT_EQ(off.pixel(0, 5), 0x090909u);  // the key leaves the background
  EXPECT_EQ(off.pixel(1, 5), 0x222222u);
  EXPECT_EQ(off.pixel(3, 5), 0x444444u);
}

TEST_F(VstguiKit, TextModesAndFontSlots) {
  auto litColumns = [](COffscreenContext& c, int& first, int& last) {
    // These start values leave first above last when nothing was drawn, which the caller's
    // ASSERT_LE reports.
    first = 1000, last = -1;
    for (int y = 0; y < c.getHeight(); ++y)
      for (int x = 0; x < c.getWidth(); ++x)
        if (c.pixel(x, y) != 0xFFFFFF) first = std::min(first, x), last = std::max(last, x);
  };
  for (int slot = 0; slot < kNumFonts; ++slot) {
    int spans[3][2];
    for (int mode = 0; mode < 3; ++mode) {
      COffscreenContext c(nullptr, 100, 24);
      c.setFillColor(kWhiteCColor);
      c.fillRect(CRect(0, 0, 100, 24));
      c.setFont(static_cast<CFont>(slot));
      c.setFontColor({0, 0, 0});
      // The loop index serves as the alignment: 0 is checked as left, 1 as centred and 2 as right
      // text.
      c.drawString("Wave", CRect(0, 0, 100, 24), static_cast<CHoriTxtAlign>(mode));
      litColumns(c, spans[mode][0], spans[mode][1]);
      ASSERT_LE(spans[mode][0], spans[mode][1]) << "slot " << slot << " mode " << mode << " drew nothing";
    }
    EXPECT_GE(spans[0][0], 1) << "left text keeps one pixel of indent";
    EXPECT_LE(spans[0][0], 3);
    // The middle of the inked columns is compared with the middle of the 100-pixel rectangle;
    // three pixels of play allow for the side bearings of the glyphs.
    EXPECT_NEAR((spans[1][0] + spans[1][1]) / 2.0, 50, 3) << "slot " << slot;
    EXPECT_GE(spans[2][1], 95);
  }
}

// A view that paints its rectangle and records mouse calls.
class Patch : public CView {
 public:
  Patch(const CRect& r, CColor c) : CView(r), colour(c) {}
  void draw(CDrawContext* context) override {
    context->setFillColor(colour);
    context->fillRect(size_);
    ++draws;
    // The frame's full draw calls this directly and not through update, so the view clears its own
    // flag; otherwise the next idle would paint it again.
    setDirty(false);
  }
  void mouse(CDrawContext*, CPoint& where) override { clicks.push_back(where); }
  CColor colour;
  int draws = 0;
  std::vector<CPoint> clicks;
};

TEST_F(VstguiKit, FrameDrawsItsViewsAndUpdatesOnlyDirtyOnes) {
  openFrame();
  auto* a = new Patch(CRect(0, 0, 60, 60), {200, 0, 0});
  auto* b = new Patch(CRect(40, 0, 120, 60), {0, 0, 200});  // on top of a where they overlap
  frame->addView(a);
  frame->addView(b);
  // Runs the paint that open() asked for; it draws both views, so the counters are read after it.
  winui::RunIdle();
  EXPECT_EQ(shown(10, 10), 0xC80000u);
  EXPECT_EQ(shown(50, 10), 0x0000C8u);
  const int drawsA = a->draws, drawsB = b->draws;
  b->colour = {0, 200, 0};
  b->setDirty();
  // The frame's idle goes through update, which skips clean views; a is left alone although it
  // overlaps b.
  frame->idle();
  winui::RunIdle();
  EXPECT_EQ(shown(50, 10), 0x00C800u);
  EXPECT_EQ(a->draws, drawsA);
  EXPECT_EQ(b->draws, drawsB + 1);
  // A click goes to the topmost view under the pointer, in frame pixels.
  backend->click(50, 20);
  backend->click(5, 5);
  winui::RunIdle();
  ASSERT_EQ(b->clicks.size(), 1u);
  EXPECT_EQ(b->clicks[0], CPoint(50, 20));
  ASSERT_EQ(a->clicks.size(), 1u);
  // A view with the mouse disabled is passed over in the search from the top, so the same click
  // now reaches a underneath.
  b->setMouseEnabled(false);
  backend->click(50, 20);
  winui::RunIdle();
  EXPECT_EQ(a->clicks.size(), 2u);
}

// A view that reads the buttons and modifiers at its press, as drag loops do.
class ButtonReader : public CView {
 public:
  using CView::CView;
  void mouse(CDrawContext* context, CPoint&) override { seen.push_back(context->getMouseButtons()); }
  std::vector<long> seen;
};

TEST_F(VstguiKit, ButtonsAndModifiersComeFromTheWindowLayer) {
  openFrame();
  auto* reader = new ButtonReader(CRect(0, 0, 120, 60));
  frame->addView(reader);
  struct Case {
    int button;
    bool shift, control, alt;
    long expected;
  };
  // The backend numbers the buttons 1 left, 2 middle and 3 right.
  const Case cases[] = {{1, false, false, false, kLButton},
                        {3, false, true, false, kRButton | kControl},
                        {1, true, false, true, kLButton | kShift | kAlt},
                        {2, false, false, false, kMButton}};
  for (const Case& c : cases) {
    backend->movePointer(30, 30);
    backend->press(c.button, c.shift, c.control, c.alt);
    // The press is delivered before the release is made, so the view polls while the button is
    // still down.
    winui::RunIdle();
    backend->release(c.button);
    winui::RunIdle();
  }
  // Asserted first, since the loop below indexes seen by case.
  ASSERT_EQ(reader->seen.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(reader->seen[i], cases[i].expected) << i;
}

class Recorder : public CControlListener {
 public:
  void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
  std::vector<float> values;
};

TEST_F(VstguiKit, OptionMenuTakesTheChoiceAtALaterIdle) {
  openFrame();
  Recorder listener;
  auto* menu = new COptionMenu(CRect(10, 10, 60, 23), &listener, 3);
  for (const char* e : {"Sine", "Sawtooth", "Square"}) menu->addEntry(e);
  frame->addView(menu);
  winui::RunIdle();
  struct Case {
    const char* answer;
    std::vector<float> reported;
    int current;
  };
  // Answers count entries from 1 and "0" dismisses the menu. The cases build on each other: after
  // the dismissal the current entry is still 1 from the case before, and nothing is reported.
  const Case cases[] = {{"2", {1.0f}, 1}, {"0", {}, 1}, {"3", {2.0f}, 2}};
  for (const Case& c : cases) {
    listener.values.clear();
    winui::QueueScriptedAnswer(c.answer);
    backend->click(20, 15);
    // The choice arrives as a message after the press handler has returned, so one idle round may
    // not be enough.
    for (int i = 0; i < 3; ++i) winui::RunIdle();
    EXPECT_EQ(listener.values, c.reported) << c.answer;
    EXPECT_EQ(menu->getCurrent(), c.current) << c.answer;
    EXPECT_FALSE(menu->isOpen());
  }
  // Without entries there is nothing to show.
  menu->removeAllEntry();
  winui::QueueScriptedAnswer("1");
  backend->click(20, 15);
  for (int i = 0; i < 3; ++i) winui::RunIdle();
  EXPECT_FALSE(menu->isOpen());
  // The menu without entries never opened, so the queued answer was not used and has to be
  // dropped.
  winui::ClearScriptedAnswers();
}

class TextRecorder : public CControlListener {
 public:
  void valueChanged(CDrawContext*, CControl* control) override {
    // The cast holds because this listener is attached to text edits alone.
    texts.push_back(static_cast<CTextEdit*>(control)->getText());
  }
  std::vector<std::string> texts;
};

TEST_F(VstguiKit, TextEditTakesTheTypedLineOnEnter) {
  openFrame();
  TextRecorder listener;
  auto* edit = new CTextEdit(CRect(10, 30, 110, 43), &listener, 80, "Init");
  frame->addView(edit);
  winui::RunIdle();
  backend->click(50, 35);
  winui::RunIdle();
  ASSERT_TRUE(edit->isEditing());
  backend->type("Pad");  // the whole text was selected: typing replaces it
  backend->key(winui::VK_RETURN);
  // Enter moves the focus, the loss of focus posts a message, and that message ends the edit, so
  // the end comes some rounds after the key.
  for (int i = 0; i < 3; ++i) winui::RunIdle();
  EXPECT_FALSE(edit->isEditing());
  // One Enter must give one notice, and the listener must already read the new text from the
  // control.
  EXPECT_EQ(listener.texts, std::vector<std::string>{"Pad"});
  EXPECT_EQ(edit->getText(), "Pad");
}

TEST(VstguiInput, ScriptedButtonsFollowTheClock) {
  ScriptedInput script;
  // The first step covers 0 up to but not including 100 ms, the second 100 up to 150. That is why
  // 99 ms still reads the first, one more the second, and two pumps of 25 ms reach the end at 150.
  script.hold(kLButton | kAlt, CPoint(5, 6), 100).hold(kRButton, CPoint(7, 8), 50);
  SetInputSource(&script);
  EXPECT_EQ(Input().buttons(), kLButton | kAlt);
  Input().sleep(99);
  EXPECT_EQ(Input().position(nullptr), CPoint(5, 6));
  Input().sleep(1);
  EXPECT_EQ(Input().buttons(), kRButton);
  EXPECT_EQ(Input().position(nullptr), CPoint(7, 8));
  script.pumpMs = 25;
  Input().pump();
  Input().pump();
  EXPECT_EQ(Input().ticks(), 150u);
  EXPECT_EQ(Input().buttons(), 0) << "after the script the buttons are up";
  // The pointer stays at the last scripted place after the end.
  EXPECT_EQ(Input().position(nullptr), CPoint(7, 8));
  SetInputSource(nullptr);
}

// The host records size requests.
std::vector<std::pair<std::intptr_t, std::intptr_t>> g_sizes;
std::intptr_t recordingHost(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*,
                            float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterSizeWindow) {
    // The width arrives as the index and the height as the value; the answer 1 accepts the size,
    // which setSize then returns as true.
    g_sizes.emplace_back(index, value);
    return 1;
  }
  return 0;
}

class TestEditor : public AEffGUIEditor {
 public:
  using AEffGUIEditor::AEffGUIEditor;
  std::int32_t open(void* ptr) override {
    AEffGUIEditor::open(ptr);
    frame = new CFrame(CRect(0, 0, 100, 50), ptr, this);
    return frame->open() ? 1 : 0;
  }
  void close() override {
    delete frame;
    // idle tests this pointer, so an idle after close finds no frame to draw.
    frame = nullptr;
    AEffGUIEditor::close();
  }
  void idle() override {
    ++idles;
    AEffGUIEditor::idle();
  }
  int idles = 0;
};

TEST_F(VstguiKit, FrameResizeAsksTheHostAndDragLoopsIdleTheEditor) {
  // The list is global and may hold sizes from an earlier run of the test.
  g_sizes.clear();
  AudioEffectX effect(&recordingHost, 1, 1);
  auto* editor = new TestEditor(&effect);
  effect.setEditor(editor);
  ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
  EXPECT_TRUE(editor->getFrame()->setSize(724, 266));
  EXPECT_EQ(g_sizes, (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{724, 266}}));
  winui::RECT r{};
  winui::GetClientRect(editor->getFrame()->getWindow(), &r);
  // The frame's own window must follow the new size as well, not just the request to the host.
  EXPECT_EQ(r.right, 724);
  ScriptedInput script;
  SetInputSource(&script);
  editor->getFrame()->doIdleStuff();
  // One doIdleStuff pumps the input source once and idles the editor once; the idle runs the
  // window messages directly and so adds no second pump.
  EXPECT_EQ(editor->idles, 1);
  EXPECT_EQ(script.pumps, 1);
  EXPECT_EQ(editor->setKnobMode(2), 1);
  EXPECT_EQ(AEffGUIEditor::getKnobMode(), 2);
  // Closed while the host window still exists, because the editor's frame is its child; the
  // fixture's own frame stays null in this test.
  editor->close();
}

}  // namespace
