// The filters the layer provides: the rack's source and sink, and one filter class per LADSPA plug-in with
// audio inputs and outputs found on LADSPA_PATH (unset: ~/.ladspa, /usr/local/lib/ladspa, /usr/lib/ladspa).
//
// A LADSPA filter has the pins "In" and "Out" and takes 32-bit float or 16-bit PCM audio when the plug-in
// has as many audio inputs and outputs as the stream has channels, or one of each (then one instance runs
// per channel). Instances are made at the connected rate and activated when the filter runs. Its state is
// {unique id u32, control-input count u32, each control input f32}, little-endian.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dshow/class_registry.h"
#include "platform/dshow/filter_base.h"

struct _LADSPA_Descriptor;

namespace dshow {

constexpr DWORD kLadspaMerit = 0x200000;

// Registers the graph, source and sink classes (once; every catalogue build calls it).
void RegisterBuiltInClasses();

struct LadspaPlugin {
  std::string file;
  const _LADSPA_Descriptor* descriptor;
  CLSID clsid;
  unsigned audioInputs;
  unsigned audioOutputs;
};

// Data1 = unique id, Data2 = 0x4C41, Data3 = 0x5350, the last 8 bytes the FNV-1a 64 hash of the label, high
// byte first.
CLSID LadspaClsid(unsigned long uniqueId, std::string_view label);
// The folders searched: LADSPA_PATH's entries (`path`), or without it the customary ones; relative entries
// are left out.
std::vector<std::string> LadspaSearchFolders(const char* path, const char* home);
// The plug-ins found (scanned once per process; their libraries stay loaded). Each one's class is registered.
const std::vector<LadspaPlugin>& LadspaPlugins();
// The class tree of the machine: every LADSPA plug-in above, merit kLadspaMerit.
std::unique_ptr<RegNode> BuildMachineClasses();
// Adds a filter's keys (Filter\{clsid} and CLSID\{clsid} with name, merit and audio pins) to a tree.
void AddFilterKeys(RegNode& root, const CLSID& clsid, std::string_view name, DWORD merit,
                   const std::vector<std::pair<std::string, DWORD>>& pins);

// The control inputs of a LADSPA filter. Values may be set from any thread; the audio reaches them at its
// next chunk.
class ILadspaControls : public IUnknown {
 public:
  virtual ULONG ControlCount() = 0;
  virtual HRESULT ControlName(ULONG index, std::string* name) = 0;
  virtual HRESULT GetControl(ULONG index, float* value) = 0;
  virtual HRESULT SetControl(ULONG index, float value) = 0;

 protected:
  ~ILadspaControls() = default;
};
inline constexpr IID IID_ILadspaControls{0x4C414450, 0x0001, 0x4C41, {0x43, 0x4F, 0x4E, 0x54, 0x52, 0x4F, 0x4C, 0x53}};

}  // namespace dshow
