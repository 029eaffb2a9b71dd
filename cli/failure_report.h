#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "als/codec_failure.h"
#include "io/pcm_notes.h"

// Messages for runs that stop because a codec step failed. Each prints to the
// standard error stream and returns the exit status.

// A write to `name` failed: a closed pipe, or (anything else) a full disk. Exit 1.
int ReportWriteFailure(const std::string& name);

// The encoder stopped at an RLS-LMS pair whose block sizes (the two given)
// came out negative: the coding tool's own message, to `out`. Exit 1.
int ReportPairSizeError(std::FILE* out, int64_t first, int64_t second);

// The decoding of `input` into `output` stopped with `why`: a truncated or
// damaged stream and a stored header that does not match exit with 2, a
// memory or write failure and multi-channel data the decoder refuses
// ("Invalid bit stream!") with 1.
int ReportDecodingFailure(CodecFailure why, const std::string& input, const std::string& output);


// The input `name` (opened as `path`) cannot be opened for reading: the
// message and a line with the system's reason. Exit 1.
int ReportOpenForReading(const std::string& name, const std::string& path);

// The input analysis refused `name`: the message and a line with the reason
// the analysis noted. Exit 2.
int ReportUnsupportedInput(const std::string& name, const PcmNotes& notes);

// A WAVE taken with the whole sample frames present although its data size
// runs past the end of the file: one warning line.
void WarnDataPastEnd(const std::string& name, const PcmNotes& notes, int64_t samples);
