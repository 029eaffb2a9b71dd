#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/ltp_state.h"
#include "tools/rlslms_fields.h"

// Block types of BlockInfo::blockType.
enum : uint8_t { kBlockNormal = 0, kBlockZero = 1, kBlockConstant = 2 };

// Result of one block analysis (encoder) or one block parse (decoder) for one
// channel, the block syntax's description of a block. The coders keep one
// per channel of the unit they code (both channels of a pair and its
// difference signal; every channel of a multi-channel frame), so that all
// blocks of a block position can be analysed or parsed before any is written
// or reconstructed. The tools keep their block data beside it.
struct BlockInfo {
  uint8_t blockType = kBlockNormal;
  bool difference = false;          // js_block: the block codes its pair's difference signal
  uint16_t optOrder = 0;            // prediction order actually used
  uint16_t shift = 0;               // low bits removed before prediction (0..16)
  int32_t constValue = 0;           // value of a constant block
  std::vector<int32_t> quantCoef;   // quantCoef[m - 1]: PARCOR index a[m], -64..63
  std::vector<int32_t> parcor;      // parcor[m - 1]: fixed-point par[m] (20 fractional bits)
  LtpParams ltp;                    // long-term prediction (streams with LTP; a normal block only)
  // RLS-LMS streams: the fields after the residual, in every block. Encoder:
  // the joint bit and extension flags to write, and the active set whose
  // groups the extension carries. Decoder: the active set before the block
  // goes in (the parser applies the block's groups to it), the fields read
  // come out.
  RlsLmsBlockFields rlsLms;
  RlsLmsParams rlsLmsParams;
  // The block's residual, one entry per sample. Allocate points it at storage
  // of its own; the decoder points it at the block's place in the channel
  // buffer instead, so that the parser fills it and synthesis runs in place.
  int32_t* residual = nullptr;

  BlockInfo() = default;
  BlockInfo(BlockInfo&&) = default;
  BlockInfo& operator=(BlockInfo&&) = default;
  BlockInfo(const BlockInfo&) = delete;  // the residual pointer may point into the storage
  BlockInfo& operator=(const BlockInfo&) = delete;

  // Takes what the block writer reads of `from`, but the residual: the kind,
  // flags, order, shift, constant, the first `coefficients` PARCOR indices
  // (the arrays grow when they must) and the tools' fields.
  void CopyDescription(const BlockInfo& from, int coefficients) {
    blockType = from.blockType;
    difference = from.difference;
    optOrder = from.optOrder;
    shift = from.shift;
    constValue = from.constValue;
    const size_t m = std::min(static_cast<size_t>(coefficients > 0 ? coefficients : 0), from.quantCoef.size());
    if (quantCoef.size() < m) quantCoef.resize(m);
    std::copy(from.quantCoef.begin(), from.quantCoef.begin() + static_cast<std::ptrdiff_t>(m), quantCoef.begin());
    ltp = from.ltp;
    rlsLms = from.rlsLms;
    rlsLmsParams = from.rlsLmsParams;
  }

  // Coefficient arrays for maxOrder, and storage for a residual of
  // residualLength samples (none for 0). Sized once per run.
  void Allocate(int maxOrder, int residualLength) {
    const size_t k = maxOrder > 0 ? static_cast<size_t>(maxOrder) : 1;
    quantCoef.assign(k, 0);
    parcor.assign(k, 0);
    storage_.assign(residualLength > 0 ? static_cast<size_t>(residualLength) : 0, 0);
    residual = storage_.empty() ? nullptr : storage_.data();
  }

 private:
  std::vector<int32_t> storage_;
};
