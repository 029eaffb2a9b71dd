#pragma once
#include <cstdint>

// Constants of the ALSSpecificConfig stream header.

constexpr uint32_t kAlsId = 0x414C5300u;          // "ALS" and a zero byte
constexpr uint32_t kKeptOutside = 0xFFFFFFFFu;    // samples / header_size / trailer_size held by the MP4 record
constexpr int kFixedHeaderBytes = 22;             // als_id up to the byte with aux_data_enabled
constexpr int kSizeFieldsBytes = 8;               // header_size and trailer_size
constexpr int64_t kMaxRandomAccessUnits = 0x7FFFFFFF;

// Copies of PCM header and trailer bytes go through a buffer of at most this size.
constexpr int64_t kCopyBufferBytes = int64_t(1) << 20;

// Encoder results of the header step; kWriteFailed is also the result of the
// frame loops for any frame that fails.
enum HeaderError : int {
  kWriteFailed = -2,
  kTooManyUnits = -3,
  kTooManySamples = -4,
  kPcmHeaderTooBig = -5,
  kPcmTrailerTooBig = -6,
  kHeaderMemoryError = -7,
};
