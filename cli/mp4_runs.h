#pragma once
// The MP4 steps of the run flows. The codec never reads or writes MP4: an
// encoding writes a bare stream into a temporary file and converts it into
// the MP4 file; a decoding converts the MP4 file into a temporary bare
// stream first and decodes that. The temporary file (mkstemp, beside the
// MP4 file's or PCM file's folder, else in $TMPDIR) is registered with
// temp_files.h, so every exit removes it, signals included; the MP4 output
// itself goes through the run's SafeOutput like any other output.
//
// Each step returns 0 to go on, or the exit status to end the run with
// (its message printed).
#include <cstdint>
#include <string>

#include "als/als_mp4_options.h"
#include "cli/run_context.h"
#include "io/audio_format.h"

// Encoding, after the encoding options: the 'oafi' decision (-OAFI, or
// forced for a file type above 3 and for a sample count, header or trailer
// size that 32 bits cannot hold), the refusals of the standard output, -c
// and -u2, and the conversion options.
int PrepareMp4Encoding(RunContext& ctx, const AudioFormat& format, AlsMp4Options& opts);

// Encoding, once the output is prepared: the temporary file the encoder
// writes (ctx.streamPath).
int CreateMp4StreamFile(RunContext& ctx, AlsMp4Options& opts);

// Encoding, after a successful encoding whose files are closed: converts the
// stream into ctx.outputPath and removes the stream.
int ConvertStreamToMp4(RunContext& ctx, AlsMp4Options& opts);

// Size of a file in bytes, 0 when it cannot be opened.
int64_t FileSizeOf(const std::string& path);

// Decoding, before the input is opened: refuses the standard input,
// converts the MP4 file into a temporary stream (ctx.streamPath) and fills
// in opts for the decoder.
int ConvertMp4Input(RunContext& ctx, AlsMp4Options& opts);

// The file type of the decoded file: the MP4 record's when there is one.
int DecodedFileType(const RunContext& ctx, const AudioFormat& format, const AlsMp4Options& opts);
