#include "frame/frame_decoder.h"

#include <algorithm>
#include <new>

#include "core/bs_info.h"
#include "core/parcor.h"
#include "float/float_coder.h"
#include "frame/block_decoder.h"
#include "frame/block_reconstruct.h"
#include "frame/channel_buffers.h"
#include "frame/frame_layout.h"
#include "frame/rebuild_gate.h"
#include "frame/rebuild_plan.h"
#include "io/byte_order.h"
#include "io/input_window.h"
#include "tools/mcc_reconstruct.h"
#include "tools/rlslms_run.h"

namespace {

constexpr int kLaneFirst = 0;
constexpr int kLaneSecond = 1;

// d = b - a, or b = d + a, or a = b - d over n samples; wrapping arithmetic
// keeps 32-bit audio lossless.
void Difference(const int32_t* a, const int32_t* b, int32_t* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = static_cast<int32_t>(static_cast<uint32_t>(b[i]) - static_cast<uint32_t>(a[i]));
}
void Sum(const int32_t* d, const int32_t* a, int32_t* b, int n) {
  for (int i = 0; i < n; ++i) b[i] = static_cast<int32_t>(static_cast<uint32_t>(d[i]) + static_cast<uint32_t>(a[i]));
}

RlsLmsBlockKind KindOf(const BlockInfo& info) {
  return info.blockType == kBlockZero       ? RlsLmsBlockKind::kZero
         : info.blockType == kBlockConstant ? RlsLmsBlockKind::kConstant
                                            : RlsLmsBlockKind::kNormal;
}

// Staged decoding: a set holds at most this many bytes of block fields
// (each parsed block keeps its own until it is rebuilt).
constexpr int64_t kStagedFieldBytes = int64_t(16) << 20;

}  // namespace

struct FrameDecoder::State {
  FrameConfig cfg;
  // The channel buffers: set 0, and in staged decoding setCount sets (frame
  // k in set k % setCount); `parsing` is the set the parser fills.
  ChannelBuffers sets[kMaxStagedSets];
  int setCount = 1;
  int parsing = 0;
  ChannelBuffers& buffers() { return sets[parsing]; }
  BlockDecoder blocks;
  // Staged decoding: every block of a set has a lane of its own (set s from
  // s * lanesPerSet), and the plan holds the set's rebuild steps for each
  // rebuilding worker (coded channel c's lanes go to worker c % workers).
  bool staged = false;
  int lanesPerSet = 0;
  int lanesUsed = 0;
  RebuildPlan plan;
  // Staged decoding: every lane's predictor coefficients (maxOrder each),
  // made by the parsing thread when the frame's parse is asked to.
  std::vector<int32_t> lanePredictors;
  bool predictors = true;
  // Each rebuilding worker's steps done and scratch arrays.
  struct Rebuilder {
    int64_t done = 0;
    std::vector<int32_t> cof, saved;
  };
  std::vector<Rebuilder> rebuilders;
  // Float streams: the float state carried from frame to frame, and the
  // frame's float samples, channel c at c * wordStride.
  FloatCoder floats;
  std::vector<uint32_t> words;
  size_t wordStride = 0;
  std::vector<const int32_t*> parts;
  std::vector<uint32_t*> wordPtrs;
  FloatStatus floatStatus;
  // RLS-LMS streams: the active set and every channel's cascade, from frame
  // to frame.
  std::unique_ptr<RlsLmsDecoderRun> rlsLms;
  // Multi-channel frames: every channel's entries at a block position.
  std::vector<MccEntryList> lists;
  std::vector<MccBlock> mcc;

