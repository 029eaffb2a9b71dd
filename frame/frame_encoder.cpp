#include "frame/frame_encoder.h"

#include <algorithm>
#include <new>

#include "frame/block_encoder.h"
#include "frame/frame_job.h"
#include "frame/frame_layout.h"
#include "frame/mcc_unit_encoder.h"
#include "frame/rlslms_frame_encoder.h"
#include "frame/unit_encoder.h"
#include "io/byte_order.h"

namespace {

// The float section behind the channel data: its byte count in 32 bits,
// big-endian, then the bytes.
void AppendFloatSection(const std::vector<uint8_t>& section, std::vector<uint8_t>& out) {
  uint8_t count[4];
  StoreU32BE(count, static_cast<uint32_t>(section.size()));
  out.insert(out.end(), count, count + 4);
  out.insert(out.end(), section.begin(), section.end());
}

}  // namespace

struct FrameEncoder::State {
  State(const FrameConfig& config, const EncoderOptions& options)
      : cfg(config), ordinary(config), multiChannel(config, options), rlsLms(config) {}

  FrameConfig cfg;
  BlockEncoder blocks;
  OrdinaryUnitEncoder ordinary;
  MultiChannelUnitEncoder multiChannel;
  RlsLmsFrameEncoder rlsLms;
  std::vector<int32_t> diff;       // a pair's difference signal, with history in front
  std::vector<uint8_t> candidate;  // a frame coded in a layout that may still lose to another

  // Appends the job's channel data in the given layout; returns a result of
  // Code.
  int CodeLayout(FrameLayout layout, FrameJob& job, std::vector<uint8_t>& out);
  // Appends the job's channel data in the layout the stream gives the frame
  // (the smaller of two, behind its js_switch byte); returns a result of Code.
  int CodeChannelData(FrameJob& job, std::vector<uint8_t>& out);
  void CodeOrdinary(const FrameJob& job, std::vector<uint8_t>& out);
};

void FrameEncoder::State::CodeOrdinary(const FrameJob& job, std::vector<uint8_t>& out) {
  const int n = job.n;
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kOrdinary, c);
    if (u.pair) {
      const int32_t* xa = job.Channel(c);
      const int32_t* xb = job.Channel(c + 1);
      // The difference signal, its history included, is formed from the
      // channels, so that the job holds all it depends on. Wrapping
      // arithmetic keeps 32-bit audio lossless.
      int32_t* d = diff.data() + cfg.maxOrder;
      for (int i = -cfg.maxOrder; i < n; ++i)
        d[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(xa[i]));
      ordinary.CodePair(xa, xb, d, n, job.raFrame, blocks, out);
    } else {
      ordinary.CodeSingle(job.Channel(c), n, job.raFrame, blocks, out);
    }
    c += u.count;
  }
}

int FrameEncoder::State::CodeLayout(FrameLayout layout, FrameJob& job, std::vector<uint8_t>& out) {
  switch (layout) {
    case FrameLayout::kOrdinary:
      CodeOrdinary(job, out);
      return kFrameCoded;
    case FrameLayout::kMultiChannel:
      multiChannel.Code(job, blocks, out);
      return kFrameCoded;
    case FrameLayout::kRlsLms:
      switch (rlsLms.Code(job, blocks, out)) {
        case RlsLmsFrameEncoder::kCoded: return kFrameCoded;
        case RlsLmsFrameEncoder::kNegativePairSize: return kFrameNegativePairSize;
        case RlsLmsFrameEncoder::kFailed: break;
      }
      return kFrameFailed;
  }
  return kFrameFailed;
}

int FrameEncoder::State::CodeChannelData(FrameJob& job, std::vector<uint8_t>& out) {
  FrameLayout layouts[2];
  const int count = CandidateLayouts(cfg, layouts);
  if (count == 1 && !HasJsSwitch(cfg)) return CodeLayout(layouts[0], job, out);
  // Two-methods mode: the frame is coded in each layout and the smaller is
  // kept (a tie keeps the later one), behind its js_switch byte.
  out.push_back(JsSwitchFor(layouts[0]));
  if (const int rc = CodeLayout(layouts[0], job, out)) return rc;
  for (int i = 1; i < count; ++i) {
    candidate.clear();
    candidate.push_back(JsSwitchFor(layouts[i]));
    if (const int rc = CodeLayout(layouts[i], job, candidate)) return rc;
    if (candidate.size() <= out.size()) out.swap(candidate);
  }
  return kFrameCoded;
}

FrameEncoder::FrameEncoder() = default;
FrameEncoder::~FrameEncoder() = default;

bool FrameEncoder::Init(const FrameConfig& config, const EncoderOptions& options) {
  try {
    std::unique_ptr<State> s(new State(config, options));
    if (config.jointStereo)
      s->diff.assign(static_cast<size_t>(config.maxOrder) + static_cast<size_t>(std::max(config.bufferLength, 1)), 0);
    // One lane per channel of the largest unit, and one for a pair's
    // difference signal.
    const int lanes = MaxUnitChannels(config) + (config.jointStereo ? 1 : 0);
    if (!s->blocks.Init(config, options, lanes) || !s->ordinary.Init() || !s->multiChannel.Init()) return false;
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int FrameEncoder::Code(FrameJob& job) {
  if (!s_) return kFrameFailed;
  State& s = *s_;
  std::vector<uint8_t>& out = job.bytes;
  out.clear();
  try {
    if (const int rc = s.CodeChannelData(job, out)) return rc;
    // Floating-point streams: the job's channels hold the integer parts (the
    // read stage split the float samples), and the frame ends with the
    // section made there.
    if (s.cfg.floating) AppendFloatSection(job.floatSection, out);
  } catch (const std::bad_alloc&) {
    return kFrameFailed;
  }
  return kFrameCoded;
}
