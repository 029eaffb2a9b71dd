#pragma once
#include <cstdint>
#include <string>

#include "io/audio_format.h"

// The one line that tells how a file's run ended, as --batch shows it for
// each file (and --result-line, and every --test run):
//   "a.wav -> a.als  48.21 %  ok"   compression or decompression
//   "a.als  48.21 %  ok"            a test, which writes nothing
// The percentage is the compressed size in percent of the PCM file's size
// ("n/a" for a PCM file of 0 bytes); `verdict` ends the line ("ok", ...).
std::string ResultLine(const std::string& input, const std::string& output, int64_t pcmBytes, int64_t alsBytes,
                       const std::string& verdict);

// Bytes of the PCM file a stream restores: its header, audio and trailer.
int64_t RestoredPcmBytes(const AudioFormat& format);

// Size of the file `path` in bytes, or 0 when it cannot be found.
int64_t FileBytes(const std::string& path);
