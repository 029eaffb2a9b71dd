#pragma once
#include <cstdio>
#include <string>

#include "als/als_mp4_options.h"
#include "io/audio_format.h"

struct CodecProperties;

// Name of the original file format in a stream report. For a stream rebuilt
// from an MP4 file the file type comes from the MP4 record: code 15 with a
// MIME text shows that text (unprintable characters as spaces).
std::string OriginalFormatName(const AudioFormat& format, bool fromMp4, const AlsMp4Options& opts);

// Report of a compressed stream (-x with -v or -I): audio, codec and format
// properties.
void PrintStreamProperties(std::FILE* out, const AudioFormat& format, const CodecProperties& props, bool fromMp4,
                           const AlsMp4Options& opts);
