/*
 * Keeps each synthesizer parameter as one clamped integer and derives from it the scaled number,
 * pitch ratio, gain, knob position and display text. An Init call fixes the kind and range, and
 * the numeric setters end in Update, which rebuilds the derived fields, so the getters only return
 * them. A table stores its parameters row after row and turns a row into a byte record and back.
 * The items of a record carry no kind of their own, so the reading table must define the same
 * parameters in the same order as the writing one. The chunk buffer at the end either borrows
 * memory or owns it.
 */
#include "plugins/synth/synth_param.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sorv::synth {

namespace {

// Entries are three characters wide, the width InitSwitch stores: value 0 cuts out "Off" and value
// 1 "On ".
constexpr const char* kSwitchChoices = "OffOn ";
const char* const kNoteNamesTable[12] = {"C%d",  "C#%d", "D%d",  "D#%d", "E%d",  "F%d",
                                         "F#%d", "G%d",  "G#%d", "A%d",  "A#%d", "B%d"};

// Text beyond 95 characters is cut off, since snprintf keeps the last byte for the terminator.
std::string Format(const char* format, auto... args) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Note 60 gives index 0 and octave 60 / 12 - 2 = 3, hence "C3". The second modulo keeps the index
// within 0..11 for a negative q.
std::string NoteName(int q) {
  const int index = ((q % 12) + 12) % 12;
  return Format(kNoteNamesTable[index], q / 12 - 2);
}

}  // namespace

void SynthParam::InitRange(const char* name, const char* unit, float curve, int minimum, int maximum,
                           int decimals, int defaultValue, int displayCut) {
  kind_ = kRange;
  name_ = name;
  unit_ = unit;
  curve_ = curve;
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = decimals;
  // std::clamp needs an upper bound that is not below the lower one, so a maximum under the
  // minimum counts as the minimum.
  default_ = std::clamp(defaultValue, minimum, std::max(minimum, maximum));
  displayCut_ = displayCut;
  value_ = default_;
  Update();
}

// The entry width goes into decimals_, which is why Update ignores that field for choices. Only
// the pointers are stored, so both lists must outlive the parameter. Without a choice list the
// parameter stays as it was.
void SynthParam::InitChoice(const char* name, const char* unit, int minimum, int maximum, int width,
                            int defaultValue, const char* choices, const char* const* alternatives) {
  if (!choices) return;
  kind_ = kChoice;
  name_ = name;
  unit_ = unit;
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = width;
  default_ = defaultValue;
  choices_ = choices;
  alternatives_ = alternatives;
  value_ = default_;
  Update();
}

void SynthParam::InitChannel(const char* name, int minimum, int maximum, int defaultValue) {
  kind_ = kChannel;
  name_ = name;
  unit_ = "";
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = 0;
  default_ = value_ = defaultValue;
  Update();
}

void SynthParam::InitNote(const char* name, int minimum, int maximum, int decimals, int defaultValue) {
  kind_ = kNote;
  name_ = name;
  unit_ = "";
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = decimals;
  default_ = value_ = defaultValue;
  flags_ |= kNoteNames;
  Update();
}

// Values count steps of 0.2 dB, and one extra step below low stands for silence. A range of -60 to
// 6 dB becomes -301..30, where -301 is shown as "-oo". The default is given in steps too, not in
// dB.
void SynthParam::InitLevel(const char* name, int low, int high, int defaultValue) {
  kind_ = kLevel;
  name_ = name;
  unit_ = "dB";
  minimum_ = low * 5 - 1;
  maximum_ = high * 5;
  curve_ = 2.0f;
  decimals_ = 0;
  default_ = value_ = defaultValue;
  Update();
}

void SynthParam::InitSwitch(const char* name, int defaultValue) {
  kind_ = kSwitch;
  name_ = name;
  unit_ = "On Off";
  minimum_ = 0;
  maximum_ = 1;
  decimals_ = 3;
  choices_ = kSwitchChoices;
  default_ = value_ = defaultValue;
  Update();
}

void SynthParam::InitText(const char* name, bool fileNameOnly) {
  kind_ = kText;
  name_ = name;
  unit_ = "";
  minimum_ = maximum_ = default_ = value_ = 0;
  if (fileNameOnly) flags_ |= kFileNameOnly;
  Update();
}

