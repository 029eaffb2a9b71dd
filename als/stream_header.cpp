/*
 * Turns a StreamHeader into its big-endian byte layout and back, and derives the sizes and counts
 * that follow from its fields. Packing writes the whole header in one pass, while parsing is
 * split: the fixed bytes come first, because their channel count and flags decide whether a
 * channel table follows and how wide its entries are. Both directions share ChannelIndexBits, so a
 * change there alters written and read tables alike. The functions at the end are plain arithmetic
 * on frames and units and touch no bytes.
 */
#include "als/stream_header.h"

#include "als/header_constants.h"
#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/bs_info.h"
#include "io/byte_order.h"

namespace {

// Inverse of the (code + 1) * 8 in UnpackFixedHeader; any width not listed gets the code for 32
// bits.
int ResolutionCode(int bits) {
  switch (bits) {
    case 8: return 0;
    case 16: return 1;
    case 24: return 2;
    default: return 3;
  }
}

}  // namespace

int ChannelIndexBits(uint32_t channels) {
  int b = 0;
  // Six channels give v = 5, binary 101, so 3 bits; starting from 1 for a single channel keeps the
  // width from being 0.
  for (uint32_t v = channels > 1 ? channels - 1 : 1; v; v >>= 1) ++b;
  return b;
}

size_t ChannelTableBytes(uint32_t channels) {
  return (static_cast<size_t>(channels) * ChannelIndexBits(channels) + 7) / 8;
}

// Levels 1 to 3 share one code, so a header written with level 2 reads back as level 3.
int BlockSwitchingCode(int level) {
  if (level <= 0) return 0;
  if (level <= 3) return 1;
  return level == 4 ? 2 : 3;
}

int BlockSwitchingLevel(int code) {
  static const int kLevels[4] = {0, 3, 4, 5};
  return kLevels[code & 3];
}

size_t PackedHeaderBytes(const StreamHeader& h) {
  return kFixedHeaderBytes + (h.chanConfig ? 2 : 0) + (h.chanSort ? ChannelTableBytes(h.channels) : 0) +
         kSizeFieldsBytes;
}

size_t PackStreamHeader(const StreamHeader& h, uint8_t* out, size_t room) {
  if (room < PackedHeaderBytes(h) + 4) return 0;
  // Stored minus one so that 65536 still fits 16 bits; the channel count is treated the same way.
  const uint32_t frameLength = h.frameLength - 1;
  StoreU32BE(out, kAlsId);
  StoreU32BE(out + 4, h.sampFreq);
  StoreU32BE(out + 8, h.samples);
  out[12] = static_cast<uint8_t>((h.channels - 1) >> 8);
  out[13] = static_cast<uint8_t>(h.channels - 1);
  // File type 1 with 16-bit little-endian integers gives 1 << 5 | 1 << 2 = 0x24.
  out[14] = static_cast<uint8_t>((h.fileType & 7) << 5 | ResolutionCode(h.resolution) << 2 |
                                 (h.floating ? 2 : 0) | (h.msbFirst ? 1 : 0));
  out[15] = static_cast<uint8_t>(frameLength >> 8);
  out[16] = static_cast<uint8_t>(frameLength);
  out[17] = h.randomAccess;
  out[18] = static_cast<uint8_t>((h.raFlag & 3) << 6 | (h.adaptOrder ? 0x20 : 0) | (h.coefTable & 3) << 3 |
                                 (h.ltp ? 0x04 : 0) | ((h.maxOrder >> 8) & 3));
  out[19] = static_cast<uint8_t>(h.maxOrder);
  out[20] = static_cast<uint8_t>(BlockSwitchingCode(h.bsLevel) << 6 | (h.bgmc ? 0x20 : 0) |
                                 (h.sbPart ? 0x10 : 0) | (h.jointStereo ? 0x08 : 0) | (h.mcCoding ? 0x04 : 0) |
                                 (h.chanConfig ? 0x02 : 0) | (h.chanSort ? 0x01 : 0));
  out[21] = static_cast<uint8_t>((h.crcEnabled ? 0x80 : 0) | (h.rlsLms ? 0x40 : 0) | (h.auxData ? 0x01 : 0));
  size_t pos = kFixedHeaderBytes;
  if (h.chanConfig) {
    out[pos++] = static_cast<uint8_t>(h.chanConfigInfo >> 8);
    out[pos++] = static_cast<uint8_t>(h.chanConfigInfo);
  }
  if (h.chanSort) {
    const unsigned b = static_cast<unsigned>(ChannelIndexBits(h.channels));
    BitWriter w;
    InitBits(out + pos, room - pos, 1, w);
    // Missing positions are written as 0, so the table keeps the length a reader computes from the
    // channel count.
    for (uint32_t c = 0; c < h.channels; ++c) PutBits(c < h.chanPos.size() ? h.chanPos[c] : 0, b, w);
    if (w.overflow) return 0;
    pos += FinishBits(w);
  }
  StoreU32BE(out + pos, h.headerSize);
  StoreU32BE(out + pos + 4, h.trailerSize);
  return pos + kSizeFieldsBytes;
}

