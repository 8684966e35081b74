/*
 * Finds LADSPA plug-ins on disk, registers a class for each and runs them as audio filters. The
 * scan happens once, on the first call of LadspaPlugins, and filters keep using the descriptors it
 * found. Connecting the input pin creates the plug-in instances, the size announcement that
 * follows allocates buffers and connects ports, and running activates them; disconnecting the
 * input frees it all. Each chunk is split into one float buffer per channel, processed,
 * interleaved again and delivered before OnReceive returns. Control values live in atomics that
 * are copied to the plug-in's ports for each chunk and are also what the saved state holds.
 */
#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/dshow/control_pages.h"
#include "platform/dshow/filters.h"

namespace dshow {
namespace {

// Turns a port's hints into a starting value. For bounds 20 to 20000 a "low" default is 0.75 * 20
// + 0.25 * 20000 = 5015 on a linear port, but about 112 on a logarithmic one, where the logarithms
// are mixed instead.
float DefaultValue(const LADSPA_PortRangeHint& hint, float rate) {
  const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
  float lo = hint.LowerBound, hi = hint.UpperBound;
  if (LADSPA_IS_HINT_SAMPLE_RATE(h)) {
    lo *= rate;
    hi *= rate;
  }
  // A logarithm needs positive bounds; otherwise the mix falls back to linear.
  const bool log = LADSPA_IS_HINT_LOGARITHMIC(h) && lo > 0 && hi > 0;
  auto between = [&](float wLo, float wHi) {
    return log ? std::exp(std::log(lo) * wLo + std::log(hi) * wHi) : lo * wLo + hi * wHi;
  };
  float v = 0;
  switch (h & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: v = lo; break;
    case LADSPA_HINT_DEFAULT_LOW: v = between(0.75f, 0.25f); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: v = between(0.5f, 0.5f); break;
    case LADSPA_HINT_DEFAULT_HIGH: v = between(0.25f, 0.75f); break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: v = hi; break;
    case LADSPA_HINT_DEFAULT_0: v = 0; break;
    case LADSPA_HINT_DEFAULT_1: v = 1; break;
    case LADSPA_HINT_DEFAULT_100: v = 100; break;
    case LADSPA_HINT_DEFAULT_440: v = 440; break;
    default:
      // Without a default hint the lower bound is used, or else 0 pulled down to a negative upper
      // bound: an upper bound of -6 gives -6, one of 10 gives 0.
      v = LADSPA_IS_HINT_BOUNDED_BELOW(h) ? lo : (LADSPA_IS_HINT_BOUNDED_ABOVE(h) ? std::min(0.0f, hi) : 0.0f);
  }
  if (LADSPA_IS_HINT_INTEGER(h)) v = std::round(v);
  return v;
}

const LadspaPlugin* FindPlugin(REFCLSID clsid) {
  // The first call sets off the scan. The pointer returned stays valid because the list doesn't
  // change afterwards.
  for (const auto& p : LadspaPlugins())
    if (p.clsid == clsid) return &p;
  return nullptr;
}

void PutU32(BYTE* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
std::uint32_t GetU32(const BYTE* p) {
  // The top byte is widened to unsigned first, since shifting it by 24 as an int could run into
  // the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The range a control's page shows: the hinted bounds (sample-rate hints at the rate in use), and for a
// missing bound one that keeps the default value inside.
ControlRange RangeOf(const LADSPA_PortRangeHint& hint, float rate) {
  const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
  ControlRange r;
  if (LADSPA_IS_HINT_TOGGLED(h)) {
    r.toggle = true;
    return r;
  }
  const float scale = LADSPA_IS_HINT_SAMPLE_RATE(h) ? rate : 1.0f;
  const float value = DefaultValue(hint, rate);
  const bool below = LADSPA_IS_HINT_BOUNDED_BELOW(h), above = LADSPA_IS_HINT_BOUNDED_ABOVE(h);
  r.lower = below ? hint.LowerBound * scale : std::min(0.0f, value);
  // With no bounds and a default of 440 the range becomes 0 to 880, which puts the default in the
  // middle.
  r.upper = above ? hint.UpperBound * scale : std::max({r.lower + 1.0f, 2.0f * std::fabs(value), 1.0f});
  // With only an upper bound, the lower one is worked out again so that it lies at least 1 below.
  // An upper bound of -5 with a default of -5 gives -6 to -5.
  if (!below && above) r.lower = std::min({0.0f, value, r.upper - 1.0f});
  // Equal or reversed bounds become a range one wide: 5 to 5 turns into 5 to 6.
  if (!(r.upper > r.lower)) r.upper = r.lower + 1.0f;
  r.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(h) && r.lower > 0;
  r.integer = LADSPA_IS_HINT_INTEGER(h);
  return r;
}

class LadspaFilter final : public BaseFilter,
                           public IPersistStream,
                           public ILadspaControls,
                           public ISpecifyPropertyPages,
                           public IControlRanges {
 public:
  explicit LadspaFilter(const LadspaPlugin& plugin) : BaseFilter(plugin.clsid), d_(*plugin.descriptor) {
    in_ = AddPin(PINDIR_INPUT, u"In");
    out_ = AddPin(PINDIR_OUTPUT, u"Out");
    // Sorts port numbers by kind. A control index seen by callers is a position in controlIn_, not
    // a port number: with audio on ports 0 and 1 and control inputs on 2 and 3, control 0 is port
    // 2.
    for (unsigned long i = 0; i < d_.PortCount; ++i) {
      const LADSPA_PortDescriptor pd = d_.PortDescriptors[i];
      if (LADSPA_IS_PORT_AUDIO(pd)) (LADSPA_IS_PORT_INPUT(pd) ? audioIn_ : audioOut_).push_back(i);
      else if (LADSPA_IS_PORT_INPUT(pd)) controlIn_.push_back(i);
    }
    values_ = std::make_unique<std::atomic<float>[]>(controlIn_.size());
    // No stream rate is known yet, so defaults that depend on it are worked out at 44100, the
    // value rate_ starts with.
    for (std::size_t k = 0; k < controlIn_.size(); ++k)
      values_[k].store(DefaultValue(d_.PortRangeHints[controlIn_[k]], 44100.0f), std::memory_order_relaxed);
  }

  // Every interface base declares these methods again. Sending them all to BaseFilter gives the
  // object one count and one identity, whichever interface a caller holds.
  HRESULT QueryInterface(REFIID iid, void** object) override { return BaseFilter::QueryInterface(iid, object); }
  ULONG AddRef() override { return BaseFilter::AddRef(); }
  ULONG Release() override { return BaseFilter::Release(); }
  HRESULT GetClassID(CLSID* clsid) override { return BaseFilter::GetClassID(clsid); }

  // The state.
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT GetSizeMax(std::uint64_t* size) override {
    if (!size) return E_POINTER;
    *size = StateBytes();
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    std::vector<BYTE> bytes(StateBytes());
    PutU32(bytes.data(), static_cast<std::uint32_t>(d_.UniqueID));
    PutU32(bytes.data() + 4, static_cast<std::uint32_t>(controlIn_.size()));
    for (std::size_t k = 0; k < controlIn_.size(); ++k) {
      const float v = values_[k].load(std::memory_order_relaxed);
      std::uint32_t bits;
      // The float is stored as its bit pattern, so it comes back exactly; 1.0 is written as the
      // bytes 00 00 80 3F.
      std::memcpy(&bits, &v, 4);
      PutU32(bytes.data() + 8 + 4 * k, bits);
    }
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr) || written != bytes.size()) return STG_E_READFAULT;
    if (clearDirty) dirty_ = false;
    return S_OK;
  }
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    BYTE head[8];
    ULONG read = 0;
    if (FAILED(stream->Read(head, 8, &read)) || read != 8) return STG_E_READFAULT;
    // A state from another plug-in, or with a different number of controls, is refused before its
    // values are read.
    if (GetU32(head) != static_cast<std::uint32_t>(d_.UniqueID) || GetU32(head + 4) != controlIn_.size())
      return E_FAIL;
    // All values are read before the first is stored, so a stream that ends early leaves the
    // current settings as they were.
    std::vector<BYTE> body(4 * controlIn_.size());
    if (!body.empty() && (FAILED(stream->Read(body.data(), static_cast<ULONG>(body.size()), &read)) ||
                          read != body.size()))
      return STG_E_READFAULT;
    for (std::size_t k = 0; k < controlIn_.size(); ++k) {
      const std::uint32_t bits = GetU32(body.data() + 4 * k);
      float v;
      std::memcpy(&v, &bits, 4);
      values_[k].store(v, std::memory_order_relaxed);
    }
    dirty_ = false;
    return S_OK;
  }

