// The sample format table, the file filters, note detection, raw loads, previews and the text reader.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/vqs.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {
namespace {

using SampleFormatsTest = SampleFileFixture;

TEST_F(SampleFormatsTest, FiltersInEnglish) {
  BuildFileFilters();
  EXPECT_EQ(FileFilters.ModuleOpenFilter,
            "Sorvinaxel 2 Module (*.vq2)|*.vq2|Extended Module (*.xm)|*.xm|Impulse Tracker Module "
            "(*.it)|*.it;*.umx|"
            "Scream Tracker Module (*.s3m)|*.s3m|ProTracker Module (*.mod)|*.mod|Unreal Music (*.umx)|*.umx|"
            "MIDI File (*.mid)|*.mid|All Formats|*.vq2;*.xm;*.it;*.s3m;*.mod;*.umx;*.mid");
  EXPECT_EQ(FileFilters.ModuleSaveFilter, "Sorvinaxel 2 Module (*.vq2)|*.vq2");
  EXPECT_EQ(FileFilters.XMSaveFilter, "Extended Module (*.xm)|*.xm");
  EXPECT_EQ(FileFilters.PatternFilter, "Sorvinaxel Pattern (*.vqp)|*.vqp");
  EXPECT_EQ(FileFilters.InstrumentFileFilters[0],
            "Sorvinaxel Instrument (*.vqi)|*.vqi|Extended Instrument (*.xi)|*.xi|All Formats|*.vqi;*.xi");
  EXPECT_EQ(FileFilters.InstrumentFileFilters[1], "Extended Instrument (*.xi)|*.xi");
  EXPECT_EQ(FileFilters.EnvelopeFilter, "Sorvinaxel Envelope (*.vqe)|*.vqe");
  EXPECT_EQ(
      FileFilters.SampleOpenFilter,
      "Sorvinaxel Sample (*.vqs)|*.vqs|Microsoft Wave (*.wav)|*.wav|Macintosh AIFF (*.aif)|*.aif|Amiga IFF "
      "(*.iff)|*.iff|Ogg Vorbis (*.ogg)|*.ogg|All Formats|*.vqs;*.wav;*.aif;*.iff;*.ogg");
  EXPECT_EQ(
      FileFilters.SampleSaveFilter,
      "Sorvinaxel Sample (*.vqs)|*.vqs|Microsoft Wave (*.wav)|*.wav|Macintosh AIFF (*.aif)|*.aif|Amiga IFF "
      "(*.iff)|*.iff|Ogg Vorbis (*.ogg)|*.ogg");
  EXPECT_EQ(FileFilters.ExportFilter, "");
}

TEST_F(SampleFormatsTest, FiltersInFrench) {
  Language = kLanguageFrench;
  // SetUp has already built the format table in English, so it is built again after the language
  // changes and before the filters are put together from it.
  InitSampleFormats();
  BuildFileFilters();
  EXPECT_EQ(FileFilters.ModuleOpenFilter.substr(FileFilters.ModuleOpenFilter.find("Tous")),
            "Tous les formats|*.vq2;*.xm;*.it;*.s3m;*.mod;*.umx;*.mid");
  EXPECT_EQ(FileFilters.PatternFilter, "Pattern Sorvinaxel (*.vqp)|*.vqp");
  EXPECT_EQ(
      FileFilters.InstrumentFileFilters[0],
      "Instrument Sorvinaxel (*.vqi)|*.vqi|Extended Instrument (*.xi)|*.xi|Tous les formats|*.vqi;*.xi");
  EXPECT_EQ(FileFilters.EnvelopeFilter, "Enveloppe Sorvinaxel (*.vqe)|*.vqe");
  // The compared part is 37 characters but 38 bytes, because the first letter takes two bytes in
  // UTF-8.
  EXPECT_EQ(FileFilters.SampleOpenFilter.substr(0, 38), "Échantillon Sorvinaxel (*.vqs)|*.vqs|");
  EXPECT_TRUE(FileFilters.SampleOpenFilter.ends_with("|Tous les formats|*.vqs;*.wav;*.aif;*.iff;*.ogg"));
}

TEST_F(SampleFormatsTest, ExportFilterListsExtensionFormats) {
  // The extension is entered in upper case and must come out in lower case. The filter also keeps
  // the bar after its last entry, unlike the other filters tested here.
  ExportFormatTable.Entries[0].Extension = ".FLAC";
  ExportFormatTable.Entries[0].Description = "Lossless";
  ExportFormatTable.Count = 1;
  BuildFileFilters();
  EXPECT_EQ(FileFilters.ExportFilter, "Lossless (*.flac)|*.flac|");
}

TEST_F(SampleFormatsTest, TableLooksUpExtensionsInUpperCase) {
  ASSERT_NE(FindSampleLoader("a/b/x.vqs"), nullptr);
  EXPECT_EQ(FindSampleLoader("x.VqS")->Extension.View(), ".VQS");
  // Ogg has a loader but no saver. Raw has no table entry at all, yet LoadSampleFile still reads
  // such files in the tests below.
  EXPECT_NE(FindSampleLoader("x.ogg"), nullptr);
  EXPECT_EQ(FindSampleSaver("x.ogg"), nullptr);
  EXPECT_EQ(FindSampleLoader("x.raw"), nullptr);
}

struct NoteCase {
  const char* Name;
  int Note;  // 0: none
};

TEST(SampleNoteDetection, FromFileNames) {
  // This is a plain TEST without the fixture, so it has to set up the module data itself.
  InitModuleData();
  // A note is octave x 12 + semitone + 1: G3 is 36 + 7 + 1 = 44, and C#2 is 24 + 1 + 1 = 26. A
  // note at the very start of the name or directly after a letter does not count, and neither does
  // octave 9. In "kick#2 D3" the D3 alone would be 39; the sharp sign earlier in the name brings
  // it to 40.
  const NoteCase cases[] = {
      {"violin G3.wav", 44}, {"violinG3.wav", 0}, {"bass C#2 take1.wav", 26}, {"C4 lead.wav", 0},
      {"pad A9.wav", 0},     {"take1 G3.wav", 0}, {"kick#2 D3.wav", 40},      {"/some/folder/x_E4.wav", 53},
      {"lead-b7.wav", 96},   {"piano.wav", 0},    {"strings F#1.aif", 19},
  };
  for (const NoteCase& c : cases) {
    const std::optional<int> note = DetectSampleNote(c.Name);
    EXPECT_EQ(note.value_or(0), c.Note) << c.Name;
  }
}

TEST_F(SampleFormatsTest, DetectedNoteBecomesBaseNoteOrRelativeNote) {
  PutPoolSample(3, Words({1, 2, 3, 4}), 2, 1, 22050);
  Samples[3].BaseNote = 30;
  // The sample is saved under a name without a note and then copied, so base note 30 is in the
  // file while the copy's name says G3, which is 44. Getting 30 back shows that the file's own
  // value wins over the name.
  ASSERT_TRUE(SaveSampleFile(File("x.vqs"), 0, 3, false));
  std::filesystem::copy_file(File("x.vqs"), File("violin G3.vqs"));
  services.Switches = {kOptionSampleNoteDetection};
  // The native file carries its own base note (49), which the routine puts in after detection.
  ASSERT_TRUE(LoadSampleFile(File("violin G3.vqs"), 0, 4, 0, false));
  EXPECT_EQ(+Samples[4].BaseNote, 30);

  // A raw file has no header to supply a base note, so the detected 44 stays.
  WriteBytes(File("violin G3.raw"), std::vector<std::uint8_t>(100, 7));
  ASSERT_TRUE(LoadSampleFile(File("violin G3.raw"), 0, 5, 0, false));
  EXPECT_EQ(+Samples[5].BaseNote, 44);
  ASSERT_TRUE(LoadSampleFile(File("violin G3.raw"), 1, 2, 0, true));
  // FT2 samples hold the distance from note 49 instead of a base note, so G3 gives 49 - 44 = 5.
  EXPECT_EQ(+XMSamples[1][2].RelativeNote, 49 - 44);
  services.Switches.clear();
  // Slot 5 still holds 44 from the load above. With the option off, the load must put back the
  // default 49 and not leave the old value.
  ASSERT_TRUE(LoadSampleFile(File("violin G3.raw"), 0, 5, 0, false));
  EXPECT_EQ(+Samples[5].BaseNote, 49);
}

TEST_F(SampleFormatsTest, RawFileKeepsTheSlotsLayout) {
  // The slot's earlier sample supplies the layout for the headerless file: 16-bit stereo is 4
  // bytes a frame, so the 1000 new bytes make 250 frames and the rate stays 44100.
  PutPoolSample(2, std::vector<std::uint8_t>(400, 1), 2, 2, 44100);
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  WriteBytes(File("KICK.RAW"), bytes);
  // Instrument 7 starts with one listed sample, so the loaded one has to be appended as entry 1
  // and not replace entry 0.
  InstrumentSamples[7][0].Sample = 9;
  Instruments[7].SampleCount = 1;
  ASSERT_TRUE(LoadSampleFile(File("KICK.RAW"), 7, 2, 0, false));
  EXPECT_EQ(+Samples[2].Length, 1000u);
  EXPECT_EQ(+Samples[2].Frames, 250u);
  EXPECT_EQ(+Samples[2].BytesPerFrame, 4);
  EXPECT_EQ(+Samples[2].Rate, 44100u);
  EXPECT_EQ(+Samples[2].Volume, 32768);
  EXPECT_EQ(PoolSampleData(2), bytes);
  // The name is taken from the file name with its first letter in upper case and the rest in lower
  // case.
  EXPECT_EQ(SampleNames[2].View(), "Kick.raw");
  // The instrument's sample list gains the sample.
  EXPECT_EQ(Instruments[7].SampleCount, 2);
  EXPECT_EQ(InstrumentSamples[7][1].Sample, 2);
  EXPECT_TRUE(InstrumentUsed[7]);
  EXPECT_EQ(views.Calls, std::vector<std::string>{"snbrtChange"});
  EXPECT_EQ(host.Calls.front(), "SetStatusText(Reading KICK.RAW...)");
  EXPECT_EQ(host.Calls.back(), "RestoreStatusText");

  // FT2 mode: an empty slot becomes 8-bit mono with volume 64, the name cut to 22 characters.
  WriteBytes(File("a very long sample file name.raw"), bytes);
  ASSERT_TRUE(LoadSampleFile(File("a very long sample file name.raw"), 3, 15, 0, true));
  EXPECT_EQ(+XMSamples[3][15].Frames, 1000u);
  EXPECT_EQ(+XMSamples[3][15].Volume, 64);
  EXPECT_EQ(XMSampleNames[3][15].View(), "A very long sample fil");
}

TEST_F(SampleFormatsTest, PreviewLoadsNothingIntoTheSong) {
  PutPoolSample(0, Words({100, -100, 200, -200}), 2, 2, 44100);
  SampleNames[0] = "kept";
  ASSERT_TRUE(SaveSampleFile(File("preview.vqs"), 0, 0, false));
  SampleNames[0] = "other";
  const auto samples_before = Samples;
  // The save above may have recorded calls of its own, so both lists are emptied to leave just
  // what the preview load does.
  host.Calls.clear();
  views.Calls.clear();
  ASSERT_TRUE(LoadSampleFile(File("preview.vqs"), 5, kPreviewSample, 2147483647, false));
  EXPECT_EQ(PoolSampleData(kPreviewSample), Words({100, -100, 200, -200}));
  // Compares the first 32 bytes of each pool header with the copy taken before the load, so a
  // stray write to a header names its slot.
  for (int s = 0; s < kPoolSamples; ++s) EXPECT_EQ(std::memcmp(&Samples[s], &samples_before[s], 32), 0) << s;
  EXPECT_EQ(SampleNames[0].View(), "other");
  EXPECT_EQ(Instruments[5].SampleCount, 0);
  EXPECT_FALSE(InstrumentUsed[5]);
  EXPECT_TRUE(host.Calls.empty());
  EXPECT_TRUE(views.Calls.empty());

  // A preview into a pool sample keeps that sample's name.
  ASSERT_TRUE(LoadSampleFile(File("preview.vqs"), 0, 1, 2147483647, false));
  EXPECT_EQ(SampleNames[1].View(), "");
}

TEST_F(SampleFormatsTest, FailedLoadKeepsTheOldSample) {
  PutPoolSample(6, Words({5, 6, 7}), 2, 1, 8000);
  Samples[6].BaseNote = 61;
  SampleNames[6] = "old";
  // The file has the right first four bytes but ends two bytes later, so the loader is chosen and
  // then fails. The name holds C4, which would be note 49; finding 61 afterwards shows that a
  // failed load leaves no detected note behind.
  WriteBytes(File("broken C4.vqs"), {'V', 'Q', 'S', '2', 0, 0});
  services.Switches = {kOptionSampleNoteDetection};
  EXPECT_FALSE(LoadSampleFile(File("broken C4.vqs"), 3, 6, 0, false));
  EXPECT_EQ(+Samples[6].BaseNote, 61);
  EXPECT_EQ(PoolSampleData(6), Words({5, 6, 7}));
  EXPECT_EQ(SampleNames[6].View(), "old");
  EXPECT_EQ(Instruments[3].SampleCount, 0);
  EXPECT_TRUE(host.HasMessage("Read error on this file!"));
  // A raw file that is not there loads nothing and says nothing.
  host.Messages.clear();
  EXPECT_FALSE(LoadSampleFile(File("missing.raw"), 0, 6, 0, false));
  EXPECT_TRUE(host.Messages.empty());
  EXPECT_EQ(PoolSampleData(6), Words({5, 6, 7}));
}

TEST_F(SampleFormatsTest, SavingWithoutAWriterWritesNothing) {
  PutPoolSample(0, Words({1, 2}), 2, 1, 8000);
  // Ogg can be read but not written, and xyz is unknown. Both must fail before a file is created,
  // so that no empty file is left on disk.
  EXPECT_FALSE(SaveSampleFile(File("x.ogg"), 0, 0, false));
  EXPECT_FALSE(SaveSampleFile(File("x.xyz"), 0, 0, false));
  EXPECT_FALSE(std::filesystem::exists(File("x.ogg")));
  EXPECT_FALSE(std::filesystem::exists(File("x.xyz")));
  EXPECT_TRUE(host.Messages.empty());
}

TEST(ReadZeroTerminatedText, Cases) {
  struct Case {
    std::string Input;
    std::size_t Size;
    std::string Text;
    std::int32_t Result;
    std::size_t Consumed;
  };
  // Size is that of the buffer, including the closing zero. A lone carriage return grows to CR LF,
  // so three characters give a result of 4. Text that does not fit is cut and gives 0, but the
  // reader still moves past the zero: 9 bytes for the eight letters and their end. Input that runs
  // out without a zero counts as complete.
  const Case cases[] = {
      {std::string("abc\0def", 7), 16, "abc", 3, 4},
      {std::string("a\rb\0", 4), 16, "a\r\nb", 4, 4},
      {std::string("a\r\nb\0", 5), 16, "a\r\nb", 4, 5},
      {std::string("abcdefgh\0xy", 11), 4, "abc", 0, 9},
      {std::string("abc"), 16, "abc", 3, 3},
      {std::string("\0", 1), 4, "", 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.Input.begin(), c.Input.end());
    ByteReader in(bytes);
    // Filled with x so that a missing closing zero would show in the text comparison.
    std::vector<char> buffer(c.Size, 'x');
    EXPECT_EQ(ReadZeroTerminatedText(in, buffer), c.Result) << c.Input;
    EXPECT_EQ(std::string(buffer.data()), c.Text) << c.Input;
    EXPECT_EQ(in.Position(), c.Consumed) << c.Input;
  }
}

}  // namespace
}  // namespace sorv::testing
