#pragma once
// The unaligned load of eight 32-bit integers that the AVX2 kernels share.
// Include only where AVX2 variants are compiled (ORVANE_ISA_VARIANTS).
#include <immintrin.h>

#include <cstdint>

namespace avx2 {

__attribute__((target("avx2"))) inline __m256i Load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

}  // namespace avx2
