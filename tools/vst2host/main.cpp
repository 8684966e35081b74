// vst2host: a command-line test host for VST 2 libraries. It is a tool for tests, not part of the program.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vst2host/editor_window.h"
#include "tools/vst2host/plugin_host.h"
#include "tools/vst2host/time_options.h"
#include "tools/vst2host/wav.h"

namespace {

// Goes to standard output for --help, and to standard error when there are no arguments or an
// option is unknown.
constexpr const char* kUsage =
    "usage: vst2host PLUGIN.so [options]\n"
    "  --info                 print the metadata as JSON (the default when nothing else is asked);\n"
    "                         after a render when one is asked\n"
    "  --rate HZ              sample rate (44100)\n"
    "  --block N              block size (512)\n"
    "  --host-version N       answer to audioMasterVersion (2400)\n"
    "  --host-product TEXT    answer to audioMasterGetProductString\n"
    "  --unconnected-output N output pin N answers as not connected (repeatable)\n"
    "  --unconnected-input N  input pin N answers as not connected (repeatable)\n"
    "  --param-at FRAME:INDEX=VALUE  set a parameter (0..1) between blocks at that frame; repeatable\n"
    "  --suspend-at FRAME     suspend and resume the plug-in between blocks at that frame; repeatable\n"
    "  --tempo BPM            tempo in the time information (120)\n"
    "  --program N            program to select\n"
    "  --param INDEX=VALUE    set a parameter (0..1); repeatable\n"
    "  --chunk-in FILE        give the file's bytes to the plug-in as its chunk\n"
    "  --chunk-out FILE       write the plug-in's chunk to the file (with --editor: after it closed)\n"
    "  --preset               chunks are program chunks (default: bank chunks)\n"
    "  --input WAV            signal to render through the plug-in\n"
    "  --output WAV           write the rendered result (32-bit float)\n"
    "  --frames N             frames to render (default: the input's length, else one second)\n"
    "  --note KEY:VEL:START:LENGTH  MIDI note on channel 1, times in frames; repeatable\n"
    "  --midi FRAME:STATUS:DATA1:DATA2  a raw MIDI message (numbers 0..255, 0x.. accepted); repeatable\n"
    "  --accumulate           use the accumulating process call\n"
    "  --can-do TEXT          also ask canDo TEXT; repeatable\n"
    "  --log FILE             write every host-callback call as a JSON line ('-': standard error);\n"
    "                         events a plug-in sends show as \"midi\":[[DELTA,B0,B1,B2,B3],...]\n"
    "  --no-tempo             time information without a valid tempo\n"
    "  --no-time-info         give the plug-in no time information\n"
    "  --tempo-at FRAME:BPM   the tempo from that frame on; repeatable\n"
    "  --param-text INDEX=TEXT  set a parameter from its text (effString2Parameter); repeatable\n"
    "  (--info with a render prints the metadata after the render)\n"
    "  --editor               show the editor in a window on $DISPLAY while audio runs in real time\n"
    "  --editor-time SECONDS  how long the editor stays open (2)\n"
    "  --realtime SECONDS     process blocks in real time for that long, without a window\n"
    "  --editor-repeat N      open and close the editor N times within that time (1)\n"
    "  --window-id FILE       write the editor window's X11 id to the file\n"
    "  --screenshot FILE.png  save the editor window before it closes\n";

// Accepts a decimal number only if it fills the whole text, so "12x" and "" fail. Null fails too,
// which lets callers pass value() straight in when an option stands last on the line. errno is
// cleared first because strtoll sets it on overflow but never resets it.
bool parseLong(const char* text, long long& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// Follows the rules of parseLong, but strtod also takes exponents and words such as "inf" and
// "nan", so range checks have to come from the callers.
bool parseDouble(const char* text, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end && *end == '\0';
}

// After a render the metadata shows the values the plug-in holds then (meters it wrote while processing).
void printInfo(sorv::vst2host::PluginHost& host, const std::vector<std::string>& canDo) {
  std::fputs(host.metadataJson(canDo).c_str(), stdout);
}

// Hands the code back so that main can print and leave in one statement. The code is 1 unless
// given: 2 stands for a library that did not load, and runEditor's own codes pass through.
int fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "vst2host: %s\n", message.c_str());
  return code;
}

}  // namespace

