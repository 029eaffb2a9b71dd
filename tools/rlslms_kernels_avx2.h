#pragma once

#include "tools/rlslms_kernels.h"

// AVX2 versions of the cascade's kernels, or nullptr where the processor
// or the build has no AVX2. RlsLmsFastKernels() picks them while the kernel
// mask (core/isa.h) allows AVX2.
const RlsLmsKernels* RlsLmsAvx2Kernels();