// Must run after every change to the value, range, curve or decimals, because the getters return
// what is computed here.
void SynthParam::Update() {
  divisor_ = static_cast<std::int32_t>(
      std::lround(std::pow(10.0, kind_ == kChoice || kind_ == kSwitch ? 0 : decimals_)));
  // Negative decimals would round the divisor to 0, for instance 0.1 for -1, and the divisions by
  // it would fail.
  if (divisor_ <= 0) divisor_ = 1;
  scaled_ = static_cast<float>(value_) / static_cast<float>(divisor_);
  // The scaled value counts semitones: 12 gives the ratio 2, -12 gives 0.5.
  semitoneRatio_ = scaled_ >= 1024.0f ? 0.0f : std::exp2(scaled_ / 12.0f);
  double p = maximum_ > minimum_ ? double(value_ - minimum_) / double(maximum_ - minimum_) : 0.0;
  // This is the inverse of the curve in SetFromPosition. With curve 2 the middle of the range sits
  // at ln(6.389 * 0.5 + 1) / 2, about 0.72. A curve near 0 stays linear, as the formula would
  // divide by almost zero.
  if (std::fabs(curve_) > 0.01f) p = std::log((std::exp(double(curve_)) - 1.0) * p + 1.0) / curve_;
  position_ = static_cast<float>(p);
  // Thirty steps are 6 dB and double the gain: 30 gives 2.0 and -30 gives 0.5. The lowest step
  // gives exactly 0.
  levelGain_ = kind_ == kLevel && value_ != minimum_ ? std::exp2(static_cast<float>(value_) / 30.0f) : 0.0f;
  nonzero_ = value_ != 0;
}

void SynthParam::SetValue(int v) {
  value_ = std::clamp(v, minimum_, std::max(minimum_, maximum_));
  Update();
}

void SynthParam::ResetToDefault() {
  if (kind_ == kText) text_.clear();
  SetValue(default_);
}

void SynthParam::SetFromPosition(float p) {
  const double x = std::clamp(static_cast<double>(p), 0.0, 1.0);
  double e = x;
  if (std::fabs(curve_) > 0.01f) e = (std::exp(curve_ * x) - 1.0) / (std::exp(double(curve_)) - 1.0);
  // The cast truncates, so 0.1 is added to make up for rounding errors: 6.9999 becomes 7.0999 and
  // yields 7. Below zero the 0.2 turns this into a net -0.1, so -7.0001 yields -7. A value's own
  // position thus leads back to that value.
  double h = minimum_ + (e * (maximum_ - minimum_) + 0.1);
  if (h < 0) h -= 0.2;
  SetValue(static_cast<int>(std::trunc(h)));
}

// For a choice, the offset of the match divided by the entry width gives the entry: in "Saw Sqr
// Tri " with width 4, "Sqr" starts at 4 and selects entry 1. The alternative list is tried second,
// and text found in neither selects the default. Kinds other than text and choice ignore the call.
void SynthParam::SetText(const char* text) {
  if (!text) return;
  if (kind_ == kText) {
    text_ = text;
    return;
  }
  if (kind_ != kChoice) return;
  const int width = decimals_;
  auto find = [&](const char* list) -> bool {
    // strstr finds an empty text at offset 0, which would select the first entry instead of the
    // default.
    if (!list || width <= 0 || !*text) return false;
    const char* at = std::strstr(list, text);
    if (!at) return false;
    SetValue(minimum_ + static_cast<int>(at - list) / width);
    return true;
  };
  if (find(choices_)) return;
  if (alternatives_ && find(*alternatives_)) return;
  SetValue(default_);
}

std::string SynthParam::ChoiceText() const {
  if ((kind_ != kChoice && kind_ != kSwitch) || !choices_ || decimals_ <= 0) return {};
  const std::size_t at = static_cast<std::size_t>(value_ - minimum_) * static_cast<std::size_t>(decimals_);
  const std::size_t length = std::strlen(choices_);
  if (at >= length) return {};
  // The last entry may be shorter than the width when the list lacks its trailing blanks.
  return std::string(choices_ + at, std::min<std::size_t>(decimals_, length - at));
}

