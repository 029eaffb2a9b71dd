/*
 * Constant data for the coder: symbol limits per sx, escape positions with a row per sx and a
 * column per delta, and a warning text.
 */
#include "core/bgmc_tables.h"

const int16_t BgmcMaxTable[kBgmcFineSteps] = {127, 127, 127, 191, 191, 191, 191, 191,
                                              191, 191, 191, 255, 255, 255, 255, 255};

// No entry exceeds BgmcMaxTable[sx] >> delta; at sx = 0, delta = 5 both are 3.
const int16_t BgmcEscapeTable[kBgmcFineSteps][kBgmcMaxDelta + 1] = {
    {74, 44, 25, 13, 7, 3},   {68, 42, 24, 13, 7, 3},   {58, 39, 23, 13, 7, 3},
    {126, 70, 37, 19, 10, 5}, {132, 70, 37, 20, 10, 5}, {124, 70, 38, 20, 10, 5},
    {120, 69, 37, 20, 11, 5}, {116, 67, 37, 20, 11, 5}, {108, 66, 36, 20, 10, 5},
    {102, 62, 36, 20, 10, 5}, {88, 58, 34, 19, 10, 5},  {162, 89, 49, 25, 13, 7},
    {156, 87, 49, 26, 14, 7}, {150, 86, 47, 26, 14, 7}, {142, 84, 47, 26, 14, 7},
    {131, 79, 46, 26, 14, 7},
};

const char kBgmcTablesWarning[] =
    "Warning: BGMC streams use provisional code tables and may not decode in other ALS decoders.\n";
