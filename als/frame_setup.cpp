/*
 * Copies the header's coding fields into the frame coder's configuration, adjusting those that
 * depend on float samples, channel count or stream length.
 */
#include "als/frame_setup.h"

#include <algorithm>

FrameConfig FrameConfigFromHeader(const StreamHeader& h, int64_t samples) {
  FrameConfig cfg;
  cfg.channels = static_cast<int>(h.channels);
  cfg.frameLength = static_cast<int>(h.frameLength);
  // A 1000-sample stream with 4096-sample frames needs buffers of 1000; an empty one still gets 1,
  // so sizes derived from it stay nonzero.
  cfg.bufferLength = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(h.frameLength, samples)));
  cfg.resolution = h.resolution;
  // Float streams code integer parts of 24 bits.
  cfg.intResolution = h.floating ? 24 : h.resolution;
  cfg.sampleRate = static_cast<int32_t>(h.sampFreq);
  cfg.maxOrder = h.maxOrder;
  cfg.adaptiveOrder = h.adaptOrder;
  cfg.bgmc = h.bgmc;
  cfg.sbPart = h.sbPart;
  cfg.jointStereo = h.jointStereo && h.channels > 1;
  cfg.bsLevel = h.bsLevel;
  cfg.coefTable = h.coefTable;
  cfg.ltp = h.ltp;
  cfg.mcCoding = h.mcCoding;
  cfg.rlsLms = h.rlsLms;
  cfg.floating = h.floating;
  cfg.ltp = h.ltp;
  return cfg;
}
