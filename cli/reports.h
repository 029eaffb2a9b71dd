#pragma once
#include <cstdint>
#include <cstdio>

#include "io/audio_format.h"

// Lines of the property reports and the statistics of a verbose run.

// "yes" / "no".
const char* YesNo(bool v);

// The "Audio Properties" block shared by the PCM and the stream report.
void PrintAudioProperties(std::FILE* out, const AudioFormat& format);

// Report of -I on a PCM file: "Info on", audio and format properties.
void PrintPcmProperties(std::FILE* out, const char* inputName, const AudioFormat& format);

// Statistics after a verbose encoding. The ratio always comes from the ALS
// stream's size; in MP4 mode the MP4 file's size is printed instead of it.
void PrintCompressionStatistics(std::FILE* out, const AudioFormat& format, int64_t pcmSize, int64_t alsSize,
                                bool mp4, int64_t mp4Size);

// " done" and the CRC verdict after a verbose decoding.
void PrintCrcStatus(std::FILE* out, bool crcEnabled, bool mismatch);
