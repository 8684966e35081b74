/*
 * Checks the English and French interface texts, the one-time button tip and the filling of format
 * texts. TextFor takes the language as an argument and needs no setup, while Text, TakeButtonTip
 * and the keyed FormatText answer in the language of the latest ApplyLanguageTexts call. That
 * choice, the Language setting and the state of the tips are global and outlive a test, so the
 * fixture puts them back after each one. Loops over the whole key range check rules that hold for
 * the table, and a list of samples checks exact wording.
 */
#include "tracker/song/language_texts.h"

#include <gtest/gtest.h>

#include "tracker/song/song_model.h"

#include <string>

namespace sorv {
namespace {

class LanguageTextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Language = kLanguageEnglish;
    ApplyLanguageTexts(kLanguageEnglish);
    // Has to come after the apply: as TipZeroIsShownOncePerRun expects, applying a language makes
    // tip 0 available again, which would undo an earlier reset.
    ButtonTips[0].Remaining = 0;
  }
};

// Relies on the TextKey values running from 0 to kTextKeyCount - 1 without gaps, since the loops
// below turn each index straight into a key.
constexpr TextKey KeyAt(std::size_t i) {
  return static_cast<TextKey>(i);
}

// Counts only %s and %d: "Reading %s..." gives 1, while the lone sign in "100%" gives 0.
std::size_t CountPlaceholders(std::string_view text) {
  std::size_t n = 0;
  // The bound is i + 1 < size, not i < size - 1, because the unsigned size - 1 would wrap to a
  // huge number for an empty text. It also keeps text[i + 1] inside the view.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && (text[i + 1] == 's' || text[i + 1] == 'd')) ++n;
  return n;
}

TEST_F(LanguageTextsTest, EveryKeyHasAnEnglishAndADistinctFrenchText) {
  for (std::size_t i = 0; i < kTextKeyCount; ++i) {
    const TextKey key = KeyAt(i);
    SCOPED_TRACE(std::string(TextKeyName(key)));
    EXPECT_FALSE(TextKeyName(key).empty());
    EXPECT_FALSE(TextFor(key, kLanguageEnglish).empty());
    EXPECT_FALSE(TextFor(key, kLanguageFrench).empty());
    // Catches an entry whose French text is still a copy of the English one. A new key with the
    // same word in both languages fails here too.
    EXPECT_NE(TextFor(key, kLanguageEnglish), TextFor(key, kLanguageFrench));
  }
}

TEST_F(LanguageTextsTest, FormatKeysCarryExactlyOnePlaceholderInBothLanguages) {
  for (std::size_t i = 0; i < kTextKeyCount; ++i) {
    const TextKey key = KeyAt(i);
    const std::string_view name = TextKeyName(key);
    SCOPED_TRACE(std::string(name));
    // Only the end of the name counts: ReadingFormat must hold one placeholder, but
    // InvalidFormatText must hold none.
    const std::size_t expected = name.ends_with("Format") ? 1 : 0;
    EXPECT_EQ(CountPlaceholders(TextFor(key, kLanguageEnglish)), expected);
    EXPECT_EQ(CountPlaceholders(TextFor(key, kLanguageFrench)), expected);
  }
}

struct TextCase {
  TextKey key;
  std::string_view english;
  std::string_view french;
};

// One or more keys of each family: messages, questions, dialog titles, formats, prefixes, labels.
const TextCase kCases[] = {
    {TextKey::ReadyText, "Ready", "Prêt"},
    {TextKey::SaveChangesQuestion, "Do you want to save the last changes before quitting?",
     "Voulez-vous enregistrer les derniers changements avant de quitter ?"},
    {TextKey::InvalidFormatText, "The file format is not valid!", "Le format du fichier n'est pas valide !"},
    {TextKey::ReadErrorText, "Read error on this file!", "Erreur de lecture sur ce fichier !"},
    {TextKey::InvalidVersionQuestion, "Invalid module version.\r\nDo you want to continue?",
     "Version de module invalide.\r\nVoulez-vous continuer ?"},
    {TextKey::LoadModuleTitle, "Load a module", "Charger un module"},
    {TextKey::SaveEnvelopeTitle, "Save an envelope", "Sauver une envelope"},
    {TextKey::SaveBankTitle, "Save bank", "Sauver la banque"},
    {TextKey::ReadingFormat, "Reading %s...", "Lecture de %s..."},
    {TextKey::ModifiedReloadFormat, "%s has been modified.\r\nDo you want to reload it?",
     "%s à été modifié.\r\nVoulez-vous le recharger ?"},
    {TextKey::ReWireErrorFormat, "Communication error with ReWire host! (%d)",
     "Erreur de communication avec l'hôte ReWire! (%d)"},
    {TextKey::TrackPrefix, "Track ", "Piste "},
    {TextKey::TrackLabelText, "Track label:", "Nom de la piste :"},
    {TextKey::UntitledText, "Untitled", "Sans titre"},
    {TextKey::CrashNoticeText,
     "An unexpected error occured. A crash file has been created and will be loaded the next time you run "
     "Sorvinaxel.",
     "Une erreur innatendue est survenue. Un fichier de secours a été créé et sera chargé au prochain "
     "démarrage de Sorvinaxel."},
    {TextKey::LastCrashText, "An unexpected error occured the last time you used Sorvinaxel\r\n",
     "Une erreur innatendue s'est produite lors de votre dernière utilisation de Sorvinaxel.\r\n"},
    {TextKey::NoVorbisText, "Unable to open vorbis.dll!", "Impossible d'ouvrir le fichier vorbis.dll!"},
    {TextKey::DefaultText, "Default", "Défaut"},
};

