#pragma once
// The ALSSpecificConfig as the two conversions read it: at the start of a
// bare stream (everything up to the first frame), or inside the
// AudioSpecificConfig of an MP4 track. The field layout is the stream
// header's own (als/stream_header.h); this adds the blocks that follow it
// and the counts derived from them. Every size is checked against the bytes
// that remain before anything is read or allocated by it.
#include <cstdint>
#include <vector>

#include "als/stream_header.h"
#include "io/byte_stream.h"
#include "mp4/a2m_error.h"

struct ParsedAlsConfig {
  StreamHeader header;          // the fields, chan_config_info and chan_pos
  uint64_t samples = 0;         // samples per channel (a 0xFFFFFFFF field resolved)
  std::vector<uint8_t> prefix;  // the bytes from als_id up to, not including, header_size
  uint32_t headerSizeField = 0;   // as stored, 0xFFFFFFFF included
  uint32_t trailerSizeField = 0;
  std::vector<uint8_t> origHeader;
  std::vector<uint8_t> origTrailer;
  uint32_t crc = 0;             // with crc_enabled
  std::vector<uint32_t> raUnitSizes;  // with random access and ra_flag 2
  uint32_t auxSize = 0;         // with aux_data_enabled, as stored
  std::vector<uint8_t> auxData;
  uint64_t frames = 0;
  uint64_t raUnits = 1;         // 1 without random access
  int64_t length = 0;           // bytes of the stream (or configuration)
  int64_t frameDataStart = 0;   // position after the configuration
};

// How the kept-outside markers (0xFFFFFFFF) are taken.
struct AlsConfigRules {
  // The configuration comes from an MP4 track: the markers of samples,
  // header_size, trailer_size and aux_size always stand for values and bytes
  // held elsewhere. Otherwise (a bare stream) samples and the two sizes may
  // be markers only with callerKeepsSizes, and aux_size never.
  bool fromMp4 = false;
  bool callerKeepsSizes = false;
  uint64_t totalSamples = 0;  // the sample count a samples marker stands for
};

// The byte of the configuration prefix whose two top bits are ra_flag.
constexpr int kRaFlagByte = 18;

// Parses from the start of `s`, which is left at the end of the
// configuration. A2MERR_INVALID_ALSID, A2MERR_INVALID_CONFIG (truncated, or a
// marker where none is allowed), A2MERR_INVALID_SAMPLES (a samples marker
// that cannot be resolved, or 2^32 frames or more), A2MERR_NO_MEMORY.
A2MERR ParseAlsConfig(ByteStream& s, const AlsConfigRules& rules, ParsedAlsConfig& out);
