/* The interface between the tracker and its extension libraries (.vqx shared objects).
 *
 * An extension exports VQ2Initialize or VQ2Initialize2 (and optionally VQ2Terminate, VQ2About, VQ2Notify)
 * and hands the host a feature list. It reads and changes program state through the three functions the
 * program exports (VQ2GetVariable, VQ2SetVariable, VQ2GetVQ2Interface). Everything uses the x86-64 C calling
 * convention. Names, codes and field order are the interface's; fields that hold addresses are
 * pointer-sized, and each record has a size constant that the static_asserts below hold to the layout.
 *
 * This header is plain C and depends on nothing of the tracker. */
#ifndef VQ2_EXTENSION_H
#define VQ2_EXTENSION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VQ2_STATIC_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#define VQ2_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#define VQ2_EXPORT __attribute__((visibility("default")))

VQ2_STATIC_ASSERT(sizeof(void*) == 8, "the interface is laid out for x86-64");

/* ---- Routines that features hand over ------------------------------------------------------------ */

/* Sample formats: FileName zero-terminated; Instrument, Sample; XMMode 1 in FT2 mode; Reserved 0; Limit the
 * byte limit of a preview (0 = whole file). 1 = done, 0 = refused. */
typedef int32_t (*TVQ2SampleLoad)(const char* file_name, int32_t instrument, int32_t sample, int32_t xm_mode,
                                  int32_t reserved, int32_t limit);
typedef int32_t (*TVQ2SampleSave)(const char* file_name, int32_t instrument, int32_t sample, int32_t xm_mode,
                                  int32_t reserved);
/* Renders one block of the song into the master mix and the output buffer. */
typedef void (*TVQ2MixRoutine)(void);
/* FileName: at most 512 characters; Length: the song's length in output samples. 1 = the file is written,
 * 0 = it could not be (a file already there is left as it was). */
typedef int32_t (*TVQ2ExportRoutine)(const char* file_name, TVQ2MixRoutine mix, int32_t length);
/* The player's voice and the pattern cell are the host's own records, passed by address. */
typedef void (*TVQ2EffectCommand)(uint8_t command, uint16_t param, uint16_t tick, void* voice,
                                  const void* cell);
/* Track effect DSP: (track, frames, position in the track's ring, ring at that frame, target bus). */
typedef void (*TVQ2TrackEffectDsp)(int32_t track, int32_t frames, int32_t position, int32_t* ring,
                                   int32_t* target);
typedef void (*TVQ2TrackEffectLfo)(int32_t track, void* track_settings, uint32_t changed);
typedef void (*TVQ2TrackEffectNotify)(int32_t track);
typedef void (*TVQ2MenuRoutine)(void);
/* The output hook: interleaved stereo master frames (two int32 a frame) and their count. */
typedef void (*TVQ2OutputHook)(int32_t* frames, int32_t count);

/* ---- Resampling ---------------------------------------------------------------------------------- */

/* One voice over one span of its track bus. Data points at the sample's first frame (FrameCount frames of the
 * format the routine serves); nothing outside those frames may be read. Positions are frames, with a 32-bit
 * fraction; gains and ramp steps are 32.32 fixed point, the bus takes the integer part. */
