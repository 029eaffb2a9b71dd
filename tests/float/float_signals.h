#pragma once
// Float test signals made by the tests themselves: one frame of one kind of
// content per call, as 32-bit patterns.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "float/float_record.h"

namespace floatsig {

inline uint32_t Bits(float f) { return FloatBits(f); }

enum class Kind {
  Silence,     // +0 only
  Int16,       // 16-bit values / 32768
  Int24,       // 24-bit values / 8388608
  Multiples,   // k * A for one A in [1, 2), integers k
  FarMultiples,  // the same times 2^100 or 2^-110: far beyond 1, or near the smallest normals
  GainMix,     // 16-bit values / 32768 times a gain
  RandomBits,  // every pattern: NaNs with payloads, infinities, denormals, -0, huge values
  Mixed,       // a bit of everything in one frame
};

constexpr float kA = 1.3371337f;    // the common factor of Multiples
constexpr float kGain = 0.6180339f;  // the gain of GainMix

// A smooth-ish random walk of b-bit integers.
inline std::vector<int32_t> Walk(int n, int bits, std::mt19937& rng) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  const int32_t lim = (int32_t(1) << (bits - 1)) - 1;
  double x = 0;
  for (auto& s : v) {
    x = 0.97 * x + std::normal_distribution<double>(0, lim / 8.0)(rng);
    s = static_cast<int32_t>(std::fmax(-lim, std::fmin(lim, std::round(x))));
  }
  return v;
}

inline uint32_t SpecialPattern(std::mt19937& rng) {
  static const uint32_t fixed[] = {
      0x00000000u, 0x80000000u,                // +0, -0
      0x00000001u, 0x807FFFFFu, 0x00400000u,  // denormals
      0x7F800000u, 0xFF800000u,                // infinities
      0x7FC00000u, 0x7FA5A5A5u, 0xFFC00001u,  // NaNs with payloads
      0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F000001u,  // far beyond 1
      0x00800000u, 0x80800001u,                // smallest normals
      0x3F800000u, 0xBF800000u, 0x3F7FFFFFu,  // around 1
  };
  if (rng() % 2) return fixed[rng() % (sizeof fixed / sizeof fixed[0])];
  return rng();
}

inline std::vector<uint32_t> Frame(Kind k, int n, std::mt19937& rng) {
  std::vector<uint32_t> x(static_cast<size_t>(n), 0);
  switch (k) {
    case Kind::Silence:
      break;
    case Kind::Int16: {
      const auto v = Walk(n, 16, rng);
      for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) / 32768.0f);
      break;
    }
    case Kind::Int24: {
      const auto v = Walk(n, 24, rng);
      for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) / 8388608.0f);
      break;
    }
    case Kind::Multiples: {
      const auto v = Walk(n, 14, rng);
      for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) * kA);
      break;
    }
    case Kind::FarMultiples: {
      const auto v = Walk(n, 14, rng);
      const float scale = rng() % 2 ? std::ldexp(1.0f, 100) : std::ldexp(1.0f, -110);
      for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) * kA * scale);
      break;
    }
    case Kind::GainMix: {
      const auto v = Walk(n, 16, rng);
      for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) / 32768.0f * kGain);
      break;
    }
    case Kind::RandomBits:
      for (auto& w : x) w = SpecialPattern(rng);
      break;
    case Kind::Mixed: {
      const Kind parts[] = {Kind::Silence, Kind::Int16, Kind::Int24, Kind::Multiples, Kind::GainMix, Kind::RandomBits};
      const int seg = n / 6 + 1;
      for (int p = 0; p < 6; ++p) {
        const auto part = Frame(parts[p], seg, rng);
        for (int i = 0; i < seg && p * seg + i < n; ++i) x[static_cast<size_t>(p * seg + i)] = part[static_cast<size_t>(i)];
      }
      break;
    }
  }
  return x;
}

}  // namespace floatsig
