#pragma once
#include <cstdint>

// Fixed tables of the BGMC residual coder, indexed by the fine parameter sx
// (0..15) and the alphabet reduction delta (0..5).

constexpr int kBgmcFineSteps = 16;
constexpr int kBgmcMaxDelta = 5;

// Largest in-range symbol count per sx (before reduction): 127, 191 or 255.
extern const int16_t BgmcMaxTable[kBgmcFineSteps];

// Position of the escape symbol in the reduced alphabet, by sx and delta.
extern const int16_t BgmcEscapeTable[kBgmcFineSteps][kBgmcMaxDelta + 1];

// Cumulative frequency tables, one per sx, each BgmcMaxTable[sx] + 2 entries
// strictly decreasing from 16384 to 0 (generated data, core/bgmc_cumfreq.cpp).
extern const uint16_t* const BgmcCumFreq[kBgmcFineSteps];

// The line the encoder's front end prints on stderr when it writes a BGMC
// stream: the cumulative frequency tables are provisional.
extern const char kBgmcTablesWarning[];
