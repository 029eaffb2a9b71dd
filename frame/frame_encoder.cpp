#include "frame/frame_encoder.h"

#include <algorithm>
#include <new>

#include "frame/block_encoder.h"
#include "frame/channel_buffers.h"
#include "frame/frame_layout.h"
#include "frame/unit_encoder.h"

struct FrameEncoder::State {
  explicit State(const FrameConfig& config) : cfg(config), ordinary(config) {}

  FrameConfig cfg;
  ChannelBuffers buffers;
  BlockEncoder blocks;
  OrdinaryUnitEncoder ordinary;
  std::vector<uint8_t> candidate;  // a frame coded in a layout that may still lose to another

  // Appends the frame's channel data in the given layout; false when the
  // layout cannot be coded.
  bool CodeLayout(FrameLayout layout, int n, bool ra, std::vector<uint8_t>& out);
  void CodeOrdinary(int n, bool ra, std::vector<uint8_t>& out);
};

void FrameEncoder::State::CodeOrdinary(int n, bool ra, std::vector<uint8_t>& out) {
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, FrameLayout::kOrdinary, c);
    if (u.pair) {
      const int32_t* xa = buffers.Channel(c);
      const int32_t* xb = buffers.Channel(c + 1);
      int32_t* d = buffers.Diff(c / 2);
      // The difference signal is formed for the whole frame so that its
      // history stays valid whichever blocks end up using it. Wrapping
      // arithmetic keeps 32-bit audio lossless.
      for (int i = 0; i < n; ++i)
        d[i] = static_cast<int32_t>(static_cast<uint32_t>(xb[i]) - static_cast<uint32_t>(xa[i]));
      ordinary.CodePair(xa, xb, d, n, ra, blocks, out);
    } else {
      ordinary.CodeSingle(buffers.Channel(c), n, ra, blocks, out);
    }
    c += u.count;
  }
}

bool FrameEncoder::State::CodeLayout(FrameLayout layout, int n, bool ra, std::vector<uint8_t>& out) {
  switch (layout) {
    case FrameLayout::kOrdinary:
      CodeOrdinary(n, ra, out);
      return true;
    case FrameLayout::kMultiChannel:  // multi-channel coding: not built yet
    case FrameLayout::kRlsLms:        // RLS-LMS: not built yet
      return false;
  }
  return false;
}

FrameEncoder::FrameEncoder() = default;
FrameEncoder::~FrameEncoder() = default;

bool FrameEncoder::Init(const FrameConfig& config, const EncoderOptions& options) {
  try {
    std::unique_ptr<State> s(new State(config));
    const size_t len = static_cast<size_t>(std::max(config.bufferLength, 1));
    s->buffers.Allocate(config.channels, config.jointStereo ? config.channels / 2 : 0, config.maxOrder,
                        static_cast<int>(len));
    // One lane per channel of the largest unit, and one for a pair's
    // difference signal.
    const int lanes = MaxUnitChannels(config) + (config.jointStereo ? 1 : 0);
    if (!s->blocks.Init(config, options, lanes)) return false;
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    s_.reset();
    return false;
  }
}

int32_t* FrameEncoder::ChannelData(int c) { return s_->buffers.Channel(c); }

int FrameEncoder::EncodeFrame(int n, bool raFrame, std::vector<uint8_t>& out) {
  State& s = *s_;
  try {
    FrameLayout layouts[2];
    const int count = CandidateLayouts(s.cfg, layouts);
    if (count == 1 && !HasJsSwitch(s.cfg)) {
      if (!s.CodeLayout(layouts[0], n, raFrame, out)) return 1;
    } else {
      // Two-methods mode: the frame is coded in each layout, the smaller is
      // kept (a tie keeps the later one) behind its js_switch byte.
      const size_t start = out.size();
      out.push_back(JsSwitchFor(layouts[0]));
      if (!s.CodeLayout(layouts[0], n, raFrame, out)) return 1;
      for (int i = 1; i < count; ++i) {
        s.candidate.clear();
        s.candidate.push_back(JsSwitchFor(layouts[i]));
        if (!s.CodeLayout(layouts[i], n, raFrame, s.candidate)) return 1;
        if (s.candidate.size() <= out.size() - start) {
          out.resize(start);
          out.insert(out.end(), s.candidate.begin(), s.candidate.end());
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  // The last samples become the next frame's history.
  s.buffers.KeepHistory(n);
  return 0;
}
