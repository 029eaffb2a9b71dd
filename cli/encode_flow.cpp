/*
 * Takes a compression run up to the analysed input: output name, MP4 decision, standard streams,
 * opening and analysis. A failing step ends the run with its exit status. With -I the run ends
 * after printing the properties; otherwise the same EncodeRun goes on to CompressAnalysedInput.
 */
#include "cli/encode_flow.h"

#include <cstdio>

#include "api/encode_run.h"
#include "cli/compress_steps.h"
#include "cli/encoding_options.h"
#include "cli/failure_report.h"
#include "cli/output_name.h"
#include "cli/reports.h"
#include "cli/run_start.h"

int RunEncoding(RunContext& ctx) {
  EncodeRun run(ctx.jobs);
  AlsEncoder& enc = run.Encoder();
  if (ctx.singleFile && !EncodeOutputName(ctx.input, ctx.mp4, ctx.output)) {
    std::fprintf(stderr, "\nFile %s doesn't seem to be a supported sound file!\n", ctx.input.c_str());
    return 2;
  }
  // Decided only now because IsMp4Run also takes the output name, which the single-file case has
  // just derived.
  ctx.mp4 = IsMp4Run(ctx.mp4, false, ctx.singleFile, ctx.input, ctx.output);
  if (const int failed = PrepareStandardStreams(ctx)) return failed;

  if (enc.OpenInput(ctx.inputPath.c_str()) != 0) return ReportOpenForReading(ctx.input, ctx.inputPath);
  if (HasOption(ctx.args, "-R")) ApplyRawFormatOptions(ctx.args, enc);
  AudioFormat format;
  if (enc.AnalyseInput(format) != 0) return ReportUnsupportedInput(ctx.input, enc.InputNotes());
  if (enc.InputNotes().dataPastEnd) WarnDataPastEnd(ctx.input, enc.InputNotes(), format.samples);
  if (ctx.infoOnly) {
    PrintPcmProperties(stdout, ctx.input.c_str(), format);
    std::fflush(stdout);
    return 0;
  }
  return CompressAnalysedInput(ctx, run, format);
}
