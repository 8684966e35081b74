/*
 * Keeps the program's messages in English and French in one constant table and serves them by key.
 * TextFor and TextKeyName read that table directly, while Text reads LanguageTexts, a changeable
 * set of views that starts in English and is refilled by ApplyLanguageTexts. Text therefore gives
 * French only after ApplyLanguageTexts has run with the French value. The same call fills and arms
 * button tip 0, which TakeButtonTip hands out and counts down. FormatText puts a value in the
 * placeholder of a text, given either directly or by key.
 */
#include "tracker/song/language_texts.h"

#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// One message with its key and both translations. The views point at string literals, which live
// as long as the program, so they can be copied and returned freely without owning anything.
struct TextEntry {
  // Repeats the entry's position in the table. EveryKeyInPlace compares the two, and the loops
  // that fill LanguageTexts use it as the index to write to.
  TextKey key;
  std::string_view name;
  // Used for every language value except kLanguageFrench, so an unknown setting falls back to this
  // text.
  std::string_view english;
  std::string_view french;
};

using enum TextKey;

// The order must follow TextKey exactly, because EntryFor uses the key's number as the index:
// ReadyText is 1, so it has to be the second entry. A new key goes before Count in the enum and at
// the same place here. Format texts need their placeholder in both languages, which the
// compile-time check does not test.
constexpr TextEntry kTexts[] = {
    {SaveChangesQuestion, "SaveChangesQuestion", "Do you want to save the last changes before quitting?",
     "Voulez-vous enregistrer les derniers changements avant de quitter ?"},
    {ReadyText, "ReadyText", "Ready", "Prêt"},
    {ReadingFormat, "ReadingFormat", "Reading %s...", "Lecture de %s..."},
    {SavingAsFormat, "SavingAsFormat", "Saving as %s...", "Enregistrement sous %s..."},
    {InvalidFormatText, "InvalidFormatText", "The file format is not valid!",
     "Le format du fichier n'est pas valide !"},
    {NoDefaultExtensionText, "NoDefaultExtensionText", "Unable to read Default.vqx!",
     "Impossible de lire Default.vqx !"},
    {InvalidVersionQuestion, "InvalidVersionQuestion", "Invalid module version.\r\nDo you want to continue?",
     "Version de module invalide.\r\nVoulez-vous continuer ?"},
    {ReadErrorText, "ReadErrorText", "Read error on this file!", "Erreur de lecture sur ce fichier !"},
    {SaveErrorText, "SaveErrorText", "Error while saving!", "Erreur durant la sauvegarde !"},
    {LoadModuleTitle, "LoadModuleTitle", "Load a module", "Charger un module"},
    {SaveModuleTitle, "SaveModuleTitle", "Save a module", "Sauver un module"},
    {LoadSampleTitle, "LoadSampleTitle", "Load a sample", "Charger un échantillon"},
    {SaveSampleTitle, "SaveSampleTitle", "Save a sample", "Sauver un échantillon"},
    {LoadInstrumentTitle, "LoadInstrumentTitle", "Load an instrument", "Charger un instrument"},
    {SaveInstrumentTitle, "SaveInstrumentTitle", "Save an instrument", "Sauver un instrument"},
    {LoadPatternTitle, "LoadPatternTitle", "Load a pattern", "Charger un pattern"},
    {SavePatternTitle, "SavePatternTitle", "Save a pattern", "Sauver un pattern"},
    {UnableToReadOnFormat, "UnableToReadOnFormat", "Unable to read on %s!", "Impossible de lire sur %s !"},
    {OutOfMemoryText, "OutOfMemoryText", "Out of memory!", "Mémoire insuffisante !"},
    {ConvertSampleQuestion, "ConvertSampleQuestion", "Convert sample?", "Convertir l'échantillon ?"},
    {ExportAsTitle, "ExportAsTitle", "Export as...", "Exporter sous..."},
    {ReplaceSampleQuestion, "ReplaceSampleQuestion", "This will replace the current sample.\r\nContinue?",
     "Ceci va remplacer l'échantillon en cours.\r\nContinuer ?"},
    {EraseFormat, "EraseFormat", "Do you want to erase %s?", "Voulez-vous effacer %s ?"},
    {ChangeModeQuestion, "ChangeModeQuestion",
     "Changing mode will convert the current module.\r\nDo you want to continue?",
     "Le changement de mode va convertir le module en cours.\r\nVoulez-vous continuer ?"},
    {SelectTrackText, "SelectTrackText", "You have to select at least one track!",
     "Vous devez sélectionner au moins une piste !"},
    {CreateFileErrorText, "CreateFileErrorText", "Unable to create this file!",
     "Impossible de créer ce fichier !"},
    {WriteErrorText, "WriteErrorText", "Write error on this file!", "Erreur d'écriture sur ce fichier !"},
    {CachingText, "CachingText", "Caching files information...",
     "Mise en cache des informations sur les fichiers..."},
    {UntitledText, "UntitledText", "Untitled", "Sans titre"},
    {ConfirmOverwriteFormat, "ConfirmOverwriteFormat", "Confirm overwriting %s?",
     "Voulez-vous remplacer %s ?"},
    {BuildingFormat, "BuildingFormat", "Building %s...", "Construction de %s..."},
    {BuildingTimeFormat, "BuildingTimeFormat", "Building time: %s", "Temps de construction : %s"},
    {CompressedNotSupportedText, "CompressedNotSupportedText", "Compressed files are not supported!",
     "Les fichiers compressés ne sont pas supportés !"},
    {DeleteEverythingQuestion, "DeleteEverythingQuestion", "Are you sure you want to delete everything?",
     "Etes-vous sûr(e) de vouloir tout effacer ?"},
    {TrackPrefix, "TrackPrefix", "Track ", "Piste "},
    {SelectModulesPathTitle, "SelectModulesPathTitle",
     "Select the modules path:", "Sélectionnez le chemin pour les modules :"},
    {SelectSamplesPathTitle, "SelectSamplesPathTitle",
     "Select the samples path:", "Sélectionnez le chemin pour les échantillons :"},
    {SelectInstrumentsPathTitle, "SelectInstrumentsPathTitle",
     "Select the instruments path:", "Sélectionnez le chemin pour les instruments :"},
    {SearchingFormat, "SearchingFormat", "Searching for %s...", "Recherche de %s..."},
    {UnknownText, "UnknownText", "Unknown", "Inconnu"},
    {UnableToCreateFormat, "UnableToCreateFormat", "Unable to create %s!", "Impossible de créer %s !"},
    {ModifiedReloadFormat, "ModifiedReloadFormat", "%s has been modified.\r\nDo you want to reload it?",
     "%s à été modifié.\r\nVoulez-vous le recharger ?"},
    {DeleteLinkedSamplesQuestion, "DeleteLinkedSamplesQuestion", "Delete linked samples?",
     "Effacer les échantillons associés ?"},
    {XMConversionQuestion, "XMConversionQuestion",
     "This module holds what the XM format cannot keep:\r\n"
     "- an odd number of tracks, or more than 32 tracks\r\n"
     "- stereo samples\r\n"
     "- volumes above 64\r\n"
     "- sampling rates other than 8363 Hz\r\n"
     "The samples will be converted.\r\n"
     "Do you want to continue?",
     "Ce module contient ce que le format XM ne peut pas conserver :\r\n"
     "- un nombre de pistes impair, ou plus de 32 pistes\r\n"
     "- des échantillons stéréo\r\n"
     "- des volumes supérieurs à 64\r\n"
     "- des fréquences d'échantillonnage autres que 8363 Hz\r\n"
     "Les échantillons vont être convertis.\r\n"
     "Voulez-vous continuer ?"},
    {LoadEnvelopeTitle, "LoadEnvelopeTitle", "Load an envelope", "Charger une envelope"},
    {SaveEnvelopeTitle, "SaveEnvelopeTitle", "Save an envelope", "Sauver une envelope"},
    {AdjustPatternLengthQuestion, "AdjustPatternLengthQuestion", "Adjust pattern length?",
     "Adapter la longueur du pattern ?"},
    {SelectPluginsPathTitle, "SelectPluginsPathTitle",
     "Select the VST plugins path:", "Sélectionnez le chemin pour les plugins VST :"},
    {TrackLabelText, "TrackLabelText", "Track label:", "Nom de la piste :"},
    {LoadPluginTitle, "LoadPluginTitle", "Load a plugin", "Charger un plugin"},
    {CrashNoticeText, "CrashNoticeText",
     "An unexpected error occured. A crash file has been created and will be loaded the next time you run "
     "Sorvinaxel.",
     "Une erreur innatendue est survenue. Un fichier de secours a été créé et sera chargé au prochain "
     "démarrage de Sorvinaxel."},
    {LoadPresetTitle, "LoadPresetTitle", "Load a preset", "Charger un preset"},
    {LoadBankTitle, "LoadBankTitle", "Load a bank", "Charger une banque"},
    {SavePresetTitle, "SavePresetTitle", "Save preset", "Sauver le preset"},
    {SaveBankTitle, "SaveBankTitle", "Save bank", "Sauver la banque"},
    {ConnectText, "ConnectText", "Connect", "Connecter"},
    {DisconnectText, "DisconnectText", "Disconnect", "Déconnecter"},
    {SupportEmailPrompt, "SupportEmailPrompt",
     "Please enter your e-mail address for the technical support follow up:",
     "Veuillez entrer votre adresse e-mail pour le suivi du support technique:"},
    {LastCrashText, "LastCrashText", "An unexpected error occured the last time you used Sorvinaxel\r\n",
     "Une erreur innatendue s'est produite lors de votre dernière utilisation de Sorvinaxel.\r\n"},
    {SendReportText, "SendReportText",
     "It is recommended to send the report so that the error can be fixed in a future version.\r\n",
     "Il est recommandé d'envoyer le rapport afin que l'erreur puisse être corrigée dans une version "
     "future.\r\n"},
    {BackupSavedText, "BackupSavedText", "A backup of your work has been saved when the crash occured.",
     "Une sauvegarde de votre travail a été créée lors du plantage."},
    {DiscardLogQuestion, "DiscardLogQuestion", "Discard the error log?", "Supprimer le rapport d'erreur?"},
    {DiscardRescueQuestion, "DiscardRescueQuestion", "Discard the rescue module?",
     "Supprimer le module de sauvegarde?"},
    {KeepPluginParametersQuestion, "KeepPluginParametersQuestion", "Keep old plugins parameters?",
     "Garder les paramètres de l'ancien plugin?"},
    {ReWireConnectFailedText, "ReWireConnectFailedText", "Connection to ReWire host failed!",
     "La connexion vers l'hôte ReWire a échoué!"},
    {ReWireErrorFormat, "ReWireErrorFormat", "Communication error with ReWire host! (%d)",
     "Erreur de communication avec l'hôte ReWire! (%d)"},
    {ScanningPluginsText, "ScanningPluginsText", "Scanning VST plugins...", "Balayage des plugins VST..."},
    {FavouritesText, "FavouritesText", "Favourites", "Favoris"},
    {EraseStartupModuleQuestion, "EraseStartupModuleQuestion",
     "This will erase your current startup module. Continue?",
     "Ceci va effacer votre module de démarrage en cours. Continuer?"},
    {BugReportSentText, "BugReportSentText", "Bug report sent. Thank you for your collaboration!",
     "Rapport de bogue envoyé. Merci pour votre collaboration!"},
    {NoVorbisText, "NoVorbisText", "Unable to open vorbis.dll!",
     "Impossible d'ouvrir le fichier vorbis.dll!"},
    {InvalidQualityText, "InvalidQualityText", "Invalid quality parameters!",
     "Paramètres de qualité incorrects!"},
    {BitrateInQualityText, "BitrateInQualityText", "Failed to set bitrate min/max in quality mode!",
     "Impossible de définir le bitrate min/max dans cette qualité!"},
    {InvalidBitrateText, "InvalidBitrateText", "Invalid bitrate parameters!",
     "Paramètres de bitrate incorrects!"},
    {DefaultText, "DefaultText", "Default", "Défaut"},
};

