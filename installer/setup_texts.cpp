/*
 * Builds the whole set of setup messages for one language as a value, so that a caller chooses the
 * language once and reads the texts from the result.
 */
#include "installer/setup_texts.h"

namespace sorv::setup {

SetupTexts LanguageTexts(bool english) {
  if (english) {
    // Texts reach the fields by position alone, in the order SetupTexts declares them. A text
    // added or moved must change in both languages and in the struct; one missing at the end would
    // leave its field empty.
    return {
        "I agree",
        "&Install",
        "I do not agree",
        "Free space: ",
        "Needed space: ",
        "Sorvinaxel will be uninstalled.\r\nDo you want to continue?",
        "Uninstall successful.",
        "Warning: you are not logged as administrator!\r\nThe installation will continue but some settings "
        "won't be stored.",
        "Installation successful.\r\nDo you want to run Sorvinaxel now?",
        "Error while creating folders!",
        "There are remaining files in the Sorvinaxel folder. You will maybe have to delete them manually.",
        "Keep existing Sorvinaxel configuration?\r\n(Not recommended if you upgrade from a version earlier "
        "than 2.5.0.)",
        "Uninstall"};
  }
  // The space labels end in a space because the size text follows them directly.
  return {
      "J'accepte",
      "&Installer",
      "Je refuse",
      "Espace libre : ",
      "Espace requis : ",
      "Sorvinaxel va être désinstallé.\r\nVoulez-vous continuer ?",
      "Désinstallation réussie.",
      "Attention: vous n'êtes pas entré en tant qu'administrateur!\r\nL'installation va continuer mais "
      "certains paramètres ne seront pas sauvegardés.",
      "Installation réussie.\r\nVoulez vous lancer Sorvinaxel maintenant ?",
      "Erreur durant la création des dossiers !",
      "Il reste des fichiers dans le dossier de Sorvinaxel. Vous devrez peut-être les effacer manuellement.",
      "Conserver la configuration actuelle de Sorvinaxel ?\r\n(Non recommandé si vous mettez à jour à partir "
      "d'une version antérieure à 2.5.0.)",
      "Désinstallation"};
}

}  // namespace sorv::setup
