#pragma once
#include <cstdint>
#include <vector>

#include "frame/block_info.h"
#include "frame/decode_status.h"
#include "frame/frame_config.h"
#include "tools/mcc_entry.h"

class InputWindow;

// The decoder's block step: one BlockInfo per lane (a channel of the unit in
// hand), parsing apart from reconstruction, so that every block of a block
// position can be parsed before any is reconstructed. Residuals are parsed
// straight into their place in the channel buffers, where synthesis then
// runs in place.
class BlockDecoder {
 public:
  // Room for `lanes` BlockInfos. False when memory cannot be had.
  bool Init(const FrameConfig& cfg, int lanes);

  BlockInfo& Lane(int lane) { return lanes_[static_cast<size_t>(lane)]; }

  // Whether the next block codes its pair's difference signal (its first
  // byte, which stays unread).
  static bool NextIsDifference(InputWindow& in);

  // Parses the next block of n samples into the lane, its residual into
  // dest[0..n), and in a multi-channel frame the entry list at its end into
  // *mccList (for channel mccChannel). In RLS-LMS streams the lane's
  // rlsLmsParams must hold the active set; it comes back with the block's
  // extension groups applied. Damaged data never makes it read outside its
  // buffers. Returns kDecoded; kDamaged when the block needs bytes the stream
  // does not have (it is truncated, or damaged so that the block seems far
  // longer than any block can be) or holds long-term prediction codes no
  // encoder writes; kInvalidBitStream for an entry list the decoder refuses.
  DecodeStatus Parse(int lane, InputWindow& in, int32_t* dest, int n, bool raBlock,
                     MccEntryList* mccList = nullptr, int mccChannel = 0);

  // Turns the lane's parsed block into the samples x[0..n), x being the
  // place its residual was parsed to (history readable before it). In
  // RLS-LMS streams it gives the cascade's input instead (long-term
  // prediction undone), which the caller turns into samples. `lpc`: the
  // block's predictor coefficients, when already computed (ReconstructBlock).
  void Reconstruct(int lane, int32_t* x, int n, bool raBlock, const int32_t* lpc = nullptr);

 private:
  FrameConfig cfg_;
  std::vector<BlockInfo> lanes_;
  std::vector<int32_t> cof_, saved_;
};
