/*
 * Builds the constant parameter sets through constexpr helpers and holds the code tables for LMS
 * orders and step sizes. Every LMS order and step size in the sets also occurs in those tables, so
 * each has a 5-bit code.
 */
#include "tools/rlslms_tables.h"

namespace {

constexpr RlsLmsParams Set(int16_t rls, int16_t l2, int16_t l3, int16_t l4, int16_t m2, int16_t m3,
                           int16_t m4, int16_t lambdaRa, int32_t sigma) {
  RlsLmsParams p;
  p.stageCount = 5;
  p.order[0] = 1;
  p.order[1] = rls;
  p.order[2] = l2;
  p.order[3] = l3;
  p.order[4] = l4;
  p.mu[2] = m2;
  p.mu[3] = m3;
  p.mu[4] = m4;
  p.lambdaRa = lambdaRa;
  p.lambdaNormal = 999;
  p.sigma = sigma;
  return p;
}

// Extends a five-stage set by three LMS stages. The orders sum to 1329, so the eight combiner
// weights take slots 1329 to 1336.
constexpr RlsLmsParams Mode4() {
  RlsLmsParams p = Set(16, 512, 128, 16, 30, 30, 30, 99, 16777);
  p.stageCount = 8;
  p.order[5] = 512;
  p.order[6] = 128;
  p.order[7] = 16;
  p.mu[5] = p.mu[6] = p.mu[7] = 30;
  return p;
}

// With RLS order 0, stage 1 still counts but is empty: stages 1 and 2 both start at offset 1, and
// the combiner at 9.
constexpr RlsLmsParams Fallback() {
  RlsLmsParams p;
  p.stageCount = 3;
  p.order[0] = 1;
  p.order[1] = 0;
  p.order[2] = 8;
  p.mu[2] = 30;
  p.lambdaRa = 99;
  p.lambdaNormal = 999;
  p.sigma = 16777;
  return p;
}

}  // namespace

// The rows differ only in mode 3, at index 2.
const RlsLmsParams RlsLmsModeTable[kRlsLmsRateClasses][kRlsLmsModes] = {
    {Set(8, 128, 32, 4, 30, 30, 30, 99, 16777), Set(12, 256, 64, 8, 30, 30, 30, 99, 16777),
     Set(12, 640, 128, 16, 6, 15, 30, 99, 33554), Mode4()},
    {Set(8, 128, 32, 4, 30, 30, 30, 99, 16777), Set(12, 256, 64, 8, 30, 30, 30, 99, 16777),
     Set(20, 448, 80, 16, 15, 26, 40, 20, 33554), Mode4()},
    {Set(8, 128, 32, 4, 30, 30, 30, 99, 16777), Set(12, 256, 64, 8, 30, 30, 30, 99, 16777),
     Set(16, 512, 128, 16, 35, 50, 60, 20, 33554), Mode4()},
};

const RlsLmsParams RlsLmsFallbackParams = Fallback();

// Ascends up to code 30 (1024); code 31 breaks the order and yields 0.
const int16_t LmsOrderTable[32] = {2,  3,  4,  5,  6,  7,  8,   9,   10,  12,  14,  16,  18,  20,  24,  28,
                                   32, 36, 48, 64, 80, 96, 128, 256, 384, 448, 512, 640, 768, 896, 1024, 0};

const int16_t LmsMuTable[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                18, 20, 22, 24, 26, 28, 30, 35, 40, 45, 50, 55, 60, 70, 80, 100};
