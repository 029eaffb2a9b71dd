#pragma once

// Marks a hot integer or floating-point kernel to be compiled twice, for the
// baseline instruction set and for AVX2, with the choice made once at load
// time from the processor's features. The build targets the baseline, where
// 32 x 32 -> 64-bit products do not vectorise; AVX2 has them as one
// instruction. Elsewhere the kernel is compiled once, as written.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(ORVANE_NO_MULTIVERSION)
#define ORVANE_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#else
#define ORVANE_MULTIVERSION
#endif
