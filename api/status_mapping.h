#pragma once
#include <cstdint>

#include "als/codec_failure.h"

// The C API's status (orvane/orvane.h) for a codec object's failure cause,
// and for a negative result of the encoder's header step or frame loop.
int StatusOfFailure(CodecFailure why);
int StatusOfEncoding(int64_t result, CodecFailure why);
