/*
 * Turns the argument vector into a RunContext and hands it to the decoding or the encoding flow,
 * whose status becomes the exit status. Help, version, batch and usage requests return early,
 * before the context's flags are set. The cleanup handlers are installed before a flow starts, so
 * they cover the temporary files it creates.
 */
#include "cli/run.h"

#include <cstdio>

#include "cli/arguments.h"
#include "cli/batch_run.h"
#include "cli/closed_pipe.h"
#include "cli/decode_flow.h"
#include "cli/encode_flow.h"
#include "cli/help_text.h"
#include "cli/job_count.h"
#include "cli/program_options.h"
#include "cli/report_numbers.h"
#include "cli/run_context.h"
#include "cli/temp_files.h"
#include "cli/version_text.h"

int RunOrvane(int argc, char** argv) {
  RunContext ctx;
  ctx.args.assign(argv, argv + argc);
  const Arguments names = ParseArguments(ctx.args);
  if (names.action == ArgAction::kHelp) {
    PrintHelp(stdout);
    std::fflush(stdout);
    return 0;
  }
  if (names.action == ArgAction::kVersion) {
    PrintVersion(stdout);
    std::fflush(stdout);
    return 0;
  }
  // Checked before the usage action, so arguments that ParseArguments answers with kUsage can
  // still start a batch run.
  if (HasOption(ctx.args, kBatchOption)) return RunBatch(ctx.args);
  if (names.action == ArgAction::kUsage) {
    PrintUsage(stderr);
    return 1;
  }
  WarnUnknownOptions(ctx.args, stderr);
  ctx.input = names.input;
  ctx.output = names.output;
  ctx.inputIsStd = names.inputIsStd;
  ctx.outputIsStd = names.outputIsStd;
  ctx.singleFile = names.singleFile;
  ctx.verbose = HasOption(ctx.args, "-v");
  // --test decodes, with or without -x.
  ctx.test = HasOption(ctx.args, kTestOption);
  ctx.extract = HasOption(ctx.args, "-x") || ctx.test;
  ctx.resultLine = HasOption(ctx.args, kResultLineOption);
  ctx.jobs = JobCount(ctx.args);
  ctx.infoOnly = HasOption(ctx.args, "-I");
  ctx.mp4 = HasOption(ctx.args, "-MP4");
  ctx.forceOafi = HasOption(ctx.args, "-OAFI");
  ctx.deleteInput = HasOption(ctx.args, "-d");
  // Must stay above the standard output check, which has the last word: -I with audio on standard
  // output ends with verbose off.
  if (ctx.infoOnly) ctx.verbose = true;
  // Nothing but the audio may go to a standard output that carries it.
  if (ctx.OutputIsStd()) ctx.verbose = false;
  // Needs ctx.jobs, which selects the clock; FinishRun subtracts this reading from one taken with
  // the same jobs value.
  ctx.startMs = RunClockMilliseconds(ctx.jobs);

  InstallTempFileCleanup();
  WatchForClosedPipes();
  const int status = ctx.extract ? RunDecoding(ctx) : RunEncoding(ctx);
  RemoveAllTempFiles();
  std::fflush(stdout);
  return status;
}
