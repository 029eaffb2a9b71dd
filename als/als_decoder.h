#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "als/als_mp4_options.h"
#include "als/codec_failure.h"
#include "als/codec_properties.h"
#include "als/decoding_window.h"
#include "als/stream_header.h"
#include "frame/frame_decoder.h"
#include "io/audio_file.h"
#include "io/audio_format.h"
#include "io/input_window.h"

// One decompression run: the stream header, the two files and the frame
// loop. Without an output file it verifies: everything is decoded and the
// CRC checked, nothing is written. A stream that ends early, or whose units
// do not have the sizes they state, fails as invalid at the first such
// point: missing bytes are never taken for zeros.
class AlsDecoder {
 public:
  AlsDecoder() = default;
  ~AlsDecoder();
  AlsDecoder(const AlsDecoder&) = delete;
  AlsDecoder& operator=(const AlsDecoder&) = delete;

  // fromMp4: the stream was rebuilt from an MP4 file, so its sample count,
  // header and trailer may be held by the AlsMp4Options record.
  int OpenInput(const char* path, bool fromMp4);
  int OpenOutput(const char* path);

  // Threads of the frame loop (DecodeFrame, DecodeFile): 1 (the default)
  // decodes every frame on the calling thread; more decode ahead on worker
  // threads (random-access units of known size in parallel, else the stream
  // on one worker beside the calling thread), which writes the frames and
  // forms the CRC in frame order: the output, the CRC verdict and the
  // failures are those of one thread. Values below 1 store 1, values above
  // kMaxThreads store kMaxThreads. Before PrepareDecoding.
  int SetThreads(int n);
  int GetThreads() const { return threads_; }
  static constexpr int kMaxThreads = 1024;

  // 0, or 1 when the stream is not valid.
  int ReadHeader(AudioFormat& format, CodecProperties& props, const AlsMp4Options& opts);
  // After ReadHeader: the type of the file the stream restores. The header's
  // file_type, except that type 0 also stands for Wave64 and RF64 files: when
  // the stored header parses as one of them, that type.
  int RestoredFileType();
  // F, or -2.
  int64_t PrepareDecoding(const AlsMp4Options& opts);
  // 0, or non-zero when the frame cannot be decoded or written. With more
  // than one thread the frames after it are decoded ahead (a few per
  // thread), and the call returns once this frame is written.
  int DecodeFrame();
  // The trailer size, or -1.
  int64_t FinishDecoding(const AlsMp4Options& opts);
  // 0 when the CRC matched (or the stream has none).
  int CrcMismatch() const { return crcMismatch_ ? 1 : 0; }
  // The whole run after ReadHeader: 0, 1 for a CRC mismatch, or a negative code.
  int64_t DecodeFile(const AlsMp4Options& opts);

  // Closes the files this object opened; non-zero when the output could not
  // be closed (its last bytes may be lost).
  int CloseFiles();

  // Why the first failed step failed; kNone while nothing has failed.
  CodecFailure Failure() const { return failure_; }
  // After kFloatSection: the line the run prints on the standard output
  // before it ends with exit status 1, " ERR(produced,expected)\n".
  std::string FloatFailureText() const;

  // Keeps the PCM bytes of every frame decoded from now on (as the output
  // file would get them, the source file's layout) by appending them to
  // `sink`; nullptr stops it. A reader of decoded audio in memory.
  void CaptureFrames(std::vector<uint8_t>* sink) { capture_ = sink; }
  // After PrepareDecoding: continues at `frame`, the first frame of a
  // random-access unit whose place the stream states (unit sizes in the
  // frames or in the header); the frames after it decode as from the
  // start. The CRC then covers only the frames decoded since, so its
  // verdict means nothing. Decoding goes on on the calling thread.
  // False when the stream has no such unit there or its sizes are unusable.
  bool SeekToUnit(int64_t frame);
  // True when SeekToUnit can reach every unit of the stream.
  bool UnitsSeekable() const { return prepared_ && UnitsApart(); }
  int64_t NextFrame() const { return nextFrame_; }
  // After PrepareDecoding: file positions of the stored PCM header and
  // trailer bytes in the stream (-1 when they are kept outside it).
  int64_t StoredHeaderPos() const { return h_.headerSize == 0xFFFFFFFFu ? -1 : headerEnd_; }
  int64_t StoredTrailerPos() const { return trailerPos_; }
  int64_t Samples() const { return samples_; }

