// Micro-benchmarks of the encoder's and decoder's hot kernels, each next to
// the plain reference version it is tested against, so that an optimisation
// can be timed in seconds. Items are samples (or coded values).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_signal.h"
#include "core/autocorrelation.h"
#include "core/bgmc.h"
#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/crc32.h"
#include "core/levinson.h"
#include "core/lpc_filter.h"
#include "core/order_search_lanes.h"
#include "core/parcor.h"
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

// ---- BGMC (the residual coder of -7) --------------------------------------

constexpr int kBgmcParts = 8;  // sub-blocks of a 4096 block, as the encoder tries first

// A block of `n` residuals with parameter k, its 8 sub-block parameters and
// its coded form.
struct BgmcData {
  std::vector<int32_t> e;
  int32_t s[kBgmcParts];
  int32_t sx[kBgmcParts];
  std::vector<uint8_t> coded;

  BgmcData(unsigned k, int n) : e(bench::ResidualFor(k, n)) {
    const int L = n / kBgmcParts;
    for (int j = 0; j < kBgmcParts; ++j) {
      int fine = 0;
      s[j] = EstimateRiceParameter(e.data() + j * L, L, &fine);
      sx[j] = fine;
    }
    coded = RiceBuffer(n);
    BitWriter w;
    InitBits(coded.data(), coded.size(), 1, w);
    BgmcEncodeBlock(e.data(), 0, s, sx, n, kBgmcParts, w);
    coded.resize(FinishBits(w) + 8);  // the reference decoder reads 16 bits ahead
  }
};

