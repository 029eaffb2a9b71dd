// Reference packers: one sample at a time, the byte order handled by index
// arithmetic. Slow and obvious; the tests hold the fast kernels to them.
#include "io/sample_packing.h"

namespace {

int32_t LoadRef(const uint8_t* p, int w, int msbFirst) {
  if (w == 1) return msbFirst ? int32_t(p[0]) - (p[0] >= 128 ? 256 : 0) : int32_t(p[0]) - 128;
  int64_t v = 0;
  for (int b = 0; b < w; ++b) v = v * 256 + p[msbFirst ? b : w - 1 - b];
  const int64_t range = int64_t(1) << (8 * w);
  if (v >= range / 2) v -= range;
  return static_cast<int32_t>(v);
}

void StoreRef(int32_t x, uint8_t* p, int w, int msbFirst) {
  if (w == 1) {
    p[0] = static_cast<uint8_t>(msbFirst ? x : x + 128);
    return;
  }
  uint32_t v = static_cast<uint32_t>(x);
  for (int b = 0; b < w; ++b) {
    p[msbFirst ? w - 1 - b : b] = static_cast<uint8_t>(v % 256);
    v /= 256;
  }
}

}  // namespace

void UnpackSamplesRef(const uint8_t* src, int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst) {
  for (int64_t i = 0; i < N; ++i)
    for (uint32_t j = 0; j < C; ++j) ch[j][i] = LoadRef(src + (i * C + j) * width, width, msbFirst);
}

void PackSamplesRef(const int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* dst) {
  for (int64_t i = 0; i < N; ++i)
    for (uint32_t j = 0; j < C; ++j) StoreRef(ch[j][i], dst + (i * C + j) * width, width, msbFirst);
}
