#include "cli/run_end.h"

#include <cstdio>

#include "cli/failure_report.h"
#include "cli/report_numbers.h"
#include "cli/std_streams.h"

int FinishRun(RunContext& ctx, int k) {
  int status = k != 0 ? 2 : 0;
  // A spooled output is delivered whenever the run wrote it completely, as a
  // named output file would be left in place.
  if (ctx.OutputIsStd() && !ctx.outputPath.empty() && !CopyFileToStdout(ctx.outputPath)) {
    std::fflush(stdout);
    return ReportWriteFailure(ctx.output);
  }
  if (k == 0 && ctx.deleteInput && !ctx.InputIsStd() && std::remove(ctx.input.c_str()) != 0) {
    std::fprintf(stderr, "\nUnable to delete file %s!\n", ctx.input.c_str());
    status = 1;
  }
  if (ctx.verbose) {
    std::fputs(ProcessingTimeLine(ClockMilliseconds() - ctx.startMs, ctx.playingTime).c_str(), stdout);
  }
  std::fflush(stdout);
  return status;
}
