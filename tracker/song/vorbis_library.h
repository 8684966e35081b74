#pragma once
// The Ogg and Vorbis libraries as the song's Ogg export and Ogg sample import use them: the check that they
// can be used, and owners of the libraries' state records, so that every exit clears what was initialised.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <functional>

namespace sorv {

// True when the libraries can be used. They are linked into the program, so this holds unless a check has
// been installed (tests reach the "library missing" paths that way).
bool LoadVorbis();
// nullptr puts the built-in answer back.
void SetVorbisCheck(std::function<bool()> check);

class OggSync {
 public:
  OggSync() { ogg_sync_init(&state_); }
  ~OggSync() { ogg_sync_clear(&state_); }
  OggSync(const OggSync&) = delete;
  OggSync& operator=(const OggSync&) = delete;
  ogg_sync_state* get() { return &state_; }

 private:
  ogg_sync_state state_;
};

class OggStream {
 public:
  explicit OggStream(int serial) { ogg_stream_init(&state_, serial); }
  ~OggStream() { ogg_stream_clear(&state_); }
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;
  ogg_stream_state* get() { return &state_; }

 private:
  ogg_stream_state state_;
};

class VorbisInfo {
 public:
  VorbisInfo() { vorbis_info_init(&info_); }
  ~VorbisInfo() { vorbis_info_clear(&info_); }
  VorbisInfo(const VorbisInfo&) = delete;
  VorbisInfo& operator=(const VorbisInfo&) = delete;
  vorbis_info* get() { return &info_; }

 private:
  vorbis_info info_;
};

class VorbisComment {
 public:
  VorbisComment() { vorbis_comment_init(&comment_); }
  ~VorbisComment() { vorbis_comment_clear(&comment_); }
  VorbisComment(const VorbisComment&) = delete;
  VorbisComment& operator=(const VorbisComment&) = delete;
  vorbis_comment* get() { return &comment_; }

 private:
  vorbis_comment comment_;
};

// Declare after the VorbisInfo it was set up from, so that it is cleared first.
class VorbisDsp {
 public:
  VorbisDsp() = default;
  ~VorbisDsp() {
    if (ready_) vorbis_dsp_clear(&dsp_);
  }
  VorbisDsp(const VorbisDsp&) = delete;
  VorbisDsp& operator=(const VorbisDsp&) = delete;
  bool InitSynthesis(vorbis_info* info) { return ready_ = vorbis_synthesis_init(&dsp_, info) == 0; }
  bool InitAnalysis(vorbis_info* info) { return ready_ = vorbis_analysis_init(&dsp_, info) == 0; }
  vorbis_dsp_state* get() { return &dsp_; }

 private:
  vorbis_dsp_state dsp_{};
  bool ready_ = false;
};

// Declare after its VorbisDsp.
class VorbisBlock {
 public:
  VorbisBlock() = default;
  ~VorbisBlock() {
    if (ready_) vorbis_block_clear(&block_);
  }
  VorbisBlock(const VorbisBlock&) = delete;
  VorbisBlock& operator=(const VorbisBlock&) = delete;
  bool Init(VorbisDsp& dsp) { return ready_ = vorbis_block_init(dsp.get(), &block_) == 0; }
  vorbis_block* get() { return &block_; }

 private:
  vorbis_block block_{};
  bool ready_ = false;
};

}  // namespace sorv
