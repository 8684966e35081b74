/*
 * Connects file extensions with the routines that load and save samples, and builds the filter
 * texts of the file dialogs from the same tables. InitSampleFormats has to run before
 * BuildFileFilters, which reads the tables; both use the current Language, so a change of language
 * needs both again, in that order. LoadSampleFile and SaveSampleFile look up the extension and
 * call the routine found, and loading falls back to raw bytes when there is none. LoadSampleFile
 * also sets the sample's base note, which DetectSampleNote can take from the file name.
 */
#include "tracker/song/sample_formats.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/file_work.h"
#include "tracker/song/formats/aiff.h"
#include "tracker/song/formats/iff.h"
#include "tracker/song/formats/ogg_sample.h"
#include "tracker/song/formats/vqs.h"
#include "tracker/song/formats/wav.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

// Count is zero until InitSampleFormats has run, so until then each lookup fails and files load as
// raw data.
TFormatTable<kSampleFormatSlots> SampleFormatTable{};
TFormatTable<kExportFormatSlots> ExportFormatTable{};
TFileFilters FileFilters;

namespace {

bool English() {
  return Language != kLanguageFrench;
}

// The extension is given in upper case with its dot, because FindEntry compares it with the
// upper-cased extension of the file. A null routine marks a direction the format does not support.
TSampleFormat Entry(std::string_view extension, std::string_view description, SampleLoadRoutine load,
                    SampleSaveRoutine save) {
  TSampleFormat entry{};
  entry.Extension = extension;
  entry.Description = description;
  entry.LoadRoutine = load;
  entry.SaveRoutine = save;
  return entry;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

template <std::size_t N>
void AppendPairs(const TFormatTable<N>& table, std::string& pairs, std::string& patterns) {
  // Count is clamped to the number of slots, so a wrong value cannot lead past the array.
  const std::size_t count = static_cast<std::size_t>(std::clamp<std::int32_t>(table.Count, 0, N));
  for (std::size_t i = 0; i < count; ++i) {
    const TSampleFormat& entry = table.Entries[i];
    const std::string pattern = "*" + Lower(entry.Extension.View());
    // For .WAV this adds "Microsoft Wave (*.wav)|*.wav|" to the pairs and "*.wav" to the patterns.
    // The bar at the end lets the next pair follow directly.
    pairs += entry.Description.Str() + " (" + pattern + ")|" + pattern + "|";
    if (!patterns.empty()) patterns += ";";
    patterns += pattern;
  }
}

template <std::size_t N>
const TSampleFormat* FindEntry(const TFormatTable<N>& table, const std::filesystem::path& file, bool saver) {
  const std::string extension = Upper(file.extension().string());
  const std::size_t count = static_cast<std::size_t>(std::clamp<std::int32_t>(table.Count, 0, N));
  for (std::size_t i = 0; i < count; ++i) {
    const TSampleFormat& entry = table.Entries[i];
    if (entry.Extension.View() != extension) continue;
    // An entry that matches but lacks the wanted routine does not end the search, so a later entry
    // with the same extension can still serve.
    if (saver ? entry.SaveRoutine != nullptr : entry.LoadRoutine != nullptr) return &entry;
  }
  return nullptr;
}

bool IsNoteLetter(char c) {
  return c >= 'A' && c <= 'G';
}

// Files without a format entry: the bytes become the sample's data in the layout the slot already has.
bool LoadRawSample(const std::filesystem::path& file, int instrument, int sample, bool ft2,
                   std::int32_t limit) {
  // The new sample is put together in `staged` and handed over by CommitSample as the last step;
  // each failure returns before that.
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  if (!staged) return false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(file, bytes, error)) return false;
  std::size_t length = bytes.size();
  // A limit of 0 means the whole file; otherwise it is the largest number of bytes taken.
  if (limit != 0 && static_cast<std::size_t>(limit) < length) length = static_cast<std::size_t>(limit);
  if (length > UINT32_MAX) return false;
  SampleBlock block = SampleBlock::Allocate(length);
  if (!block) {
    ShowRefusal({TextKey::OutOfMemoryText, MessageIcon::Error});
    return false;
  }
  std::copy_n(bytes.begin(), length, block.Frames());

  SampleShape shape = staged->Shape();
  shape.Length = static_cast<std::uint32_t>(length);
  // A slot without a layout becomes 8-bit mono, which also keeps the division below from dividing
  // by zero.
  if (shape.BytesPerSample == 0) shape.BytesPerSample = 1;
  if (shape.Channels == 0) shape.Channels = 1;
  if (shape.BytesPerFrame == 0)
    shape.BytesPerFrame = static_cast<std::uint8_t>(shape.BytesPerSample * shape.Channels);
  // A partial last frame is not counted: 1001 bytes of 16-bit stereo are 250 frames.
  shape.Frames = shape.Length / shape.BytesPerFrame;
  // The old loop points belong to the replaced data and could lie past the new end.
  shape.LoopType = 0;
  shape.LoopStart = 0;
  shape.LoopEnd = 0;
  staged->SetShape(shape);
  staged->DefaultVolume();
  // A load with a limit keeps the slot's name.
  if (limit == 0) staged->Name = SampleTitleFromFile(file.string(), staged->NameWidth());
  staged->SetData(std::move(block));
  CommitSample(*staged);
  return true;
}

}  // namespace

