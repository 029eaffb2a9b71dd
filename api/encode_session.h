#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "als/als_mp4_options.h"
#include "api/coding_options.h"
#include "api/scratch_file.h"
#include "orvane/orvane.h"

// The C API's encoder: the format and settings, the PCM spooled into a
// scratch file (original header, samples, original trailer: a raw PCM file
// the encoder codes as it codes any), and at the end one encoding run into
// the output. Every call returns an ORVANE_* status.
class EncodeSession {
 public:
  EncodeSession() = default;
  ~EncodeSession();
  EncodeSession(const EncodeSession&) = delete;
  EncodeSession& operator=(const EncodeSession&) = delete;

  int SetFormat(unsigned channels, long rate, int format, int msbFirst);
  // The settings record, while it may still change (before finish).
  CodingOptions* Options() { return finished_ ? nullptr : &options_; }
  int SetThreads(int threads);
  int SetHeader(int fileType, const void* bytes, size_t n);
  int SetTrailer(const void* bytes, size_t n);
  int Write(const void* samples, size_t frames);
  int SetOutputFile(const char* path, int container);
  int SetOutputCallbacks(orvane_write_fn write, orvane_seek_fn seek, void* user, int container);
  int Finish();
  int64_t Frames() const { return frames_; }
  int64_t Bytes() const { return bytes_; }
  bool Finished() const { return finished_; }

 private:
  int OpenSpool();
  int Encode(const std::string& streamPath, AlsMp4Options* mp4);
  int Deliver(ScratchFile& result);

  unsigned channels_ = 2;
  long rate_ = 44100;
  int format_ = ORVANE_PCM_S16;
  bool msbFirst_ = false;
  int fileType_ = ORVANE_FILE_RAW;
  int threads_ = 1;
  CodingOptions options_;

  ScratchFile spool_;
  std::FILE* spoolFile_ = nullptr;
  int64_t headerBytes_ = 0;
  std::vector<uint8_t> trailer_;
  std::vector<uint8_t> layout_;  // one piece of samples in the file's layout
  int64_t frames_ = 0;
  int64_t bytes_ = 0;

  int container_ = ORVANE_CONTAINER_ALS;
  bool outputSet_ = false;
  std::string outputPath_;
  orvane_write_fn write_ = nullptr;
  void* user_ = nullptr;
  bool finished_ = false;
};
