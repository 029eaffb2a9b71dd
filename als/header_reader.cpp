// The decoder's header steps: reading and checking the stream header,
// preparing the run (PCM header out, trailer skipped, CRC, unit table, aux
// data, buffers) and finishing it (trailer out, CRC verdict).
#include <algorithm>
#include <limits>
#include <new>

#include "als/als_decoder.h"
#include "als/byte_copy.h"
#include "als/channel_permutation.h"
#include "als/frame_setup.h"
#include "als/header_constants.h"
#include "als/pcm_staging.h"
#include "als/stored_header_check.h"
#include "core/crc32.h"
#include "io/byte_order.h"
#include "io/sample_packing.h"

namespace {

bool ReadExactly(void* p, size_t n, AudioFile* f) { return n == 0 || ReadItems(p, 1, n, f) == n; }

// Takes away `part` from `avail`; false when the rest of the file cannot hold it.
bool Take(uint64_t& avail, uint64_t part) {
  if (part > avail) return false;
  avail -= part;
  return true;
}

bool FitsInt64(uint64_t v) { return v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()); }

// Cause of a failed copy from `from`: a short read means the bytes are not
// there, anything else is the output's.
CodecFailure CopyFailure(AudioFile* from) {
  return AudioFileEof(from) ? CodecFailure::kInvalidStream : CodecFailure::kWrite;
}

// Copies `size` bytes at `offset` of the file `path` to `out`: the PCM header
// or trailer of a stream rebuilt from an MP4 file, which stay in that file.
CodecFailure CopyFromSource(const std::string& path, uint64_t offset, uint64_t size, AudioFile* out,
                            std::vector<uint8_t>& buffer) {
  if (size == 0) return CodecFailure::kNone;
  if (!FitsInt64(offset) || !FitsInt64(size)) return CodecFailure::kInvalidStream;
  AudioFile* src = nullptr;
  if (OpenAudioFileForReading(path.c_str(), &src) != 0) return CodecFailure::kRead;
  const int64_t length = AudioFileSize(src);
  CodecFailure result = CodecFailure::kNone;
  if (length < 0 || static_cast<uint64_t>(length) < offset || static_cast<uint64_t>(length) - offset < size ||
      SeekAudioFile(src, static_cast<int64_t>(offset), 0) != 0)
    result = CodecFailure::kInvalidStream;
  else if (!CopyFileBytes(src, out, static_cast<int64_t>(size), buffer))
    result = CopyFailure(src);
  CloseAudioFile(src);
  return result;
}

}  // namespace

// A stream must be able to hold what its header announces: the PCM header
// and trailer, the CRC, the unit table and the fewest bytes its frames can
// take. Checking this first means a damaged or hostile header is refused
// before any buffer is sized by it.
bool AlsDecoder::CheckAgainstFileLength() const {
  const int64_t length = AudioFileSize(in_);
  if (length < headerEnd_) return false;
  uint64_t avail = static_cast<uint64_t>(length - headerEnd_);
  if (h_.headerSize != kKeptOutside && !Take(avail, h_.headerSize)) return false;
  if (h_.trailerSize != kKeptOutside && !Take(avail, h_.trailerSize)) return false;
  if (h_.crcEnabled && !Take(avail, 4)) return false;
  if (h_.randomAccess > 0 && (h_.raFlag == 1 || h_.raFlag == 2) &&
      !Take(avail, 4 * static_cast<uint64_t>(units_)))
    return false;
  return static_cast<uint64_t>(frames_) <= avail / static_cast<uint64_t>(MinimumFrameBytes(h_));
}

