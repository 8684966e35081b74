// What the windows' edits do to the rendered sound: the module is saved and rendered by the program's
// command-line tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/tests/rules_fixture.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/engine/track_effect_hooks.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// The left channel of a rendered WAV file (16-bit or 32-bit PCM, or 32-bit float).
std::vector<double> LeftChannel(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<double> out;
  int format = 0, channels = 0, bits = 0;
  // The walk starts at byte 12, behind the RIFF size and WAVE tag, and stops when fewer than the 8
  // bytes of a chunk header remain. A missing or empty file therefore gives an empty result.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::uint32_t size;
    std::memcpy(&size, &b[at + 4], 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && at + 24 <= b.size()) {
      // The fields are put together from little-endian bytes; offsets count the 8-byte chunk
      // header, so the bit depth at 22 is byte 14 of the chunk's body.
      format = b[at + 8] | b[at + 9] << 8;
      channels = b[at + 10] | b[at + 11] << 8;
      bits = b[at + 22] | b[at + 23] << 8;
    } else if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0) {
      // One frame's bytes: 2 channels x 16 bits / 8 = 4. Stepping by whole frames and reading at
      // their start picks the first channel. The end is also held to the file's size, so a cut-off
      // file is not read past its last whole frame.
      const std::size_t step = static_cast<std::size_t>(channels) * bits / 8;
      for (std::size_t f = at + 8; f + step <= std::min<std::size_t>(b.size(), at + 8 + size); f += step) {
        if (bits == 16) {
          std::int16_t v;
          std::memcpy(&v, &b[f], 2);
          out.push_back(v / 32768.0);
        } else if (bits == 32 && format == 3) {
          float v;
          std::memcpy(&v, &b[f], 4);
          out.push_back(v);
        } else if (bits == 32) {
          std::int32_t v;
          std::memcpy(&v, &b[f], 4);
          out.push_back(v / 2147483648.0);
        }
      }
      break;
    }
    // Chunks are padded to an even length: a chunk of 5 bytes is stepped over with 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return out;
}

// Onsets: the first frame of each burst louder than `floor` after at least `gap` quiet frames.
std::vector<std::pair<std::size_t, double>> Bursts(const std::vector<double>& s, double floor,
                                                   std::size_t gap) {
  std::vector<std::pair<std::size_t, double>> out;
  // Starting with a full gap lets a sound at frame 0 count as an onset, and it makes sure `out`
  // has an entry before back() is used below.
  std::size_t quiet = gap;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double a = std::abs(s[i]);
    if (a > floor) {
      if (quiet >= gap) out.push_back({i, 0});
      // The second value grows to the burst's peak. Quiet stretches shorter than `gap`, such as
      // zero crossings, do not split a burst, because a new entry needs the full gap.
      out.back().second = std::max(out.back().second, a);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return out;
}

class TrackEffectsSound : public testing::RulesFixture {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    RulesFixture::SetUp();
    SetTrackEffectHost(&host);  // the writer names the track's effect by its Id
    // The process id keeps the folders of test programs running at the same time apart.
    folder = fs::temp_directory_path() / ("fx_sound_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    // The host is a member of this fixture, so the engine's link to it is cut before the fixture
    // is destroyed.
    SetTrackEffectHost(nullptr);
    RulesFixture::TearDown();
  }
  // One track, a short click (no loop) at each of the rows, 16 rows.
  static void MakeSong(std::initializer_list<int> rows) {
    // A test calls this several times, so the module and the effect parameters are reset before
    // the next song is laid out.
    ResetModule(kResetAll);
    InitTrackEffectParams();
    SetTrackCount(1);
    SongLength = 1;
    OrderList[0] = 0;
    // Release hands the block over to the global table; a buffer that is already there is kept.
    if (PatternData[0] == nullptr) PatternData[0] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[0] = 16;
    for (int r : rows) {
      PatternCellAt(PatternData[0], r, 0)->Note = kNoteC4;
      PatternCellAt(PatternData[0], r, 0)->Instrument = 1;
    }
    InstrumentUsed[1] = true;
    Instruments[1].SampleCount = 1;
    InstrumentSamples[1][0].Sample = 0;
    TSampleHeader& h = Samples[0];
    h = TSampleHeader{64, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, kNoteC4, 0, 64, 1};
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    // The first 32 values are 100 and the rest 0, so each note gives one short burst for Bursts to
    // find.
    for (std::uint32_t f = 0; f < h.Length; ++f) SampleData[0][f] = f < 32 ? 100 : 0;
  }
  // The sound is made by a separate process from the saved module, so an edit is heard here just
  // when it also survives saving. If the tool writes no file the result is empty and the callers'
  // checks on the bursts fail.
  std::vector<double> Render(const char* name) {
    const fs::path module = folder / (std::string(name) + ".vq2"),
                   out = folder / (std::string(name) + ".wav");
    EXPECT_TRUE(SaveVQ2Module(module));
    test::RunCommand(std::string(SORV_MODTOOL) + " render '" + module.string() + "' '" + out.string() +
                     "' --rate 44100 >/dev/null 2>&1");
    return LeftChannel(out);
  }
  // Real key events make the edit emit textEdited, which setText would not do; the closing Return
  // emits editingFinished for the edits that act on that signal.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &del);
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
  }
  fs::path folder;
  EngineTrackEffectHost host;
};

