#pragma once
#include <cstddef>
#include <cstdint>

// Between the C API's sample formats (ORVANE_PCM_*, host byte order; 24-bit
// samples as 3 bytes, least significant first) and the bytes of a PCM file
// as the codec reads and restores them: 8-bit samples unsigned with an
// offset of 128, wider ones least significant byte first unless msbFirst.

// Bytes of one sample of `format`, or 0 for no such format.
int SampleBytes(int format);
// The format that holds samples of `bytes` bytes (float: 4 bytes).
int FormatOfWidth(int bytes, bool floating);

void ToFileLayout(const void* samples, size_t count, int format, bool msbFirst, uint8_t* out);
void FromFileLayout(const uint8_t* in, size_t count, int format, bool msbFirst, void* samples);