  // The lane for the next block: `lane` itself, or in staged decoding a
  // fresh one of the set.
  int NextLane(int lane) { return staged ? parsing * lanesPerSet + lanesUsed++ : lane; }
  // Staged decoding: the worker of coded channel c's lanes, and the signal
  // (row of the channel buffers) of pair p's difference.
  int WorkerOf(int c) const { return c % plan.Workers(); }
  int DiffSignal(int c) const { return cfg.channels + c / 2; }
  // The block of `lane` becomes samples at x (signal `signal` of the unit at
  // channel `unit`, in coded channel `slot`'s lane), now or when the set is
  // rebuilt.
  void Rebuild(int lane, int32_t* x, int n, bool ra, int unit, int slot, int signal) {
    if (!staged) {
      blocks.Reconstruct(lane, x, n, ra);
      return;
    }
    RebuildStep step;
    const BlockInfo& info = blocks.Lane(lane);
    const bool normal = info.blockType == kBlockNormal;
    if (predictors && normal && !ra && info.optOrder > 0) {
      int32_t* cof = lanePredictors.data() + static_cast<size_t>(lane) * static_cast<size_t>(std::max(cfg.maxOrder, 1));
      ParcorToLpcUnflagged(info.parcor.data(), info.optOrder, cof);
      step.lpc = cof;
    }
    step.kind = RebuildStep::kBlock;
    step.lane = lane;
    step.x = x;
    step.ra = ra;
    step.n = n;
    plan.Block(WorkerOf(slot), unit, signal, normal && info.shift > 0 && !ra && info.optOrder > 0, step);
  }
  // out = fn(a, b) over n samples of the pair at channel `unit` (signals sa,
  // sb, sout), now or in its turn.
  void Combine(void (*fn)(const int32_t*, const int32_t*, int32_t*, int), const int32_t* a, const int32_t* b,
               int32_t* out, int n, int unit, int sa, int sb, int sout) {
    if (!staged) {
      fn(a, b, out, n);
      return;
    }
    RebuildStep step;
    step.kind = RebuildStep::kCombine;
    step.fn = fn;
    step.a = a;
    step.b = b;
    step.x = out;
    step.n = n;
    plan.Combine(unit, sa, sb, sout, WorkerOf(unit + 1), step);
  }

  // False when the stream ends inside the field.
  bool ReadBsInfo(InputWindow& in, uint32_t& bs) {
    const size_t bytes = static_cast<size_t>(BsInfoBytes(cfg.bsLevel));
    if (in.Ensure(bytes) < bytes) return false;
    bs = LoadBsInfo(in.Data(), bytes, cfg.bsLevel);
    in.Consume(bytes);
    return true;
  }

  // Each stops at the first block that cannot be decoded and says why.
  DecodeStatus DecodeLayout(FrameLayout layout, InputWindow& in, int n, bool ra);
  // The frame's js_switch byte (where the stream has one) and its channel
  // data in the layout it names.
  DecodeStatus DecodeChannelData(InputWindow& in, int n, bool ra) {
    uint8_t jsSwitch = 0;
    if (HasJsSwitch(cfg)) {
      if (!in.Ensure(1)) return kDamaged;
      jsSwitch = in.Data()[0];
      in.Consume(1);
    }
    return DecodeLayout(DecodedLayout(cfg, jsSwitch), in, n, ra);
  }
  // The float section behind the channel data, and the float samples:
  // kDecoded, kDamaged for a section that runs past the stream or past its
  // own bytes, or kFloatSectionFailed.
  int DecodeFloat(InputWindow& in, int n, bool ra);
  DecodeStatus DecodeOrdinary(InputWindow& in, int n, bool ra);
  DecodeStatus DecodeChannel(InputWindow& in, int unit, int c, uint32_t bs, int n, bool ra);
  DecodeStatus DecodeJointPair(InputWindow& in, int c, uint32_t bs, int n, bool ra);
  DecodeStatus DecodeMultiChannel(InputWindow& in, int n, bool ra);
  DecodeStatus DecodePosition(InputWindow& in, int start, int n, bool ra);
  DecodeStatus DecodeRlsLms(InputWindow& in, int n, bool ra);
  // One block of the RLS-LMS layout into the lane, its residual at x, the
  // cascade's input made from it there.
  DecodeStatus ParseRlsLmsBlock(InputWindow& in, int lane, int32_t* x, int n, bool ra);
};

