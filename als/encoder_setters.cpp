/*
 * Stores a run's choices in s_ and the thread count in threads_, and returns what is now in force,
 * so a caller can see when its value was changed. Conflicts between settings are left to
 * DeriveStream, which completes them and builds the stream header. Sample type and word length
 * together decide intResolution, in whichever order they are set.
 */
#include <cstdint>

#include "als/als_encoder.h"
#include "als/coding_rules.h"
#include "core/format_limits.h"
#include "io/audio_format.h"

// Range rules of the settings: an unusable value never fails, it is replaced
// by the default or leaves the old value.

namespace {
bool Flag(int v) { return v == 1; }
}  // namespace

int32_t AlsEncoder::SetFrameLength(int32_t n) {
  // 0 asks for the automatic length, settled by DeriveStream from sample rate and block-switching
  // level.
  s_.frameLength = (n < kMinFrameLength || n > kMaxFrameLength) ? 0 : n;
  return s_.frameLength;
}

int16_t AlsEncoder::SetMaxOrder(int32_t k) {
  s_.maxOrder = static_cast<int16_t>((k < 0 || k > kMaxPredictionOrder) ? 10 : k);
  return s_.maxOrder;
}

bool AlsEncoder::SetAdaptiveOrder(int v) { return s_.adaptiveOrder = Flag(v); }
bool AlsEncoder::SetEmptyLsbCheck(int v) { return s_.lsbCheck = Flag(v); }
bool AlsEncoder::SetRawMode(int v) { return s_.rawMode = Flag(v); }
bool AlsEncoder::SetMsbFirst(int v) { return s_.msbFirst = Flag(v); }
bool AlsEncoder::SetBgmc(int v) { return s_.bgmc = Flag(v); }
bool AlsEncoder::SetMccOnly(int v) { return s_.mccOnly = Flag(v); }
bool AlsEncoder::SetLtp(int v) { return s_.ltp = Flag(v); }
bool AlsEncoder::SetOrderSearch(int v) { return s_.orderSearch = Flag(v); }
bool AlsEncoder::SetMlz(int v) { return s_.mlz = Flag(v); }

int16_t AlsEncoder::SetJointStereo(int v) {
  // DeriveStream takes 0 and 1 alike as on when there is more than one channel.
  s_.jointStereo = static_cast<int16_t>(v < -1 ? -1 : (v > 1 ? 1 : v));
  return s_.jointStereo;
}

int16_t AlsEncoder::SetRandomAccess(int r) {
  s_.randomAccess = static_cast<int16_t>(r < -1 ? 0 : (r > 32767 ? 32767 : r));
  return s_.randomAccess;
}

int16_t AlsEncoder::SetRaLocation(int u) {
  // The argument is numbered differently from raFlag: 1 gives 2 (sizes in the header), 2 gives 0
  // (none), anything else 1 (in the frames).
  s_.raFlag = u == 1 ? 2 : (u == 2 ? 0 : 1);
  return s_.raFlag;
}

int32_t AlsEncoder::SetChannels(int64_t c) {
  if (c >= 1 && c <= kMaxChannels) s_.channels = static_cast<int32_t>(c);
  return s_.channels;
}

int16_t AlsEncoder::SetSampleType(int t) {
  if (t > 1) return s_.sampleType;
  // Going back to integer takes the coded width from resolution, which float mode leaves
  // untouched.
  s_.intResolution = t == 1 ? 24 : s_.resolution;
  s_.sampleType = static_cast<int16_t>(t);
  return s_.sampleType;
}

int16_t AlsEncoder::SetWordLength(int w) {
  if (w >= 1 && w <= 32) {
    s_.resolution = static_cast<int16_t>(w);
    s_.intResolution = static_cast<int16_t>(s_.Floating() ? 24 : w);
  }
  return s_.resolution;
}

// Every rate the header's 32-bit field and the format's signed rate can hold
// is a real rate (352800 and 384000 Hz are common).
int32_t AlsEncoder::SetSampleRate(int64_t r) {
  if (r >= 1 && r <= INT32_MAX) s_.sampleRate = static_cast<int32_t>(r);
  return s_.sampleRate;
}

int64_t AlsEncoder::SetHeaderSize(int64_t h) { return s_.headerSize = h; }
int64_t AlsEncoder::SetTrailerSize(int64_t t) { return s_.trailerSize = t; }

int16_t AlsEncoder::SetFileType(int t) {
  if (t >= 0 && t <= 15) s_.fileType = static_cast<int16_t>(t);
  return s_.fileType;
}

int32_t AlsEncoder::SetChannelOrder(int32_t count, const int32_t* list) {
  s_.channelOrder.clear();
  // A list of one or two entries leaves the order empty, so channels are coded as they come.
  if (count > 2 && list) {
    s_.channelOrder.reserve(static_cast<size_t>(count));
    // Channels count from 1 in the list and from 0 here: 3,1,2 becomes 2,0,1. DeriveStream drops
    // the list if it is no permutation.
    for (int32_t i = 0; i < count; ++i) s_.channelOrder.push_back(list[i] - 1);
  }
  return static_cast<int32_t>(s_.channelOrder.size());
}

// Needs SetChannels first, since a later channel change does not recompute the groups.
int32_t AlsEncoder::SetMccGroups(int s) { return s_.mccGroups = ChannelGroupCount(s, s_.channels); }

int16_t AlsEncoder::SetRlsLms(int z) {
  s_.rlsLms = static_cast<int16_t>(z);
  if (z != 0) s_.rlsLmsExtension = 7;
  return s_.rlsLms;
}

int16_t AlsEncoder::SetBlockSwitching(int g) {
  s_.bsLevel = static_cast<int16_t>((g >= 0 && g <= 5) ? g : 0);
  return s_.bsLevel;
}

int16_t AlsEncoder::SetAcf(int mode, float gain) {
  s_.acfGain = gain;
  s_.acfMode = static_cast<int16_t>((mode >= 0 && mode <= 3) ? mode : 0);
  return s_.acfMode;
}

// Unlike Flag, any nonzero value switches this on.
bool AlsEncoder::SetCrc(int v) { return s_.crc = v != 0; }

int AlsEncoder::SetThreads(int n) {
  threads_ = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
  return threads_;
}
