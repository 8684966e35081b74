// Property pages made from control inputs: the ranges the LADSPA hints give, the bar positions, the page
// count, and a page in a window changing its filter at once.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dshow/property_page.h"
#include "platform/dshow/test_paged_filter.h"
#include "platform/winui/headless.h"

namespace dshow {
namespace {

using namespace winui;

ComPtr<IBaseFilter> Make(REFCLSID clsid) {
  LadspaPlugins();  // the scan registers the plug-ins' classes
  ComPtr<IBaseFilter> f;
  // The result is not checked here; callers test the returned pointer, and one of them skips
  // plug-ins that cannot be created.
  CoCreateInstance(clsid, nullptr, 1, IID_IBaseFilter, f.PutVoid());
  return f;
}

// Finds a control by its exact name, the first one if names repeat, and gives -1 if there is none.
// The index counts controls as ILadspaControls does, so it also fits IControlRanges.
int ControlIndex(ILadspaControls* c, const std::string& name) {
  for (ULONG i = 0; i < c->ControlCount(); ++i) {
    std::string n;
    c->ControlName(i, &n);
    if (n == name) return static_cast<int>(i);
  }
  return -1;
}

TEST(ControlPages, LadspaHintsGiveTheRanges) {
  // The cutoff bounds are fractions of a 44,100 Hz rate: 0.0001 × 44100 = 4.41 and 0.45 × 44100 =
  // 19845.
  struct Case {
    unsigned long id;
    const char* label;
    const char* control;
    float lower, upper;
    bool log, integer, toggle;
  } cases[] = {
      {1903, "buttlow_iir", "Cutoff Frequency (Hz)", 0.0001f * 44100, 0.45f * 44100, true, false, false},
      {2143, "tap_stereo_echo", "L Delay [ms]", 0, 2000, false, false, false},
      {2143, "tap_stereo_echo", "Cross Mode", 0, 1, false, false, true},
      {1433, "amPitchshift", "Buffer size", 1, 7, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ComPtr<IBaseFilter> f = Make(LadspaClsid(c.id, c.label));
    ASSERT_TRUE(f) << "the Debian LADSPA plug-ins are installed by tools/install-deps";
    ComPtr<ILadspaControls> controls;
    ComPtr<IControlRanges> ranges;
    ASSERT_EQ(f->QueryInterface(IID_ILadspaControls, controls.PutVoid()), S_OK);
    ASSERT_EQ(f->QueryInterface(IID_IControlRanges, ranges.PutVoid()), S_OK);
    const int index = ControlIndex(controls.Get(), c.control);
    ASSERT_GE(index, 0);
    ControlRange r;
    ASSERT_EQ(ranges->GetRange(static_cast<ULONG>(index), &r), S_OK);
    EXPECT_FLOAT_EQ(r.lower, c.lower);
    EXPECT_FLOAT_EQ(r.upper, c.upper);
    EXPECT_EQ(r.logarithmic, c.log);
    EXPECT_EQ(r.integer, c.integer);
    EXPECT_EQ(r.toggle, c.toggle);
  }
}

TEST(ControlPages, OnePagePerEightControlsAndNoneWithoutControls) {
  struct Case {
    CLSID clsid;
    ULONG pages;
  } cases[] = {{LadspaClsid(2143, "tap_stereo_echo"), 2},  // ten controls
               {LadspaClsid(1903, "buttlow_iir"), 1},
               {test::PagedClsid(), 20}};
  auto tree = BuildMachineClasses();
  // Registers the paged filter's class, which Make does not do; without it the third case could
  // not be created.
  test::AddPagedTestFilter(*tree);
  for (const Case& c : cases) {
    ComPtr<IBaseFilter> f = Make(c.clsid);
    ASSERT_TRUE(f);
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(f->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    ULONG count = 0;
    GUID list[kMaxControlPages];
    ASSERT_EQ(pages->GetPages(&count, list, kMaxControlPages), S_OK);
    EXPECT_EQ(count, c.pages);
    // Each identifier must lead back to its place in the list, since a page learns from it which
    // controls to show.
    for (ULONG k = 0; k < count; ++k) EXPECT_EQ(ControlPageIndex(list[k]), static_cast<int>(k));
  }
  // A LADSPA plug-in without control inputs offers no pages.
  for (const LadspaPlugin& p : LadspaPlugins()) {
    ComPtr<IBaseFilter> f = Make(p.clsid);
    ComPtr<ILadspaControls> controls;
    // Looks for the first plug-in that exposes its controls but has none; only that one is
    // checked, and nothing is if there is no such plug-in.
    if (!f || FAILED(f->QueryInterface(IID_ILadspaControls, controls.PutVoid())) || controls->ControlCount() != 0)
      continue;
    ComPtr<ISpecifyPropertyPages> pages;
    EXPECT_EQ(f->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), E_NOINTERFACE) << p.file;
    break;
  }
}

TEST(ControlPages, BarPositionsFollowTheRangeKind) {
  // The fields are lower, upper, logarithmic, integer and toggle.
  ControlRange linear{0, 10, false, false, false}, log{20, 20000, true, false, false}, whole{1, 7, false, true, false};
  // A logarithmic position follows the ratio: 200 is 10 times the lower bound in a span of 1000
  // times, a third of the way, so 333. For whole numbers, (4 - 1) / (7 - 1) of 6 steps is 3.
  struct Case {
    const ControlRange* range;
    float value;
    int steps, position;
  } cases[] = {
      {&linear, 2.5f, 1000, 250},
      {&log, 632.455532f, 1000, 500},  // the geometric middle
      {&log, 200.0f, 1000, 333},
      {&whole, 4.0f, 6, 3},
      {&linear, -5.0f, 1000, 0},  // outside the range: the nearest end
      {&linear, 50.0f, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ControlToPosition(*c.range, c.value, c.steps), c.position);
  }
  // One step per whole number between the bounds: 7 - 1 = 6.
  EXPECT_EQ(ControlSteps(whole), 6);
  EXPECT_EQ(ControlSteps(log), kBarSteps);
  // The inverse mapping: 20 × 1000^0.5 is about 632.46.
  EXPECT_FLOAT_EQ(PositionToControl(log, 500, 1000), 632.455532f);
  // Exact comparison on purpose: the end of the bar must give the bound itself, without rounding
  // error from the logarithm.
  EXPECT_EQ(PositionToControl(log, 1000, 1000), 20000.0f);
  EXPECT_EQ(PositionToControl(whole, 2, 6), 3.0f);
  EXPECT_EQ(PositionToControl(linear, 0, 1000), 0.0f);
}

// Holds a filter and a host window on the headless backend. Tests call open for a page, then click
// in it and read the filter's controls directly, so a change is seen only if the page passed it
// on.
class PageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the host window is created on this backend.
    backend = &UseHeadlessBackend();
    RegisterControlPages();
    auto tree = BuildMachineClasses();
    test::AddPagedTestFilter(*tree);
    filter = Make(test::PagedClsid());
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->QueryInterface(IID_ILadspaControls, controls.PutVoid()), S_OK);
    host = AttachNativeParent(backend->addHostWindow(0, 0, 400, 300));
  }
  void TearDown() override {
    // The page is null if a test never opened one. It leaves its window and gives up the filter
    // before its release; the host window goes after it, and the backend last, as DestroyWindow
    // still needs it.
    if (page) {
      page->Deactivate();
      page->SetObjects(0, nullptr);
    }
    page.Reset();
    DestroyWindow(host);
    SetBackend(nullptr);
  }
  void open(ULONG k) {
    ASSERT_EQ(CoCreateInstance(ControlPageClsid(k), nullptr, 1, IID_IPropertyPage, page.PutVoid()), S_OK);
    IUnknown* object = filter.Get();
    // The page gets its filter before it is activated, so its rows have controls to show when the
    // window appears.
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.size.cx, kControlPageWidth);
    EXPECT_EQ(info.size.cy, kControlPageHeight);
    // The page allocated the title and the caller owns it.
    CoTaskMemFree(info.pszTitle);
    // The offset 1, 20 within the host is the one click adds to its coordinates; change both
    // together.
    RECT area{1, 20, 1 + kControlPageWidth, 20 + kControlPageHeight};
    ASSERT_EQ(page->Activate(host, &area, FALSE), S_OK);
    RunIdle();
  }
  float value(ULONG index) {
    // Below the ranges tested here, so a failed read does not pass for a real value.
    float v = -1;
    controls->GetControl(index, &v);
    return v;
  }
  // A screen point in row `row` at x within the page.
  void click(int x, ULONG row) {
    backend->advance(1000);
    // Aims at the middle of the row: for row 2, y is 20 + 2 + 48 + 12 = 82. The 2 is half of the 4
    // spare pixels in the page height.
    backend->click(1 + x, 20 + 2 + static_cast<int>(row) * kControlRowHeight + kControlRowHeight / 2);
    RunIdle();
    RunIdle();
  }

  HeadlessBackend* backend = nullptr;
  ComPtr<IBaseFilter> filter;
  ComPtr<ILadspaControls> controls;
  ComPtr<IPropertyPage> page;
  HWND host = nullptr;
};

