#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <cpuid.h>
#endif

namespace {

#if ORVANE_ISA_VARIANTS
// The YMM state must be enabled by the operating system, not only present.
bool OsSavesYmm() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & (1u << 27))) return false;  // OSXSAVE
  unsigned lo, hi;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6u) == 6u;  // XMM and YMM state
}

unsigned Detect() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  const bool fma = ecx & (1u << 12), movbe = ecx & (1u << 22), popcnt = ecx & (1u << 23),
             f16c = ecx & (1u << 29);
  const bool clmul = (ecx & (1u << 1)) && (ecx & (1u << 19));  // PCLMULQDQ, SSE4.1
  const unsigned base = clmul ? kIsaClmul : 0u;
  if (!OsSavesYmm() || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return base;
  const bool avx2 = ebx & (1u << 5), bmi1 = ebx & (1u << 3), bmi2 = ebx & (1u << 8);
  bool lzcnt = false;
  if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) lzcnt = ecx & (1u << 5);
  unsigned flags = base;
  if (avx2) flags |= kIsaAvx2;
  if (avx2 && bmi1 && bmi2 && lzcnt && fma && f16c && movbe && popcnt) flags |= kIsaX86V3;
  return flags;
}
#else
unsigned Detect() { return 0; }
#endif

std::atomic<unsigned> mask{kIsaAll};

}  // namespace

// Constant-initialised, so that a test may set the mask before any other
// static object of the program is made.
std::atomic<unsigned> isa_detail::enabled{isa_detail::kUnset};

unsigned IsaDetected() {
  static const unsigned detected = Detect();
  return detected;
}

unsigned isa_detail::Initialise() {
  const unsigned e = IsaDetected() & mask.load(std::memory_order_relaxed);
  enabled.store(e, std::memory_order_relaxed);
  return e;
}

unsigned SetIsaMask(unsigned m) {
  const unsigned previous = mask.exchange(m);
  isa_detail::Initialise();
  return previous;
}