typedef struct TVQ2Resample {
  const void* Data; /* set to NULL when the sample ends without loop */
  uint32_t Position;
  uint32_t PositionFraction;
  uint32_t StepFraction;
  uint16_t StepInteger;
  uint8_t Reverse; /* 1 while playing backwards */
  uint8_t Reserved1;
  int64_t GainLeft;
  int64_t GainRight;
  int64_t RampStepLeft;
  int64_t RampStepRight;
  uint32_t RampLength; /* frames the ramp still runs */
  uint8_t RampDownLeft;
  uint8_t RampDownRight;
  uint8_t Reserved2[2];
  /* The span. */
  int32_t* Track;  /* the span's first frame in the track bus */
  int32_t* Target; /* the first frame of the output target's span (only with AddTarget) */
  uint32_t Frames;
  uint32_t LoopStart;
  uint32_t LoopEnd;
  uint32_t FrameCount;
  uint8_t LoopType;  /* 0 none, 1 forward, 2 ping-pong */
  uint8_t Store;     /* the track span holds nothing yet: store instead of adding */
  uint8_t AddTarget; /* add into the target span as well */
  uint8_t Reserved3[5];
} TVQ2Resample;
#define VQ2_RESAMPLE_SIZE 104
VQ2_STATIC_ASSERT(sizeof(TVQ2Resample) == VQ2_RESAMPLE_SIZE, "TVQ2Resample size");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Position) == 8, "TVQ2Resample.Position");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, PositionFraction) == 12, "TVQ2Resample.PositionFraction");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, StepFraction) == 16, "TVQ2Resample.StepFraction");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, StepInteger) == 20, "TVQ2Resample.StepInteger");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Reverse) == 22, "TVQ2Resample.Reverse");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, GainLeft) == 24, "TVQ2Resample.GainLeft");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, GainRight) == 32, "TVQ2Resample.GainRight");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, RampStepLeft) == 40, "TVQ2Resample.RampStepLeft");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, RampStepRight) == 48, "TVQ2Resample.RampStepRight");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, RampLength) == 56, "TVQ2Resample.RampLength");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, RampDownLeft) == 60, "TVQ2Resample.RampDownLeft");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, RampDownRight) == 61, "TVQ2Resample.RampDownRight");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Track) == 64, "TVQ2Resample.Track");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Target) == 72, "TVQ2Resample.Target");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Frames) == 80, "TVQ2Resample.Frames");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, LoopStart) == 84, "TVQ2Resample.LoopStart");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, LoopEnd) == 88, "TVQ2Resample.LoopEnd");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, FrameCount) == 92, "TVQ2Resample.FrameCount");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, LoopType) == 96, "TVQ2Resample.LoopType");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, Store) == 97, "TVQ2Resample.Store");
VQ2_STATIC_ASSERT(offsetof(TVQ2Resample, AddTarget) == 98, "TVQ2Resample.AddTarget");

/* Returns the frames it did not render: 0 when the voice lasted the span, else the frames from the one at
 * which the end was found, that one included. */
typedef uint32_t (*TVQ2ResampleRoutine)(TVQ2Resample* voice);

/* Routine index: the sample format in bits 0-1 (0 8-bit mono, 1 8-bit stereo, 2 16-bit mono, 3 16-bit
 * stereo), bit 2 a step above 1.0, bit 4 the second mixing thread. Entries with bit 3 are never called. */
#define VQ2_RESAMPLE_ROUTINES 32
#define VQ2_ROUTINE_FAST_STEP 4
#define VQ2_ROUTINE_SECOND_THREAD 16

/* ---- Feature list -------------------------------------------------------------------------------- */

#define VQ2_FEATURE_SAMPLE_FORMAT 0u
#define VQ2_FEATURE_EXPORT_FORMAT 0x83EC8B55u
#define VQ2_FEATURE_EFFECT_COMMAND 1u
#define VQ2_FEATURE_TRACK_EFFECT 2u
#define VQ2_FEATURE_PATTERN_MENU 6u
#define VQ2_FEATURE_EXPORT_MENU 7u
#define VQ2_FEATURE_SAMPLE_PROCESS 21u
#define VQ2_FEATURE_INTERPOLATION 0x10000u

#define VQ2_EXPORT_CARRIES_SUMMARY 1u
#define VQ2_MODE_FOR_PLAYBACK 1
#define VQ2_MODE_FOR_EXPORT 2

/* Texts are zero-terminated unless every character of the field is used. */
typedef struct TVQ2SampleFormatFeature {
  uint32_t Type;
  uint32_t Reserved;
  char Extension[16]; /* with the dot, upper case */
  char Description[32];
  TVQ2SampleLoad Load;
  TVQ2SampleSave Save; /* may be NULL */
} TVQ2SampleFormatFeature;
#define VQ2_SAMPLE_FORMAT_FEATURE_SIZE 72
VQ2_STATIC_ASSERT(sizeof(TVQ2SampleFormatFeature) == VQ2_SAMPLE_FORMAT_FEATURE_SIZE, "sample format size");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleFormatFeature, Extension) == 8, "sample format Extension");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleFormatFeature, Description) == 24, "sample format Description");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleFormatFeature, Load) == 56, "sample format Load");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleFormatFeature, Save) == 64, "sample format Save");

