#pragma once
#include <cstdint>

// Constants of the floating-point coding: the integer parts, the float
// section and the masked Lempel-Ziv coder.

// Float streams: the header's word length W stays 32 (the PCM sample size);
// the integer parts are coded with an integer resolution W_int of 24.
constexpr int kFloatWordLength = 32;
constexpr int kFloatIntResolution = 24;

// Integer parts lie in -2^23 .. 2^23 - 1.
constexpr int32_t kIntPartMin = -(int32_t(1) << 23);
constexpr int32_t kIntPartMax = (int32_t(1) << 23) - 1;

// Shift codes are shift + 127 in 8 bits; 127 (shift 0) after a reset.
constexpr int kShiftCodeBias = 127;
constexpr int kShiftMin = -127;
constexpr int kShiftMax = 127;

// Bit pattern of 1.0f. A multiplier is a float in [1, 2); the patterns 0
// ("none found") and 1.0f both mean "no multiplier".
constexpr uint32_t kFloatOne = 0x3F800000u;
constexpr uint32_t kMantissaMask = 0x007FFFFFu;

// Field widths of the float section.
constexpr int kMultiplierBits = 23;
constexpr int kByteCountBits = 2;
constexpr int kShiftCodeBits = 8;
// Bits of a channel's fixed fields at most: new-multiplier flag, mantissa,
// byte count, raw flag, shift flag, shift code, two compressed flags.
constexpr int kChannelHeaderBits = 1 + kMultiplierBits + kByteCountBits + 1 + 1 + kShiftCodeBits + 1 + 1;

// Masked Lempel-Ziv coder.
constexpr int MLZ_HASH_SIZE = 35023;  // a prime; dictionary and hash table size
constexpr int kMlzSlots = 8;          // slot 0: full last byte; slot s: its top s bits
constexpr int kMlzResetCode = 256;
constexpr int kMlzFreezeCode = 257;
constexpr int kMlzFirstString = 258;
constexpr int kMlzAltResetCode = 32767;  // the decoder also resets on this code
constexpr int kMlzMinWidth = 9;
constexpr int kMlzMaxLimit = 32768;      // 2^15: the widest codes have 15 bits
constexpr int kMlzMaxCandidates = 4;     // children examined per extension step
