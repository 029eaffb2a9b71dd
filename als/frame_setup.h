#pragma once
#include <cstdint>

#include "als/stream_header.h"
#include "frame/frame_config.h"

// The frame layer's configuration of a stream: the header's coding fields,
// and the longest frame of a stream of `samples` sample frames. The one
// translation from header to frame coder, used by the header writer, the
// header reader and the tests alike.
FrameConfig FrameConfigFromHeader(const StreamHeader& h, int64_t samples);
