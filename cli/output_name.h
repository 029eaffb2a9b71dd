#pragma once
#include <string>

// Output name of a single-file encoding run: the input name with the text
// after its last '.' replaced by "als" (or "mp4"). The input must be at least
// five characters long and end in one of the PCM extensions (.wav, .aif,
// .aiff, .raw, .pcm, .bwf, .w64, each all lower or all upper case).
// Returns false when it does not.
bool EncodeOutputName(const std::string& input, bool mp4, std::string& output);

// Checks the input name of a single-file decoding run: at least five
// characters, ending in .als, .ALS, .mp4 or .MP4.
bool IsCompressedFileName(const std::string& input);

// Output name of a single-file decoding run: the input name with the text
// after its last '.' replaced by the extension of the stream's file type.
std::string DecodeOutputName(const std::string& input, int fileType);

// True when the name ends in ".mp4" or ".MP4".
bool HasMp4Extension(const std::string& name);

// Whether the compressed file of the run is an MP4 file: -MP4 given, or the
// output of a two-name encoding, or the input of a decoding, named *.mp4.
bool IsMp4Run(bool mp4Option, bool extract, bool singleFile, const std::string& input,
              const std::string& output);