// Lookups index the table by key, so every key must sit at its own place, once.
constexpr bool EveryKeyInPlace() {
  // The loop below sees only the entries that exist, so a table lacking its last keys would pass
  // without this comparison.
  if (std::size(kTexts) != kTextKeyCount) return false;
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    // Covers swapped, skipped and repeated keys alike: a key listed twice can match its index in
    // only one of the two places.
    if (static_cast<std::size_t>(kTexts[i].key) != i) return false;
    // The lookups return an empty view for a key outside the table, so an empty text here could
    // not be told apart from that.
    if (kTexts[i].english.empty() || kTexts[i].french.empty() || kTexts[i].name.empty()) return false;
  }
  return true;
}
// Evaluated by the compiler, so a mismatch between enum and table stops the build and the lookups
// need no check of the entry's key at run time.
static_assert(EveryKeyInPlace(), "text table out of step with TextKey");

// The tip texts stand outside kTexts because they have no TextKey; ApplyLanguageTexts picks
// between them itself.
constexpr std::string_view kTip0English = "To go back to the pattern, click here or press [F12].";
constexpr std::string_view kTip0French = "Pour revenir au pattern, cliquez ici ou appuyez sur [F12].";

// Shared lookup of TextFor and TextKeyName. It returns null for a number past the table, and both
// callers turn that into an empty view.
const TextEntry* EntryFor(TextKey key) {
  // TextKey is stored in a byte and includes Count, so a cast value or Count itself can lie past
  // the last entry. The range test on the next line catches both.
  const auto index = static_cast<std::size_t>(key);
  return index < std::size(kTexts) ? &kTexts[index] : nullptr;
}

