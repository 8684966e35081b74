#pragma once
// Binds the sample editor to the program: it is made with the secondary forms, the main window's sample
// window command shows and hides it, the wheel goes to it while it is active, the display tick moves its
// play cursors, and the current sample's change refreshes it.
namespace sorv {

class TVQ2Form;
class TSParamForm;

void InstallSampleEditorHooks(TVQ2Form& window);
// The editor once the secondary forms exist (nullptr before and after).
TSParamForm* SampleEditorWindow();

}  // namespace sorv