  // The controls.
  ULONG ControlCount() override { return static_cast<ULONG>(controlIn_.size()); }
  HRESULT ControlName(ULONG index, std::string* name) override {
    if (index >= controlIn_.size() || !name) return E_INVALIDARG;
    *name = d_.PortNames[controlIn_[index]];
    return S_OK;
  }
  HRESULT GetControl(ULONG index, float* value) override {
    if (index >= controlIn_.size() || !value) return E_INVALIDARG;
    *value = values_[index].load(std::memory_order_relaxed);
    return S_OK;
  }
  HRESULT SetControl(ULONG index, float value) override {
    // Infinity and NaN are kept out, since the value goes straight to the plug-in.
    if (index >= controlIn_.size() || !std::isfinite(value)) return E_INVALIDARG;
    values_[index].store(value, std::memory_order_relaxed);
    dirty_ = true;
    return S_OK;
  }

  // The pages.
  HRESULT GetPages(ULONG* count, GUID* pages, ULONG room) override {
    return ControlPages(static_cast<ULONG>(controlIn_.size()), count, pages, room);
  }
  HRESULT GetRange(ULONG index, ControlRange* range) override {
    if (index >= controlIn_.size() || !range) return E_INVALIDARG;
    *range = RangeOf(d_.PortRangeHints[controlIn_[index]], static_cast<float>(rate_.load()));
    return S_OK;
  }

