// Fast packers: the width and byte order are template parameters, so each
// inner loop is a fixed sequence of byte loads and shifts that the compiler
// turns into wide loads and, for mono and stereo, vector shuffles.
#include <cstddef>
#include <cstring>

#include "io/sample_packing.h"

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndianHost = true;
#else
constexpr bool kLittleEndianHost = false;
#endif

template <int W, bool Msb>
inline int32_t Load(const uint8_t* p) {
  if (W == 1) return Msb ? int32_t(int8_t(p[0])) : int32_t(p[0]) - 128;
  uint32_t v;
  if (W == 2 && !Msb && kLittleEndianHost) {
    int16_t h;
    std::memcpy(&h, p, 2);
    return h;
  }
  if (W == 2) {
    v = Msb ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) : (uint32_t(p[1]) << 24) | (uint32_t(p[0]) << 16);
    return int32_t(v) >> 16;
  }
  if (W == 3) {
    v = Msb ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8)
            : (uint32_t(p[2]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8);
    return int32_t(v) >> 8;
  }
  v = Msb ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3])
          : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
  return int32_t(v);
}

template <int W, bool Msb>
inline void Store(int32_t x, uint8_t* p) {
  uint32_t v = uint32_t(x);
  if (W == 1) {
    p[0] = uint8_t(Msb ? v : v + 128u);
    return;
  }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (W == 4) {
    // One 32-bit store; the byte loop below defeats store merging when reversed.
    const uint32_t o = Msb ? __builtin_bswap32(v) : v;
    std::memcpy(p, &o, 4);
    return;
  }
#endif
  for (int b = 0; b < W; ++b) p[Msb ? W - 1 - b : b] = uint8_t(v >> (8 * b));
}

// A 24-bit little-endian sample as the low three bytes of a 32-bit load,
// which reads one byte past it: only where that byte is still in the buffer.
inline int32_t Load24Wide(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return int32_t(v << 8) >> 8;
}

