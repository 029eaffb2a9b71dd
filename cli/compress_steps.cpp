#include "cli/compress_steps.h"

#include <cstdio>
#include <memory>

#include "api/encode_run.h"
#include "als/header_constants.h"
#include "cli/best_choice.h"
#include "cli/encoding_options.h"
#include "cli/failure_report.h"
#include "cli/mp4_runs.h"
#include "cli/progress.h"
#include "cli/report_numbers.h"
#include "cli/reports.h"
#include "cli/run_end.h"
#include "cli/run_start.h"
#include "cli/verify_flow.h"

namespace {

// Message for a negative encoding result; the encoder's failure tells the
// failures of kWriteFailed apart.
void ReportEncodingFailure(int64_t result, const AlsEncoder& enc, const RunContext& ctx) {
  const CodecFailure why = enc.Failure();
  switch (result) {
    case kWriteFailed:
      if (why == CodecFailure::kMemory)
        std::fprintf(stderr, "\nERROR: Memory error!\n");
      else if (why == CodecFailure::kPairSize)
        ReportPairSizeError(stderr, enc.PairSizes()[0], enc.PairSizes()[1]);
      else if (why == CodecFailure::kRead)
        std::fprintf(stderr, "\nERROR: Unable to read from %s!\n", ctx.input.c_str());
      else
        ReportWriteFailure(ctx.output);
      break;
    case kTooManyUnits:
      std::fprintf(stderr, "\nERROR: Number of RAUs exceeds the limit of 0x7fffffff.\n");
      break;
    case kTooManySamples:
      std::fprintf(stderr, "\nERROR: Number of samples exceeds the limit of 0xffffffff in ALS format.\n");
      break;
    case kPcmHeaderTooBig:
      std::fprintf(stderr, "\nERROR: File header is too big for ALS format!\n");
      break;
    case kPcmTrailerTooBig:
      std::fprintf(stderr, "\nERROR: File trailer is too big for ALS format!\n");
      break;
    case kHeaderMemoryError:
      std::fprintf(stderr, "\nERROR: Memory error!\n");
      break;
    default:
      std::fprintf(stderr, "\nERROR: Unexpected error.\n");
      break;
  }
}

// The header, every frame with the progress display, and the finishing step.
int64_t EncodeWithProgress(EncodeRun& run) {
  std::unique_ptr<ProgressDisplay> progress;
  const int64_t result =
      run.Encode([&](int64_t, int64_t frames) { progress.reset(new ProgressDisplay(frames, stdout)); },
                 [&](int64_t done, int64_t) { progress->FrameDone(done); });
  if (result == 0) progress->Complete();
  return result;
}

}  // namespace

int CompressAnalysedInput(RunContext& ctx, EncodeRun& run, const AudioFormat& format) {
  AlsEncoder& enc = run.Encoder();
  if (!ApplyEncodingOptions(ctx.args, format, enc)) {
    std::fprintf(stderr, "\nInvalid -f option.\n");
    return 1;
  }
  if (TwoMethodsWithoutJointStereo(enc.Settings())) {
    std::fputs(TwoMethodsRefusal, stderr);
    return 1;
  }

  // MP4 mode: the encoder writes a bare stream into a temporary file, which
  // is converted into the MP4 file afterwards.
  AlsMp4Options mp4;
  if (ctx.mp4) {
    if (const int refused = PrepareMp4Encoding(ctx, format, mp4)) return refused;
  }
  if (const int refused = PrepareOutputFile(ctx)) return refused;
  if (ctx.mp4) {
    if (const int failed = CreateMp4StreamFile(ctx, mp4)) return failed;
  }
  // --best: the other candidates are coded now, the search by the run itself.
  BestTrials best;
  if (HasOption(ctx.args, kBestOption)) {
    bool orderSearch = false;
    ctx.args = best.Begin(ctx, format.channels, &orderSearch);
    ApplyEncodingOptions(ctx.args, format, enc);
    enc.SetOrderSearch(orderSearch);
  }
  const std::string& streamFile = ctx.mp4 ? ctx.streamPath : ctx.outputPath;
  if (run.OpenOutput(streamFile.c_str(), ctx.mp4, ctx.mp4 && ctx.forceOafi) != 0) {
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.mp4 ? streamFile.c_str() : ctx.output.c_str());
    return 1;
  }

  // The BGMC code tables are provisional: say so once for every such stream.
  if (const char* warning = enc.StreamWarning()) std::fputs(warning, stderr);

  int64_t result;
  if (ctx.verbose) {
    std::printf("\nPCM file: %s", ctx.input.c_str());
    std::printf("\n%s file: %s", ctx.mp4 ? "MP4" : "ALS", ctx.output.c_str());
    std::printf("\n\nEncoding...   0%%");
    std::fflush(stdout);
    result = EncodeWithProgress(run);
  } else {
    result = run.Encode();
  }
  if (result < 0) {
    run.Close();
    std::fflush(stdout);
    ReportEncodingFailure(result, enc, ctx);
    return 1;
  }

  ctx.playingTime = PlayingTime(format);
  enc.GetFileSizes(ctx.pcmBytes, ctx.alsBytes);
  if (best.Active() && !best.KeepSmallest(ctx, enc)) {
    enc.CloseFiles();
    ReportWriteFailure(ctx.output);
    return 1;
  }
  if (ctx.mp4) {
    // The stream is complete only once its file is closed.
    if (run.Close() != 0) {
      ReportWriteFailure(ctx.output);
      return 1;
    }
    if (const int failed = ConvertStreamToMp4(ctx, mp4)) return failed;
    const int64_t mp4Size = FileSizeOf(ctx.outputPath);
    if (ctx.verbose) PrintCompressionStatistics(stdout, format, ctx.pcmBytes, ctx.alsBytes, true, mp4Size);
    ctx.alsBytes = mp4Size;  // the result line tells the size of the file written
    return FinishRun(ctx, 0);
  }
  if (ctx.verbose) PrintCompressionStatistics(stdout, format, ctx.pcmBytes, ctx.alsBytes, false, 0);

  if (HasOption(ctx.args, "-c")) {
    const int k = VerifyEncoding(ctx, run);
    if (k < 0) return -k;  // the check could not run
    return FinishRun(ctx, k);
  }
  // The last buffered bytes reach the file only when it is closed.
  if (run.Close() != 0) {
    ReportWriteFailure(ctx.output);
    return 1;
  }
  return FinishRun(ctx, 0);
}
