/*
 * Assembles the configuration bytes of an ALS track and reads the object type back from such
 * bytes. BuildAudioSpecificConfig writes the six fixed bytes through WriteAscPrefix, then appends
 * the parsed parts in stream order.
 */
#include "mp4/audio_config.h"

#include <new>

#include "als/header_constants.h"
#include "io/byte_order.h"

void WriteAscPrefix(uint32_t f, uint8_t out[kAscPrefixBytes]) {
  out[0] = 0xF8;
  // The frequency starts on the last bit of this byte, so every later byte is shifted by one:
  // 44100 (0xAC44) gives 9E 01 58 88.
  out[1] = static_cast<uint8_t>(0x9E | ((f >> 23) & 1));
  out[2] = static_cast<uint8_t>(f >> 15);
  out[3] = static_cast<uint8_t>(f >> 7);
  out[4] = static_cast<uint8_t>((f & 0x7F) << 1);
  out[5] = 0x00;
}

int AudioObjectType(const uint8_t* config, size_t length) {
  if (length < 1) return -1;
  const int type = config[0] >> 3;
  if (type != 31) return type;
  if (length < 2) return -1;
  // F8 9E gives 32 + (0 << 3 | 4) = 36.
  return 32 + ((config[0] & 7) << 3 | config[1] >> 5);
}

A2MERR BuildAudioSpecificConfig(const ParsedAlsConfig& c, std::vector<uint8_t>& out) {
  const StreamHeader& h = c.header;
  uint64_t total = kAscPrefixBytes + c.prefix.size() + 8 + c.origHeader.size() + c.origTrailer.size();
  if (h.crcEnabled) total += 4;
  if (h.auxData) total += 4 + c.auxData.size();
  // The sum is kept in 64 bits so this test sees the true size before anything is allocated.
  if (total >> 32) return A2MERR_NO_MEMORY;
  try {
    out.assign(kAscPrefixBytes, 0);
    out.reserve(static_cast<size_t>(total));
    WriteAscPrefix(h.sampFreq, out.data());
    out.insert(out.end(), c.prefix.begin(), c.prefix.end());
    // The index skips the six bytes already in front of the copied prefix.
    if (h.randomAccess) out[kAscPrefixBytes + kRaFlagByte] &= 0x3F;
    uint8_t word[4];
    const auto put = [&](uint32_t v) {
      StoreU32BE(word, v);
      out.insert(out.end(), word, word + 4);
    };
    put(c.headerSizeField);
    put(c.trailerSizeField);
    out.insert(out.end(), c.origHeader.begin(), c.origHeader.end());
    out.insert(out.end(), c.origTrailer.begin(), c.origTrailer.end());
    if (h.crcEnabled) put(c.crc);
    if (h.auxData) {
      put(c.auxSize);
      out.insert(out.end(), c.auxData.begin(), c.auxData.end());
    }
  } catch (const std::bad_alloc&) {
    return A2MERR_NO_MEMORY;
  }
  return A2MERR_NONE;
}
