#pragma once
// Binds the drum editor and the groove window to the program: both are made with the secondary forms, the
// editor docks into the main window's drums panel while the pattern is docked and floats at window 2's
// bounds otherwise, the drums window commands show and hide it, it takes its keys from the dispatcher,
// the song model's drum pattern and sample list calls reach it, and a double click on a row name shows the
// row's sample in the sample editor.
namespace sorv {

class TVQ2Form;
class TDrumsForm;

void InstallDrumsEditorHooks(TVQ2Form& window);
// The editor once the secondary forms exist (nullptr before and after).
TDrumsForm* DrumsEditorWindow();

}  // namespace sorv