  const StreamHeader& Header() const { return h_; }
  int64_t Frames() const { return frames_; }
  const std::vector<uint32_t>& UnitSizes() const { return unitSizes_; }

 private:
  bool CheckAgainstFileLength() const;
  // Appends decoded PCM bytes to capture_; false when memory runs out.
  bool Capture(const uint8_t* pcm, int64_t bytes);
  bool OutsideHeaderMatches(const AlsMp4Options& opts);
  bool AllocateBuffers();
  // Keeps the first failure's cause; returns `code` for the caller to return.
  int64_t Fail(CodecFailure why, int64_t code) {
    if (failure_ == CodecFailure::kNone) failure_ = why;
    return code;
  }
  // Random-access units: each must end exactly where its stated size says.
  bool StartUnit(int64_t frameIndex);
  bool UnitEndsHere() const;
  // True when a unit of `size` bytes starting at frame `frameIndex` can hold its frames.
  bool UnitCanHold(uint32_t size, int64_t frameIndex) const;
  // The frame loop on worker threads (decode_window.cpp). Units decode
  // apart when the stream states their sizes.
  bool UnitsApart() const { return h_.randomAccess > 0 && (h_.raFlag == 1 || h_.raFlag == 2); }
  void StartWindow();
  bool SubmitSegments();
  int DecodeFrameInWindow();

  StreamHeader h_;
  bool headerRead_ = false;
  bool prepared_ = false;
  bool fromMp4_ = false;
  int64_t samples_ = 0;
  int64_t frames_ = 0;
  int64_t lastLength_ = 0;
  int64_t units_ = 0;
  int64_t headerEnd_ = 0;         // stream position after trailer_size
  int64_t trailerPos_ = -1;       // stream position of the trailer bytes
  std::vector<uint32_t> unitSizes_;
  uint32_t storedCrc_ = 0;
  uint32_t crc_ = 0;
  bool crcMismatch_ = false;
  int64_t nextFrame_ = 0;
  CodecFailure failure_ = CodecFailure::kNone;
  int64_t unitEnd_ = -1;          // stream position the open unit must end at

  AudioFile* in_ = nullptr;
  AudioFile* out_ = nullptr;
  bool inOwned_ = false;
  bool outOwned_ = false;

  FrameDecoder coder_;
  InputWindow window_;
  std::vector<uint8_t> copy_;                // header and trailer copies
  std::vector<uint8_t> staging_;             // a slice of PCM bytes
  int64_t stagingFrames_ = 1;                // sample frames per slice
  std::vector<const int32_t*> writePtrs_;    // output channel j -> its coded channel's samples
  std::vector<const uint32_t*> floatPtrs_;   // float streams: output channel j -> its coded channel's words
  FloatStatus floatStatus_;                  // after a kFloatSection failure

  // The frame loop on worker threads: the stream file's name (the workers
  // open it again), the next segment to hand out and where it starts, the
  // frame at which handing out failed, and whether the unit before the next
  // frame ended where its size says. Last, so that its workers end first.
  std::string inputPath_;
  int threads_ = 1;
  bool windowTried_ = false;
  int64_t nextSegment_ = 0;
  int64_t segmentPos_ = 0;
  int64_t segmentFailedAt_ = -1;
  CodecFailure segmentFailure_ = CodecFailure::kNone;
  bool unitEndedWrong_ = false;
  std::unique_ptr<DecodingWindow> decodingWindow_;
  std::vector<uint8_t>* capture_ = nullptr;
  int64_t framesStart_ = 0;       // stream position of the first frame (its unit size field)
};