// Builds the starting content of LanguageTexts, so that Text has something to return before a
// language has been applied. The array is as long as the number of keys, and the table check
// guarantees that each slot is written once.
std::array<std::string_view, kTextKeyCount> EnglishTexts() {
  std::array<std::string_view, kTextKeyCount> texts{};
  for (const TextEntry& entry : kTexts) texts[static_cast<std::size_t>(entry.key)] = entry.english;
  return texts;
}

}  // namespace

// Holds views, not copies of the characters. Refilling it replaces the views, and one that Text
// returned earlier still points at its old literal and stays valid.
std::array<std::string_view, kTextKeyCount> LanguageTexts = EnglishTexts();
// Tips start with an empty text and a count of 0, either of which is enough for TakeButtonTip to
// return none until the tip is filled.
std::array<ButtonTip, kButtonTipCount> ButtonTips{};

// Does not look at LanguageTexts, so it can give a text in either language whatever is currently
// applied. Only kLanguageFrench (0) selects French: 1 and, say, 7 both give English.
std::string_view TextFor(TextKey key, std::uint16_t language) {
  const TextEntry* entry = EntryFor(key);
  if (entry == nullptr) return {};
  return language != kLanguageFrench ? entry->english : entry->french;
}

std::string_view TextKeyName(TextKey key) {
  const TextEntry* entry = EntryFor(key);
  return entry != nullptr ? entry->name : std::string_view{};
}

