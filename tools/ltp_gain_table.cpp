/*
 * Rising gains whose step narrows from 8 to 6 to 4.
 */
#include "tools/ltp_gain_table.h"

const int32_t LtpGainTable[kLtpGainTableSize] = {
    0, 8, 16, 24, 32, 40, 48, 56, 64, 70, 76, 82, 88, 92, 96, 100,
};
