// ALS to MP4: the bare stream's configuration becomes the AudioSpecificConfig
// of the track, each random-access unit one sample.
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "als/header_constants.h"
#include "io/byte_stream.h"
#include "mp4/als_config.h"
#include "mp4/als_mp4_conversion.h"
#include "mp4/als_mp4_writer.h"
#include "mp4/audio_config.h"
#include "mp4/box_stream_io.h"
#include "mp4/file_range_reader.h"

namespace {

constexpr size_t kPieceBytes = FileRangeReader::kPieceBytes;

// Copies `size` bytes from the stream into the writer as one sample's data.
A2MERR CopySample(ByteStream& in, uint64_t size, std::vector<uint8_t>& buffer, AlsMp4Writer& writer) {
  while (size > 0) {
    // The buffer must not be empty, or each piece would have 0 bytes and the loop would not end;
    // run sizes it before any sample is copied.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    if (in.read(buffer.data(), n) != n) return A2MERR_READ_FRAME;
    if (!writer.appendSampleData(buffer.data(), n)) return A2MERR_WRITE_FRAME;
    size -= n;
  }
  return A2MERR_NONE;
}

// One conversion per object. run returns at the first error and leaves cleanup to the destructor.
// The options are held by reference and must outlive the object.
class Conversion {
 public:
  explicit Conversion(const AlsMp4Options& o) : o_(o) {}
  ~Conversion() {
    // Still open only after an early return. It goes before out_.close because finalize writes to
    // that stream.
    if (writer_.isOpen()) writer_.finalize();  // the result no longer matters
    out_.close();
    in_.close();
  }

  A2MERR run() {
    if (!in_.open(o_.inputPath.c_str(), 0)) return A2MERR_OPEN_FILE;
    AlsConfigRules rules;
    rules.callerKeepsSizes = o_.callerKeepsSizes != 0;
    rules.totalSamples = o_.totalSamples;
    A2MERR e = ParseAlsConfig(in_, rules, c_);
    if (e == A2MERR_NONE) e = BuildAudioSpecificConfig(c_, asc_);
    if (e != A2MERR_NONE) return e;
    const StreamHeader& h = c_.header;
    // 0xFF stands for no choice by the caller: the type in the stream's header is used.
    const uint8_t fileType = o_.fileType == 0xFF ? h.fileType : o_.fileType;

    // Only after the input has been parsed and its configuration built, so an unusable input
    // creates no output file.
    if (!out_.open(o_.outputPath.c_str(), 0, 0)) return A2MERR_CREATE_FILE;
    const uint64_t streamBytes = static_cast<uint64_t>(c_.length);
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    // Held at the maximum instead of wrapping, which then forces largeMode.
    const uint64_t regions = o_.headerSize > most - o_.trailerSize ? most : o_.headerSize + o_.trailerSize;
    // The header form is fixed before the first sample, so the whole input length stands in for
    // the sample data. 44 header bytes and a stream of 4294967252 make 2^32, one too many for the
    // short form.
    const bool largeMode = regions > most - streamBytes || regions + streamBytes > 0xFFFFFFFFu;
    if (!writer_.open(&out_, h.sampFreq, static_cast<uint16_t>(h.channels), static_cast<uint16_t>(h.resolution),
                      fileType, asc_.data(), asc_.size(), largeMode, o_.forceOafi != 0))
      return A2MERR_INIT_MP4WRITER;

    const uint64_t frameData = static_cast<uint64_t>(c_.length - c_.frameDataStart);
    // Without random access all frame data becomes one sample, and a sample size has 32 bits.
    if (h.randomAccess == 0 && (frameData >> 32)) return A2MERR_RAU_TOO_BIG;
    // Unit sizes are known in just two ways: in front of each unit (1) or from the parsed table
    // (2).
    if (h.randomAccess != 0 && h.raFlag != 1 && h.raFlag != 2) return A2MERR_NO_RAU_SIZE;
    try {
      buffer_.resize(kPieceBytes);
    } catch (const std::bad_alloc&) {
      return A2MERR_NO_MEMORY;
    }

    if (o_.headerSize != 0) {
      e = CopyFileRange(o_.sourcePath.c_str(), 0, o_.headerSize, A2MERR_WRITE_HEADER,
                        [&](const uint8_t* p, size_t n) { return writer_.writeHeaderData(p, n); });
      if (e != A2MERR_NONE) return e;
    }
    if ((e = writeSamples(frameData)) != A2MERR_NONE) return e;
    if (o_.trailerSize != 0) {
      // The offset is negated below to count from the end of the source file, so it has to fit a
      // signed 64-bit value first.
      if (o_.trailerSize > uint64_t(std::numeric_limits<int64_t>::max())) return A2MERR_OPEN_FILE;
      e = CopyFileRange(o_.sourcePath.c_str(), -static_cast<int64_t>(o_.trailerSize), o_.trailerSize,
                        A2MERR_WRITE_TRAILER, [&](const uint8_t* p, size_t n) { return writer_.writeTrailerData(p, n); });
      if (e != A2MERR_NONE) return e;
    }
    if (!c_.auxData.empty() && !writer_.writeAuxData(c_.auxData.data(), c_.auxData.size()))
      return A2MERR_WRITE_AUXDATA;
    if (!writer_.finalize()) return A2MERR_WRITE_MOOV;
    // The last bytes reach the file only when it is closed.
    if (!out_.close()) return A2MERR_WRITE_MOOV;
    return A2MERR_NONE;
  }

