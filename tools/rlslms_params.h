#pragma once
#include <cstdint>

// The parameter set of the RLS-LMS cascade: one active set per run, shared by
// every channel. Stage 0 is the DPCM stage (order 1), stage 1 the RLS stage,
// stages 2 .. stageCount-1 the LMS stages.

// DPCM, RLS and up to seven LMS stages: the stage-count field holds C - 2 in
// three bits.
constexpr int kRlsLmsMaxStages = 9;
constexpr int kRlsMaxOrder = 30;     // the RLS order field holds n_1 / 2 in four bits
constexpr int kLmsMaxOrder = 1024;   // largest entry of LmsOrderTable

struct RlsLmsParams {
  int16_t stageCount = 0;                       // C
  int16_t order[kRlsLmsMaxStages] = {1};        // n_k; n_0 = 1 (DPCM)
  int16_t mu[kRlsLmsMaxStages] = {};            // step-size values of the LMS stages (k >= 2)
  int16_t lambdaRa = 0;                         // forgetting-factor code of the first 301 samples after a reset
  int16_t lambdaNormal = 0;                     // forgetting-factor code otherwise
  int32_t sigma = 0;                            // combiner step, in units of 2^-24

  int RlsOrder() const { return order[1]; }
};

bool operator==(const RlsLmsParams& a, const RlsLmsParams& b);
inline bool operator!=(const RlsLmsParams& a, const RlsLmsParams& b) { return !(a == b); }

// True when the set fits the state buffers and the block fields: C in 2..9,
// n_0 = 1, an even RLS order up to 30, LMS orders 0..1024, or the empty set
// (C = 0, no RLS stage) that is active before the first set is known. Sets
// read from the block fields always are valid; the cascade refuses any other.
bool RlsLmsParamsValid(const RlsLmsParams& p);

// Encoder side: the first code whose entry is at least the value (the largest
// non-zero entry when none is).
int LmsOrderCode(int order);
int LmsMuCode(int mu);

// Rate class of a sampling rate: (fs / 48000) >> 1, and 2 for every rate from
// 192000 Hz up (the table has no row for 288000 Hz and above).
int RlsLmsRateClass(int64_t sampleRate);

// The table row for a mode and rate class. Modes above 4 use mode 4 (the
// strongest set; a numeric option is never refused) and modes below 1 use
// mode 1; classes outside 0..2 are clamped.
RlsLmsParams RlsLmsLoadParams(int mode, int rateClass);
