// The sample clipboard: wave images pasted or refused (table), and the system clipboard with real peers on
// the virtual display: xclip reads what Ctrl+C put there and sox reads it; a sox-made file put there by
// xclip pastes into the current sample; a truncated one is refused and the sample stays.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/keys/sample_clipboard.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// RIFF numbers are stored low byte first: 22050 is 0x5622 and goes out as 0x22, 0x56. The casts
// drop the higher bits.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so the four bytes end up in the same low-to-high order.
void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A RIFF WAVE image: the format chunk's values, and the data chunk's declared size and bytes.
std::vector<std::uint8_t> Wave(unsigned tag, unsigned channels, unsigned rate, unsigned bits,
                               const std::vector<std::uint8_t>& data, unsigned declared) {
  // `declared` is written into the size fields without being compared with the data, which lets a
  // case claim more bytes than it holds. The RIFF size leaves out its own first 8 bytes, so a
  // 44-byte header counts as 36.
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  Put32(b, 36 + declared);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 22050 gives 88200 and 4.
  Put32(b, rate * channels * bits / 8);
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, declared);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Every test begins with the same small sample in slot 3, committed the same way a paste commits.
// It has a loop and its own volume, panning and note, so a test can tell what a paste keeps and
// what it drops.
class SampleClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    FT2Mode = false;
    CurSample = 3;
    CurInstrument = 1;
    BuildSampleHeaderPointers(false);
    // The current sample: 8-bit mono, 6 frames, volume, panning and note of its own.
    std::optional<StagedSample> staged = StageSample(0, CurSample, false);
    ASSERT_TRUE(staged);
    SampleShape shape;
    // In 8-bit mono a frame is one byte, so length and frame count are the same number.
    shape.Length = shape.Frames = 6;
    shape.Rate = 8000;
    shape.BytesPerSample = shape.Channels = shape.BytesPerFrame = 1;
    shape.LoopType = 1;
    shape.LoopEnd = 4;
    staged->SetShape(shape);
    staged->Pool.Volume = 12345;
    staged->Pool.Panning = -20;
    staged->Pool.BaseNote = 61;
    SampleBlock block = SampleBlock::Allocate(6);
    const std::int8_t frames[6] = {0, 40, 80, -40, -80, 1};
    std::memcpy(block.Frames(), frames, 6);
    staged->ReplaceData = true;
    staged->SetData(std::move(block));
    CommitSample(*staged);
  }
  static const TSampleHeader& Header() { return Samples[3]; }
  // Reads the song's bytes as unsigned, so the signed frames -40 and -80 set above appear as 216
  // and 176 in the expected lists.
  static std::vector<std::uint8_t> Data() {
    return std::vector<std::uint8_t>(SampleData[3], SampleData[3] + Samples[3].Length);
  }
};

