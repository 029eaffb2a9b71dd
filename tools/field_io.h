#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/rice.h"
#include "tools/rice_unsigned.h"

// One description of a syntax element serves both directions: the element is
// written as a function template over a field stream, instantiated once with
// FieldWriter (values are written) and once with FieldReader (values are
// read into the same variables). Each field states the range a correct stream
// keeps; the reader records a value outside it in `ok` (damaged input), the
// writer trusts its caller.

struct FieldWriter {
  BitWriter& w;
  static constexpr bool kReading = false;
  static constexpr bool ok = true;

  // n bits (0..32); v in 0..hi.
  // (bits above n are dropped so that they cannot spill into earlier fields).
  void Bits(uint32_t& v, unsigned n, uint32_t /*hi*/ = 0xFFFFFFFFu) {
    PutBits(n < 32 ? v & ((1u << n) - 1u) : v, n, w);
  }
  // Signed Rice code of v - offset with parameter k; v in lo..hi.
  void Rice(int32_t& v, unsigned k, int32_t offset, int32_t /*lo*/, int32_t /*hi*/) {
    RicePut(v - offset, k, w);
  }
  // Unsigned Rice code with parameter k; v in 0..hi.
  void RiceUnsigned(uint32_t& v, unsigned k, uint32_t /*hi*/) { PutRiceUnsigned(v, k, w); }
};

struct FieldReader {
  BitReader& r;
  bool ok = true;
  static constexpr bool kReading = true;

  void Bits(uint32_t& v, unsigned n, uint32_t hi = 0xFFFFFFFFu) {
    v = GetBits(n, r);
    if (v > hi) {
      ok = false;
      v = 0;
    }
  }
  void Rice(int32_t& v, unsigned k, int32_t offset, int32_t lo, int32_t hi) {
    const int64_t x = int64_t{RiceGet(k, r)} + offset;
    if (x < lo || x > hi) {
      ok = false;
      v = lo;
    } else {
      v = static_cast<int32_t>(x);
    }
  }
  void RiceUnsigned(uint32_t& v, unsigned k, uint32_t hi) {
    v = GetRiceUnsigned(k, r);
    if (v > hi) {
      ok = false;
      v = 0;
    }
  }
};
