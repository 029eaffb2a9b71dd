#include "core/lpc_filter.h"

#include "core/lpc_filter_avx2.h"
#include "core/lpc_synthesis_avx2.h"
#include "core/lpc_synthesis_doubles.h"
#include "core/isa.h"
#include "core/parcor.h"

// The residual filter has no feedback, so it runs across samples: for a chunk
// of outputs, every coefficient is applied to a contiguous run of inputs and
// added into a chunk of 64-bit accumulators. The inner loop is a plain
// multiply-add over contiguous arrays, which the compiler vectorises.
//
// Synthesis feeds each output back into the next prediction. Small orders
// run with AVX2 where the processor has it (core/lpc_synthesis_avx2.cpp) and
// have unrolled versions for the rest. Longer orders run eight samples at a time: in
// doubles on an x86-64-v3 processor while the samples are narrow enough for
// exact sums (core/lpc_synthesis_doubles.cpp), from there on with AVX2 where
// the processor has it (core/lpc_filter_avx2.cpp); otherwise, and for
// the samples after the last group of eight, one sample at a time: the dot
// product goes over the window x[i-P .. i-1] with the coefficients reversed,
// so both operands are contiguous, and the eight most recent taps are summed
// separately, because a vector load that covers a sample written one or two
// iterations earlier stalls on the pending store.

namespace {

constexpr int kQ = kCoefPrecision;
constexpr uint64_t kRound = uint64_t{1} << (kQ - 1);
constexpr int kChunk = 128;        // residual outputs per pass over the coefficients
constexpr int kSmallOrder = 16;    // synthesis orders with an unrolled version
constexpr int kRecentTaps = 8;     // taps of the long synthesis summed apart from the vector part

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

inline uint64_t Product(int64_t c, int32_t x) { return static_cast<uint64_t>(c * x); }

ORVANE_KERNEL_BODY void ResidualChunkedBody(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  uint64_t acc[kChunk];
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    const int m = n - i0 < kChunk ? n - i0 : kChunk;
    const int32_t* xb = x + i0;
    for (int k = 0; k < m; ++k) acc[k] = kRound;
    for (int j = 1; j <= P; ++j) {
      const int64_t c = cof[j - 1];
      const int32_t* s = xb - j;
      for (int k = 0; k < m; ++k) acc[k] += Product(c, s[k]);
    }
    int32_t* eb = e + i0;
    for (int k = 0; k < m; ++k) eb[k] = Wrap32(xb[k] + (static_cast<int64_t>(acc[k]) >> kQ));
  }
}

void ResidualChunkedPortable(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  ResidualChunkedBody(x, n, P, cof, e);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void ResidualChunkedAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  ResidualChunkedBody(x, n, P, cof, e);
}
#endif

void ResidualChunked(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return ResidualChunkedAvx2(x, n, P, cof, e);
#endif
  ResidualChunkedPortable(x, n, P, cof, e);
}

// Small orders keep the last P samples in registers (the loops unroll
// completely), so the chain from one output to the next is one multiply, the
// sum and the shift, without a store and reload in between.
template <int P>
void SynthesizeFixed(int32_t* x, int n, const int32_t* cof) {
  int64_t c[P], h[P];  // h[j] = x[i-1-j]
  for (int j = 0; j < P; ++j) {
    c[j] = cof[j];
    h[j] = x[-1 - j];
  }
  for (int i = 0; i < n; ++i) {
    uint64_t s = kRound;
    for (int j = P - 1; j >= 1; --j) s += static_cast<uint64_t>(c[j] * h[j]);
    s += static_cast<uint64_t>(c[0] * h[0]);  // the newest sample last: it arrives last
    const int32_t v = Wrap32(x[i] - (static_cast<int64_t>(s) >> kQ));
    x[i] = v;
    for (int j = P - 1; j >= 1; --j) h[j] = h[j - 1];
    h[0] = v;
  }
}

using SynthesisKernel = void (*)(int32_t*, int, const int32_t*);