TEST_F(LanguageTextsTest, AppliedLanguageChoosesTheTexts) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(std::string(TextKeyName(c.key)));
    ApplyLanguageTexts(kLanguageFrench);
    EXPECT_EQ(Text(c.key), c.french);
    ApplyLanguageTexts(kLanguageEnglish);
    EXPECT_EQ(Text(c.key), c.english);
    // Any value other than 0 counts as English.
    ApplyLanguageTexts(2);
    EXPECT_EQ(Text(c.key), c.english);
  }
}

TEST_F(LanguageTextsTest, XmConversionQuestionNamesEveryLossAndAsks) {
  for (std::uint16_t language : {kLanguageEnglish, kLanguageFrench}) {
    const std::string_view text = TextFor(TextKey::XMConversionQuestion, language);
    // Looks for fragments instead of the full wording, so the question can be rephrased as long as
    // these figures and the closing question mark stay.
    EXPECT_NE(text.find("32"), std::string_view::npos);
    EXPECT_NE(text.find("64"), std::string_view::npos);
    EXPECT_NE(text.find("8363 Hz"), std::string_view::npos);
    EXPECT_TRUE(text.ends_with("?"));
  }
}

TEST_F(LanguageTextsTest, StartUpFollowsTheLanguageSettingAndKeepsItUntilTheNextStart) {
  Language = kLanguageFrench;
  // Without an argument the language comes from the Language setting, read at the moment of the
  // call.
  ApplyLanguageTexts();
  EXPECT_EQ(Text(TextKey::ReadyText), "Prêt");
  EXPECT_EQ(Text(TextKey::SaveChangesQuestion),
            "Voulez-vous enregistrer les derniers changements avant de quitter ?");
  // Changing the setting in the options leaves the texts of this run alone.
  Language = kLanguageEnglish;
  EXPECT_EQ(Text(TextKey::ReadyText), "Prêt");
  ApplyLanguageTexts();
  EXPECT_EQ(Text(TextKey::ReadyText), "Ready");
}

TEST_F(LanguageTextsTest, TipZeroIsShownOncePerRun) {
  ApplyLanguageTexts(kLanguageFrench);
  auto first = TakeButtonTip(0);
  // An assertion, not an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "Pour revenir au pattern, cliquez ici ou appuyez sur [F12].");
  EXPECT_FALSE(TakeButtonTip(0).has_value());
  // Tip 1 yields nothing although it was not taken before, and an index equal to the tip count
  // gives an empty result as well.
  EXPECT_FALSE(TakeButtonTip(1).has_value());
  EXPECT_FALSE(TakeButtonTip(kButtonTipCount).has_value());

  // Makes tip 0 available a second time, now in English, as a new start of the program would.
  ApplyLanguageTexts(kLanguageEnglish);
  EXPECT_EQ(TakeButtonTip(0).value_or(""), "To go back to the pattern, click here or press [F12].");
}

TEST_F(LanguageTextsTest, FormatTextFillsTheOnePlaceholder) {
  ApplyLanguageTexts(kLanguageFrench);
  EXPECT_EQ(FormatText(TextKey::ReadingFormat, "song.mid"), "Lecture de song.mid...");
  ApplyLanguageTexts(kLanguageEnglish);
  EXPECT_EQ(FormatText(TextKey::ReWireErrorFormat, "-3"), "Communication error with ReWire host! (-3)");
  // A value that itself looks like a placeholder is not expanded again.
  EXPECT_EQ(FormatText(TextKey::EraseFormat, "%s%d"), "Do you want to erase %s%d?");
  // A text without a placeholder comes back unchanged and the value is dropped.
  EXPECT_EQ(FormatText(TextKey::ReadyText, "x"), "Ready");
  // The percent sign is the last character, so no letter follows it to form a placeholder.
  EXPECT_EQ(FormatText("100%", "x"), "100%");
}

}  // namespace
}  // namespace sorv
