/*
 * Turns a plug-in's current program or whole bank into a byte image and back. Saving builds the
 * image in memory, then hands it to WriteFileReplacing in one go. Loading reads the file whole and
 * checks the magic, unique id and count before the form tag picks the parameter or chunk path.
 * Banks in parameter form step the plug-in through its programs, so both directions reselect the
 * starting program at the end.
 */
#include "tracker/engine/plugins/preset_files.h"

#include <algorithm>
#include <vector>

#include "tracker/song/byte_stream.h"

namespace sorv {

namespace {

constexpr std::size_t kNameBytes = 28;
constexpr std::size_t kBankSpare = 128;
// Six 4-byte fields come before the count in WriteHeader, 6 * 4 = 24; the bank loader skips them
// and then reads the count itself.
constexpr std::size_t kProgramHeader = 24;

// The count is the number of programs in a bank and of parameters in a single program.
void WriteHeader(ByteWriter& out, std::string_view form, const TVSTPlugin& plugin, std::int32_t count) {
  out.Bytes("CcnK");
  out.U32BE(0);
  out.Bytes(form);
  out.U32BE(1);
  out.I32BE(plugin.uIDi);
  out.I32BE(plugin.Version);
  out.I32BE(count);
}

// The name cut to 27 characters with its terminating zero.
void WriteName(ByteWriter& out, const std::string& name) {
  out.Name(name.substr(0, kNameBytes - 1), kNameBytes);
}

void WriteProgramData(ByteWriter& out, TVSTPlugin& plugin, int count) {
  WriteName(out, plugin.GetProgramName());
  for (int k = 0; k < count; ++k) out.F32BE(static_cast<float>(plugin.GetParameter(k)));
}

// A null chunk pointer goes out as length 0 with no bytes after it, a record that ReadChunk
// refuses.
void WriteChunk(ByteWriter& out, TVSTPlugin& plugin, bool preset) {
  void* data = nullptr;
  const int size = plugin.GetChunk(data, preset);
  out.I32BE(data != nullptr ? size : 0);
  if (data != nullptr && size > 0)
    out.Bytes(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                            static_cast<std::size_t>(size)));
}

// Values beyond the plug-in's own parameters are read past, never set.
void ReadProgramData(ByteReader& in, TVSTPlugin& plugin, std::uint32_t count) {
  const std::string name = in.Name(kNameBytes);
  if (in.Failed()) return;
  plugin.SetProgramName(name);
  // Cast directly, a negative count would become a huge unsigned limit, so it is raised to 0
  // first.
  const std::uint32_t params = static_cast<std::uint32_t>(std::max(plugin.GetNumParams(), 0));
  // With 5 values in the file and 3 parameters, indices 3 and 4 are still read, which leaves a
  // bank's reader at the start of its next program.
  for (std::uint32_t k = 0; k < count; ++k) {
    const float value = in.F32BE();
    if (in.Failed()) return;
    if (k < params) plugin.SetParameter(static_cast<int>(k), value);
  }
}

bool ReadChunk(ByteReader& in, TVSTPlugin& plugin, bool preset) {
  const std::uint32_t size = in.U32BE();
  // The length is held to the bytes left before the view is taken, and to INT32_MAX because
  // SetChunk takes an int.
  if (in.Failed() || size == 0 || size > in.Remaining() || size > INT32_MAX) return false;
  const std::span<const std::uint8_t> chunk = in.View(size);
  plugin.SetChunk(chunk.data(), static_cast<int>(chunk.size()), preset);
  return true;
}

}  // namespace