constexpr SynthesisKernel kFixedSynthesis[kSmallOrder] = {
    &SynthesizeFixed<1>,  &SynthesizeFixed<2>,  &SynthesizeFixed<3>,  &SynthesizeFixed<4>,
    &SynthesizeFixed<5>,  &SynthesizeFixed<6>,  &SynthesizeFixed<7>,  &SynthesizeFixed<8>,
    &SynthesizeFixed<9>,  &SynthesizeFixed<10>, &SynthesizeFixed<11>, &SynthesizeFixed<12>,
    &SynthesizeFixed<13>, &SynthesizeFixed<14>, &SynthesizeFixed<15>, &SynthesizeFixed<16>,
};

ORVANE_KERNEL_BODY void SynthesizeLongSerialBody(int32_t* x, int n, int P, const int32_t* cof) {
  // Taps j = 1..kRecentTaps apart, taps j = kRecentTaps+1..P as a reversed
  // contiguous dot product over x[i-P .. i-kRecentTaps-1].
  const int v = P - kRecentTaps;
  int32_t rc[kMaxPredictionOrder];
  for (int k = 0; k < v; ++k) rc[k] = cof[P - 1 - k];
  int64_t recent[kRecentTaps];
  for (int j = 0; j < kRecentTaps; ++j) recent[j] = cof[j];
  for (int i = 0; i < n; ++i) {
    const int32_t* w = x + i - P;
    uint64_t s = kRound;
    for (int k = 0; k < v; ++k) s += Product(rc[k], w[k]);
    for (int j = 0; j < kRecentTaps; ++j) s += Product(recent[j], x[i - 1 - j]);
    x[i] = Wrap32(x[i] - (static_cast<int64_t>(s) >> kQ));
  }
}

void SynthesizeLongSerialPortable(int32_t* x, int n, int P, const int32_t* cof) { SynthesizeLongSerialBody(x, n, P, cof); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void SynthesizeLongSerialAvx2(int32_t* x, int n, int P, const int32_t* cof) {
  SynthesizeLongSerialBody(x, n, P, cof);
}
#endif

void SynthesizeLongSerial(int32_t* x, int n, int P, const int32_t* cof) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return SynthesizeLongSerialAvx2(x, n, P, cof);
#endif
  SynthesizeLongSerialPortable(x, n, P, cof);
}

}  // namespace

void ComputeResidual(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e) {
  const int done = ComputeResidualAvx2(x, n, P, cof, e);
  if (done < n) ResidualChunked(x + done, n - done, P, cof, e + done);
}

void Synthesize(int32_t* x, int n, int P, const int32_t* cof) {
  if (P <= 0) return;  // order 0: the rounding term alone shifts to 0, x = e
  if (P <= kSmallOrder) {
    const int done = SynthesizeShortAvx2(x, n, P, cof);
    if (done < n) kFixedSynthesis[P - 1](x + done, n - done, cof);
  } else if (P <= kMaxPredictionOrder) {
    int done = SynthesizeLongDoubles(x, n, P, cof);
    done += SynthesizeLongAvx2(x + done, n - done, P, cof);
    if (done < n) SynthesizeLongSerial(x + done, n - done, P, cof);
  } else {
    SynthesizeRef(x, n, P, cof);
  }
}

bool ComputeResidualRa(const int32_t* x, int n, int P, const int32_t* par, int32_t* e,
                       int32_t* cofScratch) {
  bool overflow = false;
  const int ramp = n < P ? n : P;
  for (int i = 0; i < ramp; ++i) {
    uint64_t s = kRound;  // order i from x[0..i-1]
    for (int j = 1; j <= i; ++j) s += Product(cofScratch[j - 1], x[i - j]);
    e[i] = Wrap32(x[i] + (static_cast<int64_t>(s) >> kQ));
    overflow |= ParcorStep(cofScratch, i + 1, par[i]);
  }
  if (n > P) ComputeResidual(x + P, n - P, P, cofScratch, e + P);
  return overflow;
}

void SynthesizeRa(int32_t* x, int n, int P, const int32_t* par, int32_t* cofScratch) {
  const int ramp = n < P ? n : P;
  for (int i = 0; i < ramp; ++i) {
    uint64_t s = kRound;
    for (int j = 1; j <= i; ++j) s += Product(cofScratch[j - 1], x[i - j]);
    x[i] = Wrap32(x[i] - (static_cast<int64_t>(s) >> kQ));
    ParcorStep(cofScratch, i + 1, par[i]);
  }
  if (n > P) Synthesize(x + P, n - P, P, cofScratch);
}
