#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_mp4_options.h"
#include "api/scratch_file.h"
#include "orvane/orvane.h"

// The C API's decoder: a bare stream (the file itself, the stream read
// through callbacks into a scratch file, or the stream rebuilt from an MP4
// file), decoded frame by frame into memory and handed out in the caller's
// chunks. Every call returns an ORVANE_* status; a failure while decoding
// stays the answer of every later read.
class DecodeSession {
 public:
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
};
