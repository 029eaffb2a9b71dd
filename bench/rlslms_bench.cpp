// Micro-benchmarks of the RLS-LMS cascade: one frame of 4096 samples per
// iteration, carried on from frame to frame, for each mode, with the fast
// kernels and with the reference kernels. Items are samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_signal.h"
#include "tools/rlslms_cascade.h"
#include "tools/rlslms_tables.h"

namespace {

constexpr int kFrame = 4096;

template <bool kReference, RlsLmsDirection kDirection>
void BM_RlsLmsCascade(benchmark::State& state) {
  const RlsLmsParams p = RlsLmsLoadParams(static_cast<int>(state.range(0)), 0);
  const RlsLmsKernels& k = kReference ? RlsLmsReferenceKernels() : RlsLmsFastKernels();
  const auto x = bench::AudioLike(kFrame, 0, 16);
  // Decoding needs residuals that the same run of the encoder produced.
  std::vector<int32_t> in = x, out(kFrame);
  if (kDirection == RlsLmsDirection::kDecode) {
    RlsLmsChannelState enc;
    RlsLmsReset(enc, p);
    RlsLmsCascade(x.data(), in.data(), kFrame, enc, p, true, RlsLmsDirection::kEncode, k);
  }
  RlsLmsChannelState st;
  for (auto _ : state) {
    state.PauseTiming();
    RlsLmsReset(st, p);
    state.ResumeTiming();
    RlsLmsCascade(in.data(), out.data(), kFrame, st, p, true, kDirection, k);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrame);
}

void BM_RlsLmsCascadePair(benchmark::State& state) {
  const RlsLmsParams p = RlsLmsLoadParams(static_cast<int>(state.range(0)), 0);
  const auto a = bench::AudioLike(kFrame, 0, 16, 1), b = bench::AudioLike(kFrame, 0, 16, 2);
  std::vector<int32_t> ra(kFrame), rb(kFrame);
  RlsLmsChannelState sa, sb;
  for (auto _ : state) {
    state.PauseTiming();
    RlsLmsReset(sa, p);
    RlsLmsReset(sb, p);
    state.ResumeTiming();
    RlsLmsCascadePair(a.data(), b.data(), ra.data(), rb.data(), kFrame, sa, sb, p, true, RlsLmsDirection::kEncode);
    benchmark::DoNotOptimize(ra.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrame);
}

}  // namespace

#define RLSLMS_MODES ->Arg(1)->Arg(2)->Arg(3)->Arg(4)
BENCHMARK_TEMPLATE(BM_RlsLmsCascade, false, RlsLmsDirection::kEncode) RLSLMS_MODES;
BENCHMARK_TEMPLATE(BM_RlsLmsCascade, false, RlsLmsDirection::kDecode) RLSLMS_MODES;
BENCHMARK_TEMPLATE(BM_RlsLmsCascade, true, RlsLmsDirection::kEncode) RLSLMS_MODES;
BENCHMARK(BM_RlsLmsCascadePair) RLSLMS_MODES;
