/*
 * Keeps one int32_t buffer per channel; Init builds the state that ChannelData dereferences, so it
 * must run first.
 */
#include "core/frame_decoder.h"

#include <vector>

struct FrameDecoder::State {
  FrameConfig config;
  std::vector<std::vector<int32_t>> channels;
};

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Init(const FrameConfig& config) {
  s_.reset(new State);
  s_->config = config;
  s_->channels.assign(config.channels, std::vector<int32_t>(config.maxOrder + config.frameLength));
  return true;
}

int FrameDecoder::DecodeFrame(InputWindow&, int, bool) { return 1; }

const int32_t* FrameDecoder::ChannelData(int c) const {
  // Skips the maxOrder leading entries: with maxOrder 32, index -32 is the buffer's first.
  return s_->channels[c].data() + s_->config.maxOrder;
}
