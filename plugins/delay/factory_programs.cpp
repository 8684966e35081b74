/*
 * Holds the delay's factory programs as constant data and hands them out through two accessors. A
 * program is a name plus the settings that differ from the defaults, so the row with an empty list
 * stands for the defaults themselves. Rows that use both delay lines start with one of two macros,
 * which expand into several settings in place and are undefined again after the table. The shorter
 * bank keeps no settings of its own: its entries are zero-based positions in the large table, so
 * the order of the rows is part of the data.
 */
#include "plugins/delay/factory_programs.h"

namespace dravelin {
namespace {

// Flag bits: 64 beats, 32 two lines, 16 sustain loop.
constexpr double kBeatsTwoLines = 96;
// The two lines panned apart, as the ping-pong programs have them.
#define PING_PONG {"Flags", kBeatsTwoLines}, {"Fdbk sep.", 1.0}, {"Tap 1 pan", -0.5}, {"D1 pan", -1.0}, {"D2 pan", 1.0}
// Expands to three complete entries joined by commas, with no trailing comma, so it can only stand
// inside a settings list. The flag value 96 is 64 + 32: times in beats and both lines on. Unlike
// the ping-pong set it leaves "Fdbk sep." out, so a row can give it once itself: Oscibratonance 2
// adds 0.3 and Yellow engine 0.5. Tone fascination 3 adds cutoffs of 440 and 554.37, a ratio of
// 1.26 or four equal-tempered semitones, so its two lines ring a major third apart at opposite
// ends of the pan range.
#define TWO_LINES {"Flags", kBeatsTwoLines}, {"D1 pan", -1.0}, {"D2 pan", 1.0}

// Waveform numbers: 0 Sine, 1 Triangle, 2 Square, 3 Ramp Up, 7 Random, 8 Brown Noise, 9 Red Noise.
const std::vector<FactoryProgram> kPrograms = {
    {"Simple delay - 3/4 beat", {}},
    {"Simple delay - Damped",
     {{"D1 filt type", 0}, {"D1 filt cutoff", 2000}, {"D1 HS cutoff", 2000}, {"D1 HS level", 0.5}}},
    {"Simple delay - Light and air",
     {{"D1 time", 0.5}, {"D1 fdbk", 0.4}, {"D1 level", 0.7}, {"D1 filt type", 1}, {"D1 filt cutoff", 600}}},
    {"Simple delay - Disto", {{"D1 fdbk", 0.6}, {"D1 disto lvl", 0.5}}},
    {"Simple delay - LPF LFO",
     {{"D1 fdbk", 0.6}, {"D1 filt type", 0}, {"D1 filt cutoff", 1500}, {"D1 filt reso", 4.0},
      {"D1 filt cutoff LFO Per", 4}, {"D1 filt cutoff LFO Amt", 0.8}}},
    {"Simple delay - Long tail",
     {{"D1 time", 1.5}, {"D1 fdbk", 0.75}, {"D1 filt type", 0}, {"D1 filt cutoff", 3000}, {"D1 HS level", 0.7}}},
    {"Ping-pong delay - 3/4 beat", {PING_PONG}},
    {"Ping-pong delay - 1/4 beat", {PING_PONG, {"D1 time", 0.25}, {"D2 time", 0.25}}},
    {"Predelays 1/4",
     {{"D1 fdbk", 0}, {"Tap 2 time", 0.25}, {"Tap 2 level", 0.7}, {"Tap 2 pan", -0.6}, {"Tap 3 time", 0.5},
      {"Tap 3 level", 0.5}, {"Tap 3 pan", 0.6}, {"Tap 4 time", 0.75}, {"Tap 4 level", 0.35}}},
    {"Predelays 1/2 + Delay 3/4",
     {{"Tap 2 time", 0.5}, {"Tap 2 level", 0.6}, {"Tap 2 pan", -0.5}, {"Tap 3 time", 1.0}, {"Tap 3 level", 0.4},
      {"Tap 3 pan", 0.5}}},
    {"Vibrato",
     {{"D1 fdbk", 0}, {"Tap 1 time", 0.03}, {"Tap 1 time LFO Per", 0.5}, {"Tap 1 time LFO Amt", 0.5}}},
    {"Human touch",
     {{"D1 fdbk", 0.4}, {"D1 time LFO Per", 2}, {"D1 time LFO Amt", 0.02}, {"D1 time LFO WF", 8},
      {"D1 pan LFO Amt", 0.3}}},
    // A ramp that lengthens the delay by two samples per sample plays the repeats backwards.
    {"Reverse - 2 beats",
     {{"D1 time", 2}, {"D1 fdbk", 0.3}, {"D1 time LFO Per", 2}, {"D1 time LFO Amt", 1}, {"D1 time LFO WF", 3}}},
    {"Reverse - 1 beat",
     {{"D1 time", 1}, {"D1 fdbk", 0.3}, {"D1 time LFO Per", 1}, {"D1 time LFO Amt", 1}, {"D1 time LFO WF", 3}}},
    {"Reverse - 1/2 beat",
     {{"D1 time", 0.5}, {"D1 fdbk", 0.3}, {"D1 time LFO Per", 0.5}, {"D1 time LFO Amt", 1},
      {"D1 time LFO WF", 3}}},
    {"Reverse - 1/4 beat",
     {{"D1 time", 0.25}, {"D1 fdbk", 0.3}, {"D1 time LFO Per", 0.25}, {"D1 time LFO Amt", 1},
      {"D1 time LFO WF", 3}}},
    {"Chorus - Light",
     {{"D1 fdbk", 0}, {"Tap 1 time", 0.04}, {"Tap 1 time LFO Per", 4}, {"Tap 1 time LFO Amt", 0.2},
      {"Tap 1 pan", -0.6}, {"Tap 2 time", 0.05}, {"Tap 2 level", 0.7}, {"Tap 2 pan", 0.6},
      {"Tap 2 time LFO Per", 3}, {"Tap 2 time LFO Amt", 0.25}, {"Predly lvl", 1.0}}},
    {"Chorus - Medium",
     {{"D1 fdbk", 0}, {"Tap 1 time", 0.04}, {"Tap 1 time LFO Per", 4}, {"Tap 1 time LFO Amt", 0.4},
      {"Tap 1 pan", -0.7}, {"Tap 2 time", 0.05}, {"Tap 2 level", 0.8}, {"Tap 2 pan", 0.7},
      {"Tap 2 time LFO Per", 3}, {"Tap 2 time LFO Amt", 0.45}}},
    {"Chorus - Heavy",
     {{"D1 fdbk", 0}, {"Tap 1 time", 0.05}, {"Tap 1 time LFO Per", 4}, {"Tap 1 time LFO Amt", 0.7},
      {"Tap 1 pan", -0.8}, {"Tap 2 time", 0.06}, {"Tap 2 level", 0.9}, {"Tap 2 pan", 0.8},
      {"Tap 2 time LFO Per", 3}, {"Tap 2 time LFO Amt", 0.7}, {"Tap 3 time", 0.07}, {"Tap 3 level", 0.6},
      {"Tap 3 time LFO Per", 5}, {"Tap 3 time LFO Amt", 0.6}}},
    {"Chorus - Fast",
     {{"D1 fdbk", 0}, {"Tap 1 time", 0.04}, {"Tap 1 time LFO Per", 0.5}, {"Tap 1 time LFO Amt", 0.3},
      {"Tap 1 pan", -0.6}, {"Tap 2 time", 0.05}, {"Tap 2 level", 0.7}, {"Tap 2 pan", 0.6},
      {"Tap 2 time LFO Per", 0.75}, {"Tap 2 time LFO Amt", 0.3}}},
    {"Flanger - Slow",
     {{"D1 time", 1.0 / 128}, {"D1 fdbk", 0.7}, {"D1 level", 0.7}, {"D1 time LFO Per", 8},
      {"D1 time LFO Amt", 0.5}}},
    {"Flanger - Fast",
     {{"D1 time", 1.0 / 128}, {"D1 fdbk", 0.7}, {"D1 level", 0.7}, {"D1 time LFO Per", 1},
      {"D1 time LFO Amt", 0.5}}},
    {"Random phaser 1",
     {{"D1 time", 1.0 / 128}, {"D1 fdbk", 0.5}, {"D1 filt reso", 8}, {"D1 filt Q", 2},
      {"D1 filt cutoff LFO Per", 0.5}, {"D1 filt cutoff LFO Amt", 0.8}, {"D1 filt cutoff LFO WF", 7}}},
    {"Random phaser 2",
     {TWO_LINES, {"D1 time", 1.0 / 128}, {"D2 time", 1.0 / 64}, {"D1 fdbk", 0.5}, {"D2 fdbk", 0.5},
      {"D1 filt reso", 8}, {"D2 filt reso", 8}, {"D1 filt cutoff LFO Per", 2}, {"D1 filt cutoff LFO Amt", 0.8},
      {"D1 filt cutoff LFO WF", 9}, {"D2 filt cutoff LFO Per", 3}, {"D2 filt cutoff LFO Amt", 0.8},
      {"D2 filt cutoff LFO WF", 9}}},
    {"Tone fascination 1",
     {{"D1 time", 0.25}, {"D1 fdbk", 0.8}, {"D1 filt cutoff", 440}, {"D1 filt reso", 16}, {"D1 filt Q", 8}}},
    {"Tone fascination 2 - Vibrato",
     {{"D1 time", 0.25}, {"D1 fdbk", 0.8}, {"D1 filt cutoff", 440}, {"D1 filt reso", 16}, {"D1 filt Q", 8},
      {"D1 time LFO Per", 0.25}, {"D1 time LFO Amt", 0.01}}},
    {"Tone fascination 3 - Major third",
     {TWO_LINES, {"D1 time", 0.25}, {"D2 time", 0.25}, {"D1 fdbk", 0.8}, {"D2 fdbk", 0.8},
      {"D1 filt cutoff", 440}, {"D2 filt cutoff", 554.37}, {"D1 filt reso", 16}, {"D2 filt reso", 16},
      {"D1 filt Q", 8}, {"D2 filt Q", 8}}},
    {"Tone fascination 4 - Minor third",
     {TWO_LINES, {"D1 time", 0.25}, {"D2 time", 0.25}, {"D1 fdbk", 0.8}, {"D2 fdbk", 0.8},
      {"D1 filt cutoff", 440}, {"D2 filt cutoff", 523.25}, {"D1 filt reso", 16}, {"D2 filt reso", 16},
      {"D1 filt Q", 8}, {"D2 filt Q", 8}}},
    // The second line's square LFO steps its resonance between the minor and the major third.
    {"Tone fascination 5 - Min/maj",
     {TWO_LINES, {"D1 time", 0.25}, {"D2 time", 0.25}, {"D1 fdbk", 0.8}, {"D2 fdbk", 0.8},
      {"D1 filt cutoff", 440}, {"D2 filt cutoff", 538.6}, {"D1 filt reso", 16}, {"D2 filt reso", 16},
      {"D1 filt Q", 8}, {"D2 filt Q", 8}, {"D2 filt cutoff LFO Per", 4}, {"D2 filt cutoff LFO Amt", 0.0208},
      {"D2 filt cutoff LFO WF", 2}}},
    {"Dirty hamster",
     {{"D1 time", 0.125}, {"D1 fdbk", 0.6}, {"D1 disto type", 1}, {"D1 disto lvl", 0.8}, {"D1 filt type", 1},
      {"D1 filt cutoff", 800}}},
    {"Dirty fold - Slow wave",
     {{"D1 fdbk", 0.6}, {"D1 disto type", 0.5}, {"D1 disto lvl", 0.6}, {"D1 disto lvl LFO Per", 8},
      {"D1 disto lvl LFO Amt", 0.8}}},
    {"Oscibratonance",
     {{"D1 time", 0.125}, {"D1 fdbk", 0.85}, {"D1 filt reso", 8}, {"D1 filt Q", 4}, {"D1 filt cutoff LFO Per", 1},
      {"D1 filt cutoff LFO Amt", 0.5}}},
    {"Oscibratonance 2",
     {TWO_LINES, {"D1 time", 0.125}, {"D2 time", 0.1875}, {"D1 fdbk", 0.85}, {"D2 fdbk", 0.85},
      {"Fdbk sep.", 0.3}, {"D1 filt reso", 8}, {"D2 filt reso", 8}, {"D1 filt Q", 4}, {"D2 filt Q", 4},
      {"D1 filt cutoff LFO Per", 1}, {"D1 filt cutoff LFO Amt", 0.5}, {"D2 filt cutoff LFO Per", 1.5},
      {"D2 filt cutoff LFO Amt", 0.5}}},
    {"Yellow engine",
     {TWO_LINES, {"D1 time", 0.5}, {"D2 time", 0.375}, {"D1 fdbk", 0.7}, {"D2 fdbk", 0.7}, {"Fdbk sep.", 0.5},
      {"Fdbk sep. LFO Per", 2}, {"Fdbk sep. LFO Amt", 1}, {"D1 disto lvl", 0.4}, {"D2 disto lvl", 0.4},
      {"D2 disto type", 1}, {"D1 time LFO Per", 8}, {"D1 time LFO Amt", 0.05}, {"D1 filt type", 0},
      {"D1 filt cutoff", 2500}, {"D2 filt type", 1}, {"D2 filt cutoff", 300}}},
};

#undef PING_PONG
#undef TWO_LINES

// Zero-based rows of kPrograms, in the order the small bank shows them: 0 is the plain 3/4 beat
// delay, 6 its ping-pong form, 3 the distorted one, 10 the vibrato, 12 the two-beat reverse, 17
// the medium chorus, 24 the first tone fascination and 29 the dirty hamster. A row inserted or
// removed above one of these shifts what the number selects without any compile error, so this
// list has to be updated together with the table. Each number must stay below the row count, 34,
// since nothing here checks it.
const std::vector<int> kDefaultBank = {0, 6, 3, 10, 12, 17, 24, 29};

}  // namespace

// Returns the table itself, not a copy, so the reference stays valid until the program shuts down.
// The vectors are filled during static initialisation of this source file; a static object in
// another file must not call this from its own constructor, because the order between files is not
// fixed. Parameter names are plain text that the compiler cannot check, so a misspelt one only
// shows up where it is looked up.
const std::vector<FactoryProgram>& static_programs() { return kPrograms; }
// Returns positions, not programs: a caller reads default_bank_programs()[1], gets 6, and takes
// static_programs()[6], "Ping-pong delay - 3/4 beat". The same start-up restriction applies as for
// the table.
const std::vector<int>& default_bank_programs() { return kDefaultBank; }

}  // namespace dravelin
