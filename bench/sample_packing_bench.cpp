// Sample packing: interleaved PCM bytes to channel arrays and back, the fast
// kernels next to the reference versions. Items are samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "io/sample_packing.h"

namespace {

constexpr int64_t kFrame = 4096;

// ptr points into the arrays owned by channels, so those must not be resized after construction,
// and a copy's ptr would still point into the original's arrays.
struct PackingData {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<int32_t>> channels;
  std::vector<int32_t*> ptr;
  // kFrame is 64 bits wide, so the product is too: 2 channels of 2 bytes need 2 * 4096 * 2 = 16384
  // bytes.
  PackingData(uint32_t C, int width) : bytes(size_t(C * kFrame * width)), channels(C), ptr(C) {
    uint32_t seed = 1;
    // The fixed seed and unsigned wraparound give the same bytes on every run, so timings compare
    // on equal data.
    for (auto& b : bytes) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    for (uint32_t c = 0; c < C; ++c) {
      channels[c].resize(kFrame);
      ptr[c] = channels[c].data();
    }
    // Fills the channels for BM_Pack to read; BM_Unpack overwrites them.
    UnpackSamplesRef(bytes.data(), ptr.data(), C, kFrame, width, 0);
  }
};

// Arguments: channels, width in bytes, msb first.
template <bool Fast>
void BM_Unpack(benchmark::State& state) {
  const uint32_t C = uint32_t(state.range(0));
  const int w = int(state.range(1)), msb = int(state.range(2));
  PackingData d(C, w);
  for (auto _ : state) {
    if (Fast)
      UnpackSamples(d.bytes.data(), d.ptr.data(), C, kFrame, w, msb);
    else
      UnpackSamplesRef(d.bytes.data(), d.ptr.data(), C, kFrame, w, msb);
    // Makes the compiler treat the written arrays as observed, so it cannot drop the stores being
    // timed.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * C * kFrame);
}

template <bool Fast>
void BM_Pack(benchmark::State& state) {
  const uint32_t C = uint32_t(state.range(0));
  const int w = int(state.range(1)), msb = int(state.range(2));
  PackingData d(C, w);
  for (auto _ : state) {
    // Only d.bytes is written, so each iteration packs the same samples.
    if (Fast)
      PackSamples(d.ptr.data(), C, kFrame, w, msb, d.bytes.data());
    else
      PackSamplesRef(d.ptr.data(), C, kFrame, w, msb, d.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * C * kFrame);
}

void PackingArgs(benchmark::internal::Benchmark* b) {
  b->Args({2, 2, 0})->Args({2, 2, 1})->Args({2, 3, 0})->Args({1, 1, 0})->Args({6, 2, 0})->Args({2, 4, 1});
}

// Fast and reference runs share one argument list, so their results pair up case by case.
BENCHMARK_TEMPLATE(BM_Unpack, true)->Apply(PackingArgs);
BENCHMARK_TEMPLATE(BM_Unpack, false)->Apply(PackingArgs);
BENCHMARK_TEMPLATE(BM_Pack, true)->Apply(PackingArgs);
BENCHMARK_TEMPLATE(BM_Pack, false)->Apply(PackingArgs);

}  // namespace