typedef struct TVQ2ExportFormatFeature {
  uint32_t Type;
  uint32_t Reserved;
  char Extension[16];
  char Description[32];
  uint64_t Flags; /* VQ2_EXPORT_CARRIES_SUMMARY; pointer-wide, where a sample format has its load routine */
  TVQ2ExportRoutine Export;
} TVQ2ExportFormatFeature;
#define VQ2_EXPORT_FORMAT_FEATURE_SIZE 72
VQ2_STATIC_ASSERT(sizeof(TVQ2ExportFormatFeature) == VQ2_EXPORT_FORMAT_FEATURE_SIZE, "export format size");
VQ2_STATIC_ASSERT(offsetof(TVQ2ExportFormatFeature, Extension) == 8, "export format Extension");
VQ2_STATIC_ASSERT(offsetof(TVQ2ExportFormatFeature, Description) == 24, "export format Description");
VQ2_STATIC_ASSERT(offsetof(TVQ2ExportFormatFeature, Flags) == 56, "export format Flags");
VQ2_STATIC_ASSERT(offsetof(TVQ2ExportFormatFeature, Export) == 64, "export format Export");

typedef struct TVQ2EffectCommandFeature {
  uint32_t Type;
  uint8_t Number;
  uint8_t Reserved[3];
  TVQ2EffectCommand Handler;
  char Name[32]; /* zero-padded */
  int32_t Value;
  uint32_t Reserved2;
} TVQ2EffectCommandFeature;
#define VQ2_EFFECT_COMMAND_FEATURE_SIZE 56
VQ2_STATIC_ASSERT(sizeof(TVQ2EffectCommandFeature) == VQ2_EFFECT_COMMAND_FEATURE_SIZE, "command size");
VQ2_STATIC_ASSERT(offsetof(TVQ2EffectCommandFeature, Number) == 4, "command Number");
VQ2_STATIC_ASSERT(offsetof(TVQ2EffectCommandFeature, Handler) == 8, "command Handler");
VQ2_STATIC_ASSERT(offsetof(TVQ2EffectCommandFeature, Name) == 16, "command Name");
VQ2_STATIC_ASSERT(offsetof(TVQ2EffectCommandFeature, Value) == 48, "command Value");

#define VQ2_TRACK_EFFECT_PARAMS 8
#pragma pack(push, 1)
typedef struct TVQ2TrackEffectParam {
  uint16_t Default;
  uint16_t Min;
  int32_t Max;
  char Name[24]; /* empty = not used */
} TVQ2TrackEffectParam;
#pragma pack(pop)
VQ2_STATIC_ASSERT(sizeof(TVQ2TrackEffectParam) == 32, "track effect parameter size");

typedef struct TVQ2TrackEffect {
  int32_t Id; /* below 256 replaces the effect of that Id; 256 and above is a new effect */
  uint32_t Flags;
  char Name[32];
  char ShortName[12];
  uint32_t Reserved;
  TVQ2TrackEffectNotify OnSelect;
  TVQ2TrackEffectNotify OnDeselect;
  TVQ2TrackEffectNotify OnEdit; /* NULL: the host's Track Effects window */
  TVQ2TrackEffectParam Params[VQ2_TRACK_EFFECT_PARAMS];
} TVQ2TrackEffect;
#define VQ2_TRACK_EFFECT_SIZE 336
VQ2_STATIC_ASSERT(sizeof(TVQ2TrackEffect) == VQ2_TRACK_EFFECT_SIZE, "track effect size");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, Name) == 8, "track effect Name");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, ShortName) == 40, "track effect ShortName");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, Reserved) == 52, "track effect Reserved");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, OnSelect) == 56, "track effect OnSelect");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, OnEdit) == 72, "track effect OnEdit");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffect, Params) == 80, "track effect Params");

