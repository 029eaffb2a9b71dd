#pragma once
// The AudioSpecificConfig of an ALS track: six bytes that name the audio
// object type (36, through the escape value 31) and the sampling frequency,
// then the ALSSpecificConfig.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp4/a2m_error.h"
#include "mp4/als_config.h"

constexpr int kAlsObjectType = 36;
constexpr size_t kAscPrefixBytes = 6;

// audioObjectType 31, audioObjectTypeExt 4, samplingFrequencyIndex 15, the
// 24-bit frequency, channelConfiguration 0 and five fill bits: for 44100 Hz
// F8 9E 01 58 88 00.
void WriteAscPrefix(uint32_t sampFreq, uint8_t out[kAscPrefixBytes]);

// The audio object type of a configuration of at least one byte: the top 5
// bits, or 32 plus the next 6 bits when those are 31 (two bytes needed).
int AudioObjectType(const uint8_t* config, size_t length);

// The AudioSpecificConfig for a parsed bare stream: the prefix, the stream's
// configuration prefix with ra_flag cleared when random access is on (the
// unit sizes travel in the sample table), header_size and trailer_size as
// read with the bytes that are not kept outside, the CRC, no unit size
// table, the aux data. A2MERR_NO_MEMORY for 2^32 bytes or more, or when
// memory runs out.
A2MERR BuildAudioSpecificConfig(const ParsedAlsConfig& c, std::vector<uint8_t>& out);
