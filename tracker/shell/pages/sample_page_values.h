#pragma once
// The texts and values of the sample pages' edits, without widgets: the panning texts of both modes, the
// finetune text, the octave arrows, the tempo synchronisation's beats and BPM, and the names the save
// dialog proposes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

inline constexpr int kDefaultSamplesPerBeat = 21168;

// Module mode (-128 "P", -127..-1 "L<n>", 0 "MID", 1..127 "R<n>"): the text of a panning, and the panning
// a typed text gives (none: the panning stays).
std::string PanText(int pan);
std::optional<int> ParsePanText(std::string_view text);
// FT2 mode (0..255, 128 the middle).
std::string FT2PanText(int pan);
std::optional<int> ParseFT2PanText(std::string_view text);
// "+5", "-3".
std::string FinetuneText(int finetune);
std::optional<int> ParseFinetuneText(std::string_view text);
// The octave arrows: 12 up or down, kept in 1..96.
int OctaveStep(int note, bool up);
// A typed note name ("c#4") as its note 1..96.
std::optional<int> ParseNoteText(std::string_view text);

// The length the beats measure: the loop when there is one, else the whole sample; 0 for none.
std::uint32_t MeasuredFrames(std::uint8_t loop_type, std::uint32_t loop_start, std::uint32_t loop_end,
                             std::uint32_t frames);
// Samples per beat from a number of beats or from a BPM (at least 1), and the texts that follow, with four
// decimals.
std::uint32_t SamplesPerBeatForBeats(std::uint32_t length, double beats);
std::uint32_t SamplesPerBeatForBpm(std::uint32_t rate, double bpm);
std::string BpmText(std::uint32_t rate, std::uint32_t samples_per_beat);
std::string BeatsText(std::uint32_t length, std::uint32_t samples_per_beat);

// What the save dialog proposes: a file name and the filter index (1 ".vqs", 2 ".wav", 3 ".aif", 4 ".iff").
struct SaveProposal {
  std::string FileName;
  int FilterIndex = 1;
  bool operator==(const SaveProposal&) const = default;
};
SaveProposal ProposeSampleSave(std::string_view linked_file, std::string_view sample_name);
// After the dialog: a name without extension gets the filter's.
std::string WithSaveExtension(const std::string& file, int filter_index);

}  // namespace sorv