  // The signal.
  bool AcceptsInput(const AM_MEDIA_TYPE* type) override {
    if (!IsPlainAudio(type)) return false;
    const unsigned channels = WaveFormatOf(type)->nChannels;
    const unsigned ins = static_cast<unsigned>(audioIn_.size()), outs = static_cast<unsigned>(audioOut_.size());
    // A 2-in, 2-out plug-in takes stereo only, a 1-in, 1-out plug-in takes any channel count, and
    // one with 2 inputs and 1 output takes nothing.
    return (ins == channels && outs == channels) || (ins == 1 && outs == 1);
  }
  HRESULT OnInputConnected(BasePin*, const WAVEFORMATEX& format) override {
    // Drops whatever an earlier connection left, so instances never mix two rates.
    Free();
    channels_ = format.nChannels;
    blockAlign_ = format.nBlockAlign;
    pcm_ = format.wFormatTag == WAVE_FORMAT_PCM;
    rate_.store(format.nSamplesPerSec);
    // A stereo stream gets one instance of a 2-in, 2-out plug-in, but two of a 1-in, 1-out
    // plug-in. If one can't be made, Free cleans up those already created.
    const unsigned count = audioIn_.size() == channels_ ? 1 : channels_;
    for (unsigned i = 0; i < count; ++i) {
      Instance inst;
      inst.handle = d_.instantiate(&d_, format.nSamplesPerSec);
      if (!inst.handle) {
        Free();
        return E_FAIL;
      }
      // One slot per port, indexed by port number. The plug-in is later given the addresses of
      // these slots, so the vector must not be resized while the instance lives.
      inst.controls.assign(d_.PortCount, 0.0f);
      instances_.push_back(std::move(inst));
    }
    return S_OK;
  }
  HRESULT OnAllocate(BasePin*, ULONG largest) override {
    // A largest chunk of 4096 bytes with 8-byte frames gives room for 512 frames.
    frames_ = blockAlign_ ? largest / blockAlign_ : 0;
    try {
      // At least one sample is allocated, so the ports get a real address even when no whole frame
      // fits.
      inBuf_.assign(channels_, std::vector<float>(frames_ ? frames_ : 1));
      outBuf_.assign(channels_, std::vector<float>(frames_ ? frames_ : 1));
      outBytes_.assign(largest ? largest : 1, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // In this layout instance i handles channel i through the plug-in's single pair of audio
    // ports. Otherwise one instance takes all channels, its audio ports matched to them in
    // descriptor order.
    const bool perChannel = instances_.size() > 1 || audioIn_.size() != channels_;
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      Instance& inst = instances_[i];
      // LADSPA needs every port connected before run. Control outputs get a slot too, although
      // nothing reads it, because the plug-in writes there.
      for (unsigned long p = 0; p < d_.PortCount; ++p)
        if (LADSPA_IS_PORT_CONTROL(d_.PortDescriptors[p])) d_.connect_port(inst.handle, p, &inst.controls[p]);
      if (perChannel) {
        d_.connect_port(inst.handle, audioIn_[0], inBuf_[i].data());
        d_.connect_port(inst.handle, audioOut_[0], outBuf_[i].data());
      } else {
        for (unsigned c = 0; c < channels_; ++c) {
          d_.connect_port(inst.handle, audioIn_[c], inBuf_[c].data());
          d_.connect_port(inst.handle, audioOut_[c], outBuf_[c].data());
        }
      }
    }
    return S_OK;
  }
  void OnDisconnected(BasePin* pin) override {
    // Only losing the input ends the format; the output can be disconnected and connected again
    // with the instances kept.
    if (pin == in_) Free();
  }
  HRESULT OnRun() override {
    // The activate function is optional in LADSPA, so an instance is marked active even without
    // one. The mark keeps it from being activated twice.
    for (Instance& inst : instances_)
      if (!inst.active && d_.activate) d_.activate(inst.handle);
    for (Instance& inst : instances_) inst.active = true;
    return S_OK;
  }
  void OnStop() override {
    for (Instance& inst : instances_)
      if (inst.active && d_.deactivate) d_.deactivate(inst.handle);
    for (Instance& inst : instances_) inst.active = false;
  }
  HRESULT OnReceive(BasePin*, const BYTE* data, ULONG bytes) override {
    // Only whole frames are processed: 4100 bytes with 8-byte frames make 512 frames, and the last
    // 4 bytes are dropped.
    const unsigned long frames = bytes / blockAlign_;
    if (frames > frames_) return E_INVALIDARG;
    if (pcm_) {
      const auto* s = reinterpret_cast<const std::int16_t*>(data);
      // Scales 16-bit samples to the range -1 up to just below 1; 16384 becomes 0.5.
      for (unsigned long f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels_; ++c) inBuf_[c][f] = s[f * channels_ + c] * (1.0f / 32768.0f);
    } else {
      const auto* s = reinterpret_cast<const float*>(data);
      for (unsigned long f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels_; ++c) inBuf_[c][f] = s[f * channels_ + c];
    }
    for (Instance& inst : instances_) {
      // Copied for every chunk so that a changed control takes effect without reconnecting ports.
      // All instances read the same values, which keeps the channels on the same settings.
      for (std::size_t k = 0; k < controlIn_.size(); ++k)
        inst.controls[controlIn_[k]] = values_[k].load(std::memory_order_relaxed);
      d_.run(inst.handle, frames);
    }
    if (pcm_) {
      auto* d = reinterpret_cast<std::int16_t*>(outBytes_.data());
      for (unsigned long f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels_; ++c) {
          const float v = std::nearbyint(outBuf_[c][f] * 32768.0f);
          // Full scale 1.0 becomes 32768, one more than 16 bits can hold, so it is limited to
          // 32767 rather than wrapping to a negative sample.
          d[f * channels_ + c] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
    } else {
      auto* d = reinterpret_cast<float*>(outBytes_.data());
      for (unsigned long f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels_; ++c) d[f * channels_ + c] = outBuf_[c][f];
    }
    // The result goes back to the sender, so with nothing connected to "Out" the sender gets
    // VFW_E_NOT_CONNECTED.
    return out_->Deliver(outBytes_.data(), static_cast<ULONG>(frames * blockAlign_));
  }

 protected:
  // Each base sits at its own address in the object, so the cast has to be made here, before the
  // type is lost in void*.
  void* OtherInterface(REFIID iid) override {
    if (iid == IID_IPersistStream) return static_cast<IPersistStream*>(this);
    if (iid == IID_ILadspaControls) return static_cast<ILadspaControls*>(this);
    if (iid == IID_IControlRanges) return static_cast<IControlRanges*>(this);
    // A plug-in without control inputs has nothing to show.
    if (iid == IID_ISpecifyPropertyPages && !controlIn_.empty()) return static_cast<ISpecifyPropertyPages*>(this);
    return nullptr;
  }

 private:
  struct Instance {
    LADSPA_Handle handle = nullptr;
    std::vector<LADSPA_Data> controls;
    bool active = false;
  };

  ~LadspaFilter() override { Free(); }
  std::size_t StateBytes() const { return 8 + 4 * controlIn_.size(); }
  void Free() {
    // Instances must be deactivated before cleanup. OnStop skips those that aren't active, so Free
    // may be called in any state, even with nothing allocated.
    OnStop();
    for (Instance& inst : instances_)
      if (d_.cleanup) d_.cleanup(inst.handle);
    instances_.clear();
    inBuf_.clear();
    outBuf_.clear();
    outBytes_.clear();
    frames_ = 0;
  }

  // Points into the plug-in's library, which the scan leaves open for every plug-in it lists.
  const LADSPA_Descriptor& d_;
  BasePin* in_;
  BasePin* out_;
  std::vector<unsigned long> audioIn_, audioOut_, controlIn_;
  // Indexed like controlIn_. Relaxed access is enough because each value stands on its own.
  std::unique_ptr<std::atomic<float>[]> values_;
  bool dirty_ = false;
  std::vector<Instance> instances_;
  unsigned channels_ = 0, blockAlign_ = 0;
  bool pcm_ = false;
  std::atomic<unsigned> rate_{44100};
  unsigned long frames_ = 0;
  std::vector<std::vector<float>> inBuf_, outBuf_;
  std::vector<BYTE> outBytes_;
};

HRESULT CreateLadspaFilter(REFCLSID clsid, REFIID iid, void** object) {
  const LadspaPlugin* plugin = FindPlugin(clsid);
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!plugin) return REGDB_E_CLASSNOTREG;
  return CreateAndQuery<LadspaFilter>(iid, object, *plugin);
}

}  // namespace

std::vector<std::string> LadspaSearchFolders(const char* path, const char* home) {
  std::string list;
  if (path) {
    // A path that is set replaces the customary folders entirely; set but empty, it gives no
    // folders at all.
    list = path;
  } else {
    if (home && *home) list = std::string(home) + "/.ladspa:";
    list += "/usr/local/lib/ladspa:/usr/lib/ladspa";
  }
  std::vector<std::string> folders;
  std::size_t start = 0;
  // Runs up to and including the end of the text so the last entry counts without a closing colon.
  // "/a::b:/c" yields "/a" and "/c".
  while (start <= list.size()) {
    const std::size_t cut = std::min(list.find(':', start), list.size());
    // Relative entries (an empty one among them) would load code from wherever the host happens to run.
    if (cut > start && list[start] == '/') folders.push_back(list.substr(start, cut - start));
    start = cut + 1;
  }
  return folders;
}

CLSID LadspaClsid(unsigned long uniqueId, std::string_view label) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  // Bytes are taken as unsigned, so a label with non-ASCII characters gives the same id whether or
  // not the platform's char is signed.
  for (unsigned char c : label) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  CLSID id{static_cast<std::uint32_t>(uniqueId), 0x4C41, 0x5350, {}};
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<BYTE>(h >> (56 - 8 * i));
  return id;
}