template <int W, bool Msb>
void Unpack(const uint8_t* __restrict src, int32_t* const* ch, uint32_t C, int64_t N) {
  if (W == 3 && !Msb && kLittleEndianHost && N > 1) {
    // Every frame but the last has bytes after each of its samples.
    const ptrdiff_t stride = ptrdiff_t(C) * 3;
    for (uint32_t j = 0; j < C; ++j) {
      int32_t* __restrict a = ch[j];
      const uint8_t* p = src + ptrdiff_t(j) * 3;
      for (int64_t i = 0; i < N - 1; ++i) a[i] = Load24Wide(p + i * stride);
      a[N - 1] = Load<W, Msb>(p + (N - 1) * stride);
    }
    return;
  }
  if (C == 1) {
    int32_t* __restrict a = ch[0];
    for (int64_t i = 0; i < N; ++i) a[i] = Load<W, Msb>(src + i * W);
  } else if (C == 2) {
    int32_t* __restrict a = ch[0];
    int32_t* __restrict b = ch[1];
    if (W == 2 && !Msb && kLittleEndianHost) {
      // 16-bit little-endian stereo, the commonest input: a frame is one
      // 32-bit word with the first channel in its low half, two shifts each.
      for (int64_t i = 0; i < N; ++i) {
        uint32_t f;
        std::memcpy(&f, src + i * 4, 4);
        a[i] = int32_t(f << 16) >> 16;
        b[i] = int32_t(f) >> 16;
      }
      return;
    }
    for (int64_t i = 0; i < N; ++i) {
      a[i] = Load<W, Msb>(src + i * 2 * W);
      b[i] = Load<W, Msb>(src + i * 2 * W + W);
    }
  } else {
    // One channel at a time keeps the stores sequential; the loads stride.
    const ptrdiff_t stride = ptrdiff_t(C) * W;
    for (uint32_t j = 0; j < C; ++j) {
      int32_t* __restrict a = ch[j];
      const uint8_t* p = src + ptrdiff_t(j) * W;
      for (int64_t i = 0; i < N; ++i) a[i] = Load<W, Msb>(p + i * stride);
    }
  }
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// A 3-byte sample as one 4-byte store whose last byte the next sample
// overwrites: the samples go in file order, and the very last one is stored
// exactly, so nothing is written past the frame.
template <bool Msb>
inline void StoreThreeOfFour(int32_t x, uint8_t* p) {
  const uint32_t o = Msb ? __builtin_bswap32(uint32_t(x) << 8) : uint32_t(x);
  std::memcpy(p, &o, 4);
}

// Every frame but the last for kC channels (one to eight): the channels'
// pointers held in registers and the frame's stores unrolled.
template <bool Msb, uint32_t kC>
uint8_t* PackThreeBytesOf(const int32_t* const* ch, int64_t N, uint8_t* __restrict dst) {
  const int32_t* c[kC];
  for (uint32_t j = 0; j < kC; ++j) c[j] = ch[j];
  uint8_t* p = dst;
  for (int64_t i = 0; i + 1 < N; ++i)
    for (uint32_t j = 0; j < kC; ++j, p += 3) StoreThreeOfFour<Msb>(c[j][i], p);
  return p;
}

template <bool Msb>
uint8_t* PackThreeBytesFrames(const int32_t* const* ch, uint32_t C, int64_t N, uint8_t* __restrict dst) {
  switch (C) {
    case 3:
      return PackThreeBytesOf<Msb, 3>(ch, N, dst);
    case 4:
      return PackThreeBytesOf<Msb, 4>(ch, N, dst);
    case 5:
      return PackThreeBytesOf<Msb, 5>(ch, N, dst);
    case 6:
      return PackThreeBytesOf<Msb, 6>(ch, N, dst);
    case 7:
      return PackThreeBytesOf<Msb, 7>(ch, N, dst);
    case 8:
      return PackThreeBytesOf<Msb, 8>(ch, N, dst);
    default:
      break;
  }
  uint8_t* p = dst;
  for (int64_t i = 0; i + 1 < N; ++i)
    for (uint32_t j = 0; j < C; ++j, p += 3) StoreThreeOfFour<Msb>(ch[j][i], p);
  return p;
}

template <bool Msb>
void PackThreeBytes(const int32_t* const* ch, uint32_t C, int64_t N, uint8_t* __restrict dst) {
  if (N <= 0 || C == 0) return;
  if (C == 1) {
    const int32_t* __restrict a = ch[0];
    for (int64_t i = 0; i + 1 < N; ++i) StoreThreeOfFour<Msb>(a[i], dst + i * 3);
  } else if (C == 2) {
    const int32_t* __restrict a = ch[0];
    const int32_t* __restrict b = ch[1];
    for (int64_t i = 0; i + 1 < N; ++i) {
      StoreThreeOfFour<Msb>(a[i], dst + i * 6);
      StoreThreeOfFour<Msb>(b[i], dst + i * 6 + 3);
    }
    StoreThreeOfFour<Msb>(a[N - 1], dst + (N - 1) * 6);
  } else {
    uint8_t* p = PackThreeBytesFrames<Msb>(ch, C, N, dst);
    for (uint32_t j = 0; j + 1 < C; ++j, p += 3) StoreThreeOfFour<Msb>(ch[j][N - 1], p);
  }
  Store<3, Msb>(ch[C - 1][N - 1], dst + (N * C - 1) * 3);
}
#endif

template <int W, bool Msb>
void Pack(const int32_t* const* ch, uint32_t C, int64_t N, uint8_t* __restrict dst) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (W == 3) return PackThreeBytes<Msb>(ch, C, N, dst);
#endif
  if (C == 1) {
    const int32_t* __restrict a = ch[0];
    for (int64_t i = 0; i < N; ++i) Store<W, Msb>(a[i], dst + i * W);
  } else if (C == 2) {
    const int32_t* __restrict a = ch[0];
    const int32_t* __restrict b = ch[1];
    for (int64_t i = 0; i < N; ++i) {
      Store<W, Msb>(a[i], dst + i * 2 * W);
      Store<W, Msb>(b[i], dst + i * 2 * W + W);
    }
  } else {
    const ptrdiff_t stride = ptrdiff_t(C) * W;
    for (uint32_t j = 0; j < C; ++j) {
      const int32_t* __restrict a = ch[j];
      uint8_t* p = dst + ptrdiff_t(j) * W;
      for (int64_t i = 0; i < N; ++i) Store<W, Msb>(a[i], p + i * stride);
    }
  }
}

template <bool Msb>
void UnpackByWidth(const uint8_t* src, int32_t* const* ch, uint32_t C, int64_t N, int width) {
  switch (width) {
    case 1:
      Unpack<1, Msb>(src, ch, C, N);
      break;
    case 2:
      Unpack<2, Msb>(src, ch, C, N);
      break;
    case 3:
      Unpack<3, Msb>(src, ch, C, N);
      break;
    default:
      Unpack<4, Msb>(src, ch, C, N);
      break;
  }
}

template <bool Msb>
void PackByWidth(const int32_t* const* ch, uint32_t C, int64_t N, int width, uint8_t* dst) {
  switch (width) {
    case 1:
      Pack<1, Msb>(ch, C, N, dst);
      break;
    case 2:
      Pack<2, Msb>(ch, C, N, dst);
      break;
    case 3:
      Pack<3, Msb>(ch, C, N, dst);
      break;
    default:
      Pack<4, Msb>(ch, C, N, dst);
      break;
  }
}

}  // namespace

void UnpackSamples(const uint8_t* src, int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst) {
  if (msbFirst)
    UnpackByWidth<true>(src, ch, C, N, width);
  else
    UnpackByWidth<false>(src, ch, C, N, width);
}

void PackSamples(const int32_t* const* ch, uint32_t C, int64_t N, int width, int msbFirst, uint8_t* dst) {
  if (msbFirst)
    PackByWidth<true>(ch, C, N, width, dst);
  else
    PackByWidth<false>(ch, C, N, width, dst);
}
