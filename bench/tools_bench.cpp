// Micro-benchmarks of the prediction tools' encoder searches, whose cost
// grows with the number of candidate lags: long-term prediction's lag search
// (256 to 1024 lags by rate) and multi-channel coding's master assignment
// (every ordered pair of a group, each with its own lag search). Items are
// samples of one channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_signal.h"
#include "tools/ltp_search.h"
#include "tools/mcc_entry.h"
#include "tools/mcc_masters.h"

namespace {

constexpr int kBlock = 4096;

void BM_LtpSearch(benchmark::State& state) {
  const int64_t rate = state.range(0);
  const auto e = bench::ResidualFor(8, kBlock);
  LtpChannelState st;
  for (auto _ : state) benchmark::DoNotOptimize(LtpSearch(e.data(), kBlock, 10, rate, st));
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_LtpSearch)->Arg(44100)->Arg(96000)->Arg(192000);

void BM_MccAssignMasters(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  std::vector<std::vector<int32_t>> res;
  std::vector<MccBlock> blocks(channels);
  for (int c = 0; c < channels; ++c) res.push_back(bench::ResidualFor(8, kBlock, 2 + c));
  for (int c = 0; c < channels; ++c) blocks[c].residual = res[c].data();
  std::vector<int32_t> master(channels);
  for (auto _ : state) {
    MccAssignMasters(blocks.data(), channels, kBlock, 1, MccLagRange(44100), master.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_MccAssignMasters)->Arg(2)->Arg(6)->Arg(8);

}  // namespace
