#pragma once
#include <atomic>

// Instruction-set variants of the optimised kernels. A kernel compiled in
// several variants (the portable one, and one for a newer instruction set)
// picks one on every call from IsaEnabled(): the processor's features,
// narrowed by a mask. The mask is for tests: lowering it forces each variant
// in turn, so that every variant this processor can run is checked against
// its reference on any machine, as dav1d's checkasm does. Every variant
// gives the same results, bit for bit.

enum IsaFlag : unsigned {
  kIsaAvx2 = 1u << 0,   // AVX2
  kIsaX86V3 = 1u << 1,  // the x86-64-v3 level: AVX2, BMI1, BMI2, LZCNT, FMA, F16C, MOVBE
  kIsaClmul = 1u << 2,  // carry-less multiplication (PCLMULQDQ) with SSE4.1
};
constexpr unsigned kIsaAll = kIsaAvx2 | kIsaX86V3 | kIsaClmul;

// Variant code is compiled for x86-64 with GCC or clang; elsewhere every
// kernel has its portable version alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVANE_ISA_VARIANTS 1
#define ORVANE_TARGET_AVX2 __attribute__((target("avx2")))
#define ORVANE_TARGET_X86V3 __attribute__((target("avx2,bmi,bmi2,lzcnt,fma,f16c,movbe,popcnt")))
#define ORVANE_TARGET_CLMUL __attribute__((target("pclmul,sse4.1")))
#else
#define ORVANE_ISA_VARIANTS 0
#endif

// The body of a kernel that is compiled once per variant: each variant is a
// function with its target attribute around the body, inlined into it.
#define ORVANE_KERNEL_BODY inline __attribute__((always_inline))

// What this processor has, among the instruction sets variants are compiled
// for (0 where none are).
unsigned IsaDetected();

namespace isa_detail {
constexpr unsigned kUnset = ~0u;
extern std::atomic<unsigned> enabled;  // kUnset until first asked for
unsigned Initialise();
}  // namespace isa_detail

// The instruction sets the kernels may use now.
inline unsigned IsaEnabled() {
  const unsigned e = isa_detail::enabled.load(std::memory_order_relaxed);
  return e != isa_detail::kUnset ? e : isa_detail::Initialise();
}

// Lets the kernels use only the instruction sets in `mask` (kIsaAll: all the
// processor has; 0: the portable versions). Returns the previous mask.
unsigned SetIsaMask(unsigned mask);
