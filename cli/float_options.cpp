#include "cli/float_options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "%d": white space, optional sign, at least one digit.
bool ScanInt(const char* p, int& value) {
  const char* end = nullptr;
  value = ReadDecimal(p, &end);
  return end != p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%x": white space, then at least one hexadecimal digit. Values beyond 32 bits
// saturate, which puts them out of the accepted gain range.
bool ScanHex(const char* p, uint32_t& value) {
  while (IsSpace(*p)) ++p;
  if (HexDigit(*p) < 0) return false;
  uint64_t v = 0;
  for (; HexDigit(*p) >= 0; ++p) {
    if (v <= 0xFFFFFFFFu) v = (v << 4) | static_cast<uint64_t>(HexDigit(*p));
  }
  value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  return true;
}

// The gain 1.m: a float in [1, 2) whose mantissa is the low 23 bits of value.
float GainFromMantissa(uint32_t value) {
  const uint32_t bits = (value & 0x7FFFFFu) | 0x3F800000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

size_t FloatGainIndex(const ArgList& args) {
  const size_t i = FindPrefixed(args, "-f");
  int f = 0;
  if (i == 0 || !ScanInt(args[i].c_str() + 2, f) || f < 0 || f > 7 || (f / 2) % 4 != 3) return 0;
  return i + 1 < args.size() ? i + 1 : 0;
}

bool ParseFloatOptions(const ArgList& args, FloatArguments& out) {
  out = FloatArguments();
  const size_t i = FindPrefixed(args, "-f");
  if (i == 0) return true;
  int f = 0;
  if (!ScanInt(args[i].c_str() + 2, f) || f < 0 || f > 7) return false;
  out.acfMode = (f / 2) % 4;
  out.mlz = f % 2;
  if (out.acfMode != 3) return true;

  if (i + 1 >= args.size()) return false;
  const char* gain = args[i + 1].c_str();
  if (gain[0] == '0' && (gain[1] == 'x' || gain[1] == 'X')) {
    uint32_t value = 0;
    if (!ScanHex(gain + 2, value)) return false;
    if ((value & 0xFF800000u) != 0x00800000u) return false;
    out.acfGain = GainFromMantissa(value);
  } else {
    char* end = nullptr;
    const float g = std::strtof(gain, &end);
    if (end == gain) return false;
    // A gain that is no finite number cannot scale samples.
    if (!std::isfinite(g)) return false;
    out.acfGain = g;
  }
  return out.acfGain != 0.0f;
}
