#pragma once

#include "tools/rlslms_kernels.h"

// AVX2 versions of the cascade's kernels, or nullptr where AVX2 is not
// available (another processor, or a build without it).
const RlsLmsKernels* RlsLmsAvx2Kernels();