// Reads the applied set instead of the table, hence its own range check; a key out of range gives
// an empty view.
std::string_view Text(TextKey key) {
  const auto index = static_cast<std::size_t>(key);
  return index < LanguageTexts.size() ? LanguageTexts[index] : std::string_view{};
}

// Asking for a tip uses up one showing, so call it only when the hint is really going to be
// displayed. With Remaining at 1, the first call returns the text and leaves 0, and the second
// returns none.
std::optional<std::string_view> TakeButtonTip(std::size_t index) {
  if (index >= ButtonTips.size()) return std::nullopt;
  ButtonTip& tip = ButtonTips[index];
  // Tests before counting, so Remaining does not drop below 0 and a tip without text keeps its
  // count.
  if (tip.Remaining <= 0 || tip.Text.empty()) return std::nullopt;
  --tip.Remaining;
  return tip.Text;
}

// Overwrites every slot of LanguageTexts, so it can be called again with another language without
// leaving a mix of the two. Text already fetched by callers does not change.
void ApplyLanguageTexts(std::uint16_t language) {
  for (const TextEntry& entry : kTexts)
    LanguageTexts[static_cast<std::size_t>(entry.key)] = TextFor(entry.key, language);
  // Uses the same test as TextFor, so the tip and the messages fall back to English for the same
  // values.
  ButtonTips[0].Text = language != kLanguageFrench ? kTip0English : kTip0French;
  // Arms the tip for a single showing. Each further call of this function arms it again, even if
  // the tip has already been shown.
  ButtonTips[0].Remaining = 1;
}

void ApplyLanguageTexts() {
  ApplyLanguageTexts(Language);
}

// Replaces the first "%s" or "%d" and copies the rest unchanged. Both are treated alike, so a
// number must be passed already converted to text. For "Reading %s..." and "a.xm" the placeholder
// is at 8, and the result joins "Reading ", "a.xm" and the tail from 10, "...".
std::string FormatText(std::string_view format, std::string_view value) {
  std::size_t at = std::string_view::npos;
  // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
  // format. It also keeps the look at the next character inside the text when '%' comes last.
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] == '%' && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      at = i;
      break;
    }
  }
  // Without a placeholder the value is dropped and the format is returned as it is.
  if (at == std::string_view::npos) return std::string(format);
  std::string out;
  // Slightly more than needed, since the two placeholder characters are not subtracted; it lets
  // the three appends run without growing the string.
  out.reserve(format.size() + value.size());
  out.append(format.substr(0, at));
  // The value is appended after the search is over, so a "%s" inside it, as in a file name, stays
  // as plain text.
  out.append(value);
  out.append(format.substr(at + 2));
  return out;
}

// Uses the currently applied language through Text. A key out of range gives an empty format and
// so an empty string, without the value.
std::string FormatText(TextKey key, std::string_view value) {
  return FormatText(Text(key), value);
}

}  // namespace sorv
