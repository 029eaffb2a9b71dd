#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_mp4_options.h"
#include "api/scratch_file.h"
#include "orvane/orvane.h"

// The library's decoder: a bare stream (the file itself, the stream read
// through callbacks into a scratch file, or the stream rebuilt from an MP4
// file), decoded frame by frame into memory. The C API hands the samples
// out in the caller's chunks (every call returns an ORVANE_* status; a
// failure while decoding stays the answer of every later read); the command
// line drives the steps itself and writes the restored file.
class DecodeSession {
 public:
  // ---- the steps, for a run that writes the restored file itself ----
  // Opens a bare stream and reads its header: ORVANE_OK, ORVANE_ERR_OPEN,
  // or ORVANE_ERR_FORMAT for a header that is not valid. mp4: the stream
  // was rebuilt from an MP4 file, whose record is `opts`.
  int OpenStream(const std::string& streamPath, bool mp4, const AlsMp4Options& opts);
  // After OpenStream: the stream's format and tools, and the type of the
  // file it restores.
  const AudioFormat& Format() const { return format_; }
  const CodecProperties& Properties() const { return props_; }
  int RestoredFileType() const { return fileType_; }
  // Checks the rest of the header (stored PCM header, unit table) and
  // readies the frame loop; false on failure (Failure()).
  bool Prepare();
  int64_t FrameCount() const { return dec_->Frames(); }
  // Decodes the next frame: its PCM bytes in the restored file's layout in
  // `pcm`, valid until the next call. False on failure.
  bool DecodeFrame(const uint8_t*& pcm, size_t& bytes);
  // After the last frame: false on failure; then CrcMismatch().
  bool Finish();
  bool CrcMismatch() const { return crcMismatch_; }
  // Hands the stored PCM header (trailer) to `sink` in pieces: kNone, or
  // why it failed (kWrite when the sink refused a piece).
  CodecFailure CopyStored(bool trailer, const std::function<bool(const uint8_t*, size_t)>& sink);
  // Why the last failed step failed, and the line a float failure prints.
  CodecFailure Failure() const { return failure_ != CodecFailure::kNone ? failure_ : dec_->Failure(); }
  std::string FloatFailureText() const { return dec_->FloatFailureText(); }

  // ---- the C API ----
  int OpenFile(const char* path);
  int OpenCallbacks(orvane_read_fn read, orvane_seek_fn seek, void* user);
  int SetThreads(int threads);
  int Info(orvane_stream_info& info) const;
  int StoredBytes(bool trailer, void* buffer, size_t capacity, size_t* bytes);
  // original: in the file's layout, else in the stream's ORVANE_PCM_* format.
  int Read(void* buffer, size_t frames, size_t* got, bool original);
  int Seek(int64_t sample);
  int Crc(int* verdict) const;

 private:
  int Open(const std::string& path);
  // A fresh decoder at the stream's first frame.
  int Start();
  // Decodes the next frame into pcm_ (or finishes at the end); false at the
  // end of the stream or on failure (failed_).
  bool NextFrame();
  int Fail(int status) { return failed_ = status; }

  ScratchFile spooled_;       // the stream read through callbacks
  ScratchFile rebuilt_;       // the bare stream of an MP4 file
  std::string streamPath_;
  bool mp4_ = false;
  AlsMp4Options opts_;
  int threads_ = 1;
  bool started_ = false;      // a frame has been asked for

  std::unique_ptr<AlsDecoder> dec_;
  AudioFormat format_;
  CodecProperties props_;
  int fileType_ = 0;
  int sampleFormat_ = 0;
  size_t frameBytes_ = 0;     // one sample frame in the file's layout

  std::vector<uint8_t> pcm_;  // decoded frames not handed out yet, from pcmPos_
  size_t pcmPos_ = 0;
  int64_t position_ = 0;      // sample frame the next read starts at
  bool finished_ = false;     // the last frame was decoded and the stream finished
  bool crcMismatch_ = false;
  bool crcTrusted_ = true;    // every frame decoded in order from the first
  int failed_ = ORVANE_OK;
  CodecFailure failure_ = CodecFailure::kNone;  // of a step of this object's own (CopyStored)
};
