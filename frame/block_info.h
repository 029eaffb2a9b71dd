#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Block types of BlockInfo::blockType.
enum : uint8_t { kBlockNormal = 0, kBlockZero = 1, kBlockConstant = 2 };

// Result of one block analysis (encoder) or one block parse (decoder) for one
// channel. The arrays are sized once per run: quantCoef and parcor for the
// maximum order, residual for the frame length.
struct BlockInfo {
  uint8_t blockType = kBlockNormal;
  uint16_t optOrder = 0;            // prediction order actually used
  uint16_t shift = 0;               // low bits removed before prediction (0..16)
  int32_t constValue = 0;           // value of a constant block
  std::vector<int32_t> quantCoef;   // quantCoef[m - 1]: PARCOR index a[m], -64..63
  std::vector<int32_t> parcor;      // parcor[m - 1]: fixed-point par[m] (20 fractional bits)
  std::vector<int32_t> residual;    // one entry per sample of the block

  void Allocate(int maxOrder, int maxBlockLength) {
    const size_t k = maxOrder > 0 ? static_cast<size_t>(maxOrder) : 1;
    quantCoef.assign(k, 0);
    parcor.assign(k, 0);
    residual.assign(static_cast<size_t>(maxBlockLength > 0 ? maxBlockLength : 1), 0);
  }
};
