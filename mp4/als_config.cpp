/*
 * Parses an ALS configuration front to back in one pass: fixed header, optional channel fields,
 * original header and trailer, CRC, random-access table and auxiliary data. Each optional block is
 * present only if a flag in the fixed header says so, so the reads must stay in this order. The
 * frame and unit counts are derived midway because the size of the random-access table depends on
 * them.
 */
#include "mp4/als_config.h"

#include <new>

#include "als/header_constants.h"
#include "io/byte_order.h"
#include "mp4/box_stream_io.h"
#include "mp4/mp4_errors.h"

namespace {

// Reads `n` bytes into `out`, or fails: A2MERR_INVALID_CONFIG when they are
// not there, A2MERR_NO_MEMORY when memory runs out.
A2MERR ReadBlock(ByteStream& s, uint64_t n, std::vector<uint8_t>& out) {
  int32_t error = 0;
  if (Mp4ReadBlock(s, n, out, error)) return A2MERR_NONE;
  return error == kMp4NoMemory ? A2MERR_NO_MEMORY : A2MERR_INVALID_CONFIG;
}

// A header or trailer block: its size field, then its bytes unless the field
// is a marker (allowed only as the rules say) or 0.
A2MERR ReadSizedBlock(ByteStream& s, uint32_t size, const AlsConfigRules& rules, std::vector<uint8_t>& out) {
  out.clear();
  // A permitted marker leaves the block empty, so callers must look at the size field to tell it
  // from a block of size 0.
  if (size == kKeptOutside) return rules.fromMp4 || rules.callerKeepsSizes ? A2MERR_NONE : A2MERR_INVALID_CONFIG;
  return ReadBlock(s, size, out);
}

}  // namespace

A2MERR ParseAlsConfig(ByteStream& s, const AlsConfigRules& rules, ParsedAlsConfig& out) {
  out = ParsedAlsConfig();
  if (!s.seek(0, kSeekEnd)) return A2MERR_INVALID_CONFIG;
  out.length = s.tell();
  if (out.length < 0 || !s.seek(0, kSeekStart)) return A2MERR_INVALID_CONFIG;

  uint8_t fixed[kFixedHeaderBytes];
  const size_t got = s.read(fixed, sizeof fixed);
  // The id is tested before the length, so a short file of another kind reports a wrong id; with
  // fewer than 4 bytes it counts as truncated.
  if (got >= 4 && LoadU32BE(fixed) != kAlsId) return A2MERR_INVALID_ALSID;
  if (got < sizeof fixed) return A2MERR_INVALID_CONFIG;
  StreamHeader& h = out.header;
  UnpackFixedHeader(fixed, h);

  if (h.samples == kKeptOutside) {
    if (!rules.fromMp4 && !rules.callerKeepsSizes) return A2MERR_INVALID_SAMPLES;
    out.samples = rules.totalSamples;
  } else {
    out.samples = h.samples;
  }

  // chan_config_info and the chan_pos table belong to the prefix.
  size_t prefixBytes = kFixedHeaderBytes;
  if (h.chanConfig) prefixBytes += 2;
  if (h.chanSort) prefixBytes += ChannelTableBytes(h.channels);
  try {
    out.prefix.assign(fixed, fixed + sizeof fixed);
    out.prefix.resize(prefixBytes);
  } catch (const std::bad_alloc&) {
    return A2MERR_NO_MEMORY;
  }
  const size_t rest = prefixBytes - kFixedHeaderBytes;
  if (rest > 0 && s.read(out.prefix.data() + kFixedHeaderBytes, rest) != rest) return A2MERR_INVALID_CONFIG;
  if (h.chanConfig) h.chanConfigInfo = LoadU16BE(out.prefix.data() + kFixedHeaderBytes);
  if (h.chanSort) {
    const size_t table = ChannelTableBytes(h.channels);
    // The table is the last part of the prefix, so it is found from the end whether or not the 2
    // bytes of chan_config_info precede it.
    UnpackChannelTable(out.prefix.data() + prefixBytes - table, table, h);
  }

  if (!Mp4ReadU32(s, out.headerSizeField) || !Mp4ReadU32(s, out.trailerSizeField)) return A2MERR_INVALID_CONFIG;
  h.headerSize = out.headerSizeField;
  h.trailerSize = out.trailerSizeField;
  A2MERR e = ReadSizedBlock(s, out.headerSizeField, rules, out.origHeader);
  if (e == A2MERR_NONE) e = ReadSizedBlock(s, out.trailerSizeField, rules, out.origTrailer);
  if (e != A2MERR_NONE) return e;

  if (h.crcEnabled && !Mp4ReadU32(s, out.crc)) return A2MERR_INVALID_CONFIG;

  // Rounds up without adding to samples first, which could wrap. 10000 samples in frames of 4096
  // give 2 full frames and a partial one, so 3.
  out.frames = out.samples / h.frameLength + (out.samples % h.frameLength ? 1 : 0);
  if (out.frames >> 32) return A2MERR_INVALID_SAMPLES;
  out.raUnits = h.randomAccess ? out.frames / h.randomAccess + (out.frames % h.randomAccess ? 1 : 0) : 1;
  if (h.randomAccess && h.raFlag == 2) {
    std::vector<uint8_t> table;
    // The count is below 2^32, so the product cannot overflow. Reading the bytes first makes a
    // count the stream cannot back fail before raUnitSizes grows.
    e = ReadBlock(s, 4 * out.raUnits, table);
    if (e != A2MERR_NONE) return e;
    try {
      out.raUnitSizes.resize(out.raUnits);
    } catch (const std::bad_alloc&) {
      return A2MERR_NO_MEMORY;
    }
    for (uint64_t u = 0; u < out.raUnits; ++u) out.raUnitSizes[u] = LoadU32BE(&table[4 * u]);
  }

  if (h.auxData) {
    if (!Mp4ReadU32(s, out.auxSize)) return A2MERR_INVALID_CONFIG;
    // From an MP4 track the marker stays in auxSize and auxData stays empty.
    if (out.auxSize == kKeptOutside) {
      if (!rules.fromMp4) return A2MERR_INVALID_CONFIG;
    } else if ((e = ReadBlock(s, out.auxSize, out.auxData)) != A2MERR_NONE) {
      return e;
    }
  }
  out.frameDataStart = s.tell();
  return out.frameDataStart < 0 ? A2MERR_INVALID_CONFIG : A2MERR_NONE;
}
