#include "cli/decode_flow.h"

#include <cstdio>

#include "als/als_decoder.h"
#include "cli/failure_report.h"
#include "cli/mp4_runs.h"
#include "cli/output_name.h"
#include "cli/progress.h"
#include "cli/report_numbers.h"
#include "cli/reports.h"
#include "cli/result_line.h"
#include "cli/run_end.h"
#include "cli/run_start.h"
#include "cli/stream_report.h"

namespace {

// Every frame with the progress display, then the finishing step, which also
// runs for a stream without frames so that its trailer is written.
int64_t DecodeWithProgress(AlsDecoder& dec, AlsMp4Options& opts, const RunContext& ctx) {
  const int64_t frames = dec.PrepareDecoding(opts);
  if (frames < 0) return frames;
  if (frames > 0) {
    std::printf("\n%s file: %s", ctx.mp4 ? "MP4" : "ALS", ctx.input.c_str());
    std::printf("\nPCM file: %s\n", ctx.test ? "none (test)" : ctx.output.c_str());
    std::printf("\nDecoding...   0%%");
    std::fflush(stdout);
    ProgressDisplay progress(frames, stdout);
    for (int64_t i = 1; i <= frames; ++i) {
      if (dec.DecodeFrame() != 0) return -2;
      progress.FrameDone(i);
    }
  }
  if (dec.FinishDecoding(opts) < 0) return -2;
  return dec.CrcMismatch() ? 1 : 0;
}

// The CRC verdict of a decoding that went through: verbose, the status line;
// quiet, the message of a mismatch. True for a mismatch.
bool ReportVerdict(const RunContext& ctx, int64_t result, const CodecProperties& props) {
  const bool mismatch = result == 1;
  if (ctx.verbose) {
    PrintCrcStatus(stdout, props.crcEnabled != 0, mismatch);
  } else if (mismatch && props.crcEnabled) {
    std::fprintf(stderr, "\nDECODING ERROR: CRC failed for %s\n", ctx.input.c_str());
  }
  return mismatch;
}

// --test: the whole stream decoded and its CRC checked, without an output.
int TestStream(RunContext& ctx, AlsDecoder& dec, AlsMp4Options& opts, const AudioFormat& format,
               const CodecProperties& props) {
  ctx.alsBytes = FileBytes(ctx.inputPath);
  ctx.pcmBytes = RestoredPcmBytes(format);
  const int64_t result = ctx.verbose ? DecodeWithProgress(dec, opts, ctx) : dec.DecodeFile(opts);
  dec.CloseFiles();
  if (result < 0) {
    std::fflush(stdout);
    return ReportDecodingFailure(dec, ctx.input, ctx.output);
  }
  if (!props.crcEnabled) ctx.verdict = "ok (no CRC to check)";
  return FinishRun(ctx, ReportVerdict(ctx, result, props) ? 1 : 0);
}

int DecodeRun(RunContext& ctx) {
  AlsDecoder dec;
  dec.SetThreads(ctx.jobs);
  AlsMp4Options opts;
  if (ctx.singleFile && !IsCompressedFileName(ctx.input)) {
    std::fprintf(stderr, "\nFile %s does't seem to be an ALS file (.als or .mp4)!\n", ctx.input.c_str());
    return 2;
  }
  ctx.mp4 = IsMp4Run(ctx.mp4, true, ctx.singleFile, ctx.input, ctx.output);
  // MP4 mode: the MP4 file is converted into a temporary bare stream first,
  // and that is decoded.
  if (ctx.mp4) {
    if (const int failed = ConvertMp4Input(ctx, opts)) return failed;
  }
  if (const int failed = PrepareStandardStreams(ctx)) return failed;

  const std::string& streamFile = ctx.mp4 ? ctx.streamPath : ctx.inputPath;
  if (dec.OpenInput(streamFile.c_str(), ctx.mp4) != 0)
    return ReportOpenForReading(ctx.mp4 ? streamFile : ctx.input, streamFile);
  AudioFormat format;
  CodecProperties props;
  if (dec.ReadHeader(format, props, opts) != 0) {
    dec.CloseFiles();
    std::fprintf(stderr, "\nERROR: %s is not a valid ALS file!\n", ctx.input.c_str());
    return 2;
  }
  ctx.playingTime = PlayingTime(format);
  if (ctx.verbose) {
    if (ctx.infoOnly) std::printf("\nInfo on %s\n", ctx.input.c_str());
    PrintStreamProperties(stdout, format, props, ctx.mp4, opts);
    if (ctx.infoOnly) {
      dec.CloseFiles();
      std::fflush(stdout);
      return 0;
    }
  }

  if (ctx.test) return TestStream(ctx, dec, opts, format, props);

  if (ctx.singleFile) {
    // A stream of file type 0 may restore a Wave64 or RF64 file.
    AudioFormat restored = format;
    restored.fileType = static_cast<uint8_t>(dec.RestoredFileType());
    ctx.output = DecodeOutputName(ctx.input, DecodedFileType(ctx, restored, opts));
  }
  if (const int refused = PrepareOutputFile(ctx)) {
    dec.CloseFiles();
    return refused;
  }
  if (dec.OpenOutput(ctx.outputPath.c_str()) != 0) {
    dec.CloseFiles();
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.output.c_str());
    return 1;
  }

  int64_t result = ctx.verbose ? DecodeWithProgress(dec, opts, ctx) : dec.DecodeFile(opts);
  // The last buffered bytes reach the file only when it is closed.
  if (dec.CloseFiles() != 0 && result >= 0) result = -2;
  if (result < 0) {
    std::fflush(stdout);
    return ReportDecodingFailure(dec, ctx.input, ctx.output);
  }
  ctx.alsBytes = FileBytes(ctx.inputPath);
  ctx.pcmBytes = RestoredPcmBytes(format);
  return FinishRun(ctx, ReportVerdict(ctx, result, props) ? 1 : 0);
}

}  // namespace

int RunDecoding(RunContext& ctx) {
  if (ctx.test) {
    // A test writes nothing, so it has no output and never deletes its input.
    ctx.output.clear();
    ctx.outputIsStd = false;
    ctx.deleteInput = false;
  }
  const int status = DecodeRun(ctx);
  // A test is passed or failed: every failure is the same verdict.
  return ctx.test && status != 0 ? 2 : status;
}
