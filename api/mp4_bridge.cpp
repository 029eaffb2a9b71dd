/*
 * Fills the records for the conversions between stream and MP4 file, runs them, and turns their
 * results into nullptr or an error name.
 */
#include "api/mp4_bridge.h"

#include "als/header_constants.h"
#include "mp4/als_mp4_conversion.h"

namespace {

// The cast also catches negative values: -1 becomes the largest 64-bit number.
bool Reaches32Bits(int64_t v) { return static_cast<uint64_t>(v) >= kKeptOutside; }

}  // namespace

AlsMp4Options Mp4EncodingOptions(const AudioFormat& format, const std::string& sourcePath, bool& forceOafi) {
  // The flag is only raised here, never cleared, so a caller can set it beforehand to ask for the
  // record.
  if (format.fileType >= kFileWave64 || Reaches32Bits(format.samples) || Reaches32Bits(format.headerSize) ||
      Reaches32Bits(format.trailerSize))
    forceOafi = true;
  AlsMp4Options opts;
  opts.stripRauSize = 1;
  opts.rauMode = 0;
  opts.sourcePath = sourcePath;
  opts.totalSamples = static_cast<uint64_t>(format.samples);
  // Without the record the two sizes keep their defaults.
  if (forceOafi) {
    opts.headerSize = static_cast<uint64_t>(format.headerSize);
    opts.trailerSize = static_cast<uint64_t>(format.trailerSize);
  }
  opts.fileType = static_cast<uint8_t>(format.fileType);
  opts.callerKeepsSizes = 1;
  opts.forceOafi = forceOafi ? 1 : 0;
  return opts;
}

const char* StreamToMp4(const AlsMp4Options& opts) {
  const A2MERR result = ConvertAlsToMp4(opts);
  return result == A2MERR_NONE ? nullptr : A2MErrorName(result);
}

const char* Mp4ToStream(const std::string& mp4, const std::string& stream, AlsMp4Options& opts) {
  // Starts from a fresh record so that nothing from an earlier conversion remains.
  opts = AlsMp4Options();
  opts.stripRauSize = 1;
  opts.rauMode = 0;
  opts.inputPath = mp4;
  opts.outputPath = stream;
  opts.callerKeepsSizes = 1;
  const A2MERR result = ConvertMp4ToAls(opts);
  return result == A2MERR_NONE ? nullptr : A2MErrorName(result);
}

const char* Mp4CreateFailure() { return A2MErrorName(A2MERR_CREATE_FILE); }