const std::vector<LadspaPlugin>& LadspaPlugins() {
  static std::vector<LadspaPlugin> plugins;
  static std::once_flag once;
  std::call_once(once, [] {
    namespace fs = std::filesystem;
    for (const std::string& folder : LadspaSearchFolders(std::getenv("LADSPA_PATH"), std::getenv("HOME"))) {
      // With an error code, a folder that is missing or can't be opened gives an empty listing
      // instead of an exception.
      std::error_code ec;
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".so") files.push_back(entry.path());
      // The first plug-in with a given id wins, so sorting makes the choice within a folder
      // independent of the order the file system lists it in.
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) continue;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib, "ladspa_descriptor"));
        bool used = false;
        // The descriptor function is asked for 0, 1, 2 and so on until it returns null. A library
        // without that function skips the loop and is closed below.
        for (unsigned long i = 0; entry; ++i) {
          const LADSPA_Descriptor* d = entry(i);
          if (!d) break;
          if (!d->Label || !d->Name || !d->instantiate || !d->connect_port || !d->run) continue;
          unsigned ins = 0, outs = 0;
          for (unsigned long p = 0; p < d->PortCount; ++p) {
            const LADSPA_PortDescriptor pd = d->PortDescriptors[p];
            if (LADSPA_IS_PORT_AUDIO(pd)) ++(LADSPA_IS_PORT_INPUT(pd) ? ins : outs);
          }
          // Generators and plug-ins that only consume audio are left out, as a filter here needs
          // both an input and an output.
          if (ins == 0 || outs == 0) continue;
          const CLSID clsid = LadspaClsid(d->UniqueID, d->Label);
          if (std::any_of(plugins.begin(), plugins.end(), [&](const LadspaPlugin& p) { return p.clsid == clsid; }))
            continue;  // the same plug-in in a later folder
          plugins.push_back({file.string(), d, clsid, ins, outs});
          used = true;
        }
        // Closed only if nothing was taken from it, because the list keeps pointers to descriptors
        // inside the library.
        if (!used) dlclose(lib);
      }
    }
    // CreateLadspaFilter looks its plug-in up through LadspaPlugins, so nothing may create a
    // filter before this block ends: entering the same once_flag again from inside would deadlock.
    for (const auto& p : plugins) RegisterClass(p.clsid, CreateLadspaFilter);
  });
  return plugins;
}

