#pragma once
// The two warnings the MP4 layer prints itself; neither stops the run.
#include <cstdint>
#include <cstdio>

// The writer's bufferSizeDB (largest sample size) does not fit 24 bits.
void WarnBufferSizeDbRange(uint32_t value, std::FILE* out = stderr);
// An MP4 track with random access converts to a bare stream without unit
// sizes.
void WarnRauSizeStripped(std::FILE* out = stdout);
