#pragma once
// Binds the chat and the small service windows to the program's start-up and shutdown hooks.
namespace sorv {

class TVQ2Form;

// CreateSecondaryForms makes the chat, hint, intro and missing plug-ins windows for `window`; DisconnectChat
// ends the chat's connection.
void InstallServiceHooks(TVQ2Form& window);

}  // namespace sorv
