#include "cli/run_start.h"

#include <cstdio>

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
  ctx.outputPath = ctx.outputFile.Begin(ctx.output);
  return 0;
}
