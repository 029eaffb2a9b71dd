/*
 * Puts a temporary bare stream between the codec and an MP4 file, in both directions. An encoding
 * goes through PrepareMp4Encoding, CreateMp4StreamFile and ConvertStreamToMp4 in that order; a
 * decoding needs ConvertMp4Input first. The steps share the stream's path in ctx.streamPath and
 * the conversion settings in opts.
 */
#include "cli/mp4_runs.h"

#include <cstdio>

#include "api/mp4_bridge.h"
#include "cli/temp_files.h"
#include "io/byte_stream.h"

int PrepareMp4Encoding(RunContext& ctx, const AudioFormat& format, AlsMp4Options& opts) {
  bool forceOafi = ctx.forceOafi;
  // The PCM input (the spool file for the standard input) keeps the header and trailer.
  AlsMp4Options prepared = Mp4EncodingOptions(format, ctx.inputPath, forceOafi);
  // Stored before the refusals below, so the run sees the final decision even when this step
  // fails.
  ctx.forceOafi = forceOafi;
  if (ctx.OutputIsStd()) {
    std::fprintf(stderr, "\nstdout is not available for MP4 file format.\n");
    return 1;
  }
  if (HasOption(ctx.args, "-c")) {
    std::fprintf(stderr, "\n-c option is not available for MP4 file format.\n");
    return 1;
  }
  if (OptionValue(ctx.args, "-u", 0) == 2) {
    std::fprintf(stderr, "\n-u2 option is not available for MP4 file format.\n");
    return 1;
  }
  // Assigned only once every refusal has been passed; a refused run leaves the caller's opts
  // untouched.
  opts = prepared;
  return 0;
}

int CreateMp4StreamFile(RunContext& ctx, AlsMp4Options& opts) {
  if (!CreateTempFileNear(ctx.outputPath, ctx.streamPath)) {
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.output.c_str());
    return 1;
  }
  // The conversion reads the encoder's temporary stream, not the PCM input.
  opts.inputPath = ctx.streamPath;
  opts.outputPath = ctx.outputPath;
  return 0;
}

int ConvertStreamToMp4(RunContext& ctx, AlsMp4Options& opts) {
  const char* failure = StreamToMp4(opts);
  // Removed before the result is looked at, so success and failure alike leave no stream behind.
  RemoveTempFile(ctx.streamPath);
  if (failure) {
    // Pushes out buffered progress text first, so the error appears after it on a shared terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "\nERROR: Unable to convert ALS to MP4: %s\n", failure);
    ctx.outputFile.Discard();
    return 1;
  }
  return 0;
}

int64_t FileSizeOf(const std::string& path) {
  InputFileStream in;
  if (!in.open(path.c_str(), 0)) return 0;
  const int64_t size = in.length();
  // A result of 0 can therefore also mean an empty file or a negative reported length.
  return size < 0 ? 0 : size;
}

int ConvertMp4Input(RunContext& ctx, AlsMp4Options& opts) {
  if (ctx.InputIsStd()) {
    std::fprintf(stderr, "\nstdin is not available for MP4 file format.\n");
    return 1;
  }
  // Beside the PCM file to be written (which a single-name run puts beside
  // the MP4 file), else in $TMPDIR.
  const std::string& near = ctx.OutputIsStd() || ctx.singleFile ? ctx.input : ctx.output;
  if (!CreateTempFileNear(near, ctx.streamPath)) {
    std::fprintf(stderr, "\nERROR: Unable to convert MP4 to ALS: %s\n", Mp4CreateFailure());
    return 1;
  }
  const char* failure = Mp4ToStream(ctx.input, ctx.streamPath, opts);
  if (failure) {
    RemoveTempFile(ctx.streamPath);
    std::fflush(stdout);
    std::fprintf(stderr, "\nERROR: Unable to convert MP4 to ALS: %s\n", failure);
    return 1;
  }
  return 0;
}

int DecodedFileType(const RunContext& ctx, const AudioFormat& format, const AlsMp4Options& opts) {
  // 0xFF counts as no recorded type, and the choice falls back to the format's own.
  return ctx.mp4 && opts.fileType != 0xFF ? opts.fileType : format.fileType;
}