TEST_F(TrackEffectsSound, ADelaySetInTheWindowRepeatsTheTrack) {
  // Clicks at rows 0, 1 and 2 give the frames of one and two lines.
  MakeSong({0, 1, 2});
  const auto rows = Bursts(Render("rows"), 0.01, 200);
  ASSERT_GE(rows.size(), 3u);

  MakeSong({0});
  TrackEffectShownTrack = 0;
  TFXForm* form = CreateForm<TFXForm>();
  form->show();
  form->FormActivate();
  form->effectc->setCurrentIndex(kEffectDelay);
  // setCurrentIndex does not emit activated, so the handler is called directly, as if the user had
  // chosen the entry.
  form->effectcChange(true);  // switches the effect on
  ASSERT_TRUE(TrackEffectOn[0]);
  auto* unit = form->findChild<QComboBox*>(QStringLiteral("delayc"));
  unit->setCurrentIndex(1);
  // The index is set before the signal is sent, because the handler reads the unit from the combo.
  // From here on the delay edit counts lines.
  emit unit->activated(1);
  Type(form->findChild<QLineEdit*>(QStringLiteral("delayt")), QStringLiteral("1"));  // one line
  Type(form->findChild<QLineEdit*>(QStringLiteral("deptht")), QStringLiteral("127"));
  Type(form->findChild<QLineEdit*>(QStringLiteral("feedt")), QStringLiteral("64"));
  delete form;
  ASSERT_EQ(Tracks[0].Params[0], TicksPerLine);
  // The floor is lower than for the plain clicks, since the second repeat has about half the peak
  // of the first.
  const auto echoes = Bursts(Render("delay"), 0.002, 200);
  ASSERT_GE(echoes.size(), 3u);
  // The repeats fall where the clicks of rows 1 and 2 fell: the delay in ticks x samples per tick.
  EXPECT_EQ(echoes[1].first - echoes[0].first, rows[1].first - rows[0].first);
  EXPECT_EQ(echoes[2].first - echoes[0].first, rows[2].first - rows[0].first);
  // The depth of 127 scales the first repeat against the click itself; the feedback of 64 scales
  // each later repeat against the one before.
  EXPECT_NEAR(echoes[1].second / echoes[0].second, 127.0 / 128, 0.03);
  EXPECT_NEAR(echoes[2].second / echoes[1].second, 64.0 / 128, 0.03);  // the feedback
}

// The mean level of the frames of line `line` (left channel), leaving out the ramps at its edges.
double LineLevel(const std::vector<double>& s, std::size_t start, std::size_t line_frames, int line) {
  const std::size_t from = start + line * line_frames + line_frames / 4, to = from + line_frames / 2;
  double sum = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) sum += std::abs(s[i]);
  return sum / static_cast<double>(line_frames / 2);
}

TEST_F(TrackEffectsSound, AVolumeEnvelopeDrawnOnTrackZeroSetsTheLevelPerLine) {
  // Lines per frame from two clicks a line apart.
  MakeSong({0, 1});
  const auto clicks = Bursts(Render("clicks"), 0.01, 200);
  ASSERT_GE(clicks.size(), 2u);
  const std::size_t line_frames = clicks[1].first - clicks[0].first;

  // Swaps the click for a looping sine, so that every line has a steady level to measure. 1000
  // frames x 0.0628 is about 62.8, ten full periods, so the loop joins with almost no step.
  const auto looped = [] {
    MakeSong({0});
    TSampleHeader& h = Samples[0];
    h.Length = h.Frames = 1000;
    h.LoopType = 1;
    h.LoopStart = 0;
    h.LoopEnd = 1000;
    // The click's block from MakeSong is given back before its pointer is replaced by the longer
    // one.
    SampleBlock::Free(SampleData[0]);
    SampleData[0] = SampleBlock::Allocate(h.Length).Release();
    for (std::uint32_t f = 0; f < h.Length; ++f)
      SampleData[0][f] =
          static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(100 * std::sin(f * 0.0628))));
  };
  looped();
  const std::vector<double> plain = Render("plain");

  // The same song is built again, so the envelope is the one difference between the two renders.
  looped();
  CurPattern = 0;
  auto* form = CreateForm<TAutoForm>();
  form->resize(640, 320);
  form->show();
  // The click positions below depend on the graph's width and height, so the test first waits
  // until the graph has been drawn.
  test::ProcessUntil([&] { return !form->Picture.isNull(); });
  form->SelectTarget(0);
  // Unity to line 4, a quarter from line 5 on, clicked on the graph.
  const std::pair<int, int> points[] = {{0, 32768}, {4, 32768}, {5, 8192}, {16, 8192}};
  for (auto [line, value] : points) {
    const QPoint at(GraphX(line, 16, form->Manager.Width), GraphY(value, {0, 65535}, form->Manager.Height));
    // A right press on the graph adds a point; the four presses give the four points checked
    // below.
    QMouseEvent press(QEvent::MouseButtonPress, at, form->envp->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->envp, &press);
  }
  delete form;
  // The envelope is part of the song's automation and outlives the window, so it can be read after
  // the form is deleted.
  const TAutomationEnvelope* env = AutomationEnvelopeAt(0, 0, kAutoVolumeEnvelope);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->PointCount, 4u);
  const std::vector<double> enveloped = Render("enveloped");

  const auto start = Bursts(plain, 0.01, 200);
  ASSERT_FALSE(start.empty());
  for (int line : {1, 2, 3, 8, 12}) {
    const double want = env->Points[line <= 4 ? 0 : 2].Value / 32768.0;
    EXPECT_NEAR(LineLevel(enveloped, start[0].first, line_frames, line) /
                    LineLevel(plain, start[0].first, line_frames, line),
                want, 0.02)
        << "line " << line;
  }
}

}  // namespace
}  // namespace sorv
