/*
 * Translates codec failure causes and encoder result codes into API statuses.
 */
#include "api/status_mapping.h"

#include "als/header_constants.h"
#include "orvane/orvane.h"

int StatusOfFailure(CodecFailure why) {
  switch (why) {
    case CodecFailure::kWrite: return ORVANE_ERR_WRITE;
    case CodecFailure::kRead: return ORVANE_ERR_READ;
    case CodecFailure::kInvalidBitStream: return ORVANE_ERR_BIT_STREAM;
    case CodecFailure::kHeaderMismatch: return ORVANE_ERR_HEADER_MISMATCH;
    case CodecFailure::kMemory: return ORVANE_ERR_MEMORY;
    case CodecFailure::kFloatSection: return ORVANE_ERR_FLOAT_SECTION;
    case CodecFailure::kPairSize: return ORVANE_ERR_LIMIT;
    case CodecFailure::kInvalidStream:
    // These have no status of their own and take the general one below.
    case CodecFailure::kNone: break;
  }
  return ORVANE_ERR_INVALID_STREAM;
}

int StatusOfEncoding(int64_t result, CodecFailure why) {
  switch (result) {
    // EncodeRun returns this one code for any failed frame or finishing step, so the cause
    // decides; anything not listed counts as a write error.
    case kWriteFailed:
      if (why == CodecFailure::kMemory) return ORVANE_ERR_MEMORY;
      if (why == CodecFailure::kPairSize) return ORVANE_ERR_LIMIT;
      if (why == CodecFailure::kRead) return ORVANE_ERR_READ;
      return ORVANE_ERR_WRITE;
    case kTooManyUnits:
    case kTooManySamples:
    case kPcmHeaderTooBig:
    case kPcmTrailerTooBig: return ORVANE_ERR_LIMIT;
    case kHeaderMemoryError: return ORVANE_ERR_MEMORY;
    // Negative codes not named above become an internal error.
    default: return result >= 0 ? ORVANE_OK : ORVANE_ERR_INTERNAL;
  }
}