// Accepted images are checked for their new shape and for the values that must survive; refused
// ones for the old sample being intact, loop included.
TEST_F(SampleClipboard, WaveImagesPastedOrRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    bool taken;
    unsigned channels = 0, bytes = 0, rate = 0, frames = 0;
  };
  // Eight bytes, which make two frames of 16-bit stereo or eight frames of 8-bit mono.
  const std::vector<std::uint8_t> four = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> whole = Wave(1, 1, 8000, 8, four, 8);
  // Two cases shorten the data. A chunk that declares 100 bytes but holds 8 gives 8 mono frames,
  // and 6 bytes of 16-bit stereo give one frame of 4 bytes with the last 2 dropped. The image cut
  // at 30 bytes ends inside the format values, which run from byte 20 to 36.
  const Case cases[] = {
      {"16-bit stereo", Wave(1, 2, 22050, 16, four, 8), true, 2, 2, 22050, 2},
      {"8-bit mono", Wave(1, 1, 11025, 8, four, 8), true, 1, 1, 11025, 8},
      {"data cut to the block", Wave(1, 1, 11025, 8, four, 100), true, 1, 1, 11025, 8},
      {"data cut to whole frames", Wave(1, 2, 44100, 16, {1, 2, 3, 4, 5, 6}, 6), true, 2, 2, 44100, 1},
      {"compressed", Wave(3, 1, 44100, 32, four, 8), false},
      {"24 bits", Wave(1, 1, 44100, 24, {1, 2, 3}, 3), false},
      {"three channels", Wave(1, 3, 44100, 8, {1, 2, 3}, 3), false},
      {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0}, false},
      {"cut inside the format chunk", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30), false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    // SetUp is called again by hand because an accepted image replaces the sample, and the next
    // case has to start from the original one.
    SetUp();
    const auto refusal = PasteWaveImage(c.image, 0, 3, false);
    EXPECT_EQ(!refusal, c.taken) << c.what;
    if (!c.taken) {
      EXPECT_EQ(refusal->Text, TextKey::InvalidFormatText) << c.what;
      EXPECT_EQ(long{Header().Length}, static_cast<long>(6u)) << c.what << ": the sample stays";
      EXPECT_EQ(Data(), std::vector<std::uint8_t>({0, 40, 80, 216, 176, 1})) << c.what;
      EXPECT_EQ(long{Header().LoopType}, static_cast<long>(1)) << c.what;
      continue;
    }
    EXPECT_EQ(long{Header().Channels}, static_cast<long>(c.channels)) << c.what;
    EXPECT_EQ(long{Header().BytesPerSample}, static_cast<long>(c.bytes)) << c.what;
    EXPECT_EQ(long{Header().Rate}, static_cast<long>(c.rate)) << c.what;
    EXPECT_EQ(long{Header().Frames}, static_cast<long>(c.frames)) << c.what;
    EXPECT_EQ(long{Header().Length}, static_cast<long>(c.frames * c.channels * c.bytes)) << c.what;
    EXPECT_EQ(long{Header().LoopType}, static_cast<long>(0)) << c.what;
    EXPECT_EQ(long{Header().Volume}, static_cast<long>(12345)) << c.what << ": volume, panning and note stay";
    EXPECT_EQ(long{Header().Panning}, static_cast<long>(-20)) << c.what;
    EXPECT_EQ(long{Header().BaseNote}, static_cast<long>(61)) << c.what;
  }
}

// WAV keeps 8-bit samples unsigned around 128 and the song keeps them signed, so the top bit of
// each byte flips: silence 0x80 becomes 0x00, the lowest 0x00 becomes 0x80 and the highest 0xFF
// becomes 0x7F.
TEST_F(SampleClipboard, EightBitDataIsSignedInTheSongAndUnsignedOnTheClipboard) {
  const auto refusal = PasteWaveImage(Wave(1, 1, 8000, 8, {0x80, 0x00, 0xFF, 0x81}, 4), 0, 3, false);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(Data(), std::vector<std::uint8_t>({0x00, 0x80, 0x7F, 0x01}));
}

// Runs a command while this process serves the clipboard; its exit code.
int RunServing(const QString& command, QByteArray* output = nullptr) {
  QProcess p;
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
  // The events must keep running while the command does: when this process owns the clipboard,
  // xclip gets its data only if the event loop answers the request. A plain blocking wait would
  // leave both sides waiting for each other.
  test::ProcessUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  if (output) *output = p.readAllStandardOutput();
  return p.exitCode();
}

