// The program's message texts in English and French, looked up by key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

// Keys of the message texts. Keys ending in "Format" hold one "%s" or "%d" placeholder.
enum class TextKey : std::uint8_t {
  SaveChangesQuestion,
  ReadyText,
  ReadingFormat,
  SavingAsFormat,
  InvalidFormatText,
  NoDefaultExtensionText,
  InvalidVersionQuestion,
  ReadErrorText,
  SaveErrorText,
  LoadModuleTitle,
  SaveModuleTitle,
  LoadSampleTitle,
  SaveSampleTitle,
  LoadInstrumentTitle,
  SaveInstrumentTitle,
  LoadPatternTitle,
  SavePatternTitle,
  UnableToReadOnFormat,
  OutOfMemoryText,
  ConvertSampleQuestion,
  ExportAsTitle,
  ReplaceSampleQuestion,
  EraseFormat,
  ChangeModeQuestion,
  SelectTrackText,
  CreateFileErrorText,
  WriteErrorText,
  CachingText,
  UntitledText,
  ConfirmOverwriteFormat,
  BuildingFormat,
  BuildingTimeFormat,
  CompressedNotSupportedText,
  DeleteEverythingQuestion,
  TrackPrefix,
  SelectModulesPathTitle,
  SelectSamplesPathTitle,
  SelectInstrumentsPathTitle,
  SearchingFormat,
  UnknownText,
  UnableToCreateFormat,
  ModifiedReloadFormat,
  DeleteLinkedSamplesQuestion,
  XMConversionQuestion,
  LoadEnvelopeTitle,
  SaveEnvelopeTitle,
  AdjustPatternLengthQuestion,
  SelectPluginsPathTitle,
  TrackLabelText,
  LoadPluginTitle,
  CrashNoticeText,
  LoadPresetTitle,
  LoadBankTitle,
  SavePresetTitle,
  SaveBankTitle,
  ConnectText,
  DisconnectText,
  SupportEmailPrompt,
  LastCrashText,
  SendReportText,
  BackupSavedText,
  DiscardLogQuestion,
  DiscardRescueQuestion,
  KeepPluginParametersQuestion,
  ReWireConnectFailedText,
  ReWireErrorFormat,
  ScanningPluginsText,
  FavouritesText,
  EraseStartupModuleQuestion,
  BugReportSentText,
  NoVorbisText,
  InvalidQualityText,
  BitrateInQualityText,
  InvalidBitrateText,
  DefaultText,
  Count
};

inline constexpr std::size_t kTextKeyCount = static_cast<std::size_t>(TextKey::Count);

// The value of `Language` that selects English; every other non-zero value does too, 0 is French.
inline constexpr std::uint16_t kLanguageEnglish = 1;
inline constexpr std::uint16_t kLanguageFrench = 0;

// The text of a key in the given language, straight from the built-in table.
std::string_view TextFor(TextKey key, std::uint16_t language);

// The spelling of a key's name, for diagnostics and tests.
std::string_view TextKeyName(TextKey key);

// Texts chosen at start-up; a language change takes effect at the next start.
extern std::array<std::string_view, kTextKeyCount> LanguageTexts;

// The current text of a key (English until ApplyLanguageTexts has run).
std::string_view Text(TextKey key);

// A tool-button hint: shown while Remaining is above 0, each showing counting down.
struct ButtonTip {
  std::string_view Text;
  int Remaining = 0;
};
inline constexpr std::size_t kButtonTipCount = 16;
extern std::array<ButtonTip, kButtonTipCount> ButtonTips;

// The hint text of tip `index` when it may still be shown, counting the showing; none otherwise.
std::optional<std::string_view> TakeButtonTip(std::size_t index);

// Fills LanguageTexts and tip 0 for `language` (0 French, anything else English).
void ApplyLanguageTexts(std::uint16_t language);
// The start-up form: the language of the settings, `Language`.
void ApplyLanguageTexts();

// Puts the single placeholder ("%s" or "%d") of a format text in place; a text without one is kept whole.
std::string FormatText(std::string_view format, std::string_view value);
std::string FormatText(TextKey key, std::string_view value);

}  // namespace sorv
