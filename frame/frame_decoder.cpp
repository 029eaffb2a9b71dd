#include "frame/frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/bs_info.h"
#include "frame/block_reconstruct.h"
#include "frame/block_syntax.h"
#include "frame/channel_buffers.h"
#include "io/input_window.h"

namespace {
// A block may not grow the read-ahead window beyond this many times its usual
// bound (only a damaged stream asks for it).
constexpr size_t kMaxWindowGrowth = 64;
}  // namespace

struct FrameDecoder::State {
  FrameConfig cfg;
  ChannelBuffers buffers;
  BlockInfo info;
  std::vector<int32_t> cof, saved;

  int32_t* Channel(int c) { return buffers.Channel(c); }
  int32_t* Diff(int pair) { return buffers.Diff(pair); }

  uint8_t Peek(InputWindow& in) { return in.Ensure(1) ? in.Data()[0] : 0; }

  uint32_t ReadBsInfo(InputWindow& in) {
    const size_t bytes = static_cast<size_t>(BsInfoBytes(cfg.bsLevel));
    const size_t avail = in.Ensure(bytes);
    const uint32_t bs = LoadBsInfo(in.Data(), avail, cfg.bsLevel);
    in.Consume(std::min(avail, bytes));
    return bs;
  }

  // Parses the next block through the read-ahead window, widening it when a
  // block turns out longer than the usual bound.
  void Parse(InputWindow& in, int len, bool ra) {
    const size_t bound = BlockBufferBound(cfg, len);
    size_t want = bound;
    for (;;) {
      const size_t avail = in.Ensure(want);
      bool overrun = false;
      const size_t used = ParseBlock(cfg, in.Data(), avail, len, ra, info, overrun);
      if (overrun && avail == want && want < bound * kMaxWindowGrowth) {
        want *= 2;
        continue;
      }
      in.Consume(std::min(used, avail));
      return;
    }
  }

  void DecodeBlock(InputWindow& in, int32_t* x, int len, bool ra) {
    Parse(in, len, ra);
    ReconstructBlock(info, x, len, ra, cof.data(), saved.data());
  }
};

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Init(const FrameConfig& config) {
  try {
    std::unique_ptr<State> s(new State);
    s->cfg = config;
    const size_t len = static_cast<size_t>(std::max(config.bufferLength, 1));
    s->buffers.Allocate(config.channels, s->cfg.jointStereo ? config.channels / 2 : 0, config.maxOrder,
                        static_cast<int>(len));
    s->info.Allocate(config.maxOrder, static_cast<int>(std::max<size_t>(len, 4)));
    s->cof.assign(static_cast<size_t>(std::max(config.maxOrder, 1)), 0);
    s->saved.assign(static_cast<size_t>(std::max(config.maxOrder, 1)), 0);
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int FrameDecoder::DecodeFrame(InputWindow& in, int n, bool raFrame) {
  State& s = *s_;
  const FrameConfig& cfg = s.cfg;
  const int C = cfg.channels;
  int lengths[kMaxBlocksPerFrame];
  for (int c = 0; c < C;) {
    const bool pairCandidate = cfg.jointStereo && c % 2 == 0 && c < C - 1;
    const uint32_t bs = cfg.bsLevel ? s.ReadBsInfo(in) : 0;
    const int blocks = BlockLengthsFromBsInfo(bs & ~kBsIndependent, cfg.frameLength, n, lengths);
    if (pairCandidate && !(bs & kBsIndependent)) {
      int32_t* xa = s.Channel(c);
      int32_t* xb = s.Channel(c + 1);
      int32_t* d = s.Diff(c / 2);
      for (int b = 0; b < blocks; ++b) {
        const int len = lengths[b];
        const bool ra = raFrame && b == 0;
        if (IsDifferenceBlockByte(s.Peek(in))) {
          s.DecodeBlock(in, d, len, ra);
          s.DecodeBlock(in, xb, len, ra);
          for (int i = 0; i < len; ++i)
            xa[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(d[i]));
        } else {
          s.DecodeBlock(in, xa, len, ra);
          if (IsDifferenceBlockByte(s.Peek(in))) {
            s.DecodeBlock(in, d, len, ra);
            for (int i = 0; i < len; ++i)
              xb[i] = static_cast<int32_t>(static_cast<uint32_t>(d[i]) + static_cast<uint32_t>(xa[i]));
          } else {
            s.DecodeBlock(in, xb, len, ra);
            for (int i = 0; i < len; ++i)
              d[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(xa[i]));
          }
        }
        xa += len;
        xb += len;
        d += len;
      }
      c += 2;
      continue;
    }
    int32_t* x = s.Channel(c);
    for (int b = 0; b < blocks; ++b) {
      s.DecodeBlock(in, x, lengths[b], raFrame && b == 0);
      x += lengths[b];
    }
    // An independently coded pair still keeps its difference history.
    if (cfg.jointStereo && c % 2 == 1) {
      const int32_t* xa = s.Channel(c - 1);
      const int32_t* xb = s.Channel(c);
      int32_t* d = s.Diff(c / 2);
      for (int i = 0; i < n; ++i)
        d[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(xa[i]));
    }
    c += 1;
  }
  s.buffers.KeepHistory(n);
  return 0;
}

const int32_t* FrameDecoder::ChannelData(int c) const {
  return s_->buffers.Channel(c);
}
