#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "als/codec_failure.h"
#include "als/coding_window.h"
#include "als/encoder_settings.h"
#include "als/header_derivation.h"
#include "frame/frame_config.h"
#include "frame/float_stage.h"
#include "frame/frame_encoder.h"
#include "frame/frame_job.h"
#include "io/audio_file.h"
#include "io/audio_format.h"
#include "io/pcm_notes.h"
#include "tools/rlslms_run.h"

// One compression run: the settings, the two files, the stream header and
// the frame loop. Failures are results, never output.
class AlsEncoder {
 public:
  AlsEncoder() = default;
  ~AlsEncoder();
  AlsEncoder(const AlsEncoder&) = delete;
  AlsEncoder& operator=(const AlsEncoder&) = delete;

  // Files. 0 on success, non-zero when the file cannot be opened.
  int OpenInput(const char* path);
  // mp4: the stream is the intermediate file of an MP4 output; oafi: its MP4
  // file keeps the PCM header and trailer in an 'oafi' record.
  int OpenOutput(const char* path, bool mp4, bool oafi);
  // Recognises the input container and takes its format; 0, or -1 when the
  // file is not a supported sound file.
  int AnalyseInput(AudioFormat& format);
  // After AnalyseInput: why the input was refused, or that it is a WAVE whose
  // data size runs past the end of the file (taken with its whole frames).
  const PcmNotes& InputNotes() const { return inputNotes_; }

  // Setters; each returns the value it stored.
  int32_t SetFrameLength(int32_t n);
  int16_t SetMaxOrder(int32_t k);
  bool SetAdaptiveOrder(int v);
  bool SetEmptyLsbCheck(int v);
  bool SetRawMode(int v);
  bool SetMsbFirst(int v);
  bool SetBgmc(int v);
  bool SetMccOnly(int v);
  bool SetLtp(int v);
  // --best: every predicted block also tries other orders and analysis
  // windows and keeps the smallest as written (the stream syntax is that of
  // the other settings).
  bool SetOrderSearch(int v);
  bool SetMlz(int v);
  int16_t SetJointStereo(int v);
  int16_t SetRandomAccess(int r);
  int16_t SetRaLocation(int u);  // returns the stored ra_flag
  int32_t SetChannels(int64_t c);
  int16_t SetSampleType(int t);
  int16_t SetWordLength(int w);
  int32_t SetSampleRate(int64_t r);
  int64_t SetHeaderSize(int64_t h);
  int64_t SetTrailerSize(int64_t t);
  // The type of the file the stream restores (io/audio_format.h FileType);
  // after AnalyseInput, which takes it from the input. Values outside 0..15
  // leave the old one.
  int16_t SetFileType(int t);
  // list holds `count` 1-based channel numbers; returns the stored count.
  int32_t SetChannelOrder(int32_t count, const int32_t* list);
  int32_t SetMccGroups(int s);
  int16_t SetRlsLms(int z);
  int16_t SetBlockSwitching(int g);
  int16_t SetAcf(int mode, float gain);  // returns the stored mode
  bool SetCrc(int v);
  // Threads of the frame loop (EncodeFrame, EncodeFile): 1 (the default)
  // codes every frame on the calling thread; more code frames on worker
  // threads while the calling thread reads them and writes them in order, so
  // the stream is the same for every count. Values below 1 store 1, values
  // above kMaxThreads store kMaxThreads.
  int SetThreads(int n);
  int GetThreads() const { return threads_; }
  static constexpr int kMaxThreads = 1024;

  // Getters for the front end (the -7 preset, the reports).
  const EncoderSettings& Settings() const { return s_; }
  int32_t GetFrameLength() const { return s_.frameLength; }
  int16_t GetMaxOrder() const { return s_.maxOrder; }
  int16_t GetRandomAccess() const { return s_.randomAccess; }
  int32_t GetSampleRate() const { return s_.sampleRate; }
  int32_t GetChannels() const { return s_.channels; }
  int16_t GetBlockSwitching() const { return s_.bsLevel; }
  int16_t GetResolution() const { return s_.resolution; }
  bool GetFloating() const { return s_.Floating(); }
  int64_t GetSamples() const { return s_.samples; }
  // After WriteHeader: the derived stream (frames, random-access distance, header fields).
  const DerivedStream& Derived() const { return d_; }
  // A line for the standard error stream about the stream the settings give,
  // or nullptr: BGMC streams use provisional code tables.
  const char* StreamWarning() const;

  // Header step: F on success, or -2 .. -7.
  int64_t WriteHeader();
  // Reads, codes and writes the next frame: 0, or 1 on failure. The three
  // stages below, one after the other on one job; with more than one thread
  // the frames after it are read and coded ahead (a few per thread), and
  // the call returns once this frame is written. A failure is that of the
  // first frame that fails, whatever was read or coded ahead.
  int EncodeFrame();