DecodeStatus FrameDecoder::State::ParseRlsLmsBlock(InputWindow& in, int lane, int32_t* x, int n, bool ra) {
  BlockInfo& info = blocks.Lane(lane);
  info.rlsLmsParams = rlsLms->Params();
  if (const DecodeStatus st = blocks.Parse(lane, in, x, n, ra)) return st;
  rlsLms->Received(info.rlsLms, info.rlsLmsParams);
  blocks.Reconstruct(lane, x, n, ra);
  return kDecoded;
}

// One block per channel over the frame: a pair's two blocks are parsed
// (each with its fields, long-term prediction undone) before the cascade
// runs over both; a single channel's block likewise.
DecodeStatus FrameDecoder::State::DecodeRlsLms(InputWindow& in, int n, bool ra) {
  if (!rlsLms) return kDamaged;
  // A random-access frame starts from a fresh run, as the first frame does:
  // nothing before it counts, so its unit decodes alone as it does after the
  // frames before it (also when a damaged frame sends no parameter set).
  if (ra) *rlsLms = RlsLmsDecoderRun(cfg.channels);
  rlsLms->BeginFrame(ra);
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kRlsLms, c);
    int32_t* xa = buffers().Channel(c);
    if (const DecodeStatus st = ParseRlsLmsBlock(in, kLaneFirst, xa, n, ra)) return st;
    if (u.pair) {
      int32_t* xb = buffers().Channel(c + 1);
      if (const DecodeStatus st = ParseRlsLmsBlock(in, kLaneSecond, xb, n, ra)) return st;
      rlsLms->DecodePair(c, xa, xb, n, KindOf(blocks.Lane(kLaneFirst)), KindOf(blocks.Lane(kLaneSecond)));
    } else {
      rlsLms->DecodeChannel(c, xa, n, KindOf(blocks.Lane(kLaneFirst)));
    }
    c += u.count;
  }
  rlsLms->EndFrame();
  return kDecoded;
}

// A channel's blocks in time order, as its bs_info cuts the frame.
DecodeStatus FrameDecoder::State::DecodeChannel(InputWindow& in, int unit, int c, uint32_t bs, int n, bool ra) {
  int lengths[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs & ~kBsIndependent, cfg.frameLength, n, lengths);
  int32_t* x = buffers().Channel(c);
  for (int b = 0; b < count; ++b) {
    const int lane = NextLane(kLaneFirst);
    if (const DecodeStatus st = blocks.Parse(lane, in, x, lengths[b], ra && b == 0)) return st;
    Rebuild(lane, x, lengths[b], ra && b == 0, unit, c, c);
    x += lengths[b];
  }
  return kDecoded;
}

// A pair with a shared partition: per block position the two blocks, either
// of which may be the difference signal, parsed before both are
// reconstructed.
DecodeStatus FrameDecoder::State::DecodeJointPair(InputWindow& in, int c, uint32_t bs, int n, bool raFrame) {
  int lengths[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs, cfg.frameLength, n, lengths);
  int32_t* xa = buffers().Channel(c);
  int32_t* xb = buffers().Channel(c + 1);
  int32_t* d = buffers().Diff(c / 2);
  for (int b = 0; b < count; ++b) {
    const int len = lengths[b];
    const bool ra = raFrame && b == 0;
    const bool firstIsDiff = BlockDecoder::NextIsDifference(in);
    int32_t* first = firstIsDiff ? d : xa;
    const int laneFirst = NextLane(kLaneFirst);
    if (const DecodeStatus st = blocks.Parse(laneFirst, in, first, len, ra)) return st;
    const bool secondIsDiff = !firstIsDiff && BlockDecoder::NextIsDifference(in);
    int32_t* second = secondIsDiff ? d : xb;
    const int laneSecond = NextLane(kLaneSecond);
    if (const DecodeStatus st = blocks.Parse(laneSecond, in, second, len, ra)) return st;
    const int sd = DiffSignal(c);
    Rebuild(laneFirst, first, len, ra, c, c, firstIsDiff ? sd : c);
    Rebuild(laneSecond, second, len, ra, c, c + 1, secondIsDiff ? sd : c + 1);
    if (firstIsDiff)
      Combine(Difference, d, xb, xa, len, c, sd, c + 1, c);  // xa = xb - d
    else if (secondIsDiff)
      Combine(Sum, d, xa, xb, len, c, sd, c, c + 1);
    else
      Combine(Difference, xa, xb, d, len, c, c, c + 1, sd);
    xa += len;
    xb += len;
    d += len;
  }
  return kDecoded;
}

