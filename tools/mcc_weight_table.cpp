/*
 * Tabulates the tap weights by index, falling from 204 to -192.
 */
#include "tools/mcc_weight_table.h"

const int32_t MccWeightTable[kMccWeightTableSize] = {
    204, 192, 179, 166, 153, 140, 128, 115, 102,  89,   76,   64,   51,   38,   25,   12,
    0,   -12, -25, -38, -51, -64, -76, -89, -102, -115, -128, -140, -153, -166, -179, -192,
};