typedef struct TVQ2TrackEffectFeature {
  uint32_t Type;
  uint32_t Reserved;
  TVQ2TrackEffectDsp Dsp;
  TVQ2TrackEffectLfo Lfo; /* may be NULL */
  TVQ2TrackEffect Descriptor;
} TVQ2TrackEffectFeature;
#define VQ2_TRACK_EFFECT_FEATURE_SIZE 360
VQ2_STATIC_ASSERT(sizeof(TVQ2TrackEffectFeature) == VQ2_TRACK_EFFECT_FEATURE_SIZE, "track effect feature");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffectFeature, Dsp) == 8, "track effect Dsp");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffectFeature, Lfo) == 16, "track effect Lfo");
VQ2_STATIC_ASSERT(offsetof(TVQ2TrackEffectFeature, Descriptor) == 24, "track effect Descriptor");

/* Types 6 (Pattern menu) and 7 (Export menu). */
typedef struct TVQ2MenuFeature {
  uint32_t Type;
  uint32_t Reserved;
  char Caption[32];        /* zero-terminated */
  TVQ2MenuRoutine Routine; /* NULL: an item without action */
} TVQ2MenuFeature;
#define VQ2_MENU_FEATURE_SIZE 48
VQ2_STATIC_ASSERT(sizeof(TVQ2MenuFeature) == VQ2_MENU_FEATURE_SIZE, "menu feature size");
VQ2_STATIC_ASSERT(offsetof(TVQ2MenuFeature, Caption) == 8, "menu Caption");
VQ2_STATIC_ASSERT(offsetof(TVQ2MenuFeature, Routine) == 40, "menu Routine");

typedef struct TVQ2SampleProcessFeature {
  uint32_t Type;
  int32_t Process; /* the item's tag */
  char Caption[32];
} TVQ2SampleProcessFeature;
#define VQ2_SAMPLE_PROCESS_FEATURE_SIZE 40
VQ2_STATIC_ASSERT(sizeof(TVQ2SampleProcessFeature) == VQ2_SAMPLE_PROCESS_FEATURE_SIZE, "process size");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleProcessFeature, Process) == 4, "process Process");
VQ2_STATIC_ASSERT(offsetof(TVQ2SampleProcessFeature, Caption) == 8, "process Caption");

typedef struct TVQ2InterpolationFeature {
  uint32_t Type;
  int32_t Flags; /* VQ2_MODE_FOR_PLAYBACK, VQ2_MODE_FOR_EXPORT */
  char Name[32];
  TVQ2ResampleRoutine Routines[VQ2_RESAMPLE_ROUTINES];
} TVQ2InterpolationFeature;
#define VQ2_INTERPOLATION_FEATURE_SIZE 296
VQ2_STATIC_ASSERT(sizeof(TVQ2InterpolationFeature) == VQ2_INTERPOLATION_FEATURE_SIZE, "mode size");
VQ2_STATIC_ASSERT(offsetof(TVQ2InterpolationFeature, Flags) == 4, "mode Flags");
VQ2_STATIC_ASSERT(offsetof(TVQ2InterpolationFeature, Name) == 8, "mode Name");
VQ2_STATIC_ASSERT(offsetof(TVQ2InterpolationFeature, Routines) == 40, "mode Routines");

/* One entry of the list; every entry takes VQ2_FEATURE_SIZE bytes whatever its type. */
#define VQ2_FEATURE_SIZE 360
typedef union TVQ2Feature {
  uint32_t Type;
  TVQ2SampleFormatFeature SampleFormat;
  TVQ2ExportFormatFeature ExportFormat;
  TVQ2EffectCommandFeature EffectCommand;
  TVQ2TrackEffectFeature TrackEffect;
  TVQ2MenuFeature Menu;
  TVQ2SampleProcessFeature SampleProcess;
  TVQ2InterpolationFeature Interpolation;
  uint8_t Bytes[VQ2_FEATURE_SIZE];
} TVQ2Feature;
VQ2_STATIC_ASSERT(sizeof(TVQ2Feature) == VQ2_FEATURE_SIZE, "feature entry size");

