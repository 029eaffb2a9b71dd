// Part of every unit-test binary: ORVANE_TEST_ISA limits the kernels to one
// instruction-set variant for the whole run (portable, avx2, x86-64-v3, clmul), so
// that CTest can run a suite once per variant (tests/CMakeLists.txt). A
// variant this processor cannot run ends the binary with 77, which CTest
// reports as skipped.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/isa.h"

namespace {

struct IsaFromEnvironment {
  IsaFromEnvironment() {
    const char* name = std::getenv("ORVANE_TEST_ISA");
    if (!name) return;
    unsigned mask;
    if (std::strcmp(name, "portable") == 0) {
      mask = 0;
    } else if (std::strcmp(name, "avx2") == 0) {
      mask = kIsaAvx2;
    } else if (std::strcmp(name, "x86-64-v3") == 0) {
      mask = kIsaX86V3;
    } else if (std::strcmp(name, "clmul") == 0) {
      mask = kIsaClmul;
    } else {
      std::fprintf(stderr, "ORVANE_TEST_ISA=%s: unknown variant\n", name);
      std::exit(2);
    }
    if (mask & ~IsaDetected()) {
      std::printf("ORVANE_TEST_ISA=%s: this processor cannot run the variant; skipped\n", name);
      std::exit(77);
    }
    SetIsaMask(mask);
    std::printf("ORVANE_TEST_ISA=%s: the kernels run this variant only\n", name);
  }
};

const IsaFromEnvironment kIsaFromEnvironment;

}  // namespace
