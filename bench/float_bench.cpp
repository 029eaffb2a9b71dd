// Micro-benchmarks of the masked Lempel-Ziv encoder as the float section
// writer calls it: an attempt on one data block of a frame (2048 samples of
// 4 bytes), kept when it is shorter than the plain block and undone
// otherwise. MlzCoder finds children through its child index; MlzProbeCoder
// through the hash table with the probe order that defines them (the plain
// version). Items are input bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/bit_writer.h"
#include "float/mlz_coder.h"

namespace {

constexpr int kBlock = 8192;
constexpr int kBlocks = 64;

// Kind 0: random full bytes (raw words of noise-like patterns; never kept).
// Kind 1: differences of J bits left-aligned in 3 bytes, mostly small, the
// last byte with 1..7 valid bits.
void MakeInput(int kind, std::vector<uint8_t>& bytes, std::vector<uint8_t>& valid) {
  std::mt19937 rng(1);
  const size_t n = static_cast<size_t>(kBlock) * kBlocks;
  bytes.assign(n, 0);
  valid.assign(n, 8);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(rng());
    if (kind == 0) {
      bytes[i] = static_cast<uint8_t>(v);
    } else if (i % 3 == 0) {
      bytes[i] = v % 16 == 0 ? static_cast<uint8_t>(v >> 24) : 0;
    } else if (i % 3 == 1) {
      bytes[i] = static_cast<uint8_t>(v % 4 == 0 ? (v >> 8) & 0xFF : (v >> 8) & 0x0F);
    } else {
      valid[i] = static_cast<uint8_t>(1 + v % 7);
      bytes[i] = static_cast<uint8_t>((v >> 16) & (0xFF00u >> valid[i]));
    }
  }
}

template <class Coder>
void BM_MlzEncode(benchmark::State& state) {
  std::vector<uint8_t> bytes, valid;
  MakeInput(static_cast<int>(state.range(0)), bytes, valid);
  std::vector<uint8_t> out(4 * kBlock + 64);
  Coder coder;
  size_t at = 0;
  for (auto _ : state) {
    BitWriter w;
    InitBits(out.data(), out.size(), 1, w);
    coder.SaveState();
    const uint64_t plain = 8u * kBlock;
    if (coder.Encode(bytes.data() + at, valid.data() + at, kBlock, plain, w) >= plain) coder.RestoreState();
    at = (at + kBlock) % bytes.size();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK_TEMPLATE(BM_MlzEncode, MlzCoder)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_MlzEncode, MlzProbeCoder)->Arg(0)->Arg(1);

}  // namespace