/* The list: its head, then LastIndex + 1 entries from offset VQ2_FEATURE_LIST_HEAD_SIZE. */
typedef struct TVQ2FeatureList {
  int32_t LastIndex; /* number of entries minus one; negative = none */
  uint32_t Reserved;
} TVQ2FeatureList;
#define VQ2_FEATURE_LIST_HEAD_SIZE 8
VQ2_STATIC_ASSERT(sizeof(TVQ2FeatureList) == VQ2_FEATURE_LIST_HEAD_SIZE, "feature list head size");

/* ---- Entry points of an extension ---------------------------------------------------------------- */

#define VQ2_NAME_SIZE 64
#define VQ2_LANGUAGE_FRENCH 0
#define VQ2_LANGUAGE_ENGLISH 1

/* Name: a zero-filled buffer of VQ2_NAME_SIZE bytes for the display name. Features: preset to NULL; receives
 * the list, which must stay valid until the call has returned. */
typedef void (*TVQ2Initialize)(char* name, int32_t language, void* instance,
                               const TVQ2FeatureList** features);
typedef void (*TVQ2Initialize2)(char* name, int32_t language, void* instance,
                                const TVQ2FeatureList** features, uint32_t* word1, uint32_t* word2);
typedef void (*TVQ2Terminate)(void);
typedef void (*TVQ2About)(void);
typedef void (*TVQ2Notify)(void);

/* ---- The host's functions ------------------------------------------------------------------------ */

typedef struct TVQ2Interface {
  void (*Open)(int32_t ignored);
  void (*StartPlayback)(
      int32_t mode); /* 1 song, 2 pattern, 3 loop, 5 resume; 0 only marks playback stopped */
  void (*StopPlayback)(void);
  void (*RefreshModuleDisplay)(void);
  void (*ResetModule)(int32_t flags); /* 1 patterns, orders, tracks; 2 instruments; 4 samples */
  void (*SetPlayPosition)(int32_t order);
  void (*AllocMixBuffers)(void);
  void (*FreeMixBuffers)(void);
  void (*Repaint)(void);
  void (*SetProgressRange)(int32_t maximum, int32_t step);
  void (*SetProgress)(int32_t position);
  void (*StepProgress)(void);
} TVQ2Interface;
#define VQ2_INTERFACE_ENTRIES 12
#define VQ2_INTERFACE_SIZE 96
VQ2_STATIC_ASSERT(sizeof(TVQ2Interface) == VQ2_INTERFACE_SIZE, "TVQ2Interface size");
VQ2_STATIC_ASSERT(offsetof(TVQ2Interface, StopPlayback) == 16, "TVQ2Interface entry 2");
VQ2_STATIC_ASSERT(offsetof(TVQ2Interface, SetProgressRange) == 72, "TVQ2Interface entry 9");
VQ2_STATIC_ASSERT(offsetof(TVQ2Interface, StepProgress) == 88, "TVQ2Interface entry 11");

/* ---- Variables ----------------------------------------------------------------------------------- */

