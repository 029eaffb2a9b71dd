#include "als/header_derivation.h"

#include "als/channel_permutation.h"
#include "als/coding_rules.h"
#include "als/header_constants.h"

namespace {

// Sizes are compared as unsigned 64-bit numbers, so a negative size (a raw
// -H or -T below zero) counts as too big rather than slipping through.
bool FitsSizeField(int64_t size) { return static_cast<uint64_t>(size) < kKeptOutside; }

}  // namespace

int DeriveStream(EncoderSettings& s, bool oafi, DerivedStream& d) {
  d = DerivedStream();
  const int32_t C = s.channels;
  const int32_t rate = s.sampleRate;

  // No adaptive order without prediction.
  if (s.maxOrder == 0) s.adaptiveOrder = false;
  // Joint stereo unless one channel or -i.
  s.jointStereo = (C > 1 && s.jointStereo >= 0) ? 1 : 0;
  // RLS-LMS takes precedence over multi-channel coding: -s and -t are
  // ignored with -z.
  if (s.rlsLms != 0) {
    s.mccGroups = 0;
    s.mccOnly = false;
  }
  // No channel groups for a single channel.
  if (C < 2) {
    s.mccGroups = 0;
    s.mccOnly = false;
  }
  // The rearrangement must name every input channel once; any other list
  // codes the channels as they come.
  d.rearranged = IsChannelPermutation(s.channelOrder, C);
  if (!d.rearranged) s.channelOrder.clear();
  // Frame length.
  const int level = (s.bsLevel >= 0 && s.bsLevel <= 5) ? s.bsLevel : 0;
  s.frameLength = EffectiveFrameLength(s.frameLength, rate, level);
  const int64_t N = s.frameLength;
  // Frames.
  d.frames = FrameCount(s.samples, N);
  d.lastLength = LastFrameLength(s.samples, N);
  // Random access.
  if (s.randomAccess != 0) {
    d.raDistance = RandomAccessFrames(s.randomAccess, rate, static_cast<int>(N));
    d.units = RandomAccessUnitCount(d.frames, d.raDistance);
    if (d.units < 0) return kTooManyUnits;
  }
  // The coefficient table follows from the rate class.
  s.coefTable = static_cast<uint8_t>((static_cast<uint32_t>(rate) / 48000u / 2u) % 4u);
  // Sizes that the 32-bit fields must hold. With 'oafi' the bytes travel
  // in the MP4 file and the fields only mark them.
  if (!oafi) {
    if (!FitsSizeField(s.headerSize)) return kPcmHeaderTooBig;
    if (!FitsSizeField(s.trailerSize)) return kPcmTrailerTooBig;
  }

  StreamHeader& h = d.header;
  h.sampFreq = static_cast<uint32_t>(rate);
  h.samples = FitsSizeField(s.samples) ? static_cast<uint32_t>(s.samples) : kKeptOutside;
  h.channels = static_cast<uint32_t>(C);
  h.fileType = (s.fileType >= 1 && s.fileType <= 3) ? static_cast<uint8_t>(s.fileType) : 0;
  // Float samples are always 32 bits; their integer parts are coded with 24.
  h.floating = s.Floating();
  h.resolution = h.floating ? 32 : s.resolution;
  h.msbFirst = s.msbFirst;
  h.frameLength = static_cast<uint32_t>(N);
  h.randomAccess = static_cast<uint8_t>(d.raDistance);
  h.raFlag = static_cast<uint8_t>(s.raFlag & 3);
  h.adaptOrder = s.adaptiveOrder;
  h.coefTable = s.coefTable;
  h.ltp = s.ltp;
  h.maxOrder = static_cast<uint16_t>(s.maxOrder);
  h.bsLevel = level;
  h.bgmc = s.bgmc;
  h.sbPart = s.sbPart;
  h.jointStereo = s.jointStereo == 1;
  h.mcCoding = s.mccGroups != 0;
  h.chanConfig = false;
  h.chanSort = d.rearranged;
  h.crcEnabled = s.crc;
  h.rlsLms = s.rlsLms != 0;
  h.auxData = false;
  if (d.rearranged) h.chanPos.assign(s.channelOrder.begin(), s.channelOrder.end());
  if (oafi) {
    h.headerSize = s.headerSize ? kKeptOutside : 0;
    h.trailerSize = s.trailerSize ? kKeptOutside : 0;
  } else {
    h.headerSize = static_cast<uint32_t>(s.headerSize);
    h.trailerSize = static_cast<uint32_t>(s.trailerSize);
    d.headerBytes = s.headerSize;
    d.trailerBytes = s.trailerSize;
  }
  return 0;
}
