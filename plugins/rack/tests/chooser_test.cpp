// The filter chooser: its list, the answer of OK, Cancel and a double click, the last choice and the size
// it keeps for the next run.

#include <cctype>
#include <memory>

#include "plugins/rack/filter_chooser.h"
#include "plugins/rack/tests/editor_fixture.h"

namespace rack_test {
namespace {

using namespace winui;

class ChooserTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Forgets the choice and size left by an earlier test, which would otherwise decide the first
    // selection and window size here.
    FilterChooser_Reset();
  }
  // Runs the chooser and returns where its answer goes (-2 until it comes).
  std::shared_ptr<int> run(int preselect = -1) {
    // The callback shares ownership of the number, so an answer that comes after run() has
    // returned still has a place to go. Starting at -2 keeps "no answer yet" apart from -1, the
    // answer for no filter.
    auto answer = std::make_shared<int>(-2);
    EXPECT_EQ(FilterChooser_Run(editor, 1536, 300, 200, preselect, [answer](int i) { *answer = i; }), 1);
    RunIdle();
    return answer;
  }
  void finish(int id) {
    SendMessageA(FilterChooser_Window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    RunIdle();
    RunIdle();
  }
  void choose(int catalogIndex, WORD how = LBN_SELCHANGE) {
    HWND list = FilterChooser_List();
    // The list is sorted, so a line number is not a catalogue index; the line is found by the
    // index kept as its item data.
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
      if (SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == catalogIndex)
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // LB_SETCURSEL does not notify the parent, so the message a real click would cause is sent by
    // hand: control id 1001 in the low word, the notification code in the high word.
    SendMessageA(FilterChooser_Window(), WM_COMMAND, 1001 | (WPARAM{how} << 16), reinterpret_cast<LPARAM>(list));
  }
  int selected() {
    HWND list = FilterChooser_List();
    const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative number when no line is selected.
    return line < 0 ? -1 : static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
  }
};

TEST_F(ChooserTest, ListsTheCatalogueSortedAndAnswersTheChoice) {
  auto answer = run();
  HWND list = FilterChooser_List();
  ASSERT_TRUE(list);
  char title[64];
  GetWindowTextA(FilterChooser_Window(), title, sizeof title);
  EXPECT_STREQ(title, "Direct-X plug-in List");
  // Has to hold before the loop, which reads one line for each catalogue entry.
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), FilterCatalog_Count());
  std::string previous;
  for (LRESULT i = 0; i < FilterCatalog_Count(); ++i) {
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, FilterCatalog_Name(static_cast<int>(SendMessageA(list, LB_GETITEMDATA, i, 0))));
    std::string lower = text;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_LE(previous, lower);  // sorted as the list box sorts, without regard to case
    previous = lower;
  }
  EXPECT_EQ(selected(), -1);
  const int gain = IndexOf(dshow::test::Shape::Gain);
  choose(gain);  // the first click of a double click selects, the second ends the chooser
  choose(gain, LBN_DBLCLK);
  RunIdle();
  RunIdle();
  EXPECT_EQ(FilterChooser_Window(), nullptr);
  EXPECT_EQ(*answer, gain);
  EXPECT_EQ(FilterChooser_LastChoice(), gain);
}

TEST_F(ChooserTest, CancelAnswersNoneButTheNextRunStartsOnTheLine) {
  const int gain = IndexOf(dshow::test::Shape::Gain), noState = IndexOf(dshow::test::Shape::NoState);
  auto answer = run();
  // The selection change alone makes this the last choice; Cancel answers -1 but does not undo it.
  choose(noState);
  finish(IDCANCEL);
  EXPECT_EQ(*answer, -1);
  answer = run();
  EXPECT_EQ(selected(), noState);
  // The line was selected by the chooser itself and no LBN_SELCHANGE arrived in this run, so OK
  // has no choice to report.
  finish(IDOK);
  EXPECT_EQ(*answer, -1) << "OK without a change of selection chooses nothing";
  // A preselection wins over the last choice.
  answer = run(gain);
  EXPECT_EQ(selected(), gain);
  finish(IDCANCEL);
}

TEST_F(ChooserTest, TheSizeIsKeptOnlyAfterOk) {
  auto answer = run();
  RECT r{};
  GetWindowRect(FilterChooser_Window(), &r);
  EXPECT_EQ(r.right - r.left, 260);
  EXPECT_EQ(r.bottom - r.top, 480);
  // Resized to 300 by 400 and cancelled, the chooser must still remember 260 by 480. The same
  // resize ended with OK is remembered, and the third run opens 300 wide.
  MoveWindow(FilterChooser_Window(), r.left, r.top, 300, 400, TRUE);
  finish(IDCANCEL);
  int w = 0, h = 0;
  FilterChooser_RememberedSize(&w, &h);
  EXPECT_EQ(w, 260);
  EXPECT_EQ(h, 480);
  answer = run();
  MoveWindow(FilterChooser_Window(), r.left, r.top, 300, 400, TRUE);
  RunIdle();
  finish(IDOK);
  FilterChooser_RememberedSize(&w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 400);
  answer = run();
  GetWindowRect(FilterChooser_Window(), &r);
  EXPECT_EQ(r.right - r.left, 300);
  finish(IDCANCEL);
}

TEST_F(ChooserTest, OpeningASecondChooserClosesTheFirst) {
  auto first = run();
  // The handle is kept because FilterChooser_Window() names the second window after the next run.
  HWND w = FilterChooser_Window();
  auto second = run();
  RunIdle();
  EXPECT_FALSE(IsWindow(w));
  // The first caller is still answered, as if its chooser had been cancelled, and the second run's
  // answer stays separate.
  EXPECT_EQ(*first, -1);
  EXPECT_TRUE(FilterChooser_Window());
  finish(IDCANCEL);
  EXPECT_EQ(*second, -1);
}

// Without any filter on the machine.
class EmptyCatalogueChooser : public ::testing::Test {
 protected:
  // The empty classes root must be in place before the module is acquired, since the catalogue is
  // read from it. The backend likewise comes before the control library and the host window that
  // use it.
  void SetUp() override {
    backend = &UseHeadlessBackend();
    dshow::SetClassesRoot(std::make_unique<dshow::RegNode>());
    RackModule_Acquire();
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    host = AttachNativeParent(backend->addHostWindow(0, 0, 300, 200));
    FilterChooser_Reset();
  }
  // The window goes first and idle work runs while the library and the backend are still there to
  // handle it.
  void TearDown() override {
    DestroyWindow(host);
    RunIdle();
    Welkor_Exit();
    RackModule_Release();
    SetBackend(nullptr);
  }
  HeadlessBackend* backend = nullptr;
  HWND host = nullptr;
};

TEST_F(EmptyCatalogueChooser, OkAnswersNone) {
  ASSERT_EQ(FilterCatalog_Count(), 0);
  // Starts at -2 so that the final -1 proves the callback ran.
  int answer = -2;
  ASSERT_EQ(FilterChooser_Run(host, 1536, 10, 10, -1, [&](int i) { answer = i; }), 1);
  RunIdle();
  EXPECT_EQ(SendMessageA(FilterChooser_List(), LB_GETCOUNT, 0, 0), 0);
  SendMessageA(FilterChooser_Window(), WM_COMMAND, IDOK, 0);
  RunIdle();
  RunIdle();
  EXPECT_EQ(answer, -1);
}

}  // namespace
}  // namespace rack_test
