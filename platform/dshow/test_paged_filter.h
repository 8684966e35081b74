// A pass-through test filter with 160 control inputs (20 pages) and a list of its own presets, which the
// LADSPA plug-ins lack. Control i has range kind i % 4: 0 linear 0 to 10, 1 logarithmic 20 to 20,000,
// 2 whole numbers 0 to 8, 3 a toggle. Its state is the 160 values as f32.
#pragma once

#include "platform/dshow/control_pages.h"

namespace dshow::test {

constexpr ULONG kPagedControls = 160;
CLSID PagedClsid();
// Registers the class and adds "Test Twenty Pages" to the tree.
void AddPagedTestFilter(RegNode& root);
// Its presets: "Soft", "" and "Hard"; selecting preset p sets every control to its range's lower bound
// plus p.
constexpr ULONG kPagedPresets = 3;

}  // namespace dshow::test
