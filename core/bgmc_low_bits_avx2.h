#pragma once
#include <cstddef>
#include <cstdint>

// AVX2 version of the BGMC decoder's second pass over the values of one
// sub-block whose parts the first pass left in e (core/bgmc.cpp): eight
// values at a time, each value's k plain bits gathered from the data and
// joined to its unfolded part. It does e[i .. done) for whole groups of
// eight, stopping at a group that holds the escape symbol esc (its values
// need the Rice-coded tails), at one whose loads (up to 29 bytes from the
// group's first) would reach past the data's `size` bytes at `data`, or at
// `end`; it advances *pos (the bit position of
// e[i]'s plain bits in the data) over the bits it read and returns done. It
// returns i without doing anything for k above 25 or where AVX2 is not in
// use (another processor, a build without it, or a test that forces another
// variant, core/isa.h); the caller does the rest value by value.
int BgmcLowBitsAvx2(int32_t* e, int i, int end, uint32_t esc, unsigned k, const uint8_t* data, size_t size,
                    uint64_t* pos);
