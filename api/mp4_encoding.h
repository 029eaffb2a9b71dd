#pragma once
#include <string>

#include "als/als_mp4_options.h"
#include "io/audio_format.h"

// The record an MP4 encoding hands to the conversion of its intermediate
// stream: units without their size fields, the sample count, the file type,
// and (with the 'oafi' record) the PCM header and trailer sizes, whose bytes
// stay in `sourcePath` (the PCM input). `forceOafi` is raised for inputs the
// stream's 32-bit fields cannot describe (Wave64, RF64, counts or sizes of
// 32 bits and more).
AlsMp4Options Mp4EncodingOptions(const AudioFormat& format, const std::string& sourcePath, bool& forceOafi);
