/*
 * Settles which paths the codec opens, in two steps that share the context. PrepareStandardStreams
 * copies the given names into the path fields and puts spool files in place of standard streams.
 * PrepareOutputFile then checks a named output and sets the output path to what SafeOutput
 * returns; its comparison relies on the input path from the first step.
 */
#include "cli/run_start.h"

#include <cstdio>

#include "cli/name_guard.h"
#include "cli/same_file.h"
#include "cli/std_streams.h"
#include "cli/temp_files.h"

int PrepareStandardStreams(RunContext& ctx) {
  ctx.inputPath = ctx.input;
  ctx.outputPath = ctx.output;
  if (ctx.InputIsStd()) {
    std::string spool;
    if (!CreateTempFile(spool) || !SpoolStdinToFile(spool)) {
      std::fprintf(stderr, "\nUnable to open file %s for reading!\n", ctx.input.c_str());
      return 1;
    }
    ctx.inputPath = spool;
  }
  if (ctx.OutputIsStd()) {
    std::string spool;
    if (!CreateTempFile(spool)) {
      std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.output.c_str());
      return 1;
    }
    ctx.outputPath = spool;
  }
  return 0;
}

int PrepareOutputFile(RunContext& ctx) {
  if (ctx.OutputIsStd()) return 0;
  if (!ctx.InputIsStd() && IsSameFile(ctx.inputPath, ctx.output)) {
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", ctx.output.c_str());
    return 1;
  }
  // The guard is for a second name that is a source given by mistake; the
  // name a single-file encoding derives (x.als from x.wav) is not guarded.
  if (ctx.extract || !ctx.singleFile) {
    const GuardedKind kind = GuardedOutput(ctx.output, ctx.extract);
    if (kind != GuardedKind::kNone) {
      std::fprintf(stderr, "\nERROR: %s is an existing %s file - it is not overwritten!\n", ctx.output.c_str(),
                   GuardedKindName(kind));
      return 1;
    }
  }
  // Reached only after both refusals, so a refused name gets no temporary file beside it.
  ctx.outputPath = ctx.outputFile.Begin(ctx.output);
  return 0;
}