// Reads all options before any plug-in code runs, then loads the library, checks the numbers
// against its effect record, opens it and applies program, chunk and parameters in that order.
// After that comes one of three runs: the editor, blocks in real time, or an offline render, which
// is skipped when nothing asks for it.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  const std::string pluginPath = argv[1];
  sorv::vst2host::HostOptions options;
  sorv::vst2host::RenderSettings render;
  bool info = false, preset = false;
  double rate = 44100.0;
  // Stays -1 when no program was asked for, and then effSetProgram is not sent.
  long long program = -1;
  std::vector<std::pair<int, float>> params;
  std::vector<std::pair<int, std::string>> paramTexts;
  std::vector<std::string> canDo;
  std::string chunkIn, chunkOut, inputPath, outputPath, logPath;
  // Tells "--frames 0" from no --frames at all, since `render.frames` alone cannot.
  bool framesGiven = false;
  bool editor = false;
  double realtimeSeconds = 0;
  sorv::vst2host::EditorOptions editorOptions;

  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves `i` on to the argument it returns, so a branch must call it only once for each value
    // it wants. At the end of the line it gives null.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n = 0;
    double d = 0;
    // The two shared parsers come first. They return true when the option was theirs, even with a
    // bad value, and `error` then tells the two cases apart.
    if (std::string error; parseIdentityOption(arg, value, options.identity, error)) {
      if (!error.empty()) return fail(error);
    } else if (std::string error; sorv::vst2host::parseRenderEventOption(arg, value, render.events, error)) {
      if (!error.empty()) return fail(error);
    } else if (arg == "--info") {
      info = true;
    } else if (arg == "--no-tempo") {
      options.noTempo = true;
    } else if (arg == "--no-time-info") {
      options.noTimeInfo = true;
    } else if (arg == "--tempo-at") {
      std::int64_t frame = 0;
      if (!sorv::vst2host::parseTempoChange(value(), frame, d)) return fail("--tempo-at needs FRAME:BPM");
      options.tempoChanges.emplace_back(frame, d);
    } else if (arg == "--param-text") {
      const char* v = value();
      const char* eq = v ? std::strchr(v, '=') : nullptr;
      // The first '=' splits the argument, so the text may hold more of them: "3=a=b" sets
      // parameter 3 from "a=b".
      if (!eq || !parseLong(std::string(v, eq).c_str(), n) || n < 0) return fail("--param-text needs INDEX=TEXT");
      paramTexts.emplace_back(static_cast<int>(n), std::string(eq + 1));
    } else if (arg == "--editor") {
      editor = true;
    } else if (arg == "--editor-time") {
      // Written as a negated range so that "nan", which parseDouble lets through and which fails
      // every comparison, is refused as well.
      if (!parseDouble(value(), d) || !(d > 0 && d <= 3600)) return fail("--editor-time needs 0..3600 seconds");
      editorOptions.seconds = d;
    } else if (arg == "--realtime") {
      if (!parseDouble(value(), d) || !(d > 0 && d <= 3600)) return fail("--realtime needs 0..3600 seconds");
      realtimeSeconds = d;
    } else if (arg == "--editor-repeat") {
      if (!parseLong(value(), n) || n < 1 || n > 10000) return fail("--editor-repeat needs 1..10000");
      editorOptions.repeat = static_cast<int>(n);
    } else if (arg == "--window-id" || arg == "--screenshot") {
      const char* v = value();
      if (!v) return fail(arg + " needs an argument");
      (arg == "--window-id" ? editorOptions.windowIdFile : editorOptions.screenshot) = v;
    } else if (arg == "--preset") {
      preset = true;
    } else if (arg == "--accumulate") {
      render.accumulate = true;
    } else if (arg == "--rate") {
      if (!parseDouble(value(), rate) || rate < 1000 || rate > 768000)
        return fail("--rate needs 1000..768000");
    } else if (arg == "--block") {
      if (!parseLong(value(), n) || n < 1 || n > 65536) return fail("--block needs 1..65536");
      render.blockSize = static_cast<std::int32_t>(n);
    } else if (arg == "--host-version") {
      if (!parseLong(value(), n)) return fail("--host-version needs a number");
      options.hostVersion = static_cast<std::int32_t>(n);
    } else if (arg == "--tempo") {
      if (!parseDouble(value(), d) || d <= 0) return fail("--tempo needs a positive number");
      options.tempo = d;
    } else if (arg == "--program") {
      // Only the lower bound can be checked here; the number of programs is known once the library
      // is loaded.
      if (!parseLong(value(), program) || program < 0) return fail("--program needs a number >= 0");
    } else if (arg == "--param") {
      const char* v = value();
      const char* eq = v ? std::strchr(v, '=') : nullptr;
      // The part before '=' is the index and the part after it the value: "2=0.5" sets parameter 2
      // to 0.5.
      if (!eq || !parseLong(std::string(v, eq).c_str(), n) || n < 0 || !parseDouble(eq + 1, d))
        return fail("--param needs INDEX=VALUE");
      params.emplace_back(static_cast<int>(n), static_cast<float>(d));
    } else if (arg == "--chunk-in" || arg == "--chunk-out" || arg == "--input" || arg == "--output" ||
               arg == "--log" || arg == "--can-do") {
      const char* v = value();
      if (!v) return fail(arg + " needs an argument");
      if (arg == "--chunk-in") chunkIn = v;
      if (arg == "--chunk-out") chunkOut = v;
      if (arg == "--input") inputPath = v;
      if (arg == "--output") outputPath = v;
      if (arg == "--log") logPath = v;
      if (arg == "--can-do") canDo.emplace_back(v);
    } else if (arg == "--frames") {
      if (!parseLong(value(), n) || n < 0 || n > 100000000) return fail("--frames needs 0..100000000");
      render.frames = static_cast<std::size_t>(n);
      framesGiven = true;
    } else if (arg == "--note") {
      const char* v = value();
      long long parts[4] = {60, 100, 0, 0};
      int count = 0;
      std::string rest = v ? v : "";
      // Takes one field off the front each time: "60:100:0:22050" gives key 60, velocity 100,
      // start 0 and length 22050. On the last field `colon` is npos, so substr returns all that is
      // left.
      while (count < 4 && !rest.empty()) {
        const auto colon = rest.find(':');
        if (!parseLong(rest.substr(0, colon).c_str(), parts[count]))
          return fail("--note needs KEY:VEL:START:LENGTH");
        ++count;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
      }
      if (count != 4 || parts[0] < 0 || parts[0] > 127 || parts[1] < 0 || parts[1] > 127 || parts[2] < 0 ||
          parts[3] < 0)
        return fail("--note needs KEY:VEL:START:LENGTH (key and velocity 0..127, frames >= 0)");
      render.notes.push_back({static_cast<int>(parts[0]), static_cast<int>(parts[1]), parts[2], parts[3], 0});
    } else if (arg == "--midi") {
      const char* v = value();
      std::vector<long long> parts;
      std::string rest = v ? v : "";
      bool good = v != nullptr;
      // The test is <= so that a colon at the very end leads to one more, empty field, which is
      // refused: "0:144:60:" fails there and is not read as three good fields.
      for (std::size_t at = 0; good && at <= rest.size();) {
        const auto colon = rest.find(':', at);
        const std::string field = rest.substr(at, colon == std::string::npos ? colon : colon - at);
        char* end = nullptr;
        errno = 0;
        // Base 0 reads 0x90 as 144, but also takes a leading zero as octal: "010" is 8.
        const long long number = std::strtoll(field.c_str(), &end, 0);
        // The first field is the frame and has no upper limit here; the fields after it are MIDI
        // bytes and stop at 255.
        good = !field.empty() && errno == 0 && end && *end == '\0' && number >= 0 &&
               (parts.empty() || number <= 255);
        parts.push_back(number);
        if (colon == std::string::npos) break;
        at = colon + 1;
      }
      if (!good || parts.size() != 4)
        return fail("--midi needs FRAME:STATUS:DATA1:DATA2 (frame >= 0, bytes 0..255)");
      render.midi.push_back({parts[0], static_cast<unsigned char>(parts[1]), static_cast<unsigned char>(parts[2]),
                             static_cast<unsigned char>(parts[3])});
    } else {
      return fail("unknown option " + arg + "\n" + kUsage);
    }
  }

  std::FILE* logFile = nullptr;
  if (!logPath.empty()) {
    // With "-" the log shares standard error, which must stay open; that is why the fclose calls
    // below test for it.
    logFile = logPath == "-" ? stderr : std::fopen(logPath.c_str(), "w");
    if (!logFile) return fail("cannot write " + logPath);
    options.log = logFile;
  }

  sorv::vst2host::Audio input;
  std::string error;
  // Read before the library is loaded, so a bad input file ends the run without running any
  // plug-in code.
  if (!inputPath.empty() && !sorv::vst2host::readWav(inputPath, input, error)) return fail(error);

  int status = 0;
  // Has to be in the options before the host is made from them. Without --editor there is no
  // window to resize, so no handler is set.
  if (editor) options.sizeWindow = sorv::vst2host::sizeWindowHandler();
  {
    sorv::vst2host::PluginHost host(options);
    if (!host.load(pluginPath, error)) {
      if (logFile && logFile != stderr) std::fclose(logFile);
      return fail(error, 2);
    }
    // A plain host offers only what the effect record declares; a plug-in is never asked outside it.
    if (program >= host.effect()->numPrograms)
      return fail("--program " + std::to_string(program) + ": the plug-in has " +
                  std::to_string(host.effect()->numPrograms) + " programs");
    // Checked before open, so an index out of range is reported before anything is set in the
    // plug-in.
    for (const auto& p : render.events.params)
      if (p.index >= host.effect()->numParams)
        return fail("--param-at " + std::to_string(p.index) + ": the plug-in has " +
                    std::to_string(host.effect()->numParams) + " parameters");
    for (const auto& [index, v] : params)
      if (index >= host.effect()->numParams)
        return fail("--param " + std::to_string(index) + ": the plug-in has " +
                    std::to_string(host.effect()->numParams) + " parameters");
    host.open(static_cast<float>(rate), render.blockSize);
    // From here on later steps win over earlier ones: the program first, then the chunk, then
    // single parameters, then parameters given as text. Setting parameters before the program or
    // chunk would let those overwrite them.
    if (program >= 0) host.dispatch(effSetProgram, 0, static_cast<std::intptr_t>(program));
    if (!chunkIn.empty()) {
      std::ifstream in(chunkIn, std::ios::binary);
      if (!in) return fail("cannot read " + chunkIn);
      const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
      // A refused chunk does not stop the run. The status becomes 3, which a refused parameter
      // text below can still replace with 4.
      if (!host.setChunk(bytes, preset)) {
        std::fprintf(stderr, "vst2host: the plug-in refused the chunk\n");
        status = 3;
      }
    }
    for (const auto& [index, v] : params) host.setParameter(index, v);
    for (const auto& [index, text] : paramTexts) {
      if (index >= host.effect()->numParams) return fail("--param-text " + std::to_string(index) + ": no such parameter");
      // The opcode takes a plain writable pointer, so the text goes in as a zero-ended copy of its
      // own.
      std::vector<char> buffer(text.begin(), text.end());
      buffer.push_back('\0');
      if (!host.dispatch(effString2Parameter, index, 0, buffer.data())) {
        std::fprintf(stderr, "vst2host: parameter %d refused the text %s\n", index, text.c_str());
        status = 4;
      }
    }

    // The chunk as the plug-in gives it at the end (after the editor closed, with --editor).
    auto writeChunk = [&]() -> bool {
      // Uses the same `preset` choice as --chunk-in, so a chunk written here can be given back
      // with the same options. An empty chunk still makes an empty file and counts as written;
      // only a failed write returns false.
      const std::vector<unsigned char> bytes = host.getChunk(preset);
      std::ofstream out(chunkOut, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) return false;
      if (bytes.empty()) std::fprintf(stderr, "vst2host: the plug-in gave no chunk\n");
      return true;
    };
    if (editor && (!outputPath.empty() || framesGiven))
      return fail("--editor runs until --editor-time is over; it takes no --output or --frames");
    if (editor) {
      // Returns after the editor has closed, so the metadata and the chunk below show what the
      // user or the audio changed meanwhile. A non-zero code skips both and goes out with the
      // error text.
      const int code = sorv::vst2host::runEditor(host, editorOptions, input, render, error);
      if (code == 0 && info) printInfo(host, canDo);
      if (code == 0 && !chunkOut.empty() && !writeChunk()) return fail("cannot write " + chunkOut);
      if (logFile && logFile != stderr) std::fclose(logFile);
      return code ? fail(error, code) : 0;
    }
    if (realtimeSeconds > 0) {
      if (editor || !outputPath.empty() || framesGiven)
        return fail("--realtime takes no --editor, --output or --frames");
      sorv::vst2host::runRealtime(host, realtimeSeconds, input, render);
      if (info) printInfo(host, canDo);
      if (logFile && logFile != stderr) std::fclose(logFile);
      return status;
    }
    // An input, a note, a MIDI message or a frame count starts a render even without --output,
    // which is useful with --info to see what processing did to the parameters.
    const bool rendering = !outputPath.empty() || !inputPath.empty() || !render.notes.empty() ||
                           !render.midi.empty() || framesGiven;
    // With no render, metadata is the default answer: no options print it, --chunk-out alone keeps
    // standard output quiet, and --chunk-out with --info does both.
    if (!rendering && (info || chunkOut.empty())) printInfo(host, canDo);

    if (rendering) {
      // With neither an input nor --frames the length is one second, as many frames as the rate:
      // 44100 by default. An explicit --frames 0 is left at 0.
      if (render.frames == 0 && input.frames() == 0 && !framesGiven)
        render.frames = static_cast<std::size_t>(rate);
      // The plug-in must be switched on before it processes and off again afterwards; the result
      // is written and the metadata read once it is off.
      host.setMains(true);
      sorv::vst2host::Audio out = host.render(input, render);
      host.setMains(false);
      if (!outputPath.empty() && !sorv::vst2host::writeWav(outputPath, out, error)) return fail(error);
      if (info) printInfo(host, canDo);
    }
    // Comes last, so after a render the chunk holds the state that processing left behind.
    if (!chunkOut.empty() && !writeChunk()) return fail("cannot write " + chunkOut);
  }
  if (logFile && logFile != stderr) std::fclose(logFile);
  return status;
}
