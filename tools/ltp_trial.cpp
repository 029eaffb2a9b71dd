/*
 * Filters a block's residual into a scratch buffer and copies it back only if the block gets
 * smaller.
 */
#include "tools/ltp_trial.h"

#include <algorithm>

#include "tools/ltp_filter.h"
#include "tools/ltp_search.h"

bool TryLtp(LtpChannelState& st, int32_t* residual, int n, int order, int64_t rate,
            const LtpBlockSize& size) {
  LtpParams& params = st;
  params = LtpParams{};
  const int64_t plain = size(residual);
  int32_t c[kLtpTaps] = {};
  // c stays all zero when the first sizing or the search fails, so both cases take the exit below.
  if (plain >= 0 && LtpSearch(residual, n, order, rate, st)) LtpCoefficients(st, c);
  if (std::all_of(c, c + kLtpTaps, [](int32_t v) { return v == 0; })) {
    params = LtpParams{};  // nothing to predict: the filter would change nothing
    return false;
  }
  if (st.filtered.size() < static_cast<size_t>(n)) st.filtered.resize(n);
  LtpFilter(residual, st.filtered.data(), n, LtpLag(st, order), c);
  const int64_t filtered = size(st.filtered.data());
  if (filtered < 0 || filtered >= plain) {
    params = LtpParams{};
    return false;
  }
  st.ltpEnabled = 1;
  // The buffer only grows and may be longer than n, so the copy stops at n samples.
  std::copy(st.filtered.begin(), st.filtered.begin() + n, residual);
  return true;
}
