#pragma once
// The two conversions between a bare ALS stream and an MP4 file with one
// ALS track. Each reads options.inputPath and creates options.outputPath,
// stops at the first failure with its A2MERR, and closes every file it
// opened. Nothing is printed but the two warnings of the MP4 layer. What
// happens to a partly written output is the caller's decision.
#include "als/als_mp4_options.h"
#include "mp4/a2m_error.h"

// The stream's configuration becomes the track's AudioSpecificConfig, each
// random-access unit one sample (the whole frame data without random
// access); the header and trailer bytes of options.sourcePath go into
// 'mdat' when headerSize and trailerSize say so, with the 'oafi' meta box.
// A sample is copied in pieces, never held whole.
A2MERR ConvertAlsToMp4(const AlsMp4Options& options);

// Rebuilds the bare stream, restoring the random-access unit sizes as
// options.rauMode says; fills in totalSamples, sourcePath (the MP4 file),
// the item places, fileType and mimeType.
A2MERR ConvertMp4ToAls(AlsMp4Options& options);
