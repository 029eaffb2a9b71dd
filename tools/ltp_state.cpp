/*
 * Converts a block's gain codes into filter coefficients.
 */
#include "tools/ltp_state.h"

#include "tools/ltp_gain_table.h"

void LtpCoefficients(const LtpParams& st, int32_t c[kLtpTaps]) {
  for (int j = 0; j < kLtpTaps; ++j) c[j] = 8 * int32_t{st.ltpGainCode[j]};
  const int g2 = st.ltpGainCode[2];
  // Replaces the loop's value: code 10 gives 76, not 80.
  c[2] = g2 >= 0 && g2 < kLtpGainTableSize ? LtpGainTable[g2] : 0;
}
