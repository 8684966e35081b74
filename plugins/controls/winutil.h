// The bottom layer of the control library: the plug-in's folder, window slots, text and screen metrics, the
// open and save dialogs, path strings, one private record on the clipboard, settings-store values under the
// current user, and numbers and musical positions as text. Results: 1 (non-zero) success, 0 failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/winui/winui.h"

using winui::HBITMAP;
using winui::HFONT;
using winui::HINSTANCE;
using winui::HWND;

// The clipboard format number of the library's record: {type name, 32-bit length, data}.
constexpr unsigned kWinUtilClipboardFormat = 128;
constexpr int kWinUtilModuleDirSize = 1024;

// Any address inside the plug-in's shared object names it; the folder becomes that object's folder.
void WinUtil_InitModulePath(HINSTANCE instance);
// Copies the whole 1024-character folder buffer ("/" until WinUtil_InitModulePath).
void WinUtil_GetModuleDir(char* buffer);
void WinUtil_SetInstance(HINSTANCE instance);
HINSTANCE WinUtil_GetInstance();

void WinUtil_SetWindowData(HWND window, void* record);
void* WinUtil_GetWindowData(HWND window);
void WinUtil_SetWindowUser(HWND window, void* record);
void* WinUtil_GetWindowUser(HWND window);
HINSTANCE WinUtil_GetWindowInstance(HWND window);

int WinUtil_HasControlChars(const char* text);
void WinUtil_MeasureText(HWND window, HFONT font, const char* text, int* width, int* height);
void WinUtil_GetWorkAreaSize(int* width, int* height);
void WinUtil_GetScreenSize(int* width, int* height);
void WinUtil_GetBitmapSize(HBITMAP bitmap, int* width, int* height);
void WinUtil_GetFrameMetrics(int* frame, int* caption, int* menu);

// The dialogs answer later (nothing blocks the host): path (260 characters) then holds the choice and done
// gets non-zero when a file was chosen. The call itself answers whether the dialog could be shown.
using WinUtilFileDone = std::function<void(int chosen)>;
int WinUtil_OpenFileDialog(HWND owner, const char* filter, const char* title, char* path, WinUtilFileDone done);
int WinUtil_SaveFileDialog(HWND owner, const char* filter, const char* title, char* path, WinUtilFileDone done);

void WinUtil_PathToFolder(char* path);
void WinUtil_KeepExtension(char* path);
void WinUtil_ReplaceExtension(char* name, const char* extension);

int WinUtil_ClipboardPut(const char* typeName, const void* data, std::uint32_t length);
int WinUtil_ClipboardPeek(char* nameBuffer, int nameLimit, std::uint32_t* length);
// Copies the data only when the whole record is well formed and its data fit `room` bytes.
int WinUtil_ClipboardGet(void* data, std::uint32_t room);

int WinUtil_RegWriteString(const char* subkey, const char* valueName, const char* text);
int WinUtil_RegReadString(const char* subkey, const char* valueName, char* buffer);
int WinUtil_RegWriteBinary(const char* subkey, const char* valueName, const void* data, std::uint32_t size);
int WinUtil_RegReadBinary(const char* subkey, const char* valueName, void* buffer, std::uint32_t size);

// The text goes into `room` bytes at most (its zero included); the length written, modulo 256.
int WinUtil_FormatFloat(float value, char* buffer, std::size_t room, int decimals, int width, int forceSign);
float WinUtil_ParseFloat(const char* text);
float WinUtil_RoundFloat(float value);
int WinUtil_MulDiv(int a, int b, int c);
int WinUtil_ParseUInt(const char* text, int* index);

// The buffer holds kWinUtilMusicPositionSize characters.
constexpr int kWinUtilMusicPositionSize = 48;
void WinUtil_FormatMusicPosition(char* buffer, std::uint32_t milliseconds, int tempo, int ticksPerBeat,
                                 int beatsPerBar, int noteValue);
float WinUtil_MusicPositionToMs(int bar, int beat, int tick, int tempo, int ticksPerBeat, int beatsPerBar,
                                int noteValue);
float WinUtil_ParseMusicPosition(const char* text, int tempo, int ticksPerBeat, int beatsPerBar, int noteValue);
