// A plug-in's own editor in an X11 window of ours, on the test display (tools/test starts Xvfb and names it
// in SORVINAXEL_TEST_DISPLAY). The window is sized to the editor and a screenshot lands in the build folder.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"

// Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace sorv::plugin_tests {
namespace {

// PNG with stored (uncompressed) deflate blocks: enough for a test picture, with no library behind it.
class PngWriter {
 public:
  // Builds the whole file in memory before touching the disk: rows with filter bytes, then the
  // zlib stream, then the three chunks. The pixels are three bytes each, top row first, and rgb
  // must hold width * height * 3 of them, since rows are copied by position. A file that cannot be
  // opened gives false.
  static bool Write(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
      // PNG puts a filter type in front of each row, and 0 means the bytes stand as they are. A
      // 320x200 picture makes 200 * (1 + 960) = 192200 raw bytes.
      raw.push_back(0);
      raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3,
                 rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 3);
    }
    // The two-byte zlib header; as a big-endian number it must divide by 31, and 0x7801 = 31 * 991
    // does.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // The second condition gives an empty picture its one final block, as a deflate stream cannot
    // be without one.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
      // A stored block's length field has 16 bits, so 192200 bytes become blocks of 65535, 65535
      // and 61130.
      const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
      // The low bit marks the last block and the type bits above it are 0 for stored data. Stored
      // data starts on a byte boundary, so a whole byte can be written here.
      z.push_back(at + n >= raw.size() ? 1 : 0);
      z.push_back(static_cast<std::uint8_t>(n));
      z.push_back(static_cast<std::uint8_t>(n >> 8));
      // The length goes out low byte first and is followed by its complement, which decoders
      // compare with it.
      z.push_back(static_cast<std::uint8_t>(~n));
      z.push_back(static_cast<std::uint8_t>(~n >> 8));
      z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
      // An empty block leaves at on 0, where the loop condition would hold forever.
      if (n == 0) break;
    }
    // Adler-32 of the raw bytes, not of the blocks around them. Unlike the block lengths it is
    // stored high byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    // Eight bits a channel, colour type 2 (RGB without alpha or palette), then the standard
    // compression and filter methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
  }

 private:
  static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // The length counts the data alone, while the CRC covers the type and the data. The type must
  // have four characters.
  static void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t v : body) {
      crc ^= v;
      // One bit of the reflected CRC-32: 0 - 1 wraps to all ones and lets the polynomial through,
      // 0 - 0 masks it out.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, ~crc);
  }
};

// One object serves as the window and as the panel inside it, so the plug-in's editor is parented
// straight to the X window. The display is borrowed and must outlive the object, because even the
// destructor talks to the server.
class X11PluginWindow : public PluginWindow, public PluginEditorPanel {
 public:
  explicit X11PluginWindow(Display* display) : display_(display) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 320, 200, 0, 0, 0x202020);
    XMapWindow(display_, window_);
    // Waits until the server has handled the requests, so the window exists before its id is used
    // over another connection.
    XSync(display_, False);
  }
  ~X11PluginWindow() override { CloseWindow(); }
  PluginEditorPanel& EditorPanel() override { return *this; }
  void AttachPlugin(TVSTPlugin* plugin) override { attached_ = plugin; }
  void Show() override { XRaiseWindow(display_, window_); }
  void BringToFront() override { XRaiseWindow(display_, window_); }
  void SetStayOnTop(bool) override {}
  // Clearing the id makes a second call harmless, which the destructor relies on after an explicit
  // close.
  void CloseWindow() override {
    if (window_ != 0) XDestroyWindow(display_, window_);
    window_ = 0;
    XSync(display_, False);
  }
  std::uintptr_t WindowId() override { return window_; }
  void SetEditorSize(int width, int height) override {
    // X refuses a zero width or height with an error, so such sizes are ignored.
    if (width > 0 && height > 0)
      XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
  }
  Window Id() const { return window_; }

 private:
  Display* display_;
  Window window_ = 0;
  TVSTPlugin* attached_ = nullptr;
};