std::string SynthParam::Display() const {
  switch (kind_) {
    case kUndefined:
    case kRange: {
      if ((flags_ & kInfiniteAtMax) && value_ == maximum_) return "oo";
      std::string text;
      if (decimals_ == 0) {
        // A percentage with two decimals is shown unscaled: 50 reads "50%" while Scaled() gives
        // 0.5.
        text = Format("%ld", static_cast<long>(value_));
      } else if (decimals_ == 2 && unit_[0] == '%') {
        text = Format("%ld%%", static_cast<long>(value_));
      } else {
        long whole = value_ / divisor_, rest = value_ % divisor_;
        char format[32];
        // Division truncates toward zero, so -5 with two decimals has a whole part of 0 and would
        // lose its sign. Writing the minus separately gives "-0.05".
        if (rest < 0) {
          std::snprintf(format, sizeof format, "-%%ld.%%0%dld", decimals_);
          text = Format(format, -whole, -rest);
        } else {
          std::snprintf(format, sizeof format, "%%ld.%%0%dld", decimals_);
          text = Format(format, whole, rest);
        }
      }
      // The cut counts characters without the minus sign: with a cut of 4, "-12.34" becomes
      // "-12.3".
      if (displayCut_ > 0)
        text.resize(std::min<std::size_t>(text.size(), displayCut_ + (value_ < 0 ? 1 : 0)));
      return text;
    }
    case kChoice:
      if ((flags_ & kInfiniteAtMax) && value_ == maximum_) return "oo";
      return ChoiceText();
    case kChannel:
      return value_ == 16 ? "all" : Format("%02d", value_ + 1);
    case kNote: {
      if (value_ == 128) return "all";
      const int q = value_ / divisor_;
      if (decimals_ == 0) return (flags_ & kNoteNames) ? NoteName(q) : Format("%d", value_);
      // With two decimals the value is in cents: 6050 is note 60 plus 50 and reads "C3 50c".
      if (decimals_ == 2) return Format("%s %02dc", NoteName(q).c_str(), value_ % divisor_);
      return "Error!";
    }
    case kLevel:
      if (value_ == minimum_) return "-oo";
      // From -10 dB down the fraction is dropped. Above that, -7 steps give 1 and 2 * 2, so
      // "-1.4".
      if (value_ < -49) return Format("-%d", value_ / -5);
      if (value_ < 0) return Format("-%d.%d", value_ / -5, (-value_ % 5) * 2);
      return Format("%d.%d", value_ / 5, (value_ % 5) * 2);
    case kSwitch:
      return ChoiceText();
    case kText: {
      if (text_.empty()) return "";
      if (flags_ & kFileNameOnly) {
        const auto cut = text_.find_last_of("\\/");
        return cut == std::string::npos ? text_ : text_.substr(cut + 1);
      }
      return text_;
    }
    default:
      return "Error!";
  }
}

void SynthParam::GetName(char* out, std::size_t length) const {
  if (!out || length == 0) return;
  std::snprintf(out, length, "%s", name_);
}

// A choice at its infinite maximum is still written, because Display answers "oo" without needing
// an entry.
void SynthParam::GetDisplay(char* out, std::size_t length) const {
  if (!out || length == 0) return;
  // A choice without entries leaves the caller's text as it was.
  if ((kind_ == kChoice || kind_ == kSwitch) && !((flags_ & kInfiniteAtMax) && value_ == maximum_) &&
      ChoiceText().empty())
    return;
  std::snprintf(out, length, "%s", Display().c_str());
}

ParamInfo SynthParam::GetInfo() const {
  return {kind_, minimum_, maximum_, default_, choices_, decimals_, curve_};
}

SynthParamTable::SynthParamTable(std::uint32_t tag, int rows, int perRow)
    : tag_(tag), rows_(std::max(rows, 0)), perRow_(std::max(perRow, 0)) {
  params_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(perRow_));
  ready_ = rows_ > 0 && perRow_ > 0;
}

SynthParam* SynthParamTable::Row(int row) {
  if (!ready_) return nullptr;
  row = std::clamp(row, 0, rows_ - 1);
  return &params_[static_cast<std::size_t>(row) * perRow_];
}

// The row is clamped but the index is not: one past the end would reach into the next row, so it
// gives null.
SynthParam* SynthParamTable::At(int row, int index) {
  SynthParam* r = Row(row);
  if (!r || index < 0 || index >= perRow_) return nullptr;
  return r + index;
}

void SynthParamTable::ResetRow(int row) {
  SynthParam* r = Row(row);
  if (!r) return;
  for (int i = 0; i < perRow_; ++i) r[i].ResetToDefault();
}

// Copies whole parameters, definitions and texts included, so only row 0 needs its Init calls
// beforehand.
void SynthParamTable::CopyFirstRow() {
  if (!ready_) return;
  for (int row = 1; row < rows_; ++row)
    std::copy(params_.begin(), params_.begin() + perRow_, params_.begin() + row * perRow_);
  rowsCopied_ = true;
}

namespace {

// A choice travels as its entry text and is found again by name. A switch also has choice text but
// travels as a number.
bool WrittenAsText(const SynthParam& p) {
  return p.Kind() == kChoice || p.Kind() == kText;
}

std::string RecordText(const SynthParam& p) {
  return p.Kind() == kText ? p.Text() : p.ChoiceText();
}

// Leaves room for at least one zero byte and rounds up to whole words: 3 gives 4, 4 gives 8, and
// an empty text 4.
std::size_t PaddedLength(std::size_t textLength) {
  return (textLength + 1 + 3) / 4 * 4;
}

}  // namespace

