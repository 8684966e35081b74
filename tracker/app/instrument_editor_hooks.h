#pragma once
// Binds the instrument editor and the sample chooser to the program: they are made with the secondary forms,
// the main window's instrument window command (F9) shows and hides the editor, the display tick draws its
// held keys and play marks, and a change of the current instrument refreshes it.
namespace sorv {

class TVQ2Form;
class TIParamForm;

void InstallInstrumentEditorHooks(TVQ2Form& window);
// The editor once the secondary forms exist (nullptr before and after).
TIParamForm* InstrumentEditorWindow();

}  // namespace sorv
