#include "cli/run_end.h"

#include <cstdio>

#include "cli/failure_report.h"
#include "cli/report_numbers.h"
#include "cli/result_line.h"
#include "cli/std_streams.h"

int FinishRun(RunContext& ctx, int k) {
  int status = k != 0 ? 2 : 0;
  // The output reaches its name, or the standard output, only after a run
  // that fully succeeded; otherwise whatever had the name stays.
  if (k != 0) {
    ctx.outputFile.Discard();
  } else if (ctx.OutputIsStd()) {
    if (!ctx.outputPath.empty() && !CopyFileToStdout(ctx.outputPath)) {
      std::fflush(stdout);
      return ReportWriteFailure(ctx.output);
    }
  } else if (!ctx.outputFile.Commit()) {
    std::fprintf(stderr, "\nERROR: Unable to move the finished output to %s!\n", ctx.output.c_str());
    std::fflush(stdout);
    return 1;
  }
  if (k == 0 && ctx.deleteInput && !ctx.InputIsStd() && std::remove(ctx.input.c_str()) != 0) {
    std::fprintf(stderr, "\nUnable to delete file %s!\n", ctx.input.c_str());
    status = 1;
  }
  if (ctx.verbose) {
    std::fputs(ProcessingTimeLine(RunClockMilliseconds(ctx.jobs) - ctx.startMs, ctx.playingTime).c_str(), stdout);
  }
  if (status == 0 && (ctx.resultLine || ctx.test)) {
    // A standard output that carries the audio gets nothing else.
    const std::string line = ResultLine(ctx.input, ctx.output, ctx.pcmBytes, ctx.alsBytes, ctx.verdict);
    std::fprintf(ctx.OutputIsStd() ? stderr : stdout, "%s%s\n", ctx.verbose ? "\n" : "", line.c_str());
  }
  std::fflush(stdout);
  return status;
}