// The clipboard is tested in both directions against separate programs, so the checks don't rest
// on this program reading its own output. The steps build on one another: the refused paste at the
// end is compared with the sample pasted before it.
TEST_F(SampleClipboard, RealPeersReadAndWriteTheClipboard) {
  if (test::X11App() == nullptr || RunServing(QStringLiteral("command -v xclip && command -v sox")) != 0)
    GTEST_SKIP() << "needs the virtual display, xclip and sox";
  // The process number in the name keeps test runs going on at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("sorv-clip-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Ctrl+C: xclip takes the wave data, soxi and sox read the sample's frames and data.
  ASSERT_TRUE(SaveToClipboard());
  const QString copied = QString::fromStdString((dir / "copied.wav").string());
  ASSERT_EQ(RunServing(QStringLiteral("xclip -selection clipboard -t audio/wav -o > '%1'").arg(copied)), 0);
  QByteArray out;
  ASSERT_EQ(RunServing(QStringLiteral("soxi -s '%1'").arg(copied), &out), 0);
  EXPECT_EQ(out.trimmed().toInt(), 6);
  ASSERT_EQ(RunServing(QStringLiteral("soxi -c '%1'").arg(copied), &out), 0);
  EXPECT_EQ(out.trimmed().toInt(), 1);
  // Raw signed 8-bit output undoes the unsigned form used in the file, so it can be compared
  // directly with the song's own bytes.
  ASSERT_EQ(RunServing(QStringLiteral("sox '%1' -t s8 -").arg(copied), &out), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
            std::vector<std::uint8_t>({0, 40, 80, 216, 176, 1}));

  // A sox-made 16-bit stereo wave given to the clipboard by xclip pastes into the current sample.
  const QString made = QString::fromStdString((dir / "made.wav").string());
  ASSERT_EQ(
      RunServing(QStringLiteral("sox -n -r 22050 -c 2 -b 16 '%1' synth 0.01 sine 440 sine 660").arg(made)),
      0);
  ASSERT_EQ(RunServing(QStringLiteral("xclip -selection clipboard -t audio/wav -i '%1'").arg(made)), 0);
  ASSERT_TRUE(test::ProcessUntil([] {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m != nullptr && m->hasFormat(QStringLiteral("audio/wav"));
  }));
  int asked = 0;
  // Answers yes and counts the questions. The current sample has data, so exactly one is expected.
  PasteQuestions yes{[&](std::string_view) { return ++asked, true; }, [](std::string_view) {}};
  ASSERT_TRUE(PasteFromClipboard(yes));
  EXPECT_EQ(asked, 1);
  // sox turns the same file into raw 16-bit frames, which gives an independent copy of what the
  // song should now hold. A stereo frame takes 4 bytes, hence the division by 4 in the frame
  // count.
  ASSERT_EQ(RunServing(QStringLiteral("sox '%1' -t s16 -").arg(made), &out), 0);
  EXPECT_EQ(long{Header().Channels}, static_cast<long>(2));
  EXPECT_EQ(long{Header().BytesPerSample}, static_cast<long>(2));
  EXPECT_EQ(long{Header().Rate}, static_cast<long>(22050u));
  EXPECT_EQ(long{Header().Frames}, static_cast<long>(out.size() / 4));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(SampleData[3]), static_cast<qsizetype>(Header().Length)),
            out);

  // A truncated one is refused; the sample stays.
  const QString cut = QString::fromStdString((dir / "cut.wav").string());
  // The first 30 bytes still carry the RIFF and format headings but break off inside the format
  // values.
  ASSERT_EQ(
      RunServing(QStringLiteral("head -c 30 '%1' > '%2' && xclip -selection clipboard -t audio/wav -i '%2'")
                     .arg(made, cut)),
      0);
  // The type alone would not do as a sign here, since the previous file offered the same one; the
  // size of 30 shows that the cut image has arrived.
  ASSERT_TRUE(test::ProcessUntil([&] {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m != nullptr && m->data(QStringLiteral("audio/wav")).size() == 30;
  }));
  std::string shown;
  // The question is answered with yes, so the false result can only come from the image being
  // refused, and `shown` catches the text that would otherwise open a message box.
  PasteQuestions refuse{[](std::string_view) { return true; }, [&](std::string_view t) { shown = t; }};
  EXPECT_FALSE(PasteFromClipboard(refuse));
  EXPECT_EQ(shown, "The file format is not valid!");
  EXPECT_EQ(long{Header().Rate}, static_cast<long>(22050u));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(SampleData[3]), static_cast<qsizetype>(Header().Length)),
            out);
  // Taking the clipboard back ends the xclip that served it.
  QGuiApplication::clipboard()->clear();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorv
