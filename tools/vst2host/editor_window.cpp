/*
 * Runs a plug-in against the clock: a second thread feeds it blocks of audio, notes and parameter
 * changes while the calling thread sleeps or drives the editor in an X11 window. runEditor maps
 * the window, publishes it through `current` for the size callback, starts processAudio, and then
 * opens, idles and closes the editor as often as asked. The audio thread is joined before the
 * plug-in is switched off, and `current` is cleared before the window is destroyed. runRealtime
 * takes the same audio path with no window.
 */
#include "tools/vst2host/editor_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/winui/png.h"

// Xlib last: its macros (None, Status, Bool ...) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sorv::vst2host {
namespace {

// What the size callback needs to resize the window: the connection, the window's id and the
// thread that created them.
struct OpenWindow {
  Display* display = nullptr;
  ::Window window = 0;
  std::thread::id thread;
};
// Points at a local of runEditor while its window exists and is null otherwise. It is atomic
// because a plug-in may call the host from its audio thread too.
std::atomic<OpenWindow*> current{nullptr};

using Clock = std::chrono::steady_clock;

// Blocks in real time: the input (looped) or silence, the notes at their frames, until told to stop.
void processAudio(PluginHost& host, const Audio& input, const RenderSettings& render,
                  const std::atomic<bool>& stop) {
  AEffect* e = host.effect();
  const std::int32_t numIn = std::max(e->numInputs, 0), numOut = std::max(e->numOutputs, 0);
  const std::int32_t block = std::max(render.blockSize, 1);
  std::vector<std::vector<float>> in(numIn, std::vector<float>(block)),
      out(numOut, std::vector<float>(block));
  // One entry more than there are channels, so the array handed to the plug-in exists even when it
  // has no inputs or no outputs.
  std::vector<float*> inPointers(numIn + 1, nullptr), outPointers(numOut + 1, nullptr);
  for (std::int32_t c = 0; c < numIn; ++c) inPointers[c] = in[c].data();
  for (std::int32_t c = 0; c < numOut; ++c) outPointers[c] = out[c].data();
  // The replacing call needs both the function and the flag. The accumulate setting turns it down
  // only when the plug-in has the older call to fall back on.
  const bool replacing =
      e->processReplacing && (e->flags & effFlagsCanReplacing) && !(render.accumulate && e->process);
  if (!replacing && !e->process) return;
  const std::size_t inputFrames = input.frames();
  // The time one block lasts: 512 frames at 44100 Hz are about 11.6 ms.
  const auto period = std::chrono::duration<double>(block / static_cast<double>(host.sampleRate()));
  auto deadline = Clock::now();
  std::int64_t frame = 0;
  std::vector<VstMidiEvent> events;
  std::vector<unsigned char> listBytes;
  // A sorted copy lets `nextParam` walk the list once; the stable sort keeps changes for the same
  // frame in the order they were given.
  std::vector<ParamAt> params = render.events.params;
  std::stable_sort(params.begin(), params.end(), [](const ParamAt& a, const ParamAt& b) { return a.frame < b.frame; });
  std::size_t nextParam = 0;
  // The start and stop opcodes came with VST 2.3, so older plug-ins are not sent them.
  if (host.vstVersion() >= 2300) host.dispatch(effStartProcess);
  while (!stop.load()) {
    // Automation between blocks, as a host's would come; what the plug-in holds afterwards shows whether
    // it took the value (an edit in its editor may hold it off).
    for (; nextParam < params.size() && params[nextParam].frame < frame + block; ++nextParam) {
      // A change takes effect at the start of the block that holds its frame: with blocks of 512,
      // one for frame 700 is set before the block that starts at 512.
      const ParamAt& p = params[nextParam];
      host.setParameter(p.index, p.value);
      std::fprintf(stderr, "vst2host: frame %lld: setParameter %d = %.4f, the plug-in holds %.4f\n",
                   static_cast<long long>(frame), p.index, p.value, host.getParameter(p.index));
    }
    for (std::int32_t c = 0; c < numIn; ++c) {
      // A mono input feeds all the plug-in's inputs. Otherwise channels pair up by number, and
      // inputs beyond the last channel get silence.
      const std::vector<float>* source = input.channels.empty()       ? nullptr
                                         : input.channels.size() == 1 ? &input.channels[0]
                                         : static_cast<std::size_t>(c) < input.channels.size()
                                             ? &input.channels[c]
                                             : nullptr;
      for (std::int32_t i = 0; i < block; ++i)
        in[c][i] =
            source && inputFrames ? (*source)[static_cast<std::size_t>(frame + i) % inputFrames] : 0.0f;
    }
    events.clear();
    for (const Note& n : render.notes) {
      // Each note becomes an on and an off event, which may fall in different blocks. A note whose
      // length is 0 gets no off event.
      for (const auto& [at, on] : {std::pair{n.start, true}, std::pair{n.start + n.length, false}}) {
        if ((!on && n.length <= 0) || at < frame || at >= frame + block) continue;
        VstMidiEvent ev{};
        ev.type = kVstMidiType;
        ev.byteSize = sizeof(VstMidiEvent);
        // The offset counts from the start of the block: a note at frame 700 goes out in the block
        // from 512 with an offset of 188.
        ev.deltaFrames = static_cast<std::int32_t>(at - frame);
        ev.midiData[0] = static_cast<char>((on ? 0x90 : 0x80) | (n.channel & 15));
        ev.midiData[1] = static_cast<char>(n.key & 127);
        ev.midiData[2] = static_cast<char>(on ? n.velocity & 127 : 0);
        events.push_back(ev);
      }
    }
    for (const MidiMessage& m : render.midi) {
      if (m.frame < frame || m.frame >= frame + block) continue;
      VstMidiEvent ev{};
      ev.type = kVstMidiType;
      ev.byteSize = sizeof(VstMidiEvent);
      ev.deltaFrames = static_cast<std::int32_t>(m.frame - frame);
      ev.midiData[0] = static_cast<char>(m.status);
      ev.midiData[1] = static_cast<char>(m.data1);
      ev.midiData[2] = static_cast<char>(m.data2);
      events.push_back(ev);
    }
    if (!events.empty()) {
      // VstEvents ends in a short array of fixed size, so a list of any length is laid out in raw
      // bytes: the part before the array, then one pointer for each event.
      listBytes.assign(offsetof(VstEvents, events) + events.size() * sizeof(VstEvent*), 0);
      auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
      list->numEvents = static_cast<std::int32_t>(events.size());
      auto** pointers = reinterpret_cast<VstEvent**>(listBytes.data() + offsetof(VstEvents, events));
      // Addresses are taken only now that `events` has stopped growing, since push_back may move
      // its elements. They hold until the next block clears it.
      for (std::size_t k = 0; k < events.size(); ++k) pointers[k] = reinterpret_cast<VstEvent*>(&events[k]);
      host.dispatch(effProcessEvents, 0, 0, list);
    }
    if (replacing) {
      e->processReplacing(e, inPointers.data(), outPointers.data(), block);
    } else {
      // The older call adds to what the buffers hold, so the last block has to be wiped first.
      for (auto& b : out) std::fill(b.begin(), b.end(), 0.0f);
      e->process(e, inPointers.data(), outPointers.data(), block);
    }
    frame += block;
    // Counting from the last deadline and not from now keeps a late block from shifting those
    // after it; after an overrun the sleeps return at once until the loop has caught up.
    deadline += std::chrono::duration_cast<Clock::duration>(period);
    std::this_thread::sleep_until(deadline);
  }
  if (host.vstVersion() >= 2300) host.dispatch(effStopProcess);
}

// Drops the events that come before the window's MapNotify and gives up after five seconds.
// Polling with a short sleep keeps the time limit, which a blocking XNextEvent would not.
bool waitForMap(Display* d, ::Window w) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && ev.xmap.window == w) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Reads the size afresh, since the editor may have had the window resized, and keeps the low 24
// bits of each pixel for the PNG.
bool screenshot(Display* d, ::Window w, const std::string& path, std::string& error) {
  XWindowAttributes a;
  XSync(d, False);
  if (!XGetWindowAttributes(d, w, &a)) {
    error = "the editor window is gone";
    return false;
  }
  XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) {
    error = "cannot read the editor window";
    return false;
  }
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return winui::WritePng(path, pixels.data(), a.width, a.height, error);
}

}  // namespace

