#include "cli/decode_flow.h"

#include <cstdio>

#include "api/decode_session.h"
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

// The restored file being written, or none (--test).
struct RestoredOutput {
  AudioFile* file = nullptr;
  bool Write(const uint8_t* p, size_t n) { return !file || WriteAudioBytes(p, int64_t(n), file) == int64_t(n); }
};

// The stored header, every frame (with the progress display under -v) and
// the stored trailer, decoded by the library and written to `out`: 0, 1 for
// a CRC mismatch, or -2 with the cause in `why`. A stream without frames
// still gets its trailer.
int64_t DecodeFrames(DecodeSession& s, RestoredOutput& out, const RunContext& ctx, CodecFailure& why) {
  why = CodecFailure::kNone;
  if (!s.Prepare()) {
    why = s.Failure();
    return -2;
  }
  const auto sink = [&out](const uint8_t* p, size_t n) { return out.Write(p, n); };
  if (out.file && (why = s.CopyStored(false, sink)) != CodecFailure::kNone) return -2;
  const int64_t frames = s.FrameCount();
  const bool progress = ctx.verbose && frames > 0;
  if (progress) {
    std::printf("\n%s file: %s", ctx.mp4 ? "MP4" : "ALS", ctx.input.c_str());
    std::printf("\nPCM file: %s\n", ctx.test ? "none (test)" : ctx.output.c_str());
    std::printf("\nDecoding...   0%%");
    std::fflush(stdout);
  }
  ProgressDisplay display(progress ? frames : 0, stdout);
  for (int64_t i = 1; i <= frames; ++i) {
    const uint8_t* pcm = nullptr;
    size_t bytes = 0;
    if (!s.DecodeFrame(pcm, bytes)) {
      why = s.Failure();
      return -2;
    }
    if (!out.Write(pcm, bytes)) {
      why = CodecFailure::kWrite;
      return -2;
    }
    if (progress) display.FrameDone(i);
  }
  if (!s.Finish()) {
    why = s.Failure();
    return -2;
  }
  if (out.file && (why = s.CopyStored(true, sink)) != CodecFailure::kNone) return -2;
  return s.CrcMismatch() ? 1 : 0;
}

// The message of a failed decoding; a float section whose MLZ data did not
// decode prints " ERR(produced,expected)" on the standard output instead
// and exits with 1.
int ReportFailure(const DecodeSession& s, CodecFailure why, const RunContext& ctx) {
  if (why != CodecFailure::kFloatSection) return ReportDecodingFailure(why, ctx.input, ctx.output);
  std::fputs(s.FloatFailureText().c_str(), stdout);
  std::fflush(stdout);
  return 1;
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
int TestStream(RunContext& ctx, DecodeSession& s, const AudioFormat& format, const CodecProperties& props) {
  ctx.alsBytes = FileBytes(ctx.inputPath);
  ctx.pcmBytes = RestoredPcmBytes(format);
  RestoredOutput none;
  CodecFailure why;
  const int64_t result = DecodeFrames(s, none, ctx, why);
  if (result < 0) {
    std::fflush(stdout);
    return ReportFailure(s, why, ctx);
  }
  if (!props.crcEnabled) ctx.verdict = "ok (no CRC to check)";
  return FinishRun(ctx, ReportVerdict(ctx, result, props) ? 1 : 0);
}

int DecodeRun(RunContext& ctx) {
  DecodeSession s;
  s.SetThreads(ctx.jobs < 1 ? 1 : ctx.jobs);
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
  const int opened = s.OpenStream(streamFile, ctx.mp4, opts);
  if (opened == ORVANE_ERR_OPEN) return ReportOpenForReading(ctx.mp4 ? streamFile : ctx.input, streamFile);
  if (opened != ORVANE_OK) {
    std::fprintf(stderr, "\nERROR: %s is not a valid ALS file!\n", ctx.input.c_str());
    return 2;
  }
  const AudioFormat format = s.Format();
  const CodecProperties props = s.Properties();
  ctx.playingTime = PlayingTime(format);
  if (ctx.verbose) {
    if (ctx.infoOnly) std::printf("\nInfo on %s\n", ctx.input.c_str());
    PrintStreamProperties(stdout, format, props, ctx.mp4, opts);
    if (ctx.infoOnly) {
      std::fflush(stdout);
      return 0;
    }
  }

  if (ctx.test) return TestStream(ctx, s, format, props);

  if (ctx.singleFile) {
    // A stream of file type 0 may restore a Wave64 or RF64 file.
    AudioFormat restored = format;
    restored.fileType = static_cast<uint8_t>(s.RestoredFileType());
    ctx.output = DecodeOutputName(ctx.input, DecodedFileType(ctx, restored, opts));
  }
  if (const int refused = PrepareOutputFile(ctx)) return refused;
  RestoredOutput out;
  if (OpenAudioFileForWriting(ctx.outputPath.c_str(), &out.file) != 0) {
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.output.c_str());
    return 1;
  }

  CodecFailure why;
  int64_t result = DecodeFrames(s, out, ctx, why);
  // The last buffered bytes reach the file only when it is closed.
  if (CloseAudioFile(out.file) != 0 && result >= 0) {
    result = -2;
    why = CodecFailure::kWrite;
  }
  if (result < 0) {
    std::fflush(stdout);
    return ReportFailure(s, why, ctx);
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
