#pragma once
// Connects the track effects, the voice filter and the equaliser to the units that call them: the mix
// block's hooks (RunTrackEffect, RunVoiceFilter, ProcessTrackEQ, TrackNeedsFloatPass), the player's
// per-tick calls, and the module readers' view of the effect table.
#include <cstdint>

#include "tracker/engine/player.h"
#include "tracker/song/module_file_host.h"

namespace sorv {

// Called at start-up (and by tests and offline tools) before any output opens, after InitTrackEffects and
// InitVoiceFilters have filled the routine tables.
void InstallTrackEffectHooks();

// The player's calls into the track effects and the voice filter, on the play position. The start-up
// installs one with InstallPlayerNeighbours, or a subclass that adds the plug-in automation and MIDI output.
class TrackEffectPlayerNeighbours : public PlayerNeighbours {
 public:
  void AutomateTrackEffects() override;
  void UpdateVoiceFilters() override;
  void ModulateTrackEffect(int track) override;
  void FilterEnvelopeTick(int track, int voice) override;
  void VoiceFilterTick(int track, int voice, std::uint8_t filter_index) override;
  bool FindTrackEffect(std::uint16_t id, std::uint8_t& index, std::uint32_t& flags) override;
  void TrackEffectDeselected(std::uint8_t effect, int track) override;
  void TrackEffectSelected(std::uint8_t effect, int track) override;
  void UpdateTrackEffect(int track, std::uint32_t changed) override;
  void ClearTrackEffectModulation() override;
};

// The effect table and the settings updates as the module readers reach them (SetTrackEffectHost).
class EngineTrackEffectHost : public TrackEffectHost {
 public:
  std::uint32_t EffectId(int index) override;
  std::uint32_t EffectFlags(int index) override;
  void SelectEffect(int index, int track) override;
  void RecallTrackEffectParams(int track) override;
  void UpdateTrackEffect(int track, std::uint32_t changed) override;
  void UpdateTrackRouting() override;
};

}  // namespace sorv
