#pragma once
// The instrument page's commands on the song model, without widgets: the number edit's search for a
// present instrument, New, Load (".vqi" and ".xi", with the linked-samples question), Save with its
// proposed name, Delete, and the play switches. Questions and dialogs go through the prompt service.
#include <cstdint>
#include <string>

namespace sorv {

// inbrtChange: the instrument a typed number selects, from `current`, among the present instruments (128
// in FT2 mode, else 255): down from below, up from above or equal, wrapping; 1 when none is present.
int PresentInstrumentFor(int typed, int current, bool ft2);
// INew: the first instrument that is not present gets an empty sample list, becomes present and current
// and is named "New instrument" / "Nouvel instrument". 0 (nothing) when every one is present.
int INew(bool english);
// ILoad: the open dialog, then the file into the current instrument (with `new_instrument` into the first
// one not present). False when cancelled or nothing was loaded.
bool ILoad(bool new_instrument, std::string& instruments_folder);
// ISave: the save dialog with the instrument's name proposed; the extension by mode and filter.
bool ISave(std::string& instruments_folder);
// The name the save dialog proposes.
std::string ProposeInstrumentSave(std::string_view name, bool ft2);
// IDelete: asks, then deletes the current instrument unless the answer is No.
void IDelete(bool english);
// The play switches of the pop-up.
void psoloClick();
void ponClick();
void punsoloClick();
void penableClick();

}  // namespace sorv
