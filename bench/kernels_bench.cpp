// Micro-benchmarks of the encoder's and decoder's hot kernels, each next to
// the plain reference version it is tested against, so that an optimisation
// can be timed in seconds. Items are samples (or coded values).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_signal.h"
#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/rice.h"

namespace {

constexpr int kBlock = 4096;  // a block of the default 44.1 kHz frame, doubled

// ---- Rice codes -----------------------------------------------------------

std::vector<uint8_t> RiceBuffer(int count) {
  // far more than a sensible parameter needs: 64 bits per value plus slack
  return std::vector<uint8_t>(static_cast<size_t>(count) * 8 + 64);
}

void BM_RicePutBlock(benchmark::State& state) {
  const unsigned k = static_cast<unsigned>(state.range(0));
  const auto v = bench::ResidualFor(k, kBlock);
  auto buf = RiceBuffer(kBlock);
  for (auto _ : state) {
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    benchmark::DoNotOptimize(RicePutBlock(v.data(), k, kBlock, w));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_RicePutRef(benchmark::State& state) {
  const unsigned k = static_cast<unsigned>(state.range(0));
  const auto v = bench::ResidualFor(k, kBlock);
  auto buf = RiceBuffer(kBlock);
  for (auto _ : state) {
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    for (int i = 0; i < kBlock; ++i) RicePutRef(v[i], k, w);
    benchmark::DoNotOptimize(BitsWritten(w));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// The codes of one block with parameter k, as the decoder finds them.
std::vector<uint8_t> RiceCoded(unsigned k, const std::vector<int32_t>& v) {
  auto buf = RiceBuffer(static_cast<int>(v.size()));
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  RicePutBlock(v.data(), k, static_cast<int>(v.size()), w);
  buf.resize(FinishBits(w) + 8);
  return buf;
}

void BM_RiceGetBlock(benchmark::State& state) {
  const unsigned k = static_cast<unsigned>(state.range(0));
  const auto coded = RiceCoded(k, bench::ResidualFor(k, kBlock));
  std::vector<int32_t> out(kBlock);
  for (auto _ : state) {
    BitReader r;
    InitBits(coded.data(), coded.size(), r);
    benchmark::DoNotOptimize(RiceGetBlock(out.data(), k, kBlock, r));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_RiceGetRef(benchmark::State& state) {
  const unsigned k = static_cast<unsigned>(state.range(0));
  const auto coded = RiceCoded(k, bench::ResidualFor(k, kBlock));
  std::vector<int32_t> out(kBlock);
  for (auto _ : state) {
    BitReader r;
    InitBits(coded.data(), coded.size(), r);
    for (int i = 0; i < kBlock; ++i) out[i] = RiceGetRef(k, r);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_EstimateRiceParameter(benchmark::State& state) {
  const auto v = bench::ResidualFor(8, kBlock);
  int fine = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EstimateRiceParameter(v.data(), kBlock, &fine));
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// k = 1 (near-silence), 4 and 8 (typical 16-bit music), 14 (24-bit or noise)
#define RICE_ARGS ->Arg(1)->Arg(4)->Arg(8)->Arg(14)
BENCHMARK(BM_RicePutBlock) RICE_ARGS;
BENCHMARK(BM_RicePutRef) RICE_ARGS;
BENCHMARK(BM_RiceGetBlock) RICE_ARGS;
BENCHMARK(BM_RiceGetRef) RICE_ARGS;
BENCHMARK(BM_EstimateRiceParameter);

}  // namespace