std::size_t SynthParamTable::RecordSize(int row) {
  SynthParam* r = Row(row);
  if (!r) return 0;
  std::size_t size = 12;
  for (int i = 0; i < perRow_; ++i)
    size += WrittenAsText(r[i]) ? 4 + PaddedLength(RecordText(r[i]).size()) : 4;
  return size;
}

// The caller provides RecordSize(row) bytes. Clearing them first supplies the terminators and
// padding, since only the characters themselves are copied.
void SynthParamTable::WriteRecord(int row, std::uint8_t* out) {
  SynthParam* r = Row(row);
  if (!r || !out) return;
  const std::size_t size = RecordSize(row);
  std::memset(out, 0, size);
  StoreWord(out, tag_);
  StoreWord(out + 4, static_cast<std::uint32_t>(size));
  StoreWord(out + 8, 0);
  std::uint8_t* at = out + 12;
  for (int i = 0; i < perRow_; ++i) {
    if (WrittenAsText(r[i])) {
      const std::string text = RecordText(r[i]);
      const std::size_t length = PaddedLength(text.size());
      StoreWord(at, static_cast<std::uint32_t>(length));
      std::memcpy(at + 4, text.data(), text.size());
      at += 4 + length;
    } else {
      StoreWord(at, static_cast<std::uint32_t>(r[i].Value()));
      at += 4;
    }
  }
}

std::size_t SynthParamTable::ReadRecord(int row, const std::uint8_t* data, std::size_t size) {
  SynthParam* r = Row(row);
  if (!r) return 0;
  for (int i = 0; i < perRow_; ++i) r[i].ResetToDefault();
  if (!data) return 0;
  const std::size_t words = size / 4;
  // Items start after the three header words, whose contents are not checked here. Parameters
  // beyond the end of a short record keep their defaults.
  std::size_t word = 3;
  for (int i = 0; i < perRow_ && word < words; ++i) {
    const std::int32_t item = static_cast<std::int32_t>(LoadWord(data + word * 4));
    ++word;
    if (!WrittenAsText(r[i])) {
      r[i].SetValue(item);
      continue;
    }
    if (item <= 0) continue;
    // A text must lie inside the record; a length that runs past it ends the record here.
    const std::size_t length = static_cast<std::size_t>(item);
    if (length > (words - word) * 4) {
      word = words;
      break;
    }
    const char* text = reinterpret_cast<const char*>(data + word * 4);
    // The text may fill its whole length without a zero byte, so a bounded copy supplies the
    // terminator SetText relies on.
    r[i].SetText(std::string(text, strnlen(text, length)).c_str());
    word += length / 4;
  }
  return std::min(word, words) * 4;
}

// Release runs first, so the memory passed in must not be a block this stream owns. A size of 0
// still allocates one byte, which keeps Data() non-null, and a failed allocation leaves size 0.
void ChunkStream::Create(std::int32_t size, std::uint8_t* memory) {
  Release();
  if (size < 0) size = 0;
  if (memory) {
    data_ = memory;
    owned_ = false;
  } else {
    data_ = static_cast<std::uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
    owned_ = data_ != nullptr;
  }
  size_ = data_ ? size : 0;
}

void ChunkStream::Release() {
  if (owned_) std::free(data_);
  data_ = nullptr;
  size_ = 0;
  owned_ = false;
}

// A short source leaves zeros behind it and a long one is cut to the buffer. The source must not
// lie inside the buffer, which is cleared first.
bool ChunkStream::Fill(const void* source, std::int32_t length) {
  if (!source || !data_) return false;
  std::memset(data_, 0, size_);
  if (length > 0) std::memcpy(data_, source, std::min(length, size_));
  return true;
}

// The pointer leads into the buffer, so it is valid only until the next Create or Release. An
// index outside the whole words leaves the output pointer untouched.
bool ChunkStream::WordAt(std::int32_t index, std::uint32_t** out) const {
  static std::uint32_t zero = 0;
  if (index < 0 || index >= size_ / 4) return false;
  if (!data_) {
    *out = &zero;
    return false;
  }
  *out = reinterpret_cast<std::uint32_t*>(data_ + std::size_t(index) * 4);
  return true;
}

// A partial word at the end does not count: ten bytes hold words 0 and 1. On failure the result is
// 0.
bool ChunkStream::ReadWord(std::int32_t index, std::uint32_t& word) const {
  word = 0;
  if (index < 0 || index >= size_ / 4 || !data_) return false;
  word = LoadWord(data_ + std::size_t(index) * 4);
  return true;
}

}  // namespace sorv::synth