/* (type, kind) codes of VQ2GetVariable and VQ2SetVariable. */
#define VQ2_VAR_PATTERN 2 /* kind 0-255 pattern, 0x100 + n drum pattern n: TVQ2PatternInfo */
#define VQ2_VAR_DRUM_PATTERN_KIND 0x100
#define VQ2_VAR_SONG 3
#define VQ2_SONG_FT2_MODE 0         /* Get: uint16; Set: one byte */
#define VQ2_SONG_TITLE 1            /* string, at most 64 characters kept */
#define VQ2_SONG_TRACK_COUNT 2      /* uint16 */
#define VQ2_SONG_LENGTH 3           /* uint16 */
#define VQ2_SONG_RESTART 4          /* uint16 */
#define VQ2_SONG_ORDER_LIST 5       /* 256 bytes */
#define VQ2_SONG_SAMPLES_PER_TICK 6 /* double, at 44100 Hz */
#define VQ2_SONG_LINES_PER_BEAT 7   /* uint16 */
#define VQ2_SONG_TICKS_PER_LINE 8   /* uint16 */
#define VQ2_SONG_PLAY_STATE 9       /* uint16, Get only */
#define VQ2_SONG_MIX_RATE 10        /* int32, Get only */
#define VQ2_SONG_TIME 11            /* int32 milliseconds, Get only */
#define VQ2_VAR_FOLDERS 4
#define VQ2_FOLDER_PROGRAM 3 /* string */
#define VQ2_VAR_TRACK_EFFECTS 5
#define VQ2_TRACK_EFFECTS_SHOWN 0 /* int32 */
#define VQ2_TRACK_EFFECTS_RATE 1  /* int32 */
#define VQ2_VAR_HANDLES 6
#define VQ2_HANDLE_MAIN_WINDOW 0 /* uintptr_t */
#define VQ2_HANDLE_INSTANCE 1    /* uintptr_t */
#define VQ2_VAR_ENGINE 16
#define VQ2_ENGINE_POINTERS 0 /* TVQ2EnginePointers */
#define VQ2_ENGINE_CURSOR 1   /* TVQ2Cursor */
#define VQ2_VAR_PROGRAM 78
#define VQ2_PROGRAM_FILE 71            /* string */
#define VQ2_PROGRAM_AUTHOR_ID 74       /* uint32 */
#define VQ2_PROGRAM_EXPORT_SETTINGS 76 /* VQ2_EXPORT_SETTINGS_SIZE bytes, Get only */
#define VQ2_PROGRAM_OUTPUT_FORMAT 77   /* TVQ2OutputFormat */
#define VQ2_PROGRAM_OUTPUT_STATE 78    /* TVQ2OutputState */
#define VQ2_PROGRAM_OUTPUT_HOOK 80     /* Set only: the buffer address itself is the hook */

typedef struct TVQ2PatternInfo {
  uint16_t Rows;
  uint16_t Reserved[3];
  uint8_t* Data;
} TVQ2PatternInfo;
#define VQ2_PATTERN_INFO_SIZE 16
VQ2_STATIC_ASSERT(sizeof(TVQ2PatternInfo) == VQ2_PATTERN_INFO_SIZE, "TVQ2PatternInfo size");
VQ2_STATIC_ASSERT(offsetof(TVQ2PatternInfo, Data) == 8, "TVQ2PatternInfo.Data");

typedef struct TVQ2EnginePointers {
  void* InstrumentPointers;
  void* SampleHeaderPointers;
  void* PatternData;
  void* DrumPatternData;
  void* TrackVoices;
  void* DrumVoices;
  void* Tracks;
  void* MasterMixBufferVariable; /* the variable holding the master mix buffer's address */
  void* TrackMixBuffers;
  void* TrackEffects;
  void* TrackEffectParams;
} TVQ2EnginePointers;
#define VQ2_ENGINE_POINTERS_SIZE 88
VQ2_STATIC_ASSERT(sizeof(TVQ2EnginePointers) == VQ2_ENGINE_POINTERS_SIZE, "TVQ2EnginePointers size");
VQ2_STATIC_ASSERT(offsetof(TVQ2EnginePointers, TrackEffectParams) == 80, "TVQ2EnginePointers last");

typedef struct TVQ2Cursor {
  uint16_t Instrument;
  uint16_t Sample;
  uint16_t Position;
  uint16_t Pattern;
  uint16_t DrumPattern;
} TVQ2Cursor;
#define VQ2_CURSOR_SIZE 10
VQ2_STATIC_ASSERT(sizeof(TVQ2Cursor) == VQ2_CURSOR_SIZE, "TVQ2Cursor size");
VQ2_STATIC_ASSERT(offsetof(TVQ2Cursor, DrumPattern) == 8, "TVQ2Cursor.DrumPattern");