// Needs 22 readable bytes and leaves `h` untouched on a wrong id. The channel configuration,
// channel table and two sizes are not filled in here.
bool UnpackFixedHeader(const uint8_t* in, StreamHeader& h) {
  if (LoadU32BE(in) != kAlsId) return false;
  h.sampFreq = LoadU32BE(in + 4);
  h.samples = LoadU32BE(in + 8);
  h.channels = (uint32_t(in[12]) << 8 | in[13]) + 1;
  h.fileType = in[14] >> 5;
  h.resolution = (((in[14] >> 2) & 7) + 1) * 8;
  h.floating = (in[14] & 0x02) != 0;
  h.msbFirst = (in[14] & 0x01) != 0;
  h.frameLength = (uint32_t(in[15]) << 8 | in[16]) + 1;
  h.randomAccess = in[17];
  h.raFlag = in[18] >> 6;
  h.adaptOrder = (in[18] & 0x20) != 0;
  h.coefTable = (in[18] >> 3) & 3;
  h.ltp = (in[18] & 0x04) != 0;
  h.maxOrder = static_cast<uint16_t>((in[18] & 3) << 8 | in[19]);
  h.bsLevel = BlockSwitchingLevel(in[20] >> 6);
  h.bgmc = (in[20] & 0x20) != 0;
  h.sbPart = (in[20] & 0x10) != 0;
  h.jointStereo = (in[20] & 0x08) != 0;
  h.mcCoding = (in[20] & 0x04) != 0;
  h.chanConfig = (in[20] & 0x02) != 0;
  h.chanSort = (in[20] & 0x01) != 0;
  h.crcEnabled = (in[21] & 0x80) != 0;
  h.rlsLms = (in[21] & 0x40) != 0;
  h.auxData = (in[21] & 0x01) != 0;
  return true;
}

// `h.channels` must already be set, since it fixes both entry width and count.
void UnpackChannelTable(const uint8_t* in, size_t size, StreamHeader& h) {
  const unsigned b = static_cast<unsigned>(ChannelIndexBits(h.channels));
  BitReader r;
  InitBits(in, size, r);
  h.chanPos.resize(h.channels);
  for (uint32_t c = 0; c < h.channels; ++c) h.chanPos[c] = GetBits(b, r);
}

int64_t FrameCount(int64_t samples, int64_t frameLength) {
  if (samples <= 0 || frameLength <= 0) return 0;
  // Rounding up by remainder avoids overflow from adding to `samples`: 5000 samples at 2048 give 2
  // + 1 = 3 frames, the last one 904 long.
  return samples / frameLength + (samples % frameLength ? 1 : 0);
}

int64_t LastFrameLength(int64_t samples, int64_t frameLength) {
  if (frameLength <= 0) return 0;
  const int64_t rest = samples % frameLength;
  return rest ? rest : frameLength;
}

int64_t MinimumFrameBytes(const StreamHeader& h) {
  // A float section: its 32-bit length and at least the byte with the
  // multiplier-present bit.
  const int64_t floating = h.floating ? 5 : 0;
  const int64_t c = h.channels;
  // Tested first, so RLS-LMS takes precedence when multi-channel coding is also set.
  if (h.rlsLms) return c + floating;
  const int64_t bs = h.bsLevel ? BsInfoBytes(h.bsLevel) : 0;
  if (h.mcCoding) return c + bs + (h.jointStereo ? 1 : 0) + floating;
  // Five channels with joint stereo form two pairs and a single, hence 3 fields.
  const int64_t fields = h.jointStereo && c > 1 ? c / 2 + c % 2 : c;
  return c + fields * bs + floating;
}

int64_t RandomAccessUnitCount(int64_t frames, int distance) {
  if (distance <= 0) return 0;
  const int64_t units = frames / distance;
  if (units > kMaxRandomAccessUnits) return -1;
  return units + (frames % distance ? 1 : 0);
}
