#pragma once
// The conversions between a bare stream and an MP4 file as the library's
// runs use them (the C API's sessions and the command line alike): the
// records they take, and their failures by name.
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

// Converts the bare stream opts.inputPath into the MP4 file opts.outputPath;
// nullptr on success, else the name of the failure.
const char* StreamToMp4(const AlsMp4Options& opts);

// Rebuilds the bare stream of the MP4 file `mp4` in `stream` (units with
// their size fields); `opts` receives the record the decoder needs (sample
// count, file type, where header and trailer are kept). nullptr on
// success, else the name of the failure.
const char* Mp4ToStream(const std::string& mp4, const std::string& stream, AlsMp4Options& opts);

// The name of the failure to create the rebuilt stream's file.
const char* Mp4CreateFailure();
