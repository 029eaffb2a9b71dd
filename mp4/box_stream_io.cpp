/*
 * Moves integers, blocks and strings between memory and a byte stream, in big-endian order
 * whatever the host's own order. The fixed-width calls go through Mp4ReadBytes and Mp4WriteBytes,
 * which turn a partial transfer into failure. The sized, block and string calls add an error code,
 * which is left untouched on success.
 */
#include "mp4/box_stream_io.h"

#include <algorithm>
#include <new>

#include "io/byte_order.h"
#include "mp4/mp4_errors.h"

// A zero length succeeds without touching the stream. After a partial read the call fails, but the
// stream may have moved on.
bool Mp4ReadBytes(ByteStream& s, void* p, size_t n) { return n == 0 || s.read(p, n) == n; }

bool Mp4ReadU8(ByteStream& s, uint8_t& v) { return Mp4ReadBytes(s, &v, 1); }

bool Mp4ReadU16(ByteStream& s, uint16_t& v) {
  uint8_t b[2];
  // The output is assigned only after a full read, so on failure it keeps its old value; the wider
  // readers do the same.
  if (!Mp4ReadBytes(s, b, 2)) return false;
  v = LoadU16BE(b);
  return true;
}

bool Mp4ReadU24(ByteStream& s, uint32_t& v) {
  uint8_t b[3];
  if (!Mp4ReadBytes(s, b, 3)) return false;
  v = LoadU24BE(b);
  return true;
}

bool Mp4ReadU32(ByteStream& s, uint32_t& v) {
  uint8_t b[4];
  if (!Mp4ReadBytes(s, b, 4)) return false;
  v = LoadU32BE(b);
  return true;
}

bool Mp4ReadU64(ByteStream& s, uint64_t& v) {
  uint8_t b[8];
  if (!Mp4ReadBytes(s, b, 8)) return false;
  v = LoadU64BE(b);
  return true;
}

bool Mp4SkipBytes(ByteStream& s, size_t n) {
  uint8_t scratch[64];
  while (n > 0) {
    // Works through a small fixed buffer, so any n needs only 64 bytes of memory: 100 bytes are
    // read as 64 and 36.
    const size_t part = std::min(n, sizeof scratch);
    if (!Mp4ReadBytes(s, scratch, part)) return false;
    n -= part;
  }
  return true;
}

bool Mp4WriteBytes(ByteStream& s, const void* p, size_t n) { return n == 0 || s.write(p, n) == n; }

bool Mp4WriteU8(ByteStream& s, uint8_t v) { return Mp4WriteBytes(s, &v, 1); }

bool Mp4WriteU16(ByteStream& s, uint16_t v) {
  uint8_t b[2];
  StoreU16BE(b, v);
  return Mp4WriteBytes(s, b, 2);
}

bool Mp4WriteU24(ByteStream& s, uint32_t v) {
  uint8_t b[3];
  StoreU24BE(b, v);
  return Mp4WriteBytes(s, b, 3);
}

bool Mp4WriteU32(ByteStream& s, uint32_t v) {
  uint8_t b[4];
  StoreU32BE(b, v);
  return Mp4WriteBytes(s, b, 4);
}

bool Mp4WriteU64(ByteStream& s, uint64_t v) {
  uint8_t b[8];
  StoreU64BE(b, v);
  return Mp4WriteBytes(s, b, 8);
}

bool Mp4WriteZeros(ByteStream& s, size_t n) {
  static const uint8_t zeros[64] = {};
  while (n > 0) {
    const size_t part = std::min(n, sizeof zeros);
    if (!Mp4WriteBytes(s, zeros, part)) return false;
    n -= part;
  }
  return true;
}

bool Mp4ReadSized(ByteStream& s, int width, uint64_t& v, int32_t& error) {
  bool ok = true;
  switch (width) {
    case 0:
      // Width 0 marks a field that is not stored, so the stream stays where it is.
      v = 0;
      return true;
    case 4: {
      uint32_t v32 = 0;
      ok = Mp4ReadU32(s, v32);
      v = v32;
      break;
    }
    case 8:
      ok = Mp4ReadU64(s, v);
      break;
    default:
      error = kMp4BadValueWidth;
      return false;
  }
  if (!ok) error = kMp4ShortRead;
  return ok;
}

bool Mp4WriteSized(ByteStream& s, int width, uint64_t v, int32_t& error) {
  bool ok = true;
  switch (width) {
    case 0:
      // An absent field can only stand for zero; dropping another value silently would change it
      // on the next read.
      if (v != 0) {
        error = kMp4LengthOverflow;
        return false;
      }
      return true;
    case 4:
      // The check comes before the cast, which would otherwise cut off the upper 32 bits.
      if (v > 0xFFFFFFFFu) {
        error = kMp4LengthOverflow;
        return false;
      }
      ok = Mp4WriteU32(s, static_cast<uint32_t>(v));
      break;
    case 8:
      ok = Mp4WriteU64(s, v);
      break;
    default:
      error = kMp4BadValueWidth;
      return false;
  }
  if (!ok) error = kMp4ShortWrite;
  return ok;
}

bool Mp4ReadBlock(ByteStream& s, uint64_t n, std::vector<uint8_t>& out, int32_t& error) {
  constexpr uint64_t kPiece = 1u << 16;
  out.clear();
  try {
    while (n > 0) {
      // Each piece is at most 65536 bytes, so 100000 bytes arrive as 65536 and then 34464. Memory
      // grows only after the previous piece was read in full.
      const size_t want = static_cast<size_t>(std::min(n, kPiece));
      const size_t have = out.size();
      out.resize(have + want);
      const size_t got = s.read(out.data() + have, want);
      if (got != want) {
        // Trims the piece to what arrived, so on a short read the block holds just the bytes from
        // the stream.
        out.resize(have + got);
        error = kMp4ShortRead;
        return false;
      }
      n -= want;
    }
  } catch (const std::bad_alloc&) {
    error = kMp4NoMemory;
    return false;
  }
  return true;
}

bool Mp4ReadString(ByteStream& s, int64_t bound, std::string& out, int32_t& error) {
  out.clear();
  if (bound >= (int64_t(1) << 32)) {
    error = kMp4StringTooLong;
    return false;
  }
  try {
    // A bound of zero or less skips the loop and ends in kMp4StringNoNul. Reading one byte at a
    // time keeps the stream from passing the NUL.
    for (int64_t i = 0; i < bound; ++i) {
      char c;
      if (s.read(&c, 1) != 1) {
        error = kMp4ShortRead;
        return false;
      }
      // The NUL is consumed but not stored: "ab" takes three bytes of the bound and gives a string
      // of length 2.
      if (c == '\0') return true;
      out.push_back(c);
    }
  } catch (const std::bad_alloc&) {
    error = kMp4NoMemory;
    return false;
  }
  error = kMp4StringNoNul;
  return false;
}

bool Mp4WriteString(ByteStream& s, const std::string& text) {
  // A NUL inside the text would end it early when it is read back.
  return Mp4WriteBytes(s, text.data(), text.size()) && Mp4WriteU8(s, 0);
}
