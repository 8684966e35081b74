/*
 * Gives the song's track, play-switch, filter and automation tables their storage, all zeroed at
 * start, so tracks begin off at volume 0 and no envelope block is attached.
 */
#include "tracker/song/track_model.h"

namespace sorv {

std::array<ShortString<30>, kTrackSlots> TrackNames{};
std::array<TTrackSettings, kTrackSlots> Tracks{};
std::array<TTrackEQ, kTrackSlots> TrackEQ{};
std::array<bool, kTrackSlots> TrackEQOn{};
std::array<bool, kTrackSlots> TrackEffectOn{};
std::uint16_t TrackEffectParams[kTrackSlots][kTrackEffectSlots][kTrackEffectParamCount]{};

std::array<TPlayFlags, 256> InstrumentPlayFlags{};
std::array<TPlayFlags, 256> SamplePlayFlags{};
OffsetArray<std::array<TPlayFlags, 16>, 1, 128> XMSamplePlayFlags{};
std::array<bool, 256> InstrumentOn{};
std::array<bool, 256> SampleOn{};
OffsetArray<std::array<bool, 16>, 1, 128> XMSampleOn{};

std::array<TInstrumentFilter, 256> InstrumentFilters{};

// Envelopes is a raw pointer, so clearing or overwriting an entry does not free the block it
// pointed to.
TAutomationTarget AutomationTable[256][kAutomationTargets]{};
std::uint8_t AutomationEffectIndex[256][kTrackSlots]{};
std::int32_t AutomationParamMaps[kPluginSlots][kAutomationEnvelopesPerTarget]{};

}  // namespace sorv
