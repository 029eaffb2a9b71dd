/*
 * Codes a block's long-term prediction switch, tap codes and lag through one template, so writer
 * and reader share a single field order.
 */
#include "tools/ltp_syntax.h"

#include "tools/field_io.h"
#include "tools/ltp_gain_table.h"

namespace {

template <class Io>
void LtpFields(Io& io, LtpParams& st, int64_t rate) {
  uint32_t on = st.ltpEnabled ? 1 : 0;
  io.Bits(on, 1);
  st.ltpEnabled = static_cast<int16_t>(on);
  if (!on) return;
  constexpr unsigned kRiceParam[kLtpTaps] = {1, 2, 2, 2, 1};
  for (int j = 0; j < kLtpTaps; ++j) {
    if (j == 2) {
      uint32_t index = static_cast<uint32_t>(st.ltpGainCode[j]);
      io.RiceUnsigned(index, kRiceParam[j], kLtpGainTableSize - 1);
      st.ltpGainCode[j] = static_cast<int16_t>(index);
    } else {
      int32_t gain = st.ltpGainCode[j];
      io.Rice(gain, kRiceParam[j], 0, -8, 8);
      st.ltpGainCode[j] = static_cast<int16_t>(gain);
    }
  }
  uint32_t lag = static_cast<uint32_t>(st.ltpLagCode);
  io.Bits(lag, LtpLagBits(rate));
  st.ltpLagCode = static_cast<int16_t>(lag);
}

}  // namespace

void WriteLtpParams(const LtpParams& st, int64_t rate, BitWriter& w) {
  FieldWriter io{w};
  // The template stores each value back into its argument, so the writer hands it a copy.
  LtpParams copy = st;
  LtpFields(io, copy, rate);
}

bool ReadLtpParams(BitReader& r, int64_t rate, LtpParams& st) {
  FieldReader io{r};
  st = LtpParams{};
  LtpFields(io, st, rate);
  // Fields are stored before the outcome is known, so a failed read clears whatever was already
  // parsed.
  if (!io.ok) st = LtpParams{};
  return io.ok;
}