SizeWindowHandler sizeWindowHandler() {
  return [](int width, int height) {
    OpenWindow* w = current.load();
    // Only the editor's own thread may touch the window; the size must be one a window can have.
    if (!w || std::this_thread::get_id() != w->thread || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384)
      return false;
    XResizeWindow(w->display, w->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Xlib only queues the resize; without the flush it could wait until some later call sends it.
    XFlush(w->display);
    return true;
  };
}

// Returns 5 when the plug-in has no editor, 4 when the display or the window fails, and 1 when the
// id file or the screenshot cannot be written.
int runEditor(PluginHost& host, const EditorOptions& options, const Audio& input,
              const RenderSettings& render, std::string& error) {
  AEffect* e = host.effect();
  if (!(e->flags & effFlagsHasEditor)) {
    error = "the plug-in has no editor";
    return 5;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    error = "cannot open the display (DISPLAY is not set or not reachable)";
    return 4;
  }
  ERect* rect = nullptr;
  host.dispatch(effEditGetRect, 0, 0, &rect);
  // A missing rectangle or an impossible size falls back to 320 x 240, because X refuses a window
  // with a side of 0.
  int width = rect ? rect->right - rect->left : 0, height = rect ? rect->bottom - rect->top : 0;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) width = 320, height = 240;
  const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(d, DefaultScreen(d)),
                                         BlackPixel(d, DefaultScreen(d)));
  XStoreName(d, w, ("vst2host: " + host.text(effGetEffectName)).c_str());
  // Selected before the window is mapped, or the MapNotify that waitForMap looks for would not be
  // delivered.
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  if (!waitForMap(d, w)) {
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    error = "the editor window was not shown";
    return 4;
  }
  OpenWindow open{d, w, std::this_thread::get_id()};
  current.store(&open);

  host.setMains(true);
  std::atomic<bool> stop{false};
  std::thread audio([&] { processAudio(host, input, render, stop); });

  int status = 0;
  long idles = 0;
  const auto started = Clock::now();
  const int repeat = std::max(options.repeat, 1);
  for (int round = 0; round < repeat && status == 0; ++round) {
    if (host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(w))) == 0 &&
        round == 0)
      std::fprintf(stderr, "vst2host: effEditOpen answered 0\n");
    // A write error ends the loop only after this round, so the editor just opened still idles and
    // gets its effEditClose.
    if (round == 0 && !options.windowIdFile.empty()) {
      std::ofstream out(options.windowIdFile, std::ios::trunc);
      out << static_cast<unsigned long>(w) << "\n";
      if (!out.flush()) {
        error = "cannot write " + options.windowIdFile;
        status = 1;
      }
    }
    // The rounds share the whole time: 2 seconds with 4 repeats leave each round half a second.
    // The do loop below idles at least once, however small the share.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options.seconds / repeat));
    auto tick = Clock::now();
    do {
      host.dispatch(effEditIdle);
      ++idles;
      while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);  // the host window's own events: only structure changes, nothing to answer
      }
      tick += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(tick);
    } while (Clock::now() < until);
    // Taken in the last round before effEditClose, while the editor's picture is still in the
    // window.
    if (round == repeat - 1 && !options.screenshot.empty() && !screenshot(d, w, options.screenshot, error))
      status = 1;
    host.dispatch(effEditClose);
  }
  {
    // What the editor left inside the window after its last close: nothing, when it cleans up.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
      std::fprintf(stderr, "vst2host: the editor left %u window(s)\n", count);
      if (children) XFree(children);
    }
  }
  // The thread uses `stop`, `input` and `render` by reference, so it has to end before they go,
  // and before the plug-in is switched off under it.
  stop.store(true);
  audio.join();
  host.setMains(false);
  current.store(nullptr);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::fprintf(stderr, "vst2host: editor opened %d time(s), idled %ld times in %.2f s\n", repeat, idles,
               seconds);
  return status;
}

// The calling thread only sleeps here; `stop` is seen between blocks, so the run may last up to
// about a block longer.
void runRealtime(PluginHost& host, double seconds, const Audio& input, const RenderSettings& render) {
  host.setMains(true);
  std::atomic<bool> stop{false};
  std::thread audio([&] { processAudio(host, input, render, stop); });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  audio.join();
  host.setMains(false);
}

}  // namespace sorv::vst2host