DecodeStatus FrameDecoder::State::DecodeOrdinary(InputWindow& in, int n, bool ra) {
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kOrdinary, c);
    uint32_t bs = 0;
    if (UnitHasBsInfo(cfg, FrameLayout::kOrdinary) && !ReadBsInfo(in, bs)) return kDamaged;
    if (u.pair && !(bs & kBsIndependent)) {
      if (const DecodeStatus st = DecodeJointPair(in, c, bs, n, ra)) return st;
    } else {
      if (const DecodeStatus st = DecodeChannel(in, c, c, bs, n, ra)) return st;
      if (u.pair) {
        // Coded independently: the second channel has a bs_info of its own,
        // and the difference signal is formed for its history.
        uint32_t bs2 = 0;
        if (UnitHasBsInfo(cfg, FrameLayout::kOrdinary) && !ReadBsInfo(in, bs2)) return kDamaged;
        if (const DecodeStatus st = DecodeChannel(in, c, c + 1, bs2, n, ra)) return st;
        Combine(Difference, buffers().Channel(c), buffers().Channel(c + 1), buffers().Diff(c / 2), n, c, c, c + 1,
                DiffSignal(c));
      }
    }
    c += u.count;
  }
  return kDecoded;
}

// One block position of a multi-channel frame: every channel's block parsed
// (residual in place, entry list aside), the inter-channel prediction undone
// on the residuals, then each block reconstructed.
DecodeStatus FrameDecoder::State::DecodePosition(InputWindow& in, int start, int n, bool ra) {
  const int channels = cfg.channels;
  MccResetEntries(lists.data(), channels);
  for (int c = 0; c < channels; ++c) {
    int32_t* x = buffers().Channel(c) + start;
    if (const DecodeStatus st = blocks.Parse(c, in, x, n, ra, &lists[static_cast<size_t>(c)], c)) return st;
    const BlockInfo& info = blocks.Lane(c);
    // Zero and constant blocks are expanded in place so that they can serve
    // as masters; their reconstruction writes the same values again.
    mcc[static_cast<size_t>(c)] = MccBlock{x, info.blockType == kBlockNormal, info.constValue};
  }
  if (MccReconstruct(mcc.data(), lists.data(), channels, n) != kMccOk) return kInvalidBitStream;
  for (int c = 0; c < channels; ++c) blocks.Reconstruct(c, buffers().Channel(c) + start, n, ra);
  return kDecoded;
}

DecodeStatus FrameDecoder::State::DecodeMultiChannel(InputWindow& in, int n, bool raFrame) {
  uint32_t bs = 0;
  if (UnitHasBsInfo(cfg, FrameLayout::kMultiChannel) && !ReadBsInfo(in, bs)) return kDamaged;
  int lengths[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs & ~kBsIndependent, cfg.frameLength, n, lengths);
  for (int b = 0, start = 0; b < count; start += lengths[b], ++b)
    if (const DecodeStatus st = DecodePosition(in, start, lengths[b], raFrame && b == 0)) return st;
  // The pairs' difference signals stay the history of later frames that use
  // difference blocks.
  for (int c = 0; c < cfg.channels; ++c)
    if (StartsPair(cfg, c)) Difference(buffers().Channel(c), buffers().Channel(c + 1), buffers().Diff(c / 2), n);
  return kDecoded;
}

