#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "tools/ltp_state.h"

// Long-term prediction fields of a normal block, placed right after the
// PARCOR coefficients and before the first residuals, present only when the
// stream header's long-term-prediction flag is set:
//   switch (1 bit); when 1: tap 0 signed Rice k=1, tap 1 signed Rice k=2,
//   tap 2 table index unsigned Rice k=2, tap 3 signed Rice k=2, tap 4 signed
//   Rice k=1, lag code in LtpLagBits(rate) bits.

// Writes the fields of st (only the switch when ltpEnabled is 0).
void WriteLtpParams(const LtpParams& st, int64_t rate, BitWriter& w);

// Reads the fields into st (codes are 0 when the switch is off). Returns false
// when a code lies outside what an encoder writes (a tap gain outside -8..8, a
// table index above 15): the stream is damaged; st then has ltpEnabled = 0 so
// that a caller that carries on decodes the block without the tool (and the
// CRC reports the damage).
bool ReadLtpParams(BitReader& r, int64_t rate, LtpParams& st);