void InitSampleFormats() {
  const bool english = English();
  SampleFormatTable = {};
  SampleFormatTable.Entries[0] =
      Entry(".VQS", english ? "Sorvinaxel Sample" : "Échantillon Sorvinaxel", &LoadVQSSample, &SaveVQSSample);
  SampleFormatTable.Entries[1] = Entry(".WAV", "Microsoft Wave", &LoadWAVSample, &SaveWAVSample);
  SampleFormatTable.Entries[2] = Entry(".AIF", "Macintosh AIFF", &LoadAIFFSample, &SaveAIFFSample);
  SampleFormatTable.Entries[3] = Entry(".IFF", "Amiga IFF", &LoadIFFSample, &SaveIFFSample);
  // Without a save routine FindSampleSaver returns null for .ogg, and SaveSampleFile then returns
  // false.
  SampleFormatTable.Entries[4] = Entry(".OGG", "Ogg Vorbis", &ImportOggSample, nullptr);
  SampleFormatTable.Count = kBuiltInSampleFormats;
  // Clearing the table drops whatever was added to it, so export formats have to be entered after
  // this call and before BuildFileFilters.
  ExportFormatTable = {};
  ExportFormatTable.Count = 0;
}

void BuildFileFilters() {
  const bool english = English();
  const std::string all = english ? "All Formats" : "Tous les formats";
  FileFilters = {};
  FileFilters.ModuleOpenFilter =
      "Sorvinaxel 2 Module (*.vq2)|*.vq2|Extended Module (*.xm)|*.xm|Impulse Tracker Module "
      "(*.it)|*.it;*.umx|"
      "Scream Tracker Module (*.s3m)|*.s3m|ProTracker Module (*.mod)|*.mod|Unreal Music (*.umx)|*.umx|"
      "MIDI File (*.mid)|*.mid|" +
      all + "|*.vq2;*.xm;*.it;*.s3m;*.mod;*.umx;*.mid";
  FileFilters.ModuleSaveFilter = "Sorvinaxel 2 Module (*.vq2)|*.vq2";
  FileFilters.XMSaveFilter = "Extended Module (*.xm)|*.xm";
  FileFilters.PatternFilter =
      english ? "Sorvinaxel Pattern (*.vqp)|*.vqp" : "Pattern Sorvinaxel (*.vqp)|*.vqp";
  FileFilters.InstrumentFileFilters[0] =
      (english ? "Sorvinaxel Instrument (*.vqi)|*.vqi|" : "Instrument Sorvinaxel (*.vqi)|*.vqi|") +
      std::string("Extended Instrument (*.xi)|*.xi|") + all + "|*.vqi;*.xi";
  FileFilters.InstrumentFileFilters[1] = "Extended Instrument (*.xi)|*.xi";
  FileFilters.EnvelopeFilter =
      english ? "Sorvinaxel Envelope (*.vqe)|*.vqe" : "Enveloppe Sorvinaxel (*.vqe)|*.vqe";

  std::string pairs;
  std::string patterns;
  AppendPairs(SampleFormatTable, pairs, patterns);
  // The last pair's closing bar is cut off here, while the open filter below keeps it as the
  // separator before the entry for all formats.
  FileFilters.SampleSaveFilter = pairs.empty() ? pairs : pairs.substr(0, pairs.size() - 1);
  FileFilters.SampleOpenFilter = pairs + all + "|" + patterns;
  if (ExportFormatTable.Count > 0) {
    std::string export_patterns;
    AppendPairs(ExportFormatTable, FileFilters.ExportFilter, export_patterns);
  }
}

std::optional<int> DetectSampleNote(std::string_view file_name) {
  const std::string name = std::filesystem::path(file_name).filename().string();
  const std::string upper = Upper(name);
  // A '#' anywhere in the name makes the note sharp, so "Pad_C4#.wav" is looked up as "C#4".
  const bool sharp = name.find('#') != std::string::npos;
  // i is the 0-based position of the digit; the note letter stands before it.
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') continue;
    const char p = upper[i - 1];
    const char q = i >= 2 ? upper[i - 2] : p;
    char letter = 0;
    if (IsNoteLetter(p)) {
      // A plain letter counts as a note after a space, underscore or hyphen: "Piano_C4.wav" gives
      // "C-4", while "AC4.wav" ends the search with no note.
      if (i < 2 || (q != ' ' && q != '_' && q != '-')) return std::nullopt;
      letter = p;
    } else if (p == '#' && IsNoteLetter(q)) {
      // With '#' between letter and digit no separator is needed: "BassF#3.wav" gives "F#3".
      letter = q;
    } else {
      continue;
    }
    const std::string text{letter, sharp ? '#' : '-', name[i]};
    // The index of the matching name is the note number. A text that matches none ends the search,
    // even if more digits follow.
    for (int k = 1; k <= kLastNote; ++k)
      if (Upper(NoteNames[k].View()) == text) return k;
    return std::nullopt;
  }
  return std::nullopt;
}

