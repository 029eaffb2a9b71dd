#include "frame/frame_decoder.h"

#include <algorithm>
#include <new>

#include "core/bs_info.h"
#include "frame/block_decoder.h"
#include "frame/channel_buffers.h"
#include "frame/frame_layout.h"
#include "io/input_window.h"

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

}  // namespace

struct FrameDecoder::State {
  FrameConfig cfg;
  ChannelBuffers buffers;
  BlockDecoder blocks;

  uint32_t ReadBsInfo(InputWindow& in) {
    const size_t bytes = static_cast<size_t>(BsInfoBytes(cfg.bsLevel));
    const size_t avail = in.Ensure(bytes);
    const uint32_t bs = LoadBsInfo(in.Data(), avail, cfg.bsLevel);
    in.Consume(std::min(avail, bytes));
    return bs;
  }

  bool DecodeLayout(FrameLayout layout, InputWindow& in, int n, bool ra);
  void DecodeOrdinary(InputWindow& in, int n, bool ra);
  void DecodeChannel(InputWindow& in, int c, uint32_t bs, int n, bool ra);
  void DecodeJointPair(InputWindow& in, int c, uint32_t bs, int n, bool ra);
};

// A channel's blocks in time order, as its bs_info cuts the frame.
void FrameDecoder::State::DecodeChannel(InputWindow& in, int c, uint32_t bs, int n, bool ra) {
  int lengths[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs & ~kBsIndependent, cfg.frameLength, n, lengths);
  int32_t* x = buffers.Channel(c);
  for (int b = 0; b < count; ++b) {
    blocks.Parse(kLaneFirst, in, x, lengths[b], ra && b == 0);
    blocks.Reconstruct(kLaneFirst, x, lengths[b], ra && b == 0);
    x += lengths[b];
  }
}

// A pair with a shared partition: per block position the two blocks, either
// of which may be the difference signal, parsed before both are
// reconstructed.
void FrameDecoder::State::DecodeJointPair(InputWindow& in, int c, uint32_t bs, int n, bool raFrame) {
  int lengths[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs, cfg.frameLength, n, lengths);
  int32_t* xa = buffers.Channel(c);
  int32_t* xb = buffers.Channel(c + 1);
  int32_t* d = buffers.Diff(c / 2);
  for (int b = 0; b < count; ++b) {
    const int len = lengths[b];
    const bool ra = raFrame && b == 0;
    const bool firstIsDiff = BlockDecoder::NextIsDifference(in);
    int32_t* first = firstIsDiff ? d : xa;
    blocks.Parse(kLaneFirst, in, first, len, ra);
    const bool secondIsDiff = !firstIsDiff && BlockDecoder::NextIsDifference(in);
    int32_t* second = secondIsDiff ? d : xb;
    blocks.Parse(kLaneSecond, in, second, len, ra);
    blocks.Reconstruct(kLaneFirst, first, len, ra);
    blocks.Reconstruct(kLaneSecond, second, len, ra);
    if (firstIsDiff)
      Difference(d, xb, xa, len);  // xa = xb - d
    else if (secondIsDiff)
      Sum(d, xa, xb, len);
    else
      Difference(xa, xb, d, len);
    xa += len;
    xb += len;
    d += len;
  }
}

void FrameDecoder::State::DecodeOrdinary(InputWindow& in, int n, bool ra) {
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kOrdinary, c);
    const uint32_t bs = UnitHasBsInfo(cfg, FrameLayout::kOrdinary) ? ReadBsInfo(in) : 0;
    if (u.pair && !(bs & kBsIndependent)) {
      DecodeJointPair(in, c, bs, n, ra);
    } else {
      DecodeChannel(in, c, bs, n, ra);
      if (u.pair) {
        // Coded independently: the second channel has a bs_info of its own,
        // and the difference signal is formed for its history.
        DecodeChannel(in, c + 1, ReadBsInfo(in), n, ra);
        Difference(buffers.Channel(c), buffers.Channel(c + 1), buffers.Diff(c / 2), n);
      }
    }
    c += u.count;
  }
}

bool FrameDecoder::State::DecodeLayout(FrameLayout layout, InputWindow& in, int n, bool ra) {
  switch (layout) {
    case FrameLayout::kOrdinary:
      DecodeOrdinary(in, n, ra);
      return true;
    case FrameLayout::kMultiChannel:  // multi-channel coding: not built yet
    case FrameLayout::kRlsLms:        // RLS-LMS: not built yet
      return false;
  }
  return false;
}

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Init(const FrameConfig& config) {
  try {
    std::unique_ptr<State> s(new State);
    s->cfg = config;
    const size_t len = static_cast<size_t>(std::max(config.bufferLength, 1));
    s->buffers.Allocate(config.channels, config.jointStereo ? config.channels / 2 : 0, config.maxOrder,
                        static_cast<int>(len));
    if (!s->blocks.Init(config, MaxUnitChannels(config))) return false;
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int FrameDecoder::DecodeFrame(InputWindow& in, int n, bool raFrame) {
  if (!s_) return 1;
  State& s = *s_;
  uint8_t jsSwitch = 0;
  if (HasJsSwitch(s.cfg)) {
    if (in.Ensure(1)) {
      jsSwitch = in.Data()[0];
      in.Consume(1);
    }
  }
  if (!s.DecodeLayout(DecodedLayout(s.cfg, jsSwitch), in, n, raFrame)) return 1;
  // Floating-point streams: the frame's float section follows here.
  s.buffers.KeepHistory(n);
  return 0;
}

const int32_t* FrameDecoder::ChannelData(int c) const {
  return s_->buffers.Channel(c);
}
