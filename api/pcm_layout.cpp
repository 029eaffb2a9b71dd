/*
 * Converts samples between the API's formats and file bytes by way of one unsigned word per
 * sample. Word and PutWord deal with the API side, and the two layout functions place the word's
 * bytes in file order. Floats pass through as bit patterns, with no arithmetic on them.
 */
#include "api/pcm_layout.h"

#include <cstring>

#include "orvane/orvane.h"

int SampleBytes(int format) {
  switch (format) {
    case ORVANE_PCM_S8: return 1;
    case ORVANE_PCM_S16: return 2;
    case ORVANE_PCM_S24: return 3;
    case ORVANE_PCM_S32:
    case ORVANE_PCM_F32: return 4;
    // SetFormat relies on this 0 to reject an unknown format.
    default: return 0;
  }
}

int FormatOfWidth(int bytes, bool floating) {
  if (floating) return ORVANE_PCM_F32;
  switch (bytes) {
    case 1: return ORVANE_PCM_S8;
    case 2: return ORVANE_PCM_S16;
    case 3: return ORVANE_PCM_S24;
    default: return ORVANE_PCM_S32;
  }
}

namespace {

// The value of one sample as an unsigned word of `w` bytes.
uint32_t Word(const uint8_t* p, int format) {
  switch (format) {
    // Flipping the top bit adds the offset of 128: -128 becomes 0, 0 becomes 128 and -1 (0xFF)
    // becomes 127.
    case ORVANE_PCM_S8: return uint8_t(p[0] ^ 0x80u);
    case ORVANE_PCM_S16: {
      uint16_t v;
      // memcpy reads host order without requiring the caller's buffer to be aligned.
      std::memcpy(&v, p, 2);
      return v;
    }
    case ORVANE_PCM_S24: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void PutWord(uint32_t v, int format, uint8_t* p) {
  switch (format) {
    case ORVANE_PCM_S8: p[0] = uint8_t(v ^ 0x80u); break;
    case ORVANE_PCM_S16: {
      const uint16_t h = uint16_t(v);
      std::memcpy(p, &h, 2);
      break;
    }
    case ORVANE_PCM_S24:
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    default: std::memcpy(p, &v, 4); break;
  }
}

}  // namespace

// Wider samples: the word's bytes in the file's order; 8-bit ones are a byte
// either way.
void ToFileLayout(const void* samples, size_t count, int format, bool msbFirst, uint8_t* out) {
  const int w = SampleBytes(format);
  const uint8_t* in = static_cast<const uint8_t*>(samples);
  for (size_t i = 0; i < count; ++i, in += w, out += w) {
    const uint32_t v = Word(in, format);
    if (w == 1) {
      out[0] = uint8_t(v);
      continue;
    }
    // Byte b of the word counts from the least significant. For 0x1234 with msbFirst, 0x34 goes to
    // out[1] and 0x12 to out[0].
    for (int b = 0; b < w; ++b) out[msbFirst ? w - 1 - b : b] = uint8_t(v >> (8 * b));
  }
}

void FromFileLayout(const uint8_t* in, size_t count, int format, bool msbFirst, void* samples) {
  const int w = SampleBytes(format);
  uint8_t* out = static_cast<uint8_t*>(samples);
  for (size_t i = 0; i < count; ++i, in += w, out += w) {
    uint32_t v = 0;
    if (w == 1) {
      v = in[0];
    } else {
      // The inverse of the placement in ToFileLayout.
      for (int b = 0; b < w; ++b) v |= uint32_t(in[msbFirst ? w - 1 - b : b]) << (8 * b);
    }
    PutWord(v, format, out);
  }
}
