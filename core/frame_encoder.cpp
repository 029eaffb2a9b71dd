/*
 * Gives the caller a writable int32_t buffer per channel, valid until Init runs again and replaces
 * the state.
 */
#include "core/frame_encoder.h"

struct FrameEncoder::State {
  FrameConfig config;
  std::vector<std::vector<int32_t>> channels;
};

FrameEncoder::FrameEncoder() = default;
FrameEncoder::~FrameEncoder() = default;

bool FrameEncoder::Init(const FrameConfig& config) {
  s_.reset(new State);
  s_->config = config;
  // Zero-filled, with maxOrder entries ahead of the frameLength ones.
  s_->channels.assign(config.channels, std::vector<int32_t>(config.maxOrder + config.frameLength));
  return true;
}

int32_t* FrameEncoder::ChannelData(int c) { return s_->channels[c].data() + s_->config.maxOrder; }

int FrameEncoder::EncodeFrame(int, bool, std::vector<uint8_t>&) { return 1; }
