/*
 * Runs the engine of a VST2 synthesizer: parameter changes, MIDI events, segmented rendering,
 * program and bank chunks, .fxp files and learned controller assignments. Host calls name a
 * parameter by automation index, which is resolved to a module, row and parameter before a value
 * is set. A rendered block first drains the editor's MIDI queue, then alternates between rendering
 * and applying the host's sorted events. Saved state is a run of records headed by tag, size and
 * order. Groups 0 and 1 hold global and channel state and later groups form the instrument, so
 * groups must be registered before a chunk is loaded.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugins/synth/synth_plugin.h"

namespace sorv::synth {

namespace {

constexpr const char* kEffectName = "Brenwick";
constexpr std::uint32_t kProgTag = Tag("PROG");

// The top byte becomes the first character: 0x50524F47 gives "PROG".
std::string TagText(std::uint32_t tag) {
  const char text[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
  return text;
}

// Cuts the text to room - 1 characters and ends it with a zero; a null `out` is skipped.
void CopyText(char* out, const std::string& text, std::size_t room) {
  if (out) std::snprintf(out, room, "%s", text.c_str());
}

// The .fxp header keeps its numbers most significant byte first, whatever the machine's own order:
// 2048 becomes 00 00 08 00.
void PutBigEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

std::uint32_t GetBigEndian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// Every slot must start as kEmpty, because Take uses that value to tell a stored index from one
// still on its way.
EditorNotice::EditorNotice() {
  for (auto& list : pending_)
    for (std::atomic<int>& slot : list) slot.store(kEmpty);
}

void EditorNotice::NotifyParameter(int index) {
  // One atomic add reads the active list and claims a slot in it, so two posters cannot get the
  // same slot.
  const std::uint64_t state = state_.fetch_add(1);
  const std::uint64_t slot = state & ~kListBit;
  if (slot >= kPending) {
    // The list is full, so the index itself is dropped and the next Take asks for a full refresh
    // instead.
    fullRefresh_.store(true);
    return;
  }
  pending_[state & kListBit ? 1 : 0][slot].store(index);
}

EditorNotice::Taken EditorNotice::Take() {
  const std::uint64_t current = state_.load() & kListBit;
  // The exchange flips the list bit and zeroes the count in one step, so later posts go to the
  // other list while this one is drained. The load and the exchange are separate steps, so only
  // one thread may take at a time.
  const std::uint64_t old = state_.exchange(current ^ kListBit);
  Taken taken;
  auto& list = pending_[old & kListBit ? 1 : 0];
  const std::uint64_t posts = old & ~kListBit;
  const int n = static_cast<int>(std::min<std::uint64_t>(posts, kPending));
  for (int i = 0; i < n; ++i) {
    // A poster that counted itself in before the switch may not have stored its index yet.
    int index;
    while ((index = list[i].exchange(kEmpty)) == kEmpty) std::this_thread::yield();
    taken.indexes.push_back(index);
  }
  // The count also reveals an overflow whose poster has not raised the flag yet; that late flag
  // then costs one more full refresh.
  taken.fullRefresh = fullRefresh_.exchange(false) || posts > kPending;
  return taken;
}

SynthEngine::SynthEngine(audioMasterCallback audioMaster, NoticeSink* notices)
    : AudioEffectX(audioMaster, 1, kHostParams), notices_(notices ? notices : &keptNotices_) {
  programsAreChunks(true);
  canProcessReplacing(true);
  hasVu(false);
  hasClip(false);
  setNumInputs(0);
  isSynth(true);
  // The silent buffer alternates between -1e-7 and 1e-7 instead of holding zeros. Such values are
  // inaudible yet far above the denormal range of a float. New buses and processReplacing start
  // from this buffer.
  for (std::size_t i = 0; i < silence_.size(); ++i) silence_[i] = i % 2 ? 1e-7f : -1e-7f;
  dummy_.InitSwitch("Dummy", 0);
  random_.Seed(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  tuning_.Build();
  // The order is fixed: global_ must become group 0 and channel_ group 1, because the chunk code
  // treats every group from index 2 on as part of the instrument.
  RegisterGroup({&global_}, 0);
  RegisterGroup({&channel_}, 0);
  // The MIDI and system modules have tables outside groups_, so loops over the groups do not reach
  // them. Bank code handles the MIDI table by name, and the system table goes to the settings
  // store.
  midi_.BindTable(midiTable_);
  midi_.SetEngine(this);
  system_.BindTable(systemTable_);
  system_.SetEngine(this);
  midiQueue_.Clear();
  // Only the start of the product string is compared, so text after the host's name does not
  // matter. Without a match hostId_ keeps its initial value, and CheckOutputs does nothing for an
  // unknown host.
  char product[256] = {};
  getHostProductString(product);
  const std::pair<const char*, int> prefixes[] = {{"Fruity", kHostFruity},
                                                  {"Orion", kHostOrion},
                                                  {"Logic", kHostLogic},
                                                  {"Making Waves", kHostMakingWaves},
                                                  {"MultitrackStudio", kHostMultitrack}};
  for (const auto& [prefix, id] : prefixes)
    if (std::strncmp(product, prefix, std::strlen(prefix)) == 0) hostId_ = id;
}

SynthEngine::~SynthEngine() {
  WriteSettingDword("BrenwickStereoOuts", static_cast<std::uint32_t>(StereoOuts()));
  WriteSettingDword("BrenwickMonoOuts", static_cast<std::uint32_t>(MonoOuts()));
}

// Makes the members share one parameter table, the group's holder, and takes the tag from the
// first member. Records find their group by tag and order, so that pair should be unique. With no
// members, or with 128 groups already present, the call does nothing.
void SynthEngine::RegisterGroup(std::vector<SynthModule*> members, int order) {
  if (groups_.size() >= 128 || members.empty()) return;
  auto group = std::make_unique<ModuleGroup>();
  group->members = std::move(members);
  group->tag = group->members.front()->ModuleTag();
  group->order = order;
  for (SynthModule* m : group->members) {
    m->BindTable(group->holder);
    m->SetEngine(this);
    // setSampleRate reaches just the groups that exist when it runs, so a group added later has to
    // be given the rate here.
    if (sampleRate > 1) m->SetSampleRate(sampleRate);
  }
  groups_.push_back(std::move(group));
}

Bus* SynthEngine::RegisterBus(ModuleGroup* group, int input, bool clearPerVoice) {
  if (!group || buses_.size() >= 48) return nullptr;
  // A repeated request for the same group and input shares the first bus, which keeps its original
  // clearPerVoice setting.
  for (auto& b : buses_)
    if (b->group == group && b->input == input) return b.get();
  auto bus = std::make_unique<Bus>();
  bus->group = group;
  bus->input = input;
  bus->clearPerVoice = clearPerVoice;
  bus->buffer = silence_;
  // Members keep a raw pointer into this buffer, so it must stay where it is. The bus lives on the
  // heap, so growth of buses_ does not move it.
  for (SynthModule* m : group->members) m->SetInputLink(input, bus->buffer.data());
  buses_.push_back(std::move(bus));
  return buses_.back().get();
}

void SynthEngine::RegisterRoutingPoint(const char* name, ModuleGroup* group, int output, float* buffer,
                                       int condition, int value) {
  if (!group || routingPoints_.size() >= 128) return;
  for (const auto& r : routingPoints_)
    if (r.name == name && r.group == group && r.output == output) return;
  routingPoints_.push_back({name, group, output, buffer, condition, value});
  // A negative condition means the route holds unconditionally. Otherwise the program module's
  // parameter `condition` must equal `value` in row 0: condition 5 with value 2 links the output
  // if parameter 5 is 2 at this moment. Without a program module a conditional route is recorded
  // but not linked.
  const bool holds = condition < 0 || (programModule_ && programModule_->GetParam(0, condition) == value);
  if (holds)
    for (SynthModule* m : group->members) m->SetOutputLink(0, output, buffer);
}

ModuleGroup* SynthEngine::FindGroup(std::uint32_t tag, int order) {
  for (auto& g : groups_)
    if (g->tag == tag && g->order == order) return g.get();
  return nullptr;
}

ParamRef SynthEngine::FindAutomationParam(int index) {
  if (index < 0 || index >= kAutomationLength) return {};
  const AutomationEntry& e = automation_[index];
  // An entry counts only when it carries its own index; anything else gives an empty reference, so
  // callers must test `module` before using it.
  if (e.index != index || !e.module) return {};
  // Row -1 follows the channel being edited, while other values name a fixed row.
  const int row = ClampChannel(e.row == -1 ? currentChannel_ : e.row);
  return {e.module, row, e.param};
}

SynthParam* SynthEngine::GetAutomationParam(int index) {
  const ParamRef ref = FindAutomationParam(index);
  return ref.module ? ref.module->Param(ref.row, ref.param) : nullptr;
}

// An index without a parameter answers with the dummy switch's information, so the caller still
// gets a complete ParamInfo.
ParamInfo SynthEngine::GetParamInfo(int index) {
  SynthParam* p = GetAutomationParam(index);
  return p ? p->GetInfo() : dummy_.GetInfo();
}

float SynthEngine::PositionOf(int index) {
  SynthParam* p = GetAutomationParam(index);
  return p ? p->Position() : 0.0f;
}

void SynthEngine::ReportParam(int row, SynthModule* module, int param) {
  // Tables are compared instead of module pointers because the members of a group share one table.
  // Several automation indexes may lead to the same parameter, and each of them is reported.
  for (const auto& e : automation_)
    if (e.module && e.module->Table() == module->Table() && e.param == param && e.index >= 0)
      editorNotice_.NotifyParameter(e.index);
  (void)row;
}

void SynthEngine::HostParamChanged(int index) {
  editorNotice_.NotifyParameter(index);
}

// Sets the value, then runs its side effects, and tells the editor last, so the editor is notified
// after follow-up changes such as solo mutes. Index 1029 wraps to 5; negative or unassigned
// indexes are dropped.
void SynthEngine::setParameter(std::int32_t index, float value) {
  if (index >= 1024) index %= 1024;  // above 1023 the index also names a channel; there is one
  if (index < 0 || index >= kAutomationLength) return;
  const ParamRef ref = FindAutomationParam(index);
  if (!ref.module) return;
  ref.module->SetPosition(ref.row, ref.param, value);
  OnParamChanged(ref.row, ref.module, ref.param);
  HostParamChanged(index);
}

float SynthEngine::getParameter(std::int32_t index) {
  return PositionOf(index);
}

void SynthEngine::setParameterAutomated(std::int32_t index, float value) {
  if (index < 0 || index >= kAutomationLength) return;
  // Also arms learning: the next controller message that reaches ApplyControlChange may be bound
  // to this parameter.
  lastAutomated_ = learnTarget_ = index;
  AudioEffectX::setParameterAutomated(index, value);
}

void SynthEngine::process(float**, float** outputs, std::int32_t frames) {
  if (!initialised_) return;
  if (!outputsChecked_) {
    outputsChecked_ = true;
    CheckOutputs();
  }
  // A copy of the output pointers is advanced as segments are rendered, which leaves the host's
  // array untouched. At most 64 outputs are used.
  std::array<float*, 64> at{};
  const int count = std::clamp(cEffect.numOutputs, 0, 64);
  for (int o = 0; o < count; ++o) at[o] = outputs ? outputs[o] : nullptr;
  // Editor messages are delivered before the first segment, so they take effect at the start of
  // the block.
  midiQueue_.Deliver([this](const QueuedMidi& m) { HandleMidi(m.channel, m.message); });
  // Held until the block is done, because processEvents writes events_ and eventCount_ under the
  // same lock.
  eventLock_.LockAudio();
  segments_.clear();
  frames = std::max<std::int32_t>(frames, 0);
  int b = 0;
  for (int e = 0; e < eventCount_; ++e) {
    // An event at or past the block's end takes effect at its last frame.
    const int d = std::clamp<std::int32_t>(events_[e].deltaFrames, 0, std::max(frames - 1, 0));
    // With 512 frames and events at 100, 100 and 300, this renders 0 to 100, applies two events,
    // renders 100 to 300 and applies the third; the call after the loop renders 300 to 512. With
    // zero frames the events still apply but nothing is rendered.
    if (d > b) {
      RenderSegments(outputs, at, count, b, d);
      b = d;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(events_[e].midiData);
    const std::uint8_t message[4] = {data[0], data[1], data[2], 0};
    HandleMidi(0, message);
  }
  if (b < frames) RenderSegments(outputs, at, count, b, frames);
  eventCount_ = 0;
  eventLock_.UnlockAudio();
}

void SynthEngine::RenderSegments(float* const*, std::array<float*, 64>& outputs, int count, int from, int to) {
  // The buses hold 512 samples: longer segments go in pieces.
  while (from < to) {
    // A segment of 1200 frames goes out as 512, 512 and 176.
    const int n = std::min(to - from, 512);
    // Recorded only while there is spare capacity, so that this push does not allocate during
    // rendering; further lengths are left out.
    if (segments_.size() < segments_.capacity()) segments_.push_back(n);
    RenderSegment(outputs.data(), n);
    // The pointers move on with each piece, so the next call continues where this one stopped and
    // `from` is not needed as an offset. Null outputs stay null.
    for (int o = 0; o < count; ++o)
      if (outputs[o]) outputs[o] += n;
    from += n;
  }
}

void SynthEngine::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
  if (!initialised_) return;
  // In VST2, process adds to the outputs while processReplacing overwrites them. Each output is
  // therefore filled with the near-silent buffer, in pieces of up to 512 samples, before process
  // runs.
  const int count = 2 * StereoOuts() + MonoOuts();
  for (int o = 0; o < std::min(count, cEffect.numOutputs); ++o) {
    if (!outputs || !outputs[o]) continue;
    for (std::int32_t at = 0; at < frames; at += 512)
      std::memcpy(outputs[o] + at, silence_.data(), sizeof(float) * std::min<std::int32_t>(512, frames - at));
  }
  process(inputs, outputs, frames);
}

// Counts connected pins from the front, pairs before mono outputs, and stops at the first gap. If
// pins 0 to 4 are connected and 5 is not, the result is two pairs and one mono output, as far as
// the maxima allow. For an unknown host the counts stay as they are.
void SynthEngine::CheckOutputs() {
  if (hostId_ == kHostUnknown) return;
  const int maxPairs = global_.Param(0, param::kGloStereoOuts)->Maximum();
  const int maxMono = global_.Param(0, param::kGloMonoOuts)->Maximum();
  int pairs = 0;
  while (pairs < maxPairs && isOutputConnected(2 * pairs) && isOutputConnected(2 * pairs + 1)) ++pairs;
  int mono = 0;
  while (mono < maxMono && isOutputConnected(2 * pairs + mono)) ++mono;
  // With fewer than two channels found, one pair is assumed even if the host reports it as
  // unconnected.
  if (2 * pairs + mono < 2) pairs = 1;
  global_.Param(0, param::kGloStereoOuts)->SetValue(pairs);
  global_.Param(0, param::kGloMonoOuts)->SetValue(mono);
  OnParamChanged(0, &global_, param::kGloStereoOuts);
  SynthParam* output = channel_.Param(0, param::kChOutput);
  // Output numbers run through the pairs and then the mono outputs, so a number at or past the new
  // total falls back to 0.
  if (output->Value() >= pairs + mono) output->SetValue(0);
  Refresh();
}

void SynthEngine::setProgram(std::int32_t program) {
  if (program != currentProgram_) SelectProgram(currentChannel_, program);
}

void SynthEngine::setProgramName(char* name) {
  if (!programModule_ || !name) return;
  // The host's name may come without a terminator, so no more than 24 characters are read.
  programModule_->SetText(currentChannel_, param::kPrgName, std::string(name, strnlen(name, 24)).c_str());
  for (const auto& e : automation_)
    if (e.module == programModule_ && e.param == param::kPrgName) editorNotice_.NotifyParameter(e.index);
}

void SynthEngine::getProgramName(char* name) {
  if (!name) return;
  if (!programModule_) return CopyText(name, "- - -", 24);
  CopyText(name, programModule_->Param(currentChannel_, param::kPrgName)->Text(), 24);
}

void SynthEngine::getParameterLabel(std::int32_t index, char* text) {
  SynthParam* p = GetAutomationParam(index);
  CopyText(text, p ? p->Name() : "-", 24);
}

void SynthEngine::getParameterDisplay(std::int32_t index, char* text) {
  SynthParam* p = GetAutomationParam(index);
  if (!text) return;
  if (!p) return CopyText(text, "-", 24);
  // Leaves a valid empty string in case GetDisplay writes nothing.
  text[0] = 0;
  p->GetDisplay(text, 24);
}

void SynthEngine::getParameterName(std::int32_t index, char* text) {
  CopyText(text, index >= 0 && index < kAutomationLength ? automation_[index].name : "", 24);
}

// Packs the live parameters of one channel into programChunk_, one record per instrument group.
// The first pass adds up the sizes so that the chunk is created once, and the second writes the
// records. The old chunk is released first, so a group without a table leaves no chunk at all.
void SynthEngine::BuildInstrumentChunk(int channel, int program) {
  (void)program;
  programChunk_.Release();
  std::size_t size = 0;
  for (std::size_t g = 2; g < groups_.size(); ++g) {
    if (!groups_[g]->holder) return;
    size += groups_[g]->holder->RecordSize(channel);
  }
  programChunk_.Create(static_cast<std::int32_t>(size));
  std::uint8_t* at = programChunk_.Data();
  if (!at) return;
  for (std::size_t g = 2; g < groups_.size(); ++g) {
    SynthParamTable& table = *groups_[g]->holder;
    table.WriteRecord(channel, at);
    // The third header word must carry the group's order, since LoadInstrumentChunk looks a group
    // up by tag and order.
    StoreWord(at + 8, static_cast<std::uint32_t>(groups_[g]->order));
    at += table.RecordSize(channel);
  }
}

void SynthEngine::StoreProgramChunk(int program, const std::uint8_t* data, std::int32_t size) {
  // There is one program, number 0; data for another number is ignored.
  if (program != 0 || size < 0) return;
  programChunk_.Create(size);
  programChunk_.Fill(data, size);
  if (program == channel_.GetParam(0, param::kChProgram)) {
    // Loaded directly and not through SelectProgram, which would first overwrite the new chunk
    // with the live parameters.
    LoadInstrumentChunk(0, program);
    Refresh();
  }
}

void SynthEngine::LoadInstrumentChunk(int channel, int program) {
  (void)program;
  // Rows are reset before any record is read, so a group that has no record in the chunk does not
  // keep the previous program's values. A chunk shorter than four bytes leaves just this reset
  // state.
  for (std::size_t g = 2; g < groups_.size(); ++g)
    if (groups_[g]->holder) groups_[g]->holder->ResetRow(channel);
  const std::int32_t size = programChunk_.Size();
  const std::uint8_t* data = programChunk_.Data();
  if (size < 4 || !data) return;
  std::int32_t at = 0;
  // A record needs its 12-byte header of tag, size and order; a shorter tail is ignored.
  while (at + 12 <= size) {
    const std::uint32_t tag = LoadWord(data + at);
    const std::int32_t recordSize = static_cast<std::int32_t>(LoadWord(data + at + 4));
    const std::int32_t order = static_cast<std::int32_t>(LoadWord(data + at + 8));
    // A size of zero or less ends the load quietly. A size from 1 to 11, or one that runs past the
    // chunk, leaves `group` null and takes the mismatch branch below.
    if (recordSize <= 0) break;
    ModuleGroup* group = recordSize >= 12 && recordSize <= size - at ? FindGroup(tag, order) : nullptr;
    // Groups 0 and 1 never come in an instrument chunk.
    if (group && group == groups_[0].get()) group = nullptr;
    if (group && group == groups_[1].get()) group = nullptr;
    if (!group || !group->holder) {
      // A true result from UnknownRecord only holds back the notice. Loading stops either way, and
      // the records read so far stay in effect.
      if (!UnknownRecord(recordSize, tag)) {
        char text[96];
        std::snprintf(text, sizeof text, "format mismatch %s Order %ld", TagText(tag).c_str(), long(order));
        PostError("Instrument Load Error", text);
      }
      break;
    }
    const std::size_t used =
        group->holder->ReadRecord(channel, data + at, static_cast<std::size_t>(recordSize));
    // The parameter is -1 because a whole record was read, not one value.
    for (SynthModule* m : group->members) m->ParamChanged(channel, -1);
    at += std::max<std::int32_t>(recordSize, static_cast<std::int32_t>(used));
  }
}

// Walks the bank's records in 32-bit words and hands each to its table by tag. The order word
// serves as the row for the MIDI and channel tables and as the program number for a program
// record. The first record that is unknown or does not fit posts a notice and ends the walk; what
// was read before it stays.
void SynthEngine::ReadBank(const std::uint8_t* data, std::int32_t size) {
  ChunkStream stream;
  stream.Create(size, const_cast<std::uint8_t*>(data));
  std::int32_t word = 0;
  std::uint32_t tag = 0;
  while (stream.ReadWord(word, tag)) {
    std::uint32_t sizeWord = 0, orderWord = 0;
    stream.ReadWord(word + 1, sizeWord);
    stream.ReadWord(word + 2, orderWord);
    const std::int32_t recordSize = static_cast<std::int32_t>(sizeWord);
    const std::int32_t order = static_cast<std::int32_t>(orderWord);
    const std::int32_t room = size - word * 4;
    const std::uint8_t* record = data + word * 4;
    const bool fits = recordSize >= 12 && recordSize <= room;
    if (fits && tag == Tag("ECS1")) {
      midiTable_->ReadRecord(order, record, recordSize);
    } else if (fits && tag == kProgTag) {
      // After its own 12-byte header a program record holds a complete instrument chunk.
      StoreProgramChunk(order, record + 12, recordSize - 12);
    } else if (fits && tag == Tag("SYG0")) {
      groups_[0]->holder->ReadRecord(0, record, recordSize);
    } else if (fits && tag == Tag("SYG1")) {
      groups_[1]->holder->ReadRecord(order, record, recordSize);
    } else {
      char text[128];
      std::snprintf(text, sizeof text, "format mismatch %s Order %ld Size %ld", TagText(tag).c_str(),
                    long(order), long(recordSize));
      PostError("Bank Load Error", text);
      break;
    }
    // The position counts words, so a 48-byte record moves it on by 12. Accepted records have at
    // least 12 bytes, so each pass advances by three words or more.
    word += recordSize / 4;
  }
  // The bank may have replaced the edited channel and its program, so the cached currentChannel_
  // and currentProgram_ are brought back in line.
  SelectChannel(global_.GetParam(0, param::kGloEditIns));
  currentProgram_ = channel_.GetParam(currentChannel_, param::kChProgram);
}

// Hands out a pointer into programChunk_ or bankChunk_, which the plugin keeps owning; a later
// call that rebuilds the buffer ends its validity. On failure the result is 0.
std::int32_t SynthEngine::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  *data = nullptr;
  if (isPreset) {
    BuildInstrumentChunk(currentChannel_, currentProgram_);
    *data = programChunk_.Data();
    return programChunk_.Size();
  }
  if (groups_.size() < 2) return 0;
  BuildInstrumentChunk(0, 0);
  // The bank is laid out as global, channel and MIDI records, then a 12-byte program header and
  // the instrument chunk. If the total does not stay below kBankRoom, nothing is returned.
  std::size_t total = groups_[0]->holder->RecordSize(0) + groups_[1]->holder->RecordSize(0) +
                      midiTable_->RecordSize(0) + 12 + static_cast<std::size_t>(programChunk_.Size());
  if (total >= kBankRoom) return 0;
  bankChunk_.assign(kBankRoom, 0);
  std::uint8_t* at = bankChunk_.data();
  for (SynthParamTable* table : {groups_[0]->holder.get(), groups_[1]->holder.get(), midiTable_.get()}) {
    table->WriteRecord(0, at);
    at += table->RecordSize(0);
  }
  StoreWord(at, kProgTag);
  // The size includes the header, as ReadBank expects: a program of 500 bytes is stored as 512.
  // The order word that follows is program number 0.
  StoreWord(at + 4, static_cast<std::uint32_t>(programChunk_.Size() + 12));
  StoreWord(at + 8, 0);
  if (programChunk_.Size() > 0) std::memcpy(at + 12, programChunk_.Data(), programChunk_.Size());
  *data = bankChunk_.data();
  return static_cast<std::int32_t>(total);
}

std::int32_t SynthEngine::setChunk(void* data, std::int32_t byteSize, bool isPreset) {
  if (!data || byteSize < 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (isPreset) {
    StoreProgramChunk(channel_.GetParam(currentChannel_, param::kChProgram), bytes, byteSize);
    channel_.Param(currentChannel_, param::kChNotesOn)->SetValue(0);
    if (channelInstrument_) channelInstrument_->Hook1();
    AfterLoad();
    return 1;
  }
  // Kept across the load because both the reset and the bank's global record can overwrite them.
  // CheckOutputs may then still adapt the counts to the connected pins.
  const int stereo = StereoOuts(), mono = MonoOuts();
  bankLoaded_ = true;  // before the reset's resume: a bank replaces the start-up program
  // Resetting before the read leaves anything the bank does not mention at its default instead of
  // its former value.
  ResetAll();
  ReadBank(bytes, byteSize);
  global_.Param(0, param::kGloStereoOuts)->SetValue(stereo);
  global_.Param(0, param::kGloMonoOuts)->SetValue(mono);
  CheckOutputs();
  OnParamChanged(0, &global_, param::kGloStereoOuts);
  channel_.Param(currentChannel_, param::kChNotesOn)->SetValue(0);
  Refresh();
  AfterLoad();
  return 1;
}

void SynthEngine::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  // Rates of 1000 Hz or less do not count as known, so resume replaces them with 44100.
  rateKnown_ = rate > 1000.0f;
  for (auto& g : groups_)
    for (SynthModule* m : g->members) m->SetSampleRate(rate);
}

void SynthEngine::suspend() {
  resumed_ = false;
  if (channelInstrument_) channelInstrument_->Hook0();
  for (ModuleSet* voice : voiceSets_) voice->Hook0();
}

void SynthEngine::resume() {
  moduleFolder_ = ModuleDirectory();
  if (!rateKnown_) setSampleRate(44100.0f);
  resumed_ = true;
  LoadSystemSettings();
  for (ModuleSet* voice : voiceSets_) voice->Hook1();
  if (channelInstrument_) channelInstrument_->Hook1();
  channel_.Param(currentChannel_, param::kChNotesOn)->SetValue(0);
  // VST2 hosts of the older kind send MIDI only to plugins that have asked for it.
  wantEvents(1);
  // Messages queued while the plugin was suspended are dropped instead of sounding in the first
  // block.
  midiQueue_.Clear();
}

std::int32_t SynthEngine::processEvents(VstEvents* events) {
  if (!events) return 1;
  eventLock_.LockWaiting();
  for (std::int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* e = events->events[i];
    // Other event types, and events that arrive when the array is full, are skipped without an
    // error.
    if (!e || e->type != kVstMidiType || eventCount_ >= static_cast<int>(events_.size())) continue;
    VstMidiEvent copy;
    // The event belongs to the host, so it is copied before the call returns.
    std::memcpy(&copy, e, sizeof copy);
    // Kept sorted by frame; events of one frame stay in arrival order.
    int at = eventCount_;
    // The strict comparison keeps arrival order: a new event at frame 10 joining 5, 10 and 20 goes
    // after the existing 10.
    while (at > 0 && events_[at - 1].deltaFrames > copy.deltaFrames) {
      events_[at] = events_[at - 1];
      --at;
    }
    events_[at] = copy;
    ++eventCount_;
  }
  eventLock_.UnlockWaiting();
  return 1;
}

bool SynthEngine::getProgramNameIndexed(std::int32_t, std::int32_t index, char* text) {
  if (index != 0 || !text) return false;
  // The current program answers with its live name, which may have been edited since the chunk was
  // stored.
  if (index == currentProgram_ && programModule_) {
    getProgramName(text);
    return true;
  }
  StoredProgramName(text);
  return true;
}

void SynthEngine::StoredProgramName(char* text) const {
  // The name is the program record's second item; everything is read within the record and the chunk.
  text[0] = 0;
  std::uint32_t tag = 0, length = 0, recordSize = 0;
  // Word 0 is the tag, word 1 the record size and word 4 the name's length; the name itself starts
  // at byte 20.
  if (!programChunk_.ReadWord(0, tag) || tag != Tag("SYG2") || !programChunk_.ReadWord(1, recordSize) ||
      !programChunk_.ReadWord(4, length))
    return;
  const std::size_t end = std::min<std::size_t>(recordSize, programChunk_.Size());
  // A length of 8 needs a record of at least 28 bytes, and a record under 20 bytes fails even with
  // length 0.
  if (20 + std::size_t(length) > end) return;
  const char* name = reinterpret_cast<const char*>(programChunk_.Data() + 20);
  CopyText(text, std::string(name, strnlen(name, std::min<std::size_t>(length, 23))), 24);
}

bool SynthEngine::copyProgram(std::int32_t destination) {
  return destination == 0;
}

bool SynthEngine::getOutputProperties(std::int32_t index, VstPinProperties* properties) {
  if (!properties || index < 0 || index >= 2 * StereoOuts() + MonoOuts()) return false;
  const int pairs = StereoOuts();
  // Pairs come first, alternating left and right, then the mono outputs. With two pairs, index 3
  // is labelled R2 and index 4 M1, each after three letters of the effect name.
  if (index < 2 * pairs) {
    std::snprintf(properties->label, sizeof properties->label, "%.3s%c%d", kEffectName, index % 2 ? 'R' : 'L',
                  index / 2 + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
  } else {
    std::snprintf(properties->label, sizeof properties->label, "%.3sM%d", kEffectName, index - 2 * pairs + 1);
    properties->flags = kVstPinIsActive;
  }
  return true;
}

bool SynthEngine::getEffectName(char* name) {
  CopyText(name, kEffectName, 32);
  return true;
}
bool SynthEngine::getProductString(char* text) {
  CopyText(text, kEffectName, 64);
  return true;
}
bool SynthEngine::getVendorString(char* text) {
  CopyText(text, "Vostrel", 64);
  return true;
}

std::int32_t SynthEngine::canDo(char* text) {
  if (!text) return -1;
  for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
    if (std::strcmp(text, yes) == 0) return 1;
  // In VST2, -1 means a definite no, while 0 would mean "don't know".
  return -1;
}

// Brings the modules to defaults between suspend and resume. The program chunk is rebuilt from
// those defaults before the program is selected, so the former program does not come back from
// programChunk_.
void SynthEngine::ResetAll() {
  suspend();
  ReinitModules();
  BuildInstrumentChunk(0, 0);
  SelectProgram(0, 0);
  resume();
}

void SynthEngine::ReinitModules() {
  const int stereo = StereoOuts(), mono = MonoOuts();
  for (auto& g : groups_)
    if (!g->members.empty()) g->members.front()->ResetToDefaults();
  midi_.ResetToDefaults();
  // The defaults also replaced the output counts, so the saved ones are put back.
  global_.Param(0, param::kGloStereoOuts)->SetValue(stereo);
  global_.Param(0, param::kGloMonoOuts)->SetValue(mono);
  AfterReinit();
  AfterLoad();
}

// Accepts the id in big-endian order, as WriteFxp stores it, or in the order LoadWord uses for
// chunk records.
bool SynthEngine::IsOwnId(const std::uint8_t (&id)[4]) const {
  const std::uint32_t big = GetBigEndian(id), little = LoadWord(id);
  return big == std::uint32_t(kUniqueId) || little == std::uint32_t(kUniqueId);
}

void SynthEngine::AfterReinit() {
  channel_.Param(0, param::kChProgram)->SetValue(0);
  channel_.Param(0, param::kChEdited)->SetValue(1);
}

void SynthEngine::SelectProgram(int channel, int program) {
  channel = ClampChannel(channel);
  if (program != 0) return;
  // Live edits are packed first, because LoadInstrumentChunk resets the rows and reads them back
  // from this chunk.
  BuildInstrumentChunk(channel, channel_.GetParam(channel, param::kChProgram));
  channel_.Param(channel, param::kChProgram)->SetValue(program);
  LoadInstrumentChunk(channel, program);
  if (channel == currentChannel_) currentProgram_ = program;
  Refresh();
}

void SynthEngine::WriteFxp(const std::string& path) {
  if (path.empty()) return;
  BuildInstrumentChunk(currentChannel_, currentProgram_);
  if (!programChunk_.Data()) return;
  // Zeroed so that unused bytes are defined, including the rest of the 28-byte name field at
  // offset 28. The header ends at byte 60, where the chunk begins.
  std::uint8_t header[60] = {};
  std::memcpy(header, "CcnK", 4);
  PutBigEndian(header + 4, 0);
  std::memcpy(header + 8, "FPCh", 4);
  PutBigEndian(header + 12, 1);
  PutBigEndian(header + 16, static_cast<std::uint32_t>(kUniqueId));
  PutBigEndian(header + 20, 1);
  PutBigEndian(header + 24, 2048);
  char name[24] = {};
  getProgramName(name);
  std::memcpy(header + 28, name, std::strlen(name));
  PutBigEndian(header + 56, static_cast<std::uint32_t>(programChunk_.Size()));
  // Written beside the target and renamed over it, so a failed write leaves the old file.
  std::string temporary = path + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return;
  std::FILE* out = fdopen(descriptor, "wb");
  if (!out) {
    ::close(descriptor);
    std::remove(temporary.c_str());
    return;
  }
  const bool written = std::fwrite(header, sizeof header, 1, out) == 1 &&
                       std::fwrite(programChunk_.Data(), programChunk_.Size(), 1, out) == 1;
  // fclose comes first in the condition so that the stream is closed even after a failed write. It
  // also reports errors from data that was still buffered.
  if (std::fclose(out) != 0 || !written) {
    std::remove(temporary.c_str());
    return;
  }
  // mkstemp creates the file for its owner alone, so the usual read permissions are set before the
  // rename.
  fchmodat(AT_FDCWD, temporary.c_str(), 0644, 0);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

bool SynthEngine::ReadFxp(const std::string& path) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff fileSize = in.tellg();
  std::uint8_t id[4] = {}, sizeBytes[4] = {};
  in.seekg(16);
  // A file that is too short or carries another id is turned away before anything changes, without
  // the refresh that ends the other paths.
  if (!in.read(reinterpret_cast<char*>(id), 4) || !IsOwnId(id)) return false;
  bool taken = false;
  in.seekg(56);
  if (in.read(reinterpret_cast<char*>(sizeBytes), 4)) {
    // The size must be nonzero and fit the signed 32-bit size of StoreProgramChunk. A file of 1060
    // bytes can hold at most 1000 after its 60-byte header.
    const std::uint32_t size = GetBigEndian(sizeBytes);
    // Only what the file holds is allocated.
    if (size != 0 && size < 0x80000000u && fileSize >= 60 && std::streamoff(size) <= fileSize - 60) {
      std::vector<std::uint8_t> chunk(size);
      in.seekg(60);
      if (in.read(reinterpret_cast<char*>(chunk.data()), size)) {
        StoreProgramChunk(channel_.GetParam(currentChannel_, param::kChProgram), chunk.data(),
                          static_cast<std::int32_t>(size));
        AfterLoad();
        taken = true;
      }
    }
  }
  Refresh();
  updateDisplay();
  return taken;
}

void SynthEngine::LoadPresetFolder(const std::string& folder, const std::vector<std::string>* names,
                                   const char* registryValue) {
  const int remembered = currentProgram_;
  SelectProgram(0, 0);
  std::string base = moduleFolder_;
  JoinPath(base, folder);
  if (base.empty()) base = folder;
  if (names) {
    // Each file is read into the same selected program, so the last one that loads is what
    // remains.
    for (const auto& name : *names) {
      std::string path = base;
      JoinPath(path, name);
      ReadFxp(path);
    }
  } else {
    std::string first;
    if (FirstFile(base, first)) {
      ReadFxp(first);
      if (registryValue) WriteSettingString(registryValue, first);
    }
  }
  startupPresetDone_ = true;
  SelectProgram(0, remembered);
}

void SynthEngine::StepPreset(int index, int direction, const std::string& current) {
  std::string next;
  // When no neighbour is found, the parameter keeps its text.
  if (FindNeighbourFile(direction, current, next, "fxp")) SetParamText(index, next.c_str());
}

void SynthEngine::StepDs3(int index, int direction, const std::string& current) {
  std::string next;
  if (FindNeighbourFile(direction, current, next, "ds3")) SetParamText(index, next.c_str());
}

void SynthEngine::SelectChannel(int channel) {
  channel = ClampChannel(channel);
  if (channel == currentChannel_) return;
  currentChannel_ = channel;
  global_.Param(0, param::kGloEditIns)->SetValue(channel);
  currentProgram_ = channel_.GetParam(channel, param::kChProgram);
  channel_.Param(channel, param::kChEdited)->SetValue(channel == 0 ? 1 : 0);
  Refresh();
}

void SynthEngine::Command(int type, int, int) {
  if (type == 42) ClearLearnedAssignment();
  Refresh();
}

void SynthEngine::SetParamText(int index, const char* text) {
  const ParamRef ref = FindAutomationParam(index);
  if (!ref.module) return;
  ref.module->SetText(ref.row, ref.param, text);
  editorNotice_.NotifyParameter(index);
  OnParamChanged(ref.row, ref.module, ref.param);
}

bool SynthEngine::AcceptsMidiChannel(int channel) {
  // Values 0 to 15 pick one MIDI channel, and 16 accepts them all.
  const int wanted = channel_.GetParam(0, param::kChInsChIdx);
  return wanted == channel || wanted == 16;
}

void SynthEngine::OnParamChanged(int row, SynthModule* module, int p) {
  if (module == &global_) {
    if (p == param::kGloEditIns) SelectChannel(global_.GetParam(0, p));
    // 4400 gives an offset of 0 and each doubling adds a quarter: 8800 gives log2(2) / 4 = 0.25.
    if (p == param::kGloTune)
      pitchOffset_ = static_cast<float>(std::log2(global_.GetParam(0, p) / 4400.0) / 4.0);
    if (p == param::kGloKeyboard) {
      // The value packs note * 1000 + velocity: 60100 is note 60 at velocity 100, while 60000 has
      // velocity 0 and becomes a note-off. Values from 200000 up send nothing.
      const int v = global_.GetParam(0, p);
      if (v < 200000) {
        const int note = std::clamp(v / 1000, 0, 127), velocity = std::clamp(v % 1000, 0, 127);
        int channel = channel_.GetParam(row, param::kChInsChIdx);
        // 16 stands for all channels and would spill into the status bits, so the note goes out on
        // channel 0.
        if (channel == 16) channel = 0;
        const std::uint8_t message[4] = {std::uint8_t((velocity > 0 ? 0x90 : 0x80) + channel),
                                         std::uint8_t(note), std::uint8_t(velocity), 0};
        // Queued instead of played here, so that process delivers it on the rendering side at the
        // start of a block.
        midiQueue_.Push(row, message);
      }
    }
  }
  if (module == &system_) SaveSystemSettings();
  if (module == &channel_ && p == param::kChSolo) {
    // Solo: the channel sounds alone; turning it off brings back every channel's own "Mute".
    if (channel_.GetParam(row, p)) {
      // The mutes are saved only when solo begins. Moving solo to another channel would otherwise
      // save the mutes that solo itself had set.
      if (soloChannel_ < 0)
        for (int c = 0; c < kChannels; ++c) savedMutes_[c] = channel_.GetParam(c, param::kChMute);
      soloChannel_ = row;
      for (int c = 0; c < kChannels; ++c) {
        channel_.Param(c, param::kChMute)->SetValue(c == row ? 0 : 1);
        if (c != row) channel_.Param(c, param::kChSolo)->SetValue(0);
      }
    } else if (soloChannel_ >= 0) {
      for (int c = 0; c < kChannels; ++c) channel_.Param(c, param::kChMute)->SetValue(savedMutes_[c]);
      soloChannel_ = -1;
    }
    Refresh();
  }
}

void SynthEngine::SaveSystemSettings() {
  SynthParamTable& table = *system_.Table();
  std::vector<std::uint8_t> record(table.RecordSize(0));
  table.WriteRecord(0, record.data());
  WriteSettingBlob("BrenwickSysGlo", record.data(), record.size());
}

bool SynthEngine::LoadSystemSettings() {
  std::vector<std::uint8_t> record;
  // With no stored settings the system parameters stay as they are.
  if (!ReadSettingBlob("BrenwickSysGlo", record)) return false;
  system_.Table()->ReadRecord(0, record.data(), record.size());
  system_.ParamChanged(0, -1);
  return true;
}

CcAction SynthEngine::ControllerId(int channel, int c, int v, std::int32_t& id) {
  id = -1;
  // Controllers 99 and 98 supply the upper and lower seven bits of an NRPN: 99 with 2, then 98
  // with 5, selects 2 * 128 + 5 = 261. They only select, so no parameter moves.
  if (c == 99) {
    nrpnNumber_ = v * 128 + nrpnNumber_ % 128;
    nrpnSelected_ = true;
    return CcAction::None;
  }
  if (c == 98) {
    nrpnNumber_ = (nrpnNumber_ & ~127) | (v & 127);
    nrpnSelected_ = true;
    return CcAction::None;
  }
  CcAction action = CcAction::Absolute;
  int number = c;
  if (c == 96 || c == 97) {
    // Data increment and decrement act on the selected NRPN; before any selection, the message's
    // own value serves as the number.
    number = nrpnSelected_ ? nrpnNumber_ : v;
    action = c == 96 ? CcAction::Increment : CcAction::Decrement;
  }
  // Channel and number share one integer: controller 7 on channel 1 gives 65543.
  id = channel * 65536 + number;
  return action;
}

void SynthEngine::ApplyControlChange(int channel, int controller, int value, double milliseconds) {
  std::int32_t id = -1;
  const CcAction action = ControllerId(channel, controller, value, id);
  if (action == CcAction::None) return;
  // Each pair takes two parameters, starting at number 2: the controller id, then the target.
  auto pairParam = [&](int pair, int which) { return midi_.Param(0, 2 + 2 * pair + which); };
  if (learnTarget_ >= 0 && midi_.GetParam(0, param::kMidiOnOff)) {
    const std::int32_t learnId = id - channel * 65536;
    int slot = -1;
    // A controller already listed is reassigned in place; otherwise the first free pair, marked
    // -1, is used. If neither exists, learning ends without an assignment.
    for (int i = 0; i < param::kMidiPairs && slot < 0; ++i)
      if (pairParam(i, 0)->Value() == learnId) slot = i;
    for (int i = 0; i < param::kMidiPairs && slot < 0; ++i)
      if (pairParam(i, 0)->Value() == -1) slot = i;
    if (slot >= 0) {
      pairParam(slot, 0)->SetValue(learnId);
      pairParam(slot, 1)->SetValue(currentChannel_ * 65536 + learnTarget_);
    }
    learnTarget_ = -1;
  }
  int pair = -1;
  for (int i = 0; i < param::kMidiPairs && pair < 0; ++i)
    if (pairParam(i, 0)->Value() == id) pair = i;
  if (pair < 0) return;
  const int target = pairParam(pair, 1)->Value();
  // The part below 65536 is the automation index: 65541 gives 5.
  const int index = target % 65536;
  if (action == CcAction::Absolute) {
    setParameter(index, static_cast<float>(value) / 127.0f);
    // Forgetting the pair makes the next increment start with a slow step.
    lastIncrementPair_ = -1;
    return;
  }
  double q = 0;
  if (lastIncrementPair_ == pair) {
    const double t = std::clamp(milliseconds - lastIncrementTime_, 1.0, 999999999.0);
    // Quick repeats speed the control up. Steps 25 ms apart or closer give 1, steps 500 ms or more
    // apart give 0, and 50 ms gives about 0.47, squared to 0.22.
    q = std::clamp((25.0 / t - 0.05) * 1.0526316, 0.0, 1.0);
    q *= q;
  }
  lastIncrementPair_ = pair;
  lastIncrementTime_ = milliseconds;
  SynthParam* p = GetAutomationParam(index);
  if (!p) return;
  const double span = std::clamp(p->Maximum() - p->Minimum(), 1, 512);
  // Moves from one part of the span when slow towards 0.05 when fast. A span of 100 goes from
  // about 0.01 to 0.05, while a span of 10 stays at about 0.1, because a step is not allowed below
  // one part.
  double step = std::clamp((1 - q) * 1.00001 / span + q * 0.05, 1.00001 / span, 1.0);
  // At least one integer step of this parameter.
  SynthParam probe = *p;
  // The probe is a copy, so trying the neighbouring value leaves the real parameter alone. The
  // small 1.001 margin keeps rounding from landing back on the old value.
  const float position = p->Position();
  probe.SetValue(p->Value() + (action == CcAction::Increment ? 1 : -1));
  step = std::max(step, std::fabs(double(probe.Position()) - position) * 1.001);
  const double next = std::clamp(position + (action == CcAction::Increment ? step : -step), 0.0, 1.0);
  setParameter(index, static_cast<float>(next));
}

// Removes the first pair aimed at the learn target on the current channel. Later pairs move down
// one place and the last is marked free, so with targets A, B and C, removing A leaves B, C and a
// free pair.
void SynthEngine::ClearLearnedAssignment() {
  const std::int32_t wanted = currentChannel_ * 65536 + learnTarget_;
  for (int i = 0; i < param::kMidiPairs; ++i) {
    if (midi_.GetParam(0, 3 + 2 * i) != wanted) continue;
    for (int j = i; j + 1 < param::kMidiPairs; ++j) {
      midi_.Param(0, 2 + 2 * j)->SetValue(midi_.GetParam(0, 2 + 2 * (j + 1)));
      midi_.Param(0, 3 + 2 * j)->SetValue(midi_.GetParam(0, 3 + 2 * (j + 1)));
    }
    midi_.Param(0, 2 + 2 * (param::kMidiPairs - 1))->SetValue(-1);
    midi_.Param(0, 3 + 2 * (param::kMidiPairs - 1))->SetValue(-1);
    return;
  }
}

void SynthEngine::AfterLoadReset() {
  for (int c = 0; c < kChannels; ++c) {
    channel_.Param(c, param::kChInsChIdx)->SetValue(16);
    channel_.Param(c, param::kChProgram)->SetValue(0);
    channel_.Param(c, param::kChOutput)->SetValue(0);
    channel_.Param(c, param::kChMute)->SetValue(0);
    channel_.Param(c, param::kChSolo)->SetValue(0);
    if (programModule_)
      for (int p = param::kLfo0Mono; p <= param::kLfo2Mono; ++p) programModule_->Param(c, p)->SetValue(0);
    if (channelInstrument_) {
      ChorusModule& chorus = channelInstrument_->chorus;
      chorus.Param(c, param::kChorusOffOn)->SetValue(1);
      chorus.Param(c, param::kChorusTimeSpread)->SetValue(30);
      chorus.Param(c, param::kChorusSpeedSpread)->SetValue(30);
      chorus.Param(c, param::kChorusMode)->SetValue(1);
      chorus.Param(c, param::kChorusInvert)->SetValue(0);
    }
  }
  for (auto& g : groups_)
    if (g->tag == Tag("VD01") && !g->members.empty()) g->members.front()->SetParam(0, param::kDistType, 0);
  // Runs last and so replaces the 0 set in the loop above: channel c goes to output c.
  for (int c = 0; c < kChannels; ++c) channel_.Param(c, param::kChOutput)->SetValue(c);
}

}  // namespace sorv::synth