bool SavePluginPresetFile(const std::filesystem::path& file, TVSTPlugin* plugin, bool bank,
                          std::string& error) {
  if (plugin == nullptr) return false;
  const bool chunks = plugin->EffectOptions.Has(TEffOption::ProgramChunks);
  ByteWriter out;
  if (bank && chunks) {
    WriteHeader(out, "FBCh", *plugin, plugin->numPrograms);
    out.Zeros(kBankSpare);
    WriteChunk(out, *plugin, false);
  } else if (bank) {
    WriteHeader(out, "FxBk", *plugin, plugin->numPrograms);
    out.Zeros(kBankSpare);
    if (plugin->numPrograms > 0) {
      // The getters answer for the selected program, so each program is selected before its record
      // is written.
      const int current = plugin->GetProgramNr();
      for (int i = 0; i < plugin->numPrograms; ++i) {
        plugin->SetProgramNr(i);
        const int count = plugin->GetNumParams();
        WriteHeader(out, "FxCk", *plugin, count);
        WriteProgramData(out, *plugin, count);
      }
      plugin->SetProgramNr(current);
    }
  } else if (chunks) {
    WriteHeader(out, "FPCh", *plugin, plugin->GetNumParams());
    WriteName(out, plugin->GetProgramName());
    WriteChunk(out, *plugin, true);
  } else {
    const int count = plugin->GetNumParams();
    WriteHeader(out, "FxCk", *plugin, count);
    WriteProgramData(out, *plugin, count);
  }
  return WriteFileReplacing(file, out.Data(), error);
}

bool LoadPluginPresetFile(const std::filesystem::path& file, TVSTPlugin* plugin, bool bank) {
  if (plugin == nullptr) return false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(file, bytes, error)) return false;
  ByteReader in(bytes);
  const std::span<const std::uint8_t> magic = in.View(4);
  if (magic.size() != 4 || std::string(magic.begin(), magic.end()) != "CcnK") return false;
  in.Skip(4);  // byte size
  const std::span<const std::uint8_t> form_bytes = in.View(4);
  in.Skip(4);  // format version
  const std::int32_t id = in.I32BE();
  in.Skip(4);  // plug-in version
  const std::uint32_t count = in.U32BE();
  if (in.Failed() || id != plugin->uIDi || count > INT32_MAX) return false;
  const std::string form(form_bytes.begin(), form_bytes.end());
  // The count says nothing about a chunk, so a chunk plug-in without parameters still reads its own files.
  const bool parameter_form = form == "FxCk" || form == "FxBk";
  if (parameter_form && count == 0) return false;

  if (form == "FxCk") {
    if (bank) return false;
    ReadProgramData(in, *plugin, count);
    return true;
  }
  if (form == "FxBk") {
    if (!bank) return false;
    const int current = plugin->GetProgramNr();
    in.Skip(kBankSpare);
    // A file of 16 programs loaded into a plug-in with 8 stops after 8; a negative numPrograms
    // counts as 0.
    const std::uint32_t programs =
        std::min<std::uint32_t>(count, static_cast<std::uint32_t>(std::max(plugin->numPrograms, 0)));
    for (std::uint32_t i = 0; i < programs && in.Ok(); ++i) {
      in.Skip(kProgramHeader);
      const std::uint32_t params = in.U32BE();
      // Tested before SetProgramNr, so a file that ends inside a record header does not select
      // another program.
      if (in.Failed()) break;
      plugin->SetProgramNr(static_cast<int>(i));
      ReadProgramData(in, *plugin, params);
    }
    // Also reached after a break, so a file cut short still gives the selection back.
    plugin->SetProgramNr(current);
    return true;
  }
  const bool program_chunk = form == "FPCh";
  // FPCh asked for as a bank compares true with true, and FBCh asked for as a program false with
  // false; both are refused.
  if (!plugin->EffectOptions.Has(TEffOption::ProgramChunks) || program_chunk == bank) return false;
  if (program_chunk) {
    const std::string name = in.Name(kNameBytes);
    if (in.Failed()) return false;
    plugin->SetProgramName(name);
  } else {
    in.Skip(kBankSpare);
  }
  return ReadChunk(in, *plugin, program_chunk);
}

}  // namespace sorv
