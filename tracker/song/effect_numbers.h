#pragma once
// Effect numbers as the pattern cells store them: the module-mode command numbers (cell byte 4), the
// Impulse Tracker letter numbers carried by command 16, and the FastTracker effect numbers carried by command
// 0 or, in FT2 mode, by the cell's effect byte. The timing measurement, the player and the pattern editor all
// read cells through these numbers.
#include <cstdint>

namespace sorv {

// ---- Module-mode effect commands (the cell's command byte) --------------------------------------------

inline constexpr std::uint8_t kCmdFastTracker = 0;  // hi = FastTracker effect, lo = its parameter
inline constexpr std::uint8_t kCmdPortamentoUp = 1;
inline constexpr std::uint8_t kCmdPortamentoDown = 2;
inline constexpr std::uint8_t kCmdGlissando = 3;
inline constexpr std::uint8_t kCmdVibrato = 4;
inline constexpr std::uint8_t kCmdTremolo = 7;
inline constexpr std::uint8_t kCmdSetPanningPolarity = 8;
inline constexpr std::uint8_t kCmdSetOffset = 9;
inline constexpr std::uint8_t kCmdSetVolume = 12;
inline constexpr std::uint8_t kCmdSetTempoLpbTicks = 15;
inline constexpr std::uint8_t kCmdImpulseTracker = 16;  // hi = letter number, lo = its parameter
inline constexpr std::uint8_t kCmdWeird = 29;
inline constexpr std::uint8_t kCmdSetCutoffResonance = 32;
inline constexpr std::uint8_t kCmdSetAttackDecay = 33;
inline constexpr std::uint8_t kCmdSetCutoffResoAttackDecay = 34;
inline constexpr std::uint8_t kCmdReverse = 36;
inline constexpr std::uint8_t kCmdSetTrackVolume = 128;
inline constexpr std::uint8_t kCmdSetMasterVolume = 129;
inline constexpr std::uint8_t kCmdSetSyncOffset = 144;
inline constexpr std::uint8_t kCmdSetFineOffset = 145;
inline constexpr std::uint8_t kCmdSetOffsetDelay = 157;
inline constexpr std::uint8_t kCmdSendMidiCC = 204;
inline constexpr std::uint8_t kCmdSetTrackEffect = 240;
inline constexpr std::uint8_t kCmdSetTrackParameter1 = 241;  // 241 to 248: parameters 1 to 8
inline constexpr std::uint8_t kCmdSetTrackParameter8 = 248;
inline constexpr std::uint8_t kCmdSetTrackOutput = 249;
inline constexpr std::uint8_t kCmdVisualEffect = 255;

// ---- Impulse Tracker letters (command 16's high parameter byte, A = 1 .. Z = 26) ------------------------

constexpr std::uint8_t ITLetter(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

inline constexpr std::uint8_t kITLetterCount = 27;  // entry 0 and the letters 1 to 26
inline constexpr std::uint8_t kITSetSpeed = ITLetter('A');
inline constexpr std::uint8_t kITPositionJump = ITLetter('B');
inline constexpr std::uint8_t kITPatternBreak = ITLetter('C');
inline constexpr std::uint8_t kITVolumeSlide = ITLetter('D');
inline constexpr std::uint8_t kITPortamentoDown = ITLetter('E');
inline constexpr std::uint8_t kITPortamentoUp = ITLetter('F');
inline constexpr std::uint8_t kITTonePortamento = ITLetter('G');
inline constexpr std::uint8_t kITVibrato = ITLetter('H');
inline constexpr std::uint8_t kITTremor = ITLetter('I');
inline constexpr std::uint8_t kITArpeggio = ITLetter('J');
inline constexpr std::uint8_t kITVibratoVolumeSlide = ITLetter('K');
inline constexpr std::uint8_t kITTonePortaVolumeSlide = ITLetter('L');
inline constexpr std::uint8_t kITTrackVolume = ITLetter('M');
inline constexpr std::uint8_t kITTrackVolumeSlide = ITLetter('N');
inline constexpr std::uint8_t kITSampleOffset = ITLetter('O');
inline constexpr std::uint8_t kITPanningSlide = ITLetter('P');
inline constexpr std::uint8_t kITRetrigger = ITLetter('Q');
inline constexpr std::uint8_t kITTremolo = ITLetter('R');
inline constexpr std::uint8_t kITSpecial = ITLetter('S');
inline constexpr std::uint8_t kITTempo = ITLetter('T');
inline constexpr std::uint8_t kITGlobalVolume = ITLetter('V');
inline constexpr std::uint8_t kITGlobalVolumeSlide = ITLetter('W');
inline constexpr std::uint8_t kITSetPanning = ITLetter('X');
inline constexpr std::uint8_t kITFilter = ITLetter('Z');

// Sub-commands of S (the high nibble of its parameter).
inline constexpr std::uint8_t kITSVibratoWave = 0x3;
inline constexpr std::uint8_t kITSTremoloWave = 0x4;
inline constexpr std::uint8_t kITSFinePatternDelay = 0x6;
inline constexpr std::uint8_t kITSNewNoteAction = 0x7;
inline constexpr std::uint8_t kITSSetPanning = 0x8;
inline constexpr std::uint8_t kITSSurround = 0x9;
inline constexpr std::uint8_t kITSPatternLoop = 0xB;
inline constexpr std::uint8_t kITSNoteCut = 0xC;
inline constexpr std::uint8_t kITSNoteDelay = 0xD;
inline constexpr std::uint8_t kITSPatternDelay = 0xE;

// ---- FastTracker effects (0-9, then A = 10 .. Z = 35) ---------------------------------------------------

constexpr std::uint8_t FTLetter(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 10);
}

inline constexpr std::uint8_t kFTLastEffect = 33;  // X; higher numbers do nothing
inline constexpr std::uint8_t kFTArpeggio = 0;
inline constexpr std::uint8_t kFTPortamentoUp = 1;
inline constexpr std::uint8_t kFTPortamentoDown = 2;
inline constexpr std::uint8_t kFTTonePortamento = 3;
inline constexpr std::uint8_t kFTVibrato = 4;
inline constexpr std::uint8_t kFTTonePortaVolumeSlide = 5;
inline constexpr std::uint8_t kFTVibratoVolumeSlide = 6;
inline constexpr std::uint8_t kFTTremolo = 7;
inline constexpr std::uint8_t kFTPanning = 8;
inline constexpr std::uint8_t kFTSampleOffset = 9;
inline constexpr std::uint8_t kFTVolumeSlide = FTLetter('A');
inline constexpr std::uint8_t kFTPositionJump = FTLetter('B');
inline constexpr std::uint8_t kFTSetVolume = FTLetter('C');
inline constexpr std::uint8_t kFTPatternBreak = FTLetter('D');
inline constexpr std::uint8_t kFTExtended = FTLetter('E');
inline constexpr std::uint8_t kFTSpeedTempo = FTLetter('F');
inline constexpr std::uint8_t kFTGlobalVolume = FTLetter('G');
inline constexpr std::uint8_t kFTGlobalVolumeSlide = FTLetter('H');
inline constexpr std::uint8_t kFTKeyOff = FTLetter('K');
inline constexpr std::uint8_t kFTEnvelopePosition = FTLetter('L');
inline constexpr std::uint8_t kFTPanningSlide = FTLetter('P');
inline constexpr std::uint8_t kFTMultiRetrigger = FTLetter('R');
inline constexpr std::uint8_t kFTTremor = FTLetter('T');
inline constexpr std::uint8_t kFTExtraFinePorta = FTLetter('X');
static_assert(kFTExtraFinePorta == kFTLastEffect);

// Sub-commands of E (the high nibble of its parameter).
inline constexpr std::uint8_t kFTEFinePortaUp = 0x1;
inline constexpr std::uint8_t kFTEFinePortaDown = 0x2;
inline constexpr std::uint8_t kFTEVibratoWave = 0x4;
inline constexpr std::uint8_t kFTEFineTune = 0x5;
inline constexpr std::uint8_t kFTEPatternLoop = 0x6;
inline constexpr std::uint8_t kFTETremoloWave = 0x7;
inline constexpr std::uint8_t kFTERetrigger = 0x9;
inline constexpr std::uint8_t kFTEFineVolumeUp = 0xA;
inline constexpr std::uint8_t kFTEFineVolumeDown = 0xB;
inline constexpr std::uint8_t kFTENoteCut = 0xC;
inline constexpr std::uint8_t kFTENoteDelay = 0xD;
inline constexpr std::uint8_t kFTEPatternDelay = 0xE;

// The speed / tempo split of FastTracker F and Impulse Tracker T: values from here up are beats per minute.
inline constexpr std::uint8_t kFirstTempoValue = 0x20;

}  // namespace sorv
