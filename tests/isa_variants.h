#pragma once
// The instruction-set variants of the kernels, for tests that check each one
// (core/isa.h): a parameter list for TEST_P and a scope that forces one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/isa.h"

namespace isa_test {

struct Variant {
  const char* name;
  unsigned mask;
};

// Every compiled variant besides the portable one, which each is compared with.
inline const Variant kVariants[] = {
    {"avx2", kIsaAvx2},
    {"x86_64_v3", kIsaX86V3},
    {"clmul", kIsaClmul},
    {"all", kIsaAll},
};

inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

inline std::string VariantName(const ::testing::TestParamInfo<Variant>& info) { return info.param.name; }

// Limits the kernels to `mask` while it lives.
class IsaScope {
 public:
  explicit IsaScope(unsigned mask) : previous_(SetIsaMask(mask)) {}
  ~IsaScope() { SetIsaMask(previous_); }
  IsaScope(const IsaScope&) = delete;
  IsaScope& operator=(const IsaScope&) = delete;

 private:
  unsigned previous_;
};

// In a TEST_P over kVariants: skips (reported) a variant this processor or
// this build cannot run.
#define ORVANE_REQUIRE_VARIANT(v)                                                             \
  do {                                                                                        \
    if (((v).mask & ~IsaDetected()) != 0)                                                     \
      GTEST_SKIP() << "variant " << (v).name << ": not available on this processor or build"; \
  } while (0)

}  // namespace isa_test