  // The frame loop in three stages, each callable on its own, so that frames
  // can be coded apart from reading and writing (several at once, each job
  // with a FrameEncoder of its own). After WriteHeader:
  // - ReadFrame fills a job with the next frame: its PCM samples in coded
  //   channel order with the prediction history in front, its index and
  //   random-access flag; it updates the CRC. Frames are read in order.
  //   Float samples are split here, frame after frame (float_stage.h): the
  //   job gets their integer parts and the frame's float section.
  // - CodeFrame codes a job with this encoder's FrameEncoder (or any
  //   FrameEncoder set up by InitFrameEncoder).
  // - WriteFrame writes a coded job, keeping the random-access unit sizes
  //   (the field in front of each unit, or the header's table); jobs must
  //   come in frame order.
  // Each returns 0, or 1 on failure.
  int ReadFrame(FrameJob& job);
  int CodeFrame(FrameJob& job);
  int WriteFrame(const FrameJob& job);
  // Shapes a job, or a FrameEncoder, for this stream; false when memory
  // cannot be had. After WriteHeader.
  bool InitFrameJob(FrameJob& job) const;
  bool InitFrameEncoder(FrameEncoder& coder) const;
  // After the last frame: the trailer size, or -1.
  int64_t FinishEncoding();
  // The whole run after the settings: 0, or a negative code.
  int64_t EncodeFile();

  // Current positions of the input and output files.
  void GetFileSizes(int64_t& pcmSize, int64_t& alsSize);
  // Closes the files this object opened; non-zero when closing one failed.
  int CloseFiles();

  // Why the first failed step failed (a write, a read of the input, memory,
  // a negative RLS-LMS pair size); kNone while nothing has failed.
  CodecFailure Failure() const { return failure_; }
  // After a kPairSize failure: the pair's two block sizes, for the message
  // kPairSizeErrorFormat (two %d).
  const int64_t* PairSizes() const { return pairSizes_; }
  static constexpr const char* kPairSizeErrorFormat = kRlsLmsSizeErrorFormat;

 private:
  bool AllocateBuffers();
  // ReadFrame, CodeFrame's verdict: the cause of a failure is returned, or
  // kept (Fail) in frame order, however far ahead frames are read.
  int ReadInto(FrameJob& job, CodecFailure& why);
  int CodeResult(const FrameJob& job, int result, bool memory);
  // The frame loop on worker threads (encode_window.cpp).
  void StartWindow();
  int EncodeFrameInWindow();
  int StartRandomAccessUnit(int64_t index);
  int EndFrame(int64_t index, int64_t frameBytes);
  bool PatchUnitSize();
  // Keeps the first failure's cause; returns `code` for the caller to return.
  int64_t Fail(CodecFailure why, int64_t code) {
    if (failure_ == CodecFailure::kNone) failure_ = why;
    return code;
  }
  // Cause of a failed copy from the input: a short read, or the output's write.
  CodecFailure CopyFailure() const { return AudioFileEof(in_) ? CodecFailure::kRead : CodecFailure::kWrite; }

  EncoderSettings s_;
  DerivedStream d_;
  PcmNotes inputNotes_;

  AudioFile* in_ = nullptr;
  AudioFile* out_ = nullptr;
  bool inOwned_ = false;
  bool outOwned_ = false;
  bool mp4_ = false;
  bool oafi_ = false;

  CodecFailure failure_ = CodecFailure::kNone;
  int64_t pairSizes_[2] = {0, 0};
  bool headerWritten_ = false;
  int64_t trailerPos_ = 0;      // output position of the trailer placeholder
  uint32_t crc_ = 0;
  int64_t nextRead_ = 0;        // index of the next frame to read
  int64_t nextWrite_ = 0;       // index of the next frame to write
  int64_t unitBytes_ = 0;       // bytes of the current random-access unit
  int64_t unitFieldPos_ = -1;   // output position of the open ra_unit_size (ra_flag 1)
  std::vector<uint32_t> unitSizes_;  // ra_flag 2: sizes for the header table

  FrameConfig frameConfig_;          // after WriteHeader
  EncoderOptions encoderOptions_;
  FrameEncoder coder_;
  FrameJob job_;                     // the job of EncodeFrame
  SampleHistory history_;            // the read stage's history for the next frame
  std::vector<uint8_t> scratch_;     // header copies and placeholders
  std::vector<uint8_t> staging_;     // a slice of PCM bytes
  int64_t stagingFrames_ = 1;        // sample frames per slice
  std::vector<int32_t*> readPtrs_;   // input channel j -> its coded channel's buffer
  // Float input: the read stage's float step, the frame's float samples
  // (coded channel c at c * bufferLength) and their pointers.
  FloatStage floatStage_;
  std::vector<uint32_t> floatWords_;
  std::vector<uint32_t*> floatReadPtrs_;      // input channel j -> its coded channel's words
  std::vector<uint32_t*> floatFrame_;         // coded channel c -> its words

  // The frame loop on worker threads: the window of frames in flight, the
  // frame whose read failed (and why), and the RLS-LMS pair-mode flag the
  // next frame starts from. Last, so that its workers end first.
  int threads_ = 1;
  bool windowTried_ = false;
  int64_t readFailedAt_ = -1;
  CodecFailure readFailure_ = CodecFailure::kNone;
  uint8_t pairMode_ = 0;
  std::unique_ptr<CodingWindow> codingWindow_;
};