void AddFilterKeys(RegNode& root, const CLSID& clsid, std::string_view name, DWORD merit,
                   const std::vector<std::pair<std::string, DWORD>>& pins) {
  const std::string text = GuidText(clsid);
  // Creates the entry that lists the class as a filter; the details go under CLSID below.
  root.Key("Filter\\" + text);
  RegNode& key = root.Key("CLSID\\" + text);
  key.SetString("", name).SetDWord("Merit", merit);
  for (const auto& [pin, dir] : pins) {
    RegNode& p = key.Key("Pins\\" + pin);
    p.SetDWord("Direction", dir);
    // Both sample formats are listed for each pin, as a subtype below the audio major type,
    // matching the two that IsPlainAudio takes.
    p.Key("Types\\" + GuidText(MEDIATYPE_Audio) + "\\" + GuidText(MEDIASUBTYPE_IEEE_FLOAT));
    p.Key("Types\\" + GuidText(MEDIATYPE_Audio) + "\\" + GuidText(MEDIASUBTYPE_PCM));
  }
}

std::unique_ptr<RegNode> BuildMachineClasses() {
  RegisterBuiltInClasses();
  auto root = std::make_unique<RegNode>();
  // Makes the key exist even when no plug-in was found.
  root->Key("Filter");
  for (const auto& p : LadspaPlugins())
    AddFilterKeys(*root, p.clsid, p.descriptor->Name, kLadspaMerit, {{"In", 0}, {"Out", 1}});
  return root;
}

}  // namespace dshow
