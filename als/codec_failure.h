#pragma once

// Why a step of a codec object failed, so that the front end can tell the
// user what went wrong: the frame loops return one failure code for all of
// these.
enum class CodecFailure {
  kNone,
  kWrite,             // the output file could not be written
  kRead,              // the input file could not be read
  kInvalidStream,     // the stream is truncated or damaged
  kInvalidBitStream,  // multi-channel data the decoder refuses (no master of its own in a stage, a cycle)
  kHeaderMismatch,    // the stored PCM header does not describe the stream's audio
  kMemory,            // working memory could not be had
  kFloatSection,      // a float section's MLZ data did not decode to the bytes it must give
  kPairSize,          // an RLS-LMS pair's block size came out negative (AlsEncoder::PairSizes)
};
