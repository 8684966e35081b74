#pragma once
// Binds the file commands, the chat and the small service windows to the program's hooks.
namespace sorv {

class TVQ2Form;

// Binds the file commands and the sample functions' dialogs to `window`; SaveModule is the Save command;
// CreateSecondaryForms makes the chat, hint, intro and missing plug-ins windows; DisconnectChat ends the
// chat's connection.
void InstallServiceHooks(TVQ2Form& window);

}  // namespace sorv
