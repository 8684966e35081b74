#pragma once
// The three-band equaliser of every bus (low shelf, mid band, high shelf), run by the mixer in its float
// pass after the bus's plug-ins, and the 64-value spectrum that the pattern view draws behind a track's
// equaliser curve. Also the test that tells the mixer whether a bus needs the float pass at all.
//
// Threads: ProcessTrackEQ runs on a mixing thread inside the mix block; two buses may run at once on the two
// pairs of work buffers, each with its own states. The gains are read without a lock: a chunk takes a copy.
#include <array>
#include <cstdint>
#include <span>

#include "tracker/song/track_model.h"

namespace sorv {

inline constexpr int kSpectrumBins = 64;
inline constexpr std::int32_t kMinEqualiserRate = 44100;
inline constexpr int kDisplaySwitchSpectrum = 9;
inline constexpr int kTrackDisplayEqualiser = 2;

// One channel's filter state, 17 Singles in the order the program keeps them.
struct TEQChannelState {
  float HighBoost;
  float HighCut[3];  // y1, y2, y3
  float LowBoost;
  float LowCutBand;
  float LowCutLow;
  float MidBoost[3];  // y1, y2, y3
  float MidCutL1;
  float MidCutL2;
  float MidCutH1;
  float MidCutH2;
  float LastLowGain;
  float LastMidGain;
  float LastHighGain;
};
static_assert(sizeof(TEQChannelState) == 17 * sizeof(float));

extern std::array<std::array<TEQChannelState, 2>, kTrackSlots> EQStates;                // [bus][left, right]
extern std::array<std::array<std::int16_t, kSpectrumBins>, kTrackSlots> TrackSpectrum;  // 0..100 percent

// What the equaliser needs of the pattern view and of the plug-in slots. Defaults: no equaliser curves
// shown, no plug-ins.
class EqualiserNeighbours {
 public:
  virtual ~EqualiserNeighbours() = default;
  virtual int TrackDisplayMode() { return 0; }
  virtual int FirstTrack() { return 0; }
  virtual int LastVisibleTrack() { return 0; }
  // A plug-in slot routed to the bus holds a plug-in that is present, active and not paused.
  virtual bool BusHasActivePlugin(int /*bus*/) { return false; }
};
EqualiserNeighbours& EqualiserPeers();
void InstallEqualiserNeighbours(EqualiserNeighbours* neighbours);

float DbToLinear(float db);
bool TrackNeedsFloatPass(int bus);
// Equalises `frames` frames of work buffer pair `pair` (0 or 1) for the bus and takes its spectrum.
void ProcessTrackEQ(int bus, TEQChannelState& left, TEQChannelState& right, int pair, int frames,
                    const TTrackEQ& eq);
// In-place radix-2 transform of n complex values (re, im interleaved); n a power of two, sign +1 or -1.
void FFT(std::span<float> data, int n, int sign);
// Every bus's filter states to zero (the track mask update does it).
void ClearEQStates();

}  // namespace sorv