 private:
  A2MERR writeSamples(uint64_t frameData) {
    const StreamHeader& h = c_.header;
    if (h.randomAccess == 0) {
      if (c_.samples >> 32) return A2MERR_RAU_TOO_BIG;
      const A2MERR e = CopySample(in_, frameData, buffer_, writer_);
      if (e != A2MERR_NONE) return e;
      return writer_.endSample(static_cast<uint32_t>(c_.samples), true) ? A2MERR_NONE : A2MERR_WRITE_FRAME;
    }
    // Widened before multiplying, as the product of the two header fields may need more than 32
    // bits.
    const uint64_t rauSamples = uint64_t(h.randomAccess) * h.frameLength;
    // The last unit takes what is left: 5000 samples in 3 units of 2000 leave 5000 - 2 * 2000 =
    // 1000.
    const uint64_t lastDuration = c_.samples - (c_.raUnits - 1) * rauSamples;
    for (uint64_t u = 0; u < c_.raUnits; ++u) {
      uint64_t size;
      if (h.raFlag == 1) {
        uint32_t field = 0;
        if (!Mp4ReadU32(in_, field)) return A2MERR_READ_FRAME;
        size = field;
        if (!o_.stripRauSize) {
          // Steps back so that the size field is copied as part of the sample. A field of 100
          // gives a sample of 104 bytes, or 100 when it is stripped.
          if (!in_.seek(-4, kSeekCurrent)) return A2MERR_READ_FRAME;
          size += 4;
          // Four more bytes can pass the limit: a field of 0xFFFFFFFC reaches 2^32.
          if (size >> 32) return A2MERR_RAU_TOO_BIG;
        }
      } else {
        size = c_.raUnitSizes[u];
      }
      const uint64_t duration = u + 1 < c_.raUnits ? rauSamples : lastDuration;
      if (duration >> 32) return A2MERR_RAU_TOO_BIG;
      const A2MERR e = CopySample(in_, size, buffer_, writer_);
      if (e != A2MERR_NONE) return e;
      // Decoding can start at each random-access unit, so every sample is a sync sample.
      if (!writer_.endSample(static_cast<uint32_t>(duration), true)) return A2MERR_WRITE_FRAME;
    }
    return A2MERR_NONE;
  }

  const AlsMp4Options& o_;
  InputFileStream in_;
  OutputFileStream out_;
  AlsMp4Writer writer_;
  ParsedAlsConfig c_;
  std::vector<uint8_t> asc_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

// The temporary is destroyed before the caller gets the result, so both files have been closed by
// then.
A2MERR ConvertAlsToMp4(const AlsMp4Options& options) { return Conversion(options).run(); }