DecodeStatus FrameDecoder::State::DecodeLayout(FrameLayout layout, InputWindow& in, int n, bool ra) {
  switch (layout) {
    case FrameLayout::kOrdinary:
      return DecodeOrdinary(in, n, ra);
    case FrameLayout::kMultiChannel:
      return DecodeMultiChannel(in, n, ra);
    case FrameLayout::kRlsLms:
      return DecodeRlsLms(in, n, ra);
  }
  return kDamaged;
}

int FrameDecoder::State::DecodeFloat(InputWindow& in, int n, bool ra) {
  if (in.Ensure(4) < 4) return kDamaged;
  const uint32_t count = LoadU32BE(in.Data());
  in.Consume(4);
  if (in.Ensure(count) < count) return kDamaged;
  const FloatStatus st = floats.ReadSection(in.Data(), count, parts.data(), n, ra);
  in.Consume(count);
  if (!st.ok) {
    floatStatus = st;
    return kFloatSectionFailed;
  }
  if (st.overrun) return kDamaged;
  floats.Reconstruct(parts.data(), wordPtrs.data());
  return kDecoded;
}

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

namespace {
// Lanes a staged set needs: one for every block of the frame.
int64_t StagedLanes(const FrameConfig& config) { return int64_t(std::max(config.channels, 1)) * kMaxBlocksPerFrame; }
}  // namespace

bool FrameDecoder::CanStage(const FrameConfig& config, int sets) {
  if (config.rlsLms || config.floating || config.mcCoding || sets < 2 || sets > kMaxStagedSets) return false;
  // Coefficients, parcor values and predictor of each lane.
  const int64_t fieldBytes = int64_t(std::max(config.maxOrder, 1)) * 3 * sizeof(int32_t) + int64_t(sizeof(BlockInfo));
  return sets * StagedLanes(config) * fieldBytes <= kStagedFieldBytes;
}

