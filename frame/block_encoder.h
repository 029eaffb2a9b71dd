#pragma once
#include <cstdint>
#include <vector>

#include "frame/block_analysis.h"
#include "frame/block_info.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"

// The encoder's block step: one BlockInfo per lane (a channel of the unit in
// hand, or a pair's difference signal), the analysis that fills it and the
// writer that turns it into bytes, kept apart so that a unit's blocks can
// all be analysed before any is written. Working memory for one block at a
// time; one BlockEncoder per thread that codes blocks.
class BlockEncoder {
 public:
  // Room for `lanes` BlockInfos with residuals of the longest block. False
  // when memory cannot be had.
  bool Init(const FrameConfig& cfg, const EncoderOptions& options, int lanes);

  BlockInfo& Lane(int lane) { return lanes_[static_cast<size_t>(lane)]; }

  // Analyses the n samples at x (readable history before it) into the lane.
  void Analyse(int lane, const int32_t* x, int n, bool raBlock);

  // Writes the lane's block into dst, replacing its contents; returns the
  // block's size in bytes. Throws std::bad_alloc when memory runs out.
  int64_t Write(int lane, int n, bool raBlock, ByteBuffer& dst);

  // The whole step for one block: the analysis, the residual tools, the
  // writer. Returns the block's size in bytes.
  int64_t Code(int lane, const int32_t* x, int n, bool raBlock, ByteBuffer& dst);

 private:
  FrameConfig cfg_;
  AnalysisSettings analysis_;
  AnalysisScratch scratch_;
  std::vector<BlockInfo> lanes_;
};