#pragma pack(push, 1)
typedef struct TVQ2OutputFormat {
  uint8_t BytesPerSample;
  uint8_t Channels;
  uint8_t BytesPerFrame;
  uint8_t Gain; /* 0-12 */
  uint8_t InterpolationMode;
  uint8_t Polyphony;
  uint8_t TrackEffects;
  uint8_t VolumeRamping;
  uint32_t MixRate;
  uint8_t Reserved;
  uint8_t FilterQuality; /* 12, or 48 with the high-quality filters */
} TVQ2OutputFormat;
#pragma pack(pop)
#define VQ2_OUTPUT_FORMAT_SIZE 14
VQ2_STATIC_ASSERT(sizeof(TVQ2OutputFormat) == VQ2_OUTPUT_FORMAT_SIZE, "TVQ2OutputFormat size");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputFormat, InterpolationMode) == 4, "TVQ2OutputFormat.InterpolationMode");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputFormat, MixRate) == 8, "TVQ2OutputFormat.MixRate");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputFormat, FilterQuality) == 13, "TVQ2OutputFormat.FilterQuality");

#define VQ2_OUTPUT_BUFFERS 16
typedef struct TVQ2OutputState {
  uint32_t BufferBytes;
  uint32_t AllBufferBytes;
  uint32_t BufferCount;
  uint32_t BufferFrames;
  uint32_t PlayOrder; /* Set takes the low 16 bits */
  uint32_t Reserved;
  uint8_t* Buffers[VQ2_OUTPUT_BUFFERS];
  uint32_t MasterPosition; /* the mixer's running frame position in the master ring */
  uint8_t CurrentBuffer;
  uint8_t PlayState;
  uint8_t SoundOn;
  uint8_t FilterQuality;
} TVQ2OutputState;
#define VQ2_OUTPUT_STATE_SIZE 160
VQ2_STATIC_ASSERT(sizeof(TVQ2OutputState) == VQ2_OUTPUT_STATE_SIZE, "TVQ2OutputState size");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputState, PlayOrder) == 16, "TVQ2OutputState.PlayOrder");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputState, Buffers) == 24, "TVQ2OutputState.Buffers");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputState, MasterPosition) == 152, "TVQ2OutputState.MasterPosition");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputState, CurrentBuffer) == 156, "TVQ2OutputState.CurrentBuffer");
VQ2_STATIC_ASSERT(offsetof(TVQ2OutputState, FilterQuality) == 159, "TVQ2OutputState.FilterQuality");

/* The Wave export settings (packed, little-endian), handed over byte for byte. */
#define VQ2_EXPORT_SETTINGS_SIZE 1306
#define VQ2_EXPORT_FILE_NAME 0      /* length-prefixed, at most 255 characters */
#define VQ2_EXPORT_SAVE_SUMMARY 256 /* uint8 */
#define VQ2_EXPORT_SUMMARY 257      /* 6 include flags, then artist, copyright, comments, genre (256 each) */
#define VQ2_EXPORT_FROM_POSITION 1287    /* uint16 */
#define VQ2_EXPORT_TO_POSITION 1289      /* uint16 */
#define VQ2_EXPORT_BYTES_PER_SAMPLE 1291 /* 1, 2, or 4 for 24-bit */
#define VQ2_EXPORT_CHANNELS 1292
#define VQ2_EXPORT_BYTES_PER_FRAME 1293
#define VQ2_EXPORT_GAIN 1294
#define VQ2_EXPORT_INTERPOLATION 1295
#define VQ2_EXPORT_POLYPHONY 1296
#define VQ2_EXPORT_TRACK_EFFECTS 1297
#define VQ2_EXPORT_MARKER 1298
#define VQ2_EXPORT_RATE 1299 /* uint32 */
#define VQ2_EXPORT_FILTER_HALF_LENGTH 1304
#define VQ2_EXPORT_REAL_TIME 1305

/* ---- Exports of the program ---------------------------------------------------------------------- */

void VQ2GetVariable(uint16_t type, uint16_t kind, void* buffer, int32_t size);
void VQ2SetVariable(uint16_t type, uint16_t kind, void* buffer, int32_t size);
TVQ2Interface* VQ2GetVQ2Interface(void);

#ifdef __cplusplus
}
#endif

#endif /* VQ2_EXTENSION_H */