template <bool Fast, int N>
void BM_BgmcEncode(benchmark::State& state) {
  const BgmcData d(static_cast<unsigned>(state.range(0)), N);
  auto buf = RiceBuffer(N);
  for (auto _ : state) {
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    if (Fast)
      benchmark::DoNotOptimize(BgmcEncodeBlock(d.e.data(), 0, d.s, d.sx, N, kBgmcParts, w));
    else
      benchmark::DoNotOptimize(BgmcEncodeBlockRef(d.e.data(), 0, d.s, d.sx, N, kBgmcParts, w));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
}

// The exact size count the block-switching search runs on every candidate.
template <int N>
void BM_BgmcCount(benchmark::State& state) {
  const BgmcData d(static_cast<unsigned>(state.range(0)), N);
  for (auto _ : state) benchmark::DoNotOptimize(BgmcBlockBits(d.e.data(), 0, d.s, d.sx, N, kBgmcParts));
  state.SetItemsProcessed(state.iterations() * N);
}

template <bool Fast, int N>
void BM_BgmcDecode(benchmark::State& state) {
  const BgmcData d(static_cast<unsigned>(state.range(0)), N);
  std::vector<int32_t> out(N);
  for (auto _ : state) {
    BitReader r;
    InitBits(d.coded.data(), d.coded.size(), r);
    if (Fast)
      benchmark::DoNotOptimize(BgmcDecodeBlock(out.data(), 0, d.s, d.sx, N, kBgmcParts, r));
    else
      benchmark::DoNotOptimize(BgmcDecodeBlockRef(out.data(), 0, d.s, d.sx, N, kBgmcParts, r));
    benchmark::ClobberMemory();
  }
  if (out != d.e) state.SkipWithError("decoded residual differs");
  state.SetItemsProcessed(state.iterations() * N);
}

BENCHMARK_TEMPLATE(BM_BgmcEncode, true, kBlock) RICE_ARGS;
BENCHMARK_TEMPLATE(BM_BgmcEncode, false, kBlock) RICE_ARGS;
BENCHMARK_TEMPLATE(BM_BgmcDecode, true, kBlock) RICE_ARGS;
BENCHMARK_TEMPLATE(BM_BgmcDecode, false, kBlock) RICE_ARGS;

// A block of the -7 frames (10240 samples of a 20480 frame, 8 sub-blocks):
// the alphabets there are unreduced (delta 0) for parameters from 5 up.
// k = 6 and 10: 16-bit music at -7's orders; 14: 24-bit.
constexpr int kBlock7 = 10240;
BENCHMARK_TEMPLATE(BM_BgmcEncode, true, kBlock7)->Arg(6)->Arg(10)->Arg(14);
BENCHMARK_TEMPLATE(BM_BgmcEncode, false, kBlock7)->Arg(6)->Arg(10)->Arg(14);
BENCHMARK_TEMPLATE(BM_BgmcCount, kBlock7)->Arg(6)->Arg(10)->Arg(14);
BENCHMARK_TEMPLATE(BM_BgmcDecode, true, kBlock7)->Arg(6)->Arg(10)->Arg(14);
BENCHMARK_TEMPLATE(BM_BgmcDecode, false, kBlock7)->Arg(6)->Arg(10)->Arg(14);

// ---- Residual and synthesis filters --------------------------------------

constexpr int kMaxOrder = 1023;

// Direct-form coefficients (20 fractional bits) of the order-P predictor of
// the signal, from Levinson-Durbin on its autocorrelation: realistic taps,
// and a synthesis filter that stays stable.
std::vector<int32_t> PredictorFor(const std::vector<int32_t>& x, int P) {
  std::vector<double> R(P + 1, 0.0);
  for (int lag = 0; lag <= P; ++lag)
    for (size_t j = lag; j < x.size(); ++j) R[lag] += double(x[j]) * double(x[j - lag]);
  R[0] *= 1.0 + 1e-9;  // a little white noise keeps the recursion well conditioned
  std::vector<double> a(P + 1, 0.0), prev(P + 1);
  double err = R[0];
  for (int m = 1; m <= P && err > 0; ++m) {
    double acc = R[m];
    for (int j = 1; j < m; ++j) acc += a[j] * R[m - j];
    const double g = -acc / err;
    prev = a;
    for (int j = 1; j < m; ++j) a[j] = prev[j] + g * prev[m - j];
    a[m] = g;
    err *= 1.0 - g * g;
  }
  // e[i] = x[i] + (sum cof x >> 20), so cof = a (the prediction is -sum a x)
  std::vector<int32_t> cof(P);
  for (int j = 1; j <= P; ++j) cof[j - 1] = static_cast<int32_t>(std::lround(std::ldexp(a[j], 20)));
  return cof;
}

struct FilterData {
  std::vector<int32_t> signal;    // kMaxOrder history samples, then the block
  std::vector<int32_t> residual;  // same layout
  std::vector<int32_t> cof;
  int P;

  explicit FilterData(int order) : P(order) {
    signal = bench::AudioLike(kBlock, kMaxOrder, 16);
    cof = PredictorFor(signal, P);
    residual = signal;
    ComputeResidualRef(signal.data() + kMaxOrder, kBlock, P, cof.data(), residual.data() + kMaxOrder);
  }
  const int32_t* x() const { return signal.data() + kMaxOrder; }
};

template <bool Fast>
void BM_ComputeResidual(benchmark::State& state) {
  const FilterData d(static_cast<int>(state.range(0)));
  std::vector<int32_t> e(kBlock);
  for (auto _ : state) {
    if (Fast)
      ComputeResidual(d.x(), kBlock, d.P, d.cof.data(), e.data());
    else
      ComputeResidualRef(d.x(), kBlock, d.P, d.cof.data(), e.data());
    benchmark::DoNotOptimize(e.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

template <bool Fast>
void BM_Synthesize(benchmark::State& state) {
  const FilterData d(static_cast<int>(state.range(0)));
  std::vector<int32_t> x = d.residual;
  for (auto _ : state) {
    // in place, so each pass starts from a fresh copy of the residual, made
    // outside the timed part
    state.PauseTiming();
    std::copy(d.residual.begin() + kMaxOrder, d.residual.end(), x.begin() + kMaxOrder);
    state.ResumeTiming();
    if (Fast)
      Synthesize(x.data() + kMaxOrder, kBlock, d.P, d.cof.data());
    else
      SynthesizeRef(x.data() + kMaxOrder, kBlock, d.P, d.cof.data());
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  // The history is the signal's own, so the block must come back exactly.
  std::copy(d.signal.begin(), d.signal.begin() + kMaxOrder, x.begin());
  if (x != d.signal) state.SkipWithError("synthesis did not restore the signal");
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// Orders: short fixed (2, 10), the default maximum 10 widened by -a, and the
// high orders of -7 (32, 128, 1023)
#define ORDER_ARGS ->Arg(2)->Arg(10)->Arg(32)->Arg(128)->Arg(1023)
BENCHMARK_TEMPLATE(BM_ComputeResidual, true) ORDER_ARGS;
BENCHMARK_TEMPLATE(BM_ComputeResidual, false) ORDER_ARGS;
BENCHMARK_TEMPLATE(BM_Synthesize, true) ORDER_ARGS;
BENCHMARK_TEMPLATE(BM_Synthesize, false) ORDER_ARGS;
// the orders -7 chooses most often for 16-bit music (about 64 to 450)
BENCHMARK_TEMPLATE(BM_ComputeResidual, true)->Arg(256);
BENCHMARK_TEMPLATE(BM_ComputeResidual, false)->Arg(256);
BENCHMARK_TEMPLATE(BM_Synthesize, true)->Arg(256);
BENCHMARK_TEMPLATE(BM_Synthesize, false)->Arg(256);

// ---- Autocorrelation ------------------------------------------------------

std::vector<double> Windowed(int n) {
  const auto x = bench::AudioLike(n, 0, 16);
  std::vector<double> w(n);
  for (int i = 0; i < n; ++i)
    w[i] = x[i] * (0.5 - 0.5 * std::cos(6.28318530718 * i / (n - 1)));
  return w;
}

// Arguments: block length n, maximum lag K.
template <bool Fast>
void BM_Autocorrelate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int K = static_cast<int>(state.range(1));
  const auto w = Windowed(n);
  std::vector<double> R(K + 1);
  for (auto _ : state) {
    if (Fast)
      Autocorrelate(w.data(), n, K, R.data());
    else
      AutocorrelateRef(w.data(), n, K, R.data());
    benchmark::DoNotOptimize(R.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FftAutocorrelate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int K = static_cast<int>(state.range(1));
  const auto w = Windowed(n);
  std::vector<double> R(K + 1);
  FftAutocorrelator fft;
  if (!fft.Init(n + K)) {
    state.SkipWithError("no memory");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(fft.Autocorrelate(w.data(), n, K, R.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Blocks of the default frame (4096) and of the -7 frame (20480, with its
// sub-blocks), at low and at -7 orders.
#define LAG_ARGS ->Args({4096, 10})->Args({4096, 32})->Args({4096, 1023})->Args({20480, 1023}) \
    ->Args({1280, 1023})
BENCHMARK_TEMPLATE(BM_Autocorrelate, true) LAG_ARGS;
BENCHMARK_TEMPLATE(BM_Autocorrelate, false) LAG_ARGS;
BENCHMARK(BM_FftAutocorrelate) LAG_ARGS;

// ---- Order search and coefficient conversion -------------------------------

// The adaptive order search of -a / -7 on a windowed block of n samples, with
// the maximum order the encoder allows for that length (n/8 - 1, at most 1023).
template <bool kFast>
void BM_SelectOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int K = std::min(kMaxOrder, n / 8 - 1);
  const auto w = Windowed(n);
  std::vector<double> R(K + 1), g(K);
  FftAutocorrelator fft;
  if (!fft.Init(n + K)) {
    state.SkipWithError("no memory");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(kFast ? SelectOrder(w.data(), n, K, 44100, R.data(), &fft, g.data())
                                   : SelectOrderRef(w.data(), n, K, 44100, R.data(), &fft, g.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// block lengths of a 20480-sample -7 frame at block-switching depths 4, 2 and 0
BENCHMARK_TEMPLATE(BM_SelectOrder, true)->Arg(1280)->Arg(5120)->Arg(20480);
BENCHMARK_TEMPLATE(BM_SelectOrder, false)->Arg(1280)->Arg(5120)->Arg(20480);

// The recursion alone on the autocorrelation of a block, to order K.
template <bool kFast>
void BM_LevinsonDurbin(benchmark::State& state) {
  const int K = static_cast<int>(state.range(0));
  const auto w = Windowed(kBlock);
  std::vector<double> R(K + 1), g(K);
  Autocorrelate(w.data(), kBlock, K, R.data());
  for (auto _ : state) {
    if (kFast)
      LevinsonDurbin(R.data(), K, g.data());
    else
      LevinsonDurbinRef(R.data(), K, g.data());
    benchmark::DoNotOptimize(g.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_LevinsonDurbin, true)->Arg(10)->Arg(32)->Arg(159)->Arg(639)->Arg(1023);
BENCHMARK_TEMPLATE(BM_LevinsonDurbin, false)->Arg(10)->Arg(32)->Arg(159)->Arg(639)->Arg(1023);

// The order search's recursion and choice from the lags of blocks, to order K:
// four blocks side by side (kLanes 4), or one at a time through the same
// kernel (1), against BM_LevinsonDurbin's single recursion. Items are blocks.
template <int kLanes>
void BM_SelectOrders(benchmark::State& state) {
  const int K = static_cast<int>(state.range(0));
  std::vector<double> R[kOrderSearchLanes], g[kOrderSearchLanes];
  OrderSearchLane lanes[kOrderSearchLanes];
  for (int b = 0; b < kOrderSearchLanes; ++b) {
    const auto w = Windowed(kBlock + b);
    R[b].resize(K + 1);
    g[b].resize(K);
    Autocorrelate(w.data(), kBlock + b, K, R[b].data());
    lanes[b].n = kBlock + b;
    lanes[b].K = K;
    lanes[b].R = R[b].data();
    lanes[b].g = g[b].data();
  }
  std::unique_ptr<OrderSearchLanesWork> work(new OrderSearchLanesWork);
  for (auto _ : state) {
    for (int b = 0; b < kOrderSearchLanes; b += kLanes) SelectOrders(lanes + b, kLanes, 44100, *work);
    benchmark::DoNotOptimize(lanes[0].order);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kOrderSearchLanes);
}
BENCHMARK_TEMPLATE(BM_SelectOrders, 4)->Arg(79)->Arg(159)->Arg(319)->Arg(639)->Arg(1023);
BENCHMARK_TEMPLATE(BM_SelectOrders, 1)->Arg(79)->Arg(1023);

// PARCOR to direct form, O(P^2) per block on both sides. Items are blocks.
// The quantised PARCOR coefficients of order P of a windowed block.
std::vector<int32_t> QuantizedParcor(int P) {
  const auto w = Windowed(kBlock);
  std::vector<double> R(P + 1), g(P);
  Autocorrelate(w.data(), kBlock, P, R.data());
  LevinsonDurbin(R.data(), P, g.data());
  std::vector<int32_t> a(P), par(P);
  QuantizeParcor(g.data(), P, a.data(), par.data());
  return par;
}

template <bool kFast>
void BM_ParcorToLpc(benchmark::State& state) {
  const int P = static_cast<int>(state.range(0));
  const std::vector<int32_t> par = QuantizedParcor(P);
  std::vector<int32_t> cof(P);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kFast ? ParcorToLpc(par.data(), P, cof.data()) : ParcorToLpcRef(par.data(), P, cof.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_ParcorToLpc, true)->Arg(10)->Arg(32)->Arg(128)->Arg(1023);
BENCHMARK_TEMPLATE(BM_ParcorToLpc, false)->Arg(10)->Arg(32)->Arg(128)->Arg(1023);

// The decoder's conversion, without the overflow flag.
void BM_ParcorToLpcUnflagged(benchmark::State& state) {
  const int P = static_cast<int>(state.range(0));
  const std::vector<int32_t> par = QuantizedParcor(P);
  std::vector<int32_t> cof(P);
  for (auto _ : state) {
    ParcorToLpcUnflagged(par.data(), P, cof.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParcorToLpcUnflagged)->Arg(10)->Arg(32)->Arg(128)->Arg(1023);

// ---- CRC-32 -------------------------------------------------------------------

// The running CRC over a frame's PCM bytes (a 20480-sample stereo 16-bit
// frame); bytes per second.
template <bool kFast>
void BM_Crc32(benchmark::State& state) {
  std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
  uint32_t seed = 1;
  for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  uint32_t crc = kCrcStart;
  for (auto _ : state) {
    crc = kFast ? UpdateCrc(bytes.size(), crc, bytes.data()) : UpdateCrcRef(bytes.size(), crc, bytes.data());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_TEMPLATE(BM_Crc32, true)->Arg(81920);
BENCHMARK_TEMPLATE(BM_Crc32, false)->Arg(81920);

}  // namespace