bool FrameDecoder::Init(const FrameConfig& config, int stagedSets, int rebuilders) {
  const bool staged = stagedSets > 0;
  if (staged && !CanStage(config, stagedSets)) return false;
  try {
    std::unique_ptr<State> s(new State);
    s->cfg = config;
    s->staged = staged;
    s->setCount = staged ? stagedSets : 1;
    const size_t len = static_cast<size_t>(std::max(config.bufferLength, 1));
    const int pairs = config.jointStereo ? config.channels / 2 : 0;
    for (int set = 0; set < s->setCount; ++set)
      s->sets[set].Allocate(config.channels, pairs, config.maxOrder, static_cast<int>(len));
    int lanes = MaxUnitChannels(config);
    if (staged) {
      s->lanesPerSet = static_cast<int>(StagedLanes(config));
      lanes = s->setCount * s->lanesPerSet;
      const int workers = std::max(1, std::min(rebuilders, config.channels));
      // Room for a worker's usual share: for each of its coded channels the
      // blocks, a combination of its pair for each, and the copies of the
      // pair's histories (a list grows when a frame gives one worker more).
      const int64_t perWorker = (config.channels + workers - 1) / workers;
      s->plan.Allocate(s->setCount, workers, config.channels + pairs, config.channels,
                       static_cast<size_t>(perWorker * (2 * kMaxBlocksPerFrame + 4)));
      s->rebuilders.resize(static_cast<size_t>(workers));
      for (State::Rebuilder& r : s->rebuilders) {
        r.cof.assign(static_cast<size_t>(std::max(config.maxOrder, 1)), 0);
        r.saved.assign(static_cast<size_t>(std::max(config.maxOrder, 1)), 0);
      }
      s->lanePredictors.assign(static_cast<size_t>(lanes) * static_cast<size_t>(std::max(config.maxOrder, 1)), 0);
    }
    if (!s->blocks.Init(config, lanes)) return false;
    if (config.floating) {
      s->floats.Init(config.channels, static_cast<int>(len));
      s->wordStride = len;
      s->words.assign(static_cast<size_t>(config.channels) * len, 0);
      for (int c = 0; c < config.channels; ++c) {
        s->parts.push_back(s->buffers().Channel(c));
        s->wordPtrs.push_back(s->words.data() + static_cast<size_t>(c) * len);
      }
    }
    if (config.rlsLms) s->rlsLms.reset(new RlsLmsDecoderRun(config.channels));
    if (config.mcCoding) {
      s->lists.resize(static_cast<size_t>(config.channels));
      s->mcc.resize(static_cast<size_t>(config.channels));
    }
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int FrameDecoder::DecodeFrame(InputWindow& in, int n, bool raFrame) {
  if (!s_) return kDamaged;
  State& s = *s_;
  if (const DecodeStatus st = s.DecodeChannelData(in, n, raFrame)) return st;
  if (s.cfg.floating) {
    const int rc = s.DecodeFloat(in, n, raFrame);
    if (rc != kDecoded) return rc;
  }
  s.buffers().KeepHistory(n);
  return kDecoded;
}

namespace {
// Sharing a frame's rebuilding out costs each worker a few wake-ups and
// waits a frame: worth it where its synthesis takes far longer, from about
// this many samples times prediction order a frame.
constexpr int64_t kShareWork = int64_t(1) << 20;
}  // namespace

int FrameDecoder::RebuildWorkers(const FrameConfig& config) {
  if (int64_t(config.frameLength) * config.maxOrder < kShareWork) return 1;
  return std::max(config.channels, 1);
}

int FrameDecoder::ParseFrame(InputWindow& in, int n, bool raFrame, int64_t frame, bool predictors) {
  if (!s_ || !s_->staged) return kDamaged;
  State& s = *s_;
  s.predictors = predictors;
  s.parsing = static_cast<int>(frame % s.setCount);
  s.lanesUsed = 0;
  s.plan.BeginFrame(s.parsing);
  if (const DecodeStatus st = s.DecodeChannelData(in, n, raFrame)) return st;
  s.plan.EndFrame(s.sets[s.parsing], s.sets[(s.parsing + 1) % s.setCount], n);
  return kDecoded;
}

int FrameDecoder::RebuildWorkerCount() const { return s_ && s_->staged ? s_->plan.Workers() : 0; }

bool FrameDecoder::RebuildShare(int64_t frame, int worker, RebuildGate& gate) {
  State& s = *s_;
  State::Rebuilder& r = s.rebuilders[static_cast<size_t>(worker)];
  for (const RebuildStep& step : s.plan.Steps(static_cast<int>(frame % s.setCount), worker)) {
    if (step.worker >= 0 && !gate.Reach(step.worker, step.steps)) return false;
    switch (step.kind) {
      case RebuildStep::kBlock:
        ReconstructBlock(s.blocks.Lane(step.lane), step.x, step.n, step.ra, r.cof.data(), r.saved.data(), step.lpc);
        break;
      case RebuildStep::kCombine:
        step.fn(step.a, step.b, step.x, step.n);
        break;
      case RebuildStep::kCopy:
        std::copy(step.a, step.a + step.n, step.x);
        break;
    }
    gate.Advance(worker, ++r.done);
  }
  return true;
}

const int32_t* FrameDecoder::StagedData(int64_t frame, int c) const {
  return s_->sets[frame % s_->setCount].Channel(c);
}

const int32_t* FrameDecoder::ChannelData(int c) const {
  return s_->sets[0].Channel(c);
}

const uint32_t* FrameDecoder::FloatData(int c) const { return s_->words.data() + static_cast<size_t>(c) * s_->wordStride; }

FloatStatus FrameDecoder::FloatFailure() const { return s_ ? s_->floatStatus : FloatStatus(); }