int AlsDecoder::ReadHeader(AudioFormat& format, CodecProperties& props, const AlsMp4Options& opts) {
  if (!in_ || headerRead_) return 1;
  if (SeekAudioFile(in_, 0, 0) != 0) return 1;
  uint8_t fixed[kFixedHeaderBytes];
  if (!ReadExactly(fixed, sizeof fixed, in_) || !UnpackFixedHeader(fixed, h_)) return 1;

  if (h_.samples == kKeptOutside) {
    if (!fromMp4_ || !FitsInt64(opts.totalSamples)) return 1;
    samples_ = static_cast<int64_t>(opts.totalSamples);
  } else {
    samples_ = h_.samples;
  }
  // Sample widths no PCM file has.
  if (h_.resolution > 32) return 1;
  // Float samples are 32-bit words.
  if (h_.floating && h_.resolution != 32) return 1;
  // RLS-LMS with multi-channel coding: no encoder of this format writes the
  // two together (RLS-LMS takes precedence), and the frames of such a stream
  // cannot be read one way only.
  if (h_.rlsLms && h_.mcCoding) return 1;

  if (h_.chanConfig) {
    uint8_t info[2];
    if (!ReadExactly(info, 2, in_)) return 1;
    h_.chanConfigInfo = static_cast<uint16_t>(info[0] << 8 | info[1]);
  }
  if (h_.chanSort) {
    const size_t n = ChannelTableBytes(h_.channels);
    try {
      std::vector<uint8_t> table(n);
      if (!ReadExactly(table.data(), n, in_)) return 1;
      UnpackChannelTable(table.data(), n, h_);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    if (!IsChannelPermutation(h_.chanPos, h_.channels)) return 1;
  }
  uint8_t sizes[kSizeFieldsBytes];
  if (!ReadExactly(sizes, sizeof sizes, in_)) return 1;
  h_.headerSize = LoadU32BE(sizes);
  h_.trailerSize = LoadU32BE(sizes + 4);
  if (!fromMp4_ && (h_.headerSize == kKeptOutside || h_.trailerSize == kKeptOutside)) return 1;
  if (fromMp4_ && ((h_.headerSize == kKeptOutside && !FitsInt64(opts.headerSize)) ||
                   (h_.trailerSize == kKeptOutside && !FitsInt64(opts.trailerSize))))
    return 1;
  headerEnd_ = TellAudioFile(in_);

  if (h_.channels < 2) h_.jointStereo = false;
  frames_ = FrameCount(samples_, h_.frameLength);
  lastLength_ = LastFrameLength(samples_, h_.frameLength);
  units_ = RandomAccessUnitCount(frames_, h_.randomAccess);
  if (units_ < 0 || !CheckAgainstFileLength()) return 1;

  format = AudioFormat();
  format.fileType = h_.fileType;
  format.msbFirst = h_.msbFirst ? 1 : 0;
  format.channels = h_.channels;
  format.resolution = static_cast<int16_t>(h_.resolution);
  format.intResolution = static_cast<int16_t>(h_.floating ? 24 : h_.resolution);
  format.floating = h_.floating ? 1 : 0;
  format.samples = samples_;
  format.sampleRate = static_cast<int32_t>(h_.sampFreq);
  format.headerSize =
      h_.headerSize == kKeptOutside ? static_cast<int64_t>(opts.headerSize) : int64_t(h_.headerSize);
  format.trailerSize =
      h_.trailerSize == kKeptOutside ? static_cast<int64_t>(opts.trailerSize) : int64_t(h_.trailerSize);

  props = CodecProperties();
  props.frameLength = static_cast<int32_t>(h_.frameLength);
  props.adaptiveOrder = h_.adaptOrder;
  props.jointStereo = h_.jointStereo;
  props.bsLevel = static_cast<uint8_t>(h_.bsLevel);
  props.randomAccess = h_.randomAccess;
  props.bgmc = h_.bgmc;
  props.maxOrder = h_.maxOrder;
  props.mcc = h_.mcCoding;
  props.ltp = h_.ltp;
  props.raFlag = h_.raFlag;
  props.crcEnabled = h_.crcEnabled;
  headerRead_ = true;
  return 0;
}

bool AlsDecoder::AllocateBuffers() {
  try {
    const FrameConfig cfg = FrameConfigFromHeader(h_, samples_);
    if (!coder_.Init(cfg)) return false;
    const int bps = PcmBytesPerSample(h_.resolution);
    stagingFrames_ = StagingFrames(h_.channels, bps, cfg.bufferLength);
    staging_.assign(static_cast<size_t>(h_.channels * bps * stagingFrames_), 0);
    writePtrs_.assign(h_.channels, nullptr);
    if (h_.floating) floatPtrs_.assign(h_.channels, nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The PCM header an MP4 file keeps outside the stream is checked as a stored
// one is: a damaged or misplaced item would otherwise pass the CRC.
bool AlsDecoder::OutsideHeaderMatches(const AlsMp4Options& opts) {
  if (opts.headerSize == 0 || opts.headerSize >= kKeptOutside || !FitsInt64(opts.headerOffset)) return true;
  AudioFile* src = nullptr;
  if (OpenAudioFileForReading(opts.sourcePath.c_str(), &src) != 0) return true;  // the copy reports it
  StreamHeader outside = h_;
  outside.headerSize = static_cast<uint32_t>(opts.headerSize);
  const bool ok = StoredHeaderMatches(src, static_cast<int64_t>(opts.headerOffset), outside, samples_, copy_);
  CloseAudioFile(src);
  return ok;
}

int64_t AlsDecoder::PrepareDecoding(const AlsMp4Options& opts) {
  if (!headerRead_ || prepared_) return -2;
  const CodecFailure invalid = CodecFailure::kInvalidStream;
  const uint64_t headerBytes = h_.headerSize == kKeptOutside ? opts.headerSize : h_.headerSize;
  const uint64_t trailerBytes = h_.trailerSize == kKeptOutside ? opts.trailerSize : h_.trailerSize;
  try {
    const uint64_t most = std::max<uint64_t>({headerBytes, trailerBytes, 4 * static_cast<uint64_t>(units_), 4});
    copy_.assign(static_cast<size_t>(std::min<uint64_t>(most, kCopyBufferBytes)), 0);
  } catch (const std::bad_alloc&) {
    return Fail(CodecFailure::kMemory, -2);
  }

  // The PCM header bytes to the output (a verification pass only skips them),
  // once they are known to describe the stream's audio.
  if (h_.headerSize != kKeptOutside && h_.trailerSize != kKeptOutside &&
      !StoredHeaderMatches(in_, headerEnd_, h_, samples_, copy_))
    return Fail(CodecFailure::kHeaderMismatch, -2);
  if (h_.headerSize == kKeptOutside && !OutsideHeaderMatches(opts)) return Fail(CodecFailure::kHeaderMismatch, -2);
  if (SeekAudioFile(in_, headerEnd_, 0) != 0) return Fail(invalid, -2);
  if (h_.headerSize == kKeptOutside) {
    if (out_) {
      const CodecFailure copied = CopyFromSource(opts.sourcePath, opts.headerOffset, opts.headerSize, out_, copy_);
      if (copied != CodecFailure::kNone) return Fail(copied, -2);
    }
  } else if (!out_) {
    if (!SkipFileBytes(in_, h_.headerSize)) return Fail(invalid, -2);
  } else if (!CopyFileBytes(in_, out_, h_.headerSize, copy_)) {
    return Fail(CopyFailure(in_), -2);
  }
  // The trailer waits until the last frame.
  if (h_.trailerSize != kKeptOutside) {
    trailerPos_ = TellAudioFile(in_);
    if (trailerPos_ < 0 || !SkipFileBytes(in_, h_.trailerSize)) return Fail(invalid, -2);
  }
  // The stored CRC.
  if (h_.crcEnabled) {
    uint8_t crc[4];
    if (!ReadExactly(crc, 4, in_)) return Fail(invalid, -2);
    storedCrc_ = LoadU32BE(crc);
    crc_ = kCrcStart;
  }
  // The table of random-access unit sizes.
  if (h_.randomAccess > 0 && h_.raFlag == 2) {
    try {
      unitSizes_.resize(static_cast<size_t>(units_));
    } catch (const std::bad_alloc&) {
      return Fail(CodecFailure::kMemory, -2);
    }
    const size_t perChunk = copy_.size() / 4;
    for (size_t done = 0; done < unitSizes_.size();) {
      const size_t n = std::min(perChunk, unitSizes_.size() - done);
      if (!ReadExactly(copy_.data(), 4 * n, in_)) return Fail(invalid, -2);
      for (size_t i = 0; i < n; ++i) {
        unitSizes_[done + i] = LoadU32BE(copy_.data() + 4 * i);
        if (!UnitCanHold(unitSizes_[done + i], int64_t(done + i) * h_.randomAccess)) return Fail(invalid, -2);
      }
      done += n;
    }
  }
  // Auxiliary data is skipped: nothing uses it.
  if (h_.auxData) {
    uint8_t size[4];
    if (!ReadExactly(size, 4, in_)) return Fail(invalid, -2);
    const uint32_t aux = LoadU32BE(size);
    if (aux != kKeptOutside && !SkipFileBytes(in_, aux)) return Fail(invalid, -2);
  }
  // Buffers, and the frames start here. The first unit's size, when it stands in
  // front of the unit, is looked at before the buffers are sized by the
  // header: a unit too short for its frames makes the stream invalid.
  framesStart_ = TellAudioFile(in_);
  if (frames_ > 0) {
    window_.Attach(in_);
    if (h_.randomAccess > 0 && h_.raFlag == 1 &&
        (window_.Ensure(4) < 4 || !UnitCanHold(LoadU32BE(window_.Data()), 0)))
      return Fail(invalid, -2);
    if (!AllocateBuffers()) return Fail(CodecFailure::kMemory, -2);
  }
  prepared_ = true;
  nextFrame_ = 0;
  return frames_;
}

int64_t AlsDecoder::FinishDecoding(const AlsMp4Options& opts) {
  // The workers of the frame loop end here.
  decodingWindow_.reset();
  if (!prepared_) return -1;
  int64_t trailer;
  if (h_.trailerSize != kKeptOutside) {
    trailer = h_.trailerSize;
    if (out_ && SeekAudioFile(in_, trailerPos_, 0) != 0) return Fail(CodecFailure::kInvalidStream, -1);
    if (out_ && !CopyFileBytes(in_, out_, trailer, copy_)) return Fail(CopyFailure(in_), -1);
  } else {
    trailer = static_cast<int64_t>(opts.trailerSize);
    if (out_) {
      const CodecFailure copied = CopyFromSource(opts.sourcePath, opts.trailerOffset, opts.trailerSize, out_, copy_);
      if (copied != CodecFailure::kNone) return Fail(copied, -1);
    }
  }
  crcMismatch_ = h_.crcEnabled && static_cast<uint32_t>(~crc_) != storedCrc_;
  return trailer;
}
