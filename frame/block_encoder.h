#pragma once
#include <cstdint>
#include <vector>

#include "core/residual_params.h"
#include "frame/best_order_search.h"
#include "frame/block_analysis.h"
#include "frame/block_info.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"
#include "frame/order_plan.h"
#include "tools/ltp_state.h"
#include "tools/mcc_entry.h"

// The encoder's block step: one BlockInfo per lane (a channel of the unit in
// hand, or a pair's difference signal), the analysis that fills it and the
// writer that turns it into bytes, kept apart so that a unit's blocks can
// all be analysed before any is written. Working memory for one block at a
// time; one BlockEncoder per thread that codes blocks.
//
// In a multi-channel frame every block ends with its channel's entry list:
// the calls then take that list (mccList, for channel mccChannel), so that
// sizes are those of the blocks as they will be written.
//
// Candidates are compared by Size, the exact byte count of a block counted
// without coding its residual; only the blocks kept are written.
class BlockEncoder {
 public:
  // Room for `lanes` BlockInfos with residuals of the longest block. False
  // when memory cannot be had.
  bool Init(const FrameConfig& cfg, const EncoderOptions& options, int lanes);

  BlockInfo& Lane(int lane) { return lanes_[static_cast<size_t>(lane)]; }

  // Analyses the n samples at x (readable history before it) into the lane,
  // then runs the residual tools of the block: long-term prediction, in
  // streams that have it, is kept only when the block gets smaller with it
  // (sized as Write would write it, with mccList at its end).
  // planned: the block's order search made ahead by PlanOrders (see
  // AnalyseBlock).
  void Analyse(int lane, const int32_t* x, int n, bool raBlock, const MccEntryList* mccList = nullptr,
               int mccChannel = 0, const PlannedOrder* planned = nullptr);

  // Runs the order searches of the blocks noted in plan, with this encoder's
  // analysis settings and working memory.
  void PlanOrders(OrderPlan& plan) { plan.Run(analysis_, scratch_); }

  // The size in bytes Write gives the lane's block, without writing it.
  // Throws std::bad_alloc when memory runs out.
  int64_t Size(int lane, int n, bool raBlock, const MccEntryList* mccList = nullptr, int mccChannel = 0);

  // Writes the lane's block into dst, replacing its contents; returns the
  // block's size in bytes. Throws std::bad_alloc when memory runs out.
  int64_t Write(int lane, int n, bool raBlock, ByteBuffer& dst, const MccEntryList* mccList = nullptr,
                int mccChannel = 0);

  // The code parameters the last Size of the lane chose.
  const ResidualParams& SizedParams(int lane) const { return params_[static_cast<size_t>(lane)]; }

  // Write of a lane's block just sized by Size (the same n and raBlock, no
  // entry list, the lane unchanged since), with the code parameters Size
  // chose instead of choosing them again.
  int64_t WriteSized(int lane, int n, bool raBlock, ByteBuffer& dst);

  // The whole step for one block of the ordinary layout: Analyse, then
  // Write. Returns the block's size in bytes.
  int64_t Code(int lane, const int32_t* x, int n, bool raBlock, ByteBuffer& dst);

 private:
  void TryLongTermPrediction(int lane, int n, bool raBlock, const MccEntryList* mccList, int mccChannel);
  int64_t WriteWith(int lane, int n, bool raBlock, ByteBuffer& dst, const MccEntryList* mccList, int mccChannel,
                    const ResidualParams* params);

  FrameConfig cfg_;
  AnalysisSettings analysis_;
  AnalysisScratch scratch_;
  std::vector<BlockInfo> lanes_;
  std::vector<LtpChannelState> ltp_;  // per lane: the trial's working memory
  ByteBuffer sized_;                  // the fields Size writes to measure them
  std::vector<ResidualParams> params_;  // per lane: the code parameters of its last Size
  bool orderSearch_ = false;          // --best: orders and windows chosen by coded size
  OrderSearchScratch search_;
};