TEST_F(PageWindow, ABarClickOrACheckBoxChangesTheFilterAtOnce) {
  open(0);
  // Row 0: linear 0 to 10; a click on the bar's right part pages by a tenth.
  click(kControlBarX + kControlBarWidth - 30, 0);
  // The bar runs from x 190 to 316, so the click lands at 286, right of the thumb at 0. A tenth of
  // the range 0 to 10 is 1.
  EXPECT_FLOAT_EQ(value(0), 1.0f);
  // Row 2: whole numbers 0 to 8, one step per page click at least.
  click(kControlBarX + kControlBarWidth - 30, 2);
  // A tenth of 8 steps would be less than one, so the minimum of a whole step applies.
  EXPECT_EQ(value(2), 1.0f);
  // Row 3: a toggle's check box.
  click(kControlBarX + 8, 3);
  EXPECT_EQ(value(3), 1.0f);
  click(kControlBarX + 8, 3);
  // The second click clears the box and returns the control to 0.
  EXPECT_EQ(value(3), 0.0f);
  // Page 0 shows controls 1 to 8 only.
  EXPECT_EQ(value(8), 0.0f);
}

TEST_F(PageWindow, TheLastPageHoldsTheLastControls) {
  // Page 19 starts at index 19 × 8 = 152, so its row 0 is control 153 and its row 1 control 154.
  open(19);
  click(kControlBarX + kControlBarWidth - 30, 0);  // control 153: linear
  EXPECT_FLOAT_EQ(value(152), 1.0f);
  click(kControlBarX + kControlBarWidth - 30, 1);  // control 154: logarithmic 20 to 20,000, a tenth of the way
  // A tenth of the way is taken on the logarithmic scale: 20 × 1000^0.1 is about 39.9, where a
  // linear step would give 2018.
  EXPECT_NEAR(value(153), 20.0f * std::pow(1000.0f, 0.1f), 0.01f);
}

}  // namespace
}  // namespace dshow
