#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "tools/rlslms_params.h"

// The RLS-LMS fields every block of an RLS-LMS stream carries after its
// residual (and before any multi-channel fields):
//
//   joint bit            1   the pair's joint mode (1 = difference coding)
//   extension present    1   nothing more follows when 0
//   extension flags      3   1 structure, 2 forgetting factors, 4 step sizes
//   flags & 1:           RLS order / 2 (4), C - 2 (3), an LMS order code (5)
//                        for each stage 2 .. C-1
//   flags & 2, n_1 != 0: lambda_ra (10), lambda_normal (10)
//   flags & 4:           a step-size code (5) for each stage 2 .. C-1,
//                        sigma / 16777 (3)
//
// The groups depend on the set in force when they are read (C for the code
// counts, n_1 for the forgetting factors), so the reader applies each group
// to the active set as it arrives. One definition serves both directions.

constexpr uint8_t kRlsLmsExtensionAll = 7;

// An RLS-LMS block carries no prediction order; where the block syntax or
// another tool needs one (the first residuals of a random-access block, the
// start offset of long-term prediction) it counts as this on both sides.
constexpr int kRlsLmsBlockOrder = 10;

struct RlsLmsBlockFields {
  uint8_t jointBit = 0;
  bool extensionPresent = false;
  uint8_t extensionFlags = 0;  // meaningful when extensionPresent
};

// Writes the fields, the extension groups from `params`. The extension is
// present exactly when the flags are non-zero.
void WriteRlsLmsFields(uint8_t jointBit, uint8_t extensionFlags, const RlsLmsParams& params, BitWriter& w);

// Reads the fields and applies the extension groups to `active`.
RlsLmsBlockFields ReadRlsLmsFields(BitReader& r, RlsLmsParams& active);
