/*
 * Tests the object layer, the LADSPA wrapper and the filter graph through their public interfaces.
 * Most audio tests build a Chain, which connects a source, the filter under test and a sink, runs
 * them, and pushes a buffer that is overwritten with the result. The filter's class must be
 * registered before the Chain is built: LadspaPlugins does this for plug-ins and AddTestFilters
 * for the test shapes, while Create registers the built-in classes itself. The plug-in tests need
 * the named LADSPA plug-ins to be installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/dshow/filters.h"
#include "platform/dshow/test_filters.h"

namespace dshow {
namespace {

// A media type over a wave format the test keeps alive.
struct Type {
  WAVEFORMATEX wf{};
  AM_MEDIA_TYPE mt{};
  Type(unsigned channels, unsigned rate, bool pcm) {
    wf.wFormatTag = pcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
    wf.nChannels = static_cast<WORD>(channels);
    wf.nSamplesPerSec = rate;
    wf.wBitsPerSample = pcm ? 16 : 32;
    // Bytes per frame: two channels of 16-bit PCM give 2 × 16 / 8 = 4, two of float give 8. The
    // byte rate below depends on this value.
    wf.nBlockAlign = static_cast<WORD>(channels * wf.wBitsPerSample / 8);
    wf.nAvgBytesPerSec = rate * wf.nBlockAlign;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = pcm ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof wf;
    // Points into this same object. A copied Type would still refer to the original's wf, so pass
    // it by reference.
    mt.pbFormat = reinterpret_cast<BYTE*>(&wf);
  }
};

template <class T>
ComPtr<T> Query(IUnknown* object, const IID& iid) {
  ComPtr<T> p;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(object->QueryInterface(iid, p.PutVoid()), S_OK);
  return p;
}

ComPtr<IBaseFilter> Create(const CLSID& clsid) {
  // Needed before the lookup by class identifier; repeated calls register nothing more.
  RegisterBuiltInClasses();
  ComPtr<IBaseFilter> f;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.PutVoid()), S_OK);
  return f;
}

ComPtr<IPin> PinAt(IBaseFilter* filter, int index) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(pins.Put());
  ComPtr<IPin> pin;
  // Pins are addressed by their place in the enumeration; Chain relies on 0 being the filter's
  // input and 1 its output.
  pins->Skip(static_cast<ULONG>(index));
  pins->Next(1, pin.Put(), nullptr);
  return pin;
}

// source -> filter -> sink, running, pushing one chunk in place.
struct Chain {
  ComPtr<IFilterGraph> graph;
  ComPtr<IBaseFilter> source = Create(CLSID_RackSourceFilter), sink = Create(CLSID_RackSinkFilter), filter;
  // Members are initialised in order of declaration, so the two controls must stay below the
  // filters they query.
  ComPtr<RackSourceControl> sourceControl = Query<RackSourceControl>(source.Get(), IID_RackSourceControl);
  ComPtr<RackSinkControl> sinkControl = Query<RackSinkControl>(sink.Get(), IID_RackSinkControl);
  Chain(const CLSID& clsid, Type& type, ULONG chunk) {
    EXPECT_EQ(CreateFilterGraph(IID_IFilterGraph, graph.PutVoid()), S_OK);
    filter = Create(clsid);
    // Both ends compare offered types with this format, and the source reports the chunk size, so
    // these calls precede the connections.
    sourceControl->SetFormat(&type.wf, chunk);
    sinkControl->SetFormat(&type.wf);
    for (IBaseFilter* f : {source.Get(), filter.Get(), sink.Get()}) EXPECT_EQ(graph->AddFilter(f, nullptr), S_OK);
    EXPECT_EQ(graph->ConnectDirect(PinAt(source.Get(), 0).Get(), PinAt(filter.Get(), 0).Get(), &type.mt), S_OK);
    EXPECT_EQ(graph->ConnectDirect(PinAt(filter.Get(), 1).Get(), PinAt(sink.Get(), 0).Get(), &type.mt), S_OK);
    // Started from the sink upwards, so that everything downstream is running before the source
    // can deliver.
    for (IBaseFilter* f : {sink.Get(), filter.Get(), source.Get()}) EXPECT_EQ(f->Run(0), S_OK);
  }
  HRESULT Push(void* data, ULONG bytes) {
    // Both ends get the same memory, and the destination is set first because the sink writes to
    // it in the course of Deliver. Afterwards data holds the processed samples.
    sinkControl->SetDestination(static_cast<BYTE*>(data), bytes);
    return sourceControl->Deliver(static_cast<BYTE*>(data), bytes, 2);
  }
  ~Chain() {
    // The source stops first, then the filters it feeds; all are stopped before the graph lets go
    // of them.
    for (IBaseFilter* f : {source.Get(), filter.Get(), sink.Get()}) f->Stop();
    for (IBaseFilter* f : {source.Get(), filter.Get(), sink.Get()}) graph->RemoveFilter(f);
  }
};

TEST(Objects, ClassIdentifiersOfPlugins) {
  // FNV-1a 64 of "a" is AF63DC4C8601EC8C.
  const CLSID id = LadspaClsid(1068, "a");
  EXPECT_EQ(id.Data1, 1068u);
  EXPECT_EQ(id.Data2, 0x4C41);
  EXPECT_EQ(id.Data3, 0x5350);
  // The hash is stored with its most significant byte first, so the bytes read like the printed
  // number on a little-endian machine too.
  const BYTE expected[8] = {0xAF, 0x63, 0xDC, 0x4C, 0x86, 0x01, 0xEC, 0x8C};
  EXPECT_EQ(std::memcmp(id.Data4, expected, 8), 0);
  EXPECT_EQ(GuidText(CLSID_FilterGraph), "{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
}

TEST(Ladspa, SearchFoldersLeaveOutRelativeEntries) {
  using V = std::vector<std::string>;
  // A null path selects the default folders, with the one under the home folder in front.
  EXPECT_EQ(LadspaSearchFolders(nullptr, "/home/u"), (V{"/home/u/.ladspa", "/usr/local/lib/ladspa", "/usr/lib/ladspa"}));
  EXPECT_EQ(LadspaSearchFolders(nullptr, ""), (V{"/usr/local/lib/ladspa", "/usr/lib/ladspa"}));
  // Split at colons, this holds an empty entry, "." and "lib" between the two absolute folders;
  // only those two stay.
  EXPECT_EQ(LadspaSearchFolders("/a::.:lib:/b/c", "/home/u"), (V{"/a", "/b/c"}));
  EXPECT_EQ(LadspaSearchFolders("", "/home/u"), V{});
}

TEST(Objects, InitialisationCountsAndStreams) {
  // Other code in the process may have initialised already, so the checks are relative to this
  // count.
  const int before = CoInitializeCount();
  const HRESULT first = CoInitialize(nullptr);
  // S_FALSE still counts as a success that needs its own CoUninitialize, hence two of them below.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(first, before == 0 ? S_OK : S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeCount(), before);

  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, 1, s.Put()), S_OK);
  EXPECT_EQ(s->SetSize(8), S_OK);
  ULONG n = 0;
  EXPECT_EQ(s->Write("abcdef", 6, &n), S_OK);
  std::uint64_t pos = 9;
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos, 0u);
  char back[12] = {};
  // Asking for 12 bytes yields the 8 there are, and S_FALSE marks the short read. The comparison
  // below also needs the two bytes never written to read as zero, since they end the string.
  EXPECT_EQ(s->Read(back, 12, &n), S_FALSE);  // the block is 8 bytes
  EXPECT_EQ(n, 8u);
  EXPECT_STREQ(back, "abcdef");
  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(CoGetClassObject(GUID{1, 2, 3, {}}, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&back)),
            REGDB_E_CLASSNOTREG);
}

TEST(Ladspa, MachineClassesListPluginsWithAudioInAndOut) {
  const LadspaPlugin* amp = nullptr;
  for (const auto& p : LadspaPlugins()) {
    EXPECT_GT(p.audioInputs, 0u);
    EXPECT_GT(p.audioOutputs, 0u);
    if (p.clsid == LadspaClsid(1068, "amp_stereo")) amp = &p;
  }
  // Stops the test here, because amp is dereferenced next.
  ASSERT_NE(amp, nullptr) << "cmt is not installed";
  const std::string key = "CLSID\\" + GuidText(amp->clsid);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  char name[256];
  DWORD size = sizeof name;
  ASSERT_EQ(RegQueryValueExA(k, "", nullptr, reinterpret_cast<BYTE*>(name), &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Amplifier (Stereo)");
  DWORD merit = 0;
  // The size goes in as the room available and comes back as the length used, so it is set again
  // before each call.
  size = 4;
  EXPECT_EQ(RegQueryValueExA(k, "Merit", nullptr, reinterpret_cast<BYTE*>(&merit), &size), ERROR_SUCCESS);
  EXPECT_EQ(merit, kLadspaMerit);
  HKEY pins = nullptr;
  ASSERT_EQ(RegOpenKeyExA(k, "Pins", 0, KEY_READ, &pins), ERROR_SUCCESS);
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(pins, 0, name, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "In");
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(pins, 1, name, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Out");
  size = sizeof name;
  // A third index must fail: the key lists exactly the two pins.
  EXPECT_EQ(RegEnumKeyExA(pins, 2, name, &size), ERROR_NO_MORE_ITEMS);
}

TEST(Ladspa, QueryAcceptFollowsChannelLayout) {
  // The stereo amplifier refuses one channel, whereas the mono one takes two, since it runs an
  // instance per channel. The splitter refuses both layouts tried.
  struct Case {
    unsigned long id;
    const char* label;
    unsigned channels;
    bool pcm;
    HRESULT expected;
  } cases[] = {
      {1068, "amp_stereo", 2, false, S_OK},  {1068, "amp_stereo", 2, true, S_OK},
      {1068, "amp_stereo", 1, false, S_FALSE}, {1067, "amp_mono", 1, false, S_OK},
      {1067, "amp_mono", 2, true, S_OK},     {1406, "split", 2, false, S_FALSE},
      {1406, "split", 1, false, S_FALSE},
  };
  // Called for its side effect: the scan registers the classes that Create looks up.
  LadspaPlugins();
  for (const Case& c : cases) {
    ComPtr<IBaseFilter> f = Create(LadspaClsid(c.id, c.label));
    ASSERT_TRUE(f) << c.label;
    Type type(c.channels, 48000, c.pcm);
    EXPECT_EQ(PinAt(f.Get(), 0)->QueryAccept(&type.mt), c.expected) << c.label << " " << c.channels;
  }
  Type eight(2, 48000, true);
  // type.mt points to eight.wf, so these edits reach QueryAccept; two channels of 8 bits make a
  // block of 2 bytes.
  eight.wf.wBitsPerSample = 8;
  eight.wf.nBlockAlign = 2;
  EXPECT_EQ(PinAt(Create(LadspaClsid(1068, "amp_stereo")).Get(), 0)->QueryAccept(&eight.mt), S_FALSE);
}

TEST(Ladspa, ChainProcessesInPlaceWithControlsFromAnotherThread) {
  LadspaPlugins();
  for (bool pcm : {false, true}) {
    Type type(2, 48000, pcm);
    Chain chain(LadspaClsid(1068, "amp_stereo"), type, 4096);
    auto controls = Query<ILadspaControls>(chain.filter.Get(), IID_ILadspaControls);
    ASSERT_EQ(controls->ControlCount(), 1u);
    // Joining before the push makes sure the new value is in place when the audio is processed.
    std::thread([&] { controls->SetControl(0, 0.5f); }).join();
    if (pcm) {
      std::vector<std::int16_t> s = {1000, -2000, 32767, -32768, 3, -3};
      ASSERT_EQ(chain.Push(s.data(), 12), S_OK);
      // 32767 × 0.5 = 16383.5 goes to 16384 and 3 × 0.5 = 1.5 goes to 2, the even neighbours.
      EXPECT_EQ(s, (std::vector<std::int16_t>{500, -1000, 16384, -16384, 2, -2}));  // rounding to even
    } else {
      std::vector<float> s = {1.0f, -0.5f, 0.25f, 2.0f};
      ASSERT_EQ(chain.Push(s.data(), 16), S_OK);
      EXPECT_EQ(s, (std::vector<float>{0.5f, -0.25f, 0.125f, 1.0f}));
    }
    // 2048 floats are 8192 bytes, twice the chunk the chain was built with, so the source refuses
    // them before they reach the filter.
    std::vector<float> tooBig(2048);
    EXPECT_EQ(chain.sourceControl->Deliver(reinterpret_cast<BYTE*>(tooBig.data()), 8192, 2), E_INVALIDARG);
    // With no buffer and mode 0 there is nothing to send, which counts as success.
    EXPECT_EQ(chain.sourceControl->Deliver(nullptr, 1024, 0), S_OK);
  }
}

TEST(Ladspa, OneInstancePerChannelForMonoPlugins) {
  LadspaPlugins();
  Type type(2, 44100, false);
  Chain chain(LadspaClsid(1067, "amp_mono"), type, 1024);
  auto controls = Query<ILadspaControls>(chain.filter.Get(), IID_ILadspaControls);
  controls->SetControl(0, 2.0f);
  // Two stereo frames. All four samples come back doubled, so the single control reaches the
  // instances of both channels.
  std::vector<float> s = {0.25f, -0.125f, 0.5f, 0.0625f};
  ASSERT_EQ(chain.Push(s.data(), 16), S_OK);
  EXPECT_EQ(s, (std::vector<float>{0.5f, -0.25f, 1.0f, 0.125f}));
}

TEST(Ladspa, StateHoldsIdCountAndValuesAndRefusesOthers) {
  LadspaPlugins();
  ComPtr<IBaseFilter> f = Create(LadspaClsid(1068, "amp_stereo"));
  auto persist = Query<IPersistStream>(f.Get(), IID_IPersistStream);
  auto controls = Query<ILadspaControls>(f.Get(), IID_ILadspaControls);
  float v = 0;
  controls->GetControl(0, &v);
  EXPECT_EQ(v, 1.0f);  // the "default 1" hint
  controls->SetControl(0, 0.5f);
  std::uint64_t size = 0;
  persist->GetSizeMax(&size);
  // Four bytes each for the plug-in's id, the count of controls and the one value.
  EXPECT_EQ(size, 12u);
  ComPtr<IStream> s;
  CreateStreamOnHGlobal(nullptr, 1, s.Put());
  ASSERT_EQ(persist->Save(s.Get(), 1), S_OK);
  BYTE bytes[12];
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  s->Read(bytes, 12, nullptr);
  // Little-endian fields: 1068 is 0x042C, the count is 1, and 0.5f is 0x3F000000.
  const BYTE expected[12] = {0x2C, 0x04, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x3F};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);

  // Moves the control away from the saved value, so that Load has something to restore.
  controls->SetControl(0, 0.75f);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(persist->Load(s.Get()), S_OK);
  controls->GetControl(0, &v);
  EXPECT_EQ(v, 0.5f);
  for (int at : {0, 4}) {  // another id, another count
    BYTE wrong[12];
    std::memcpy(wrong, expected, 12);
    // Flipping the lowest bit turns id 1068 into 1069, or count 1 into 0. Either must be refused
    // with the control left at 0.5.
    wrong[at] ^= 1;
    ComPtr<IStream> w;
    CreateStreamOnHGlobal(nullptr, 1, w.Put());
    w->Write(wrong, 12, nullptr);
    w->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(w.Get()), E_FAIL);
  }
  controls->GetControl(0, &v);
  EXPECT_EQ(v, 0.5f);
}

TEST(Graph, PinsRefuseWhileRunningOrWrongDirection) {
  Type type(2, 44100, false);
  RegNode tree;
  // The tree itself is not used further; the call is needed to register the test classes.
  test::AddTestFilters(tree);
  Chain chain(test::ClsidOf(test::Shape::Gain), type, 1024);
  ComPtr<IPin> in = PinAt(chain.filter.Get(), 0);
  EXPECT_EQ(in->Disconnect(), VFW_E_NOT_STOPPED);
  // Joining two input pins reports the direction error even though the filter is still running.
  EXPECT_EQ(in->Connect(PinAt(chain.sink.Get(), 0).Get(), &type.mt), VFW_E_INVALID_DIRECTION);
  chain.filter->Stop();
  float s[2] = {1, 1};
  // The source is still running and lets the chunk through; the error comes back from the stopped
  // filter behind it.
  EXPECT_EQ(chain.Push(s, 8), VFW_E_WRONG_STATE);
  ComPtr<IBaseFilter> fails = Create(test::ClsidOf(test::Shape::RunFails));
  EXPECT_EQ(fails->Run(0), E_FAIL);
  // Starts with the opposite value, so the check passes only if GetState writes the state.
  FILTER_STATE state = State_Running;
  fails->GetState(INFINITE, &state);
  EXPECT_EQ(state, State_Stopped);
}

}  // namespace
}  // namespace dshow