const TSampleFormat* FindSampleLoader(const std::filesystem::path& file) {
  return FindEntry(SampleFormatTable, file, false);
}

const TSampleFormat* FindSampleSaver(const std::filesystem::path& file) {
  return FindEntry(SampleFormatTable, file, true);
}

bool LoadSampleFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample,
                    std::int32_t limit, bool xm_mode) {
  // A limit above 0 asks for a partial load: it shows no status, adds nothing to the instrument
  // and does not notify the views.
  if (limit < 0) limit = 0;
  if (!SampleExists(instrument, sample, xm_mode)) return false;
  std::optional<FileWorkStatus> status;
  if (limit == 0) status.emplace(TextKey::ReadingFormat, file);

  // The base note is set before the format's routine runs, which may take one from the file.
  std::uint8_t& note = xm_mode ? reinterpret_cast<std::uint8_t&>(XMSamples[instrument][sample].RelativeNote)
                               : Samples[sample].BaseNote;
  // `note` refers to the live song record, so the old value is kept to be put back if loading
  // fails.
  const std::uint8_t old_note = note;
  {
    AudioLockGuard lock;
    std::int32_t base = kNoteC4;
    if (Shell().OptionSwitch(kOptionSampleNoteDetection))
      if (std::optional<int> detected = DetectSampleNote(file.filename().string())) base = *detected;
    // FT2 mode stores the distance from C-4 with the opposite sign: a detected note 12 above
    // kNoteC4 gives -12. Module mode stores the note itself. The lock ends with this block, before
    // the format's routine is called.
    note = xm_mode ? static_cast<std::uint8_t>(static_cast<std::int8_t>(kNoteC4 - base))
                   : static_cast<std::uint8_t>(base);
  }

  bool loaded = false;
  // The extension alone decides. If the routine found reports failure, the file is not tried again
  // as raw data.
  if (const TSampleFormat* format = FindSampleLoader(file)) {
    const std::string name = file.string();
    loaded = format->LoadRoutine(name.c_str(), instrument, sample, xm_mode ? 1 : 0, 0, limit) != 0;
  } else {
    loaded = LoadRawSample(file, instrument, sample, xm_mode, limit);
  }
  if (!loaded) {
    AudioLockGuard lock;
    note = old_note;
    return false;
  }

  if (limit == 0) {
    // A complete load in module mode also appends the sample to its instrument's list. When that
    // list is full the load still succeeds, but the sample is not added.
    if (!xm_mode && instrument != 0 && sample < kPoolSamples) {
      AudioLockGuard lock;
      TInstrument& record = Instruments[instrument];
      if (record.SampleCount < kInstrumentSampleEntries) {
        // The entry is written before the count grows, and both happen under the audio lock.
        InstrumentSamples[instrument][record.SampleCount].Sample = static_cast<std::uint8_t>(sample);
        ++record.SampleCount;
        InstrumentUsed[instrument] = true;
      }
    }
    // The status ends before the views are told of the new sample.
    status.reset();
    if (xm_mode)
      FileViews().xsnbrtChange();
    else
      FileViews().snbrtChange();
  }
  return true;
}

bool SaveSampleFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample,
                    bool xm_mode) {
  FileWorkStatus status(TextKey::SavingAsFormat, file);
  const TSampleFormat* format = FindSampleSaver(file);
  if (format == nullptr) return false;
  const std::string name = file.string();
  return format->SaveRoutine(name.c_str(), instrument, sample, xm_mode ? 1 : 0, 0) != 0;
}

// Returns the text length without its zero, and leaves the reader behind the terminator so that
// the next field can follow. A result of 0 means an empty text, an empty buffer or a text that did
// not fit.
std::int32_t ReadZeroTerminatedText(ByteReader& in, std::span<char> buffer) {
  const std::size_t size = buffer.size();
  if (size == 0) return 0;
  std::size_t stored = 0;
  std::uint8_t previous = 0;
  for (;;) {
    // The buffer filled up before a zero came: its last byte becomes the terminator and the rest
    // of the text is skipped. With size 4, "ABCD" leaves "ABC" and returns 0, while "ABC" fits and
    // returns 3.
    if (stored == size) {
      buffer[size - 1] = 0;
      while (in.CanRead(1) && in.U8() != 0) {
      }
      return 0;
    }
    // The data ended without a zero. There is still room for one here, because a full buffer was
    // dealt with above.
    if (!in.CanRead(1)) {
      buffer[stored] = 0;
      return static_cast<std::int32_t>(stored);
    }
    const std::uint8_t byte = in.U8();
    // A carriage return without a line feed gets one: bytes 65 13 66 0 are stored as 65 13 10 66 0
    // and the result is 4. It is left out when there is no room for both it and the current byte.
    if (previous == 13 && byte != 10 && size - stored >= 2) buffer[stored++] = 10;
    buffer[stored++] = static_cast<char>(byte);
    if (byte == 0) return static_cast<std::int32_t>(stored - 1);
    previous = byte;
  }
}

}  // namespace sorv