class X11SlotServices : public RecordingSlotServices {
 public:
  // The caller owns the window; last merely points at it and is valid until that owner lets it go.
  // The display must be set before the first editor opens.
  std::unique_ptr<PluginWindow> CreatePluginWindow() override {
    auto window = std::make_unique<X11PluginWindow>(display);
    last = window.get();
    return window;
  }
  Display* display = nullptr;
  X11PluginWindow* last = nullptr;
};

using EditorWindow = SlotFixture;

TEST_F(EditorWindow, PlugInEditorFillsAWindowSizedToIt) {
  const char* display_name = std::getenv("SORVINAXEL_TEST_DISPLAY");
  const char* path = "/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so";
  if (display_name == nullptr || *display_name == '\0')
    GTEST_SKIP() << "no test display (tools/test starts Xvfb)";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing (lsp-plugins-vst)";
  ::setenv("DISPLAY", display_name, 1);
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) GTEST_SKIP() << "cannot open " << display_name;
  X11SlotServices x11;
  x11.display = display;
  // These services live on this test's stack, so the fixture's own are put back before the end.
  InstallPluginSlotServices(&x11);

  TVSTPlugin* plugin = LoadPlugin(path, nullptr, 0, 0);
  ASSERT_TRUE(plugin != nullptr && !plugin->IsDummy());
  ASSERT_TRUE(plugin->EffectOptions.Has(TEffOption::HasEditor));
  ASSERT_TRUE(OpenPluginEditor(plugin)) << (x11.errors.empty() ? "" : x11.errors[0]);
  ASSERT_NE(x11.last, nullptr);
  EXPECT_TRUE(OpenPluginEditor(plugin));  // a second request brings the same window forward
  EXPECT_EQ(PluginSlots[0].Window->Tag, 1);
  // About one second (40 * 25 ms) of idle calls, giving the editor time to draw itself.
  for (int i = 0; i < 40; ++i) {
    IdlePlugins();
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const ERect rect = plugin->GetEditorRect();
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  // Asks the server for the real size, so the checks below do not depend on what was requested.
  XGetGeometry(display, x11.last->Id(), &root, &x, &y, &width, &height, &border, &depth);
  EXPECT_GT(rect.right - rect.left, 100);
  EXPECT_EQ(static_cast<int>(width), rect.right - rect.left);
  EXPECT_EQ(static_cast<int>(height), rect.bottom - rect.top);

  // For a window this needs it mapped and wholly within the screen, otherwise the server answers
  // with an error.
  XImage* image = XGetImage(display, x11.last->Id(), 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  std::vector<std::uint8_t> rgb;
  // Counts pixels unlike the top left one, not different colours. An editor of 320x200 would need
  // more than 640 of them.
  std::size_t distinct = 0;
  unsigned long first = XGetPixel(image, 0, 0);
  for (unsigned row = 0; row < height; ++row)
    for (unsigned col = 0; col < width; ++col) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
      if (pixel != first) ++distinct;
      // Takes pixels as 0xRRGGBB: the window's background 0x202020 becomes 32, 32, 32.
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
  XDestroyImage(image);
  EXPECT_GT(distinct, width * height / 100) << "the editor drew nothing";
  const std::filesystem::path shot = std::filesystem::path(SORV_TEST_SHOT_DIR) / "lsp_editor.png";
  std::filesystem::create_directories(shot.parent_path());
  EXPECT_TRUE(PngWriter::Write(shot, static_cast<int>(width), static_cast<int>(height), rgb));
  std::printf("screenshot: %s (%ux%u)\n", shot.c_str(), width, height);

  // The order matters: closing the plug-in destroys its window, which needs the display, and the
  // services must be replaced before x11 goes out of scope.
  ClosePlugin(plugin, true);
  EXPECT_FALSE(PluginSlots[0].Window);
  InstallPluginSlotServices(&services);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace sorv::plugin_tests
