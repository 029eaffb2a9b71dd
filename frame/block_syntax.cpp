#include "frame/block_syntax.h"

#include <algorithm>

#include "core/bgmc.h"
#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/parcor.h"
#include "core/parcor_coding.h"
#include "core/residual_params.h"
#include "core/rice.h"
#include "tools/ltp_syntax.h"
#include "tools/mcc_syntax.h"
#include "tools/rlslms_fields.h"

namespace {

int BitLength(uint32_t v) {
  int b = 0;
  while (v) {
    ++b;
    v >>= 1;
  }
  return b;
}

int ClampParam(int32_t k) { return k < 0 ? 0 : (k > 31 ? 31 : k); }

int Log2SubBlocks(int s) { return s >= 8 ? 3 : s >= 4 ? 2 : s >= 2 ? 1 : 0; }

// Sub-block count field: 2 bits with BGMC and sub-block partitioning, one bit
// with either, none without both.
void WriteSubBlockCount(const FrameConfig& cfg, int subBlocks, BitWriter& w) {
  if (cfg.bgmc && cfg.sbPart)
    PutBits(static_cast<uint32_t>(Log2SubBlocks(subBlocks)), 2, w);
  else if (cfg.bgmc || cfg.sbPart)
    PutBits(subBlocks == 4 ? 1u : 0u, 1, w);
}

int ReadSubBlockCount(const FrameConfig& cfg, BitReader& r) {
  if (cfg.bgmc && cfg.sbPart) return 1 << GetBits(2, r);
  if (cfg.bgmc || cfg.sbPart) return GetBits(1, r) ? 4 : 1;
  return 1;
}

// Code parameters: the first in full, the others as differences. Rice uses
// k itself; BGMC the combined value 16 s + sx.
void WriteParams(const FrameConfig& cfg, const ResidualParams& p, BitWriter& w) {
  const bool wide = cfg.resolution > 16;
  if (!cfg.bgmc) {
    PutBits(static_cast<uint32_t>(p.s[0]), wide ? 5 : 4, w);
    for (int i = 1; i < p.subBlocks; ++i) RicePut(p.s[i] - p.s[i - 1], 0, w);
  } else {
    int32_t prev = 16 * p.s[0] + p.sx[0];
    PutBits(static_cast<uint32_t>(prev), wide ? 9 : 8, w);
    for (int i = 1; i < p.subBlocks; ++i) {
      const int32_t c = 16 * p.s[i] + p.sx[i];
      RicePut(c - prev, 2, w);
      prev = c;
    }
  }
}

void ReadParams(const FrameConfig& cfg, int subBlocks, ResidualParams& p, BitReader& r) {
  const bool wide = cfg.resolution > 16;
  p.subBlocks = subBlocks;
  if (!cfg.bgmc) {
    int32_t k = static_cast<int32_t>(GetBits(wide ? 5 : 4, r));
    p.s[0] = k;
    p.sx[0] = 0;
    for (int i = 1; i < subBlocks; ++i) {
      k = ClampParam(k + RiceGet(0, r));
      p.s[i] = k;
      p.sx[i] = 0;
    }
  } else {
    const int32_t limit = wide ? 511 : 255;
    int32_t c = static_cast<int32_t>(GetBits(wide ? 9 : 8, r));
    p.s[0] = c >> 4;
    p.sx[0] = c & 15;
    for (int i = 1; i < subBlocks; ++i) {
      c += RiceGet(2, r);
      c = c < 0 ? 0 : (c > limit ? limit : c);
      p.s[i] = c >> 4;
      p.sx[i] = c & 15;
    }
  }
}

// First residuals of a random-access block: e[0] at W - 4, e[1] at k + 3 and
// e[2] at k + 1 (capped at 31), as many as min(order, 3).
void WriteFirstResiduals(const FrameConfig& cfg, const int32_t* e, int count, int k0, BitWriter& w) {
  if (count >= 1) RicePut(e[0], static_cast<unsigned>(cfg.resolution - 4), w);
  if (count >= 2) RicePut(e[1], static_cast<unsigned>(std::min(k0 + 3, 31)), w);
  if (count >= 3) RicePut(e[2], static_cast<unsigned>(std::min(k0 + 1, 31)), w);
}

void ReadFirstResiduals(const FrameConfig& cfg, int32_t* e, int count, int k0, BitReader& r) {
  if (count >= 1) e[0] = RiceGet(static_cast<unsigned>(cfg.resolution - 4), r);
  if (count >= 2) e[1] = RiceGet(static_cast<unsigned>(std::min(k0 + 3, 31)), r);
  if (count >= 3) e[2] = RiceGet(static_cast<unsigned>(std::min(k0 + 1, 31)), r);
}

int ConstBytes(const FrameConfig& cfg) { return cfg.intResolution / 8; }

// The order the first residuals and long-term prediction go by: the block's
// own, or the fixed one of an RLS-LMS block, which carries none.
int BlockOrder(const FrameConfig& cfg, int optOrder) { return cfg.rlsLms ? kRlsLmsBlockOrder : optOrder; }

MccSyntax MccSyntaxOf(const FrameConfig& cfg) { return MccSyntaxFor(cfg.channels, cfg.sampleRate); }

// Whether a block has fields after its residual: the RLS-LMS fields, the
// multi-channel entry list (mccList: the block's list in a multi-channel
// frame, else null).
bool HasTrailingFields(const FrameConfig& cfg, const MccEntryList* mccList) { return cfg.rlsLms || mccList; }

// Fields of the coding tools that follow a block's residual, in zero and
// constant blocks too: the RLS-LMS fields, then the entry list.
void WriteTrailingFields(const FrameConfig& cfg, const BlockInfo& info, const MccEntryList* mccList, int mccChannel,
                         BitWriter& w) {
  if (cfg.rlsLms) WriteRlsLmsFields(info.rlsLms.jointBit, info.rlsLms.extensionFlags, info.rlsLmsParams, w);
  if (mccList) WriteMccEntries(*mccList, mccChannel, MccSyntaxOf(cfg), w);
}

// The parser's side: the RLS-LMS fields, their groups applied to
// info.rlsLmsParams, and the entry list (a list the decoder refuses is a
// fault).
void ReadTrailingFields(const FrameConfig& cfg, BlockInfo& info, MccEntryList* mccList, int mccChannel, BitReader& r,
                        BlockFault& fault) {
  if (cfg.rlsLms) info.rlsLms = ReadRlsLmsFields(r, info.rlsLmsParams);
  if (mccList && ReadMccEntries(r, mccChannel, MccSyntaxOf(cfg), *mccList) != kMccOk && fault == BlockFault::kNone)
    fault = BlockFault::kMccList;
}

// const_val of a constant block whose kind byte is data[0]; returns its byte
// count.
size_t ParseConstValue(const FrameConfig& cfg, const uint8_t* data, size_t avail, BlockInfo& info, bool& overrun) {
  const int bytes = ConstBytes(cfg);
  if (avail < static_cast<size_t>(1 + bytes)) overrun = true;
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | (static_cast<size_t>(1 + i) < avail ? data[1 + i] : 0);
  int32_t value;
  if (bytes == 1)
    value = static_cast<int32_t>(v) - 128;
  else if (bytes < 4)
    value = static_cast<int32_t>(v << (32 - 8 * bytes)) >> (32 - 8 * bytes);
  else
    value = static_cast<int32_t>(v);
  info.blockType = kBlockConstant;
  info.constValue = value;
  return static_cast<size_t>(bytes);
}

// Zero and constant blocks: the kind byte and the value bytes, then the
// trailing fields from the byte after them.
int64_t WriteShortBlock(const FrameConfig& cfg, const BlockInfo& info, const MccEntryList* mccList, int mccChannel,
                        uint8_t* out, size_t cap) {
  const bool constant = info.blockType == kBlockConstant;
  const int bytes = constant ? ConstBytes(cfg) : 0;
  if (cap < static_cast<size_t>(1 + bytes)) return -1;
  out[0] = static_cast<uint8_t>((constant ? 0x40 : 0) | (info.difference ? 0x20 : 0));
  const uint32_t v = static_cast<uint32_t>(info.constValue) + (bytes == 1 ? 128u : 0u);
  for (int i = 0; i < bytes; ++i) out[1 + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
  if (!HasTrailingFields(cfg, mccList)) return 1 + bytes;
  BitWriter w;
  InitBits(out + 1 + bytes, cap - static_cast<size_t>(1 + bytes), 1, w);
  WriteTrailingFields(cfg, info, mccList, mccChannel, w);
  if (w.overflow) return -1;
  return 1 + bytes + static_cast<int64_t>(FinishBits(w));
}

}  // namespace

int OrderFieldBits(int maxOrder, int n) {
  int m = maxOrder;
  const int limit = n >> 3;
  if (m >= limit) m = limit - 1;
  if (m < 1) m = 1;
  return BitLength(static_cast<uint32_t>(m));
}

size_t BlockBufferBound(const FrameConfig& cfg, int n) {
  return static_cast<size_t>(cfg.resolution / 8 + 10) * static_cast<size_t>(n) +
         static_cast<size_t>(cfg.maxOrder) * 4 + 1036;
}

namespace {

// A normal block up to its residual: the kind bits, the code parameters
// (chosen here, or those given, into p), shift, order, coefficients, the LTP fields and the
// first residuals. coded: the residuals the first-residual codes cover.
void WriteNormalHead(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, const ResidualParams* given,
                     BitWriter& w, ResidualParams& p, int& coded) {
  PutBits(1, 1, w);  // block_type: normal
  PutBits(info.difference ? 1u : 0u, 1, w);

  const int order = BlockOrder(cfg, info.optOrder);
  const int first = raBlock ? FirstResidualCount(order) : 0;
  coded = std::min(first, n);
  const int32_t* e = info.residual;

  if (given)
    p = *given;
  else if (cfg.bgmc)
    ChooseBgmcParams(e, n, coded, cfg.intResolution, cfg.resolution, p);
  else
    ChooseRiceParams(e, n, coded, cfg.intResolution, p);

  WriteSubBlockCount(cfg, p.subBlocks, w);
  WriteParams(cfg, p, w);

  PutBits(info.shift ? 1u : 0u, 1, w);
  if (info.shift) PutBits(static_cast<uint32_t>(info.shift - 1), 4, w);

  if (!cfg.rlsLms) {
    if (cfg.adaptiveOrder) PutBits(static_cast<uint32_t>(order), OrderFieldBits(cfg.maxOrder, n), w);
    WriteParcorIndices(info.quantCoef.data(), cfg.adaptiveOrder ? order : cfg.maxOrder,
                       cfg.coefTable, w);
  }
  if (cfg.ltp) WriteLtpParams(info.ltp, cfg.sampleRate, w);

  // A block shorter than its first-residual count still carries the full
  // count; the missing values are coded as 0.
  int32_t firstVals[3] = {0, 0, 0};
  for (int i = 0; i < coded; ++i) firstVals[i] = e[i];
  WriteFirstResiduals(cfg, firstVals, first, ClampParam(p.s[0]), w);
}

// A block whose residual goes to `residual(e, coded, p, w)`, which either
// codes it into w and returns 0 or counts it and returns its bits. The other
// fields are written to out[0..cap) (their lengths do not depend on where
// they start); returns the block's bytes, or -1 when `cap` was too small.
// The code parameters: `given`, or chosen here; they go to *chosen.
template <typename Residual>
int64_t CodeBlock(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, uint8_t* out, size_t cap,
                  const MccEntryList* mccList, int mccChannel, const ResidualParams* given, ResidualParams* chosen,
                  Residual&& residual) {
  // js_block is bit 5 of a zero or constant block's byte, bit 6 of a normal block.
  if (info.blockType == kBlockZero || info.blockType == kBlockConstant)
    return WriteShortBlock(cfg, info, mccList, mccChannel, out, cap);
  BitWriter w;
  InitBits(out, cap, 1, w);
  ResidualParams p;
  int coded;
  WriteNormalHead(cfg, info, n, raBlock, given, w, p, coded);
  if (chosen) *chosen = p;
  const uint64_t counted = residual(info.residual, coded, p, w);
  WriteTrailingFields(cfg, info, mccList, mccChannel, w);
  if (w.overflow) return -1;
  return static_cast<int64_t>((BitsWritten(w) + counted + 7) / 8);
}

}  // namespace

int64_t WriteBlock(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock,
                   uint8_t* out, size_t cap, const MccEntryList* mccList, int mccChannel,
                   const ResidualParams* params) {
  return CodeBlock(cfg, info, n, raBlock, out, cap, mccList, mccChannel, params, nullptr,
                   [&](const int32_t* e, int coded, const ResidualParams& p, BitWriter& w) -> uint64_t {
                     if (cfg.bgmc) {
                       BgmcEncodeBlock(e, coded, p.s, p.sx, n, p.subBlocks, w);
                     } else {
                       const int len = n / p.subBlocks;
                       RicePutBlock(e + coded, static_cast<unsigned>(p.s[0]), std::max(0, len - coded), w);
                       for (int i = 1; i < p.subBlocks; ++i)
                         RicePutBlock(e + i * len, static_cast<unsigned>(p.s[i]), len, w);
                     }
                     return 0;
                   });
}

int64_t SizeBlock(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, uint8_t* scratch,
                  size_t cap, const MccEntryList* mccList, int mccChannel, ResidualParams* params) {
  return CodeBlock(cfg, info, n, raBlock, scratch, cap, mccList, mccChannel, nullptr, params,
                   [&](const int32_t* e, int coded, const ResidualParams& p, BitWriter&) -> uint64_t {
                     if (cfg.bgmc) return BgmcBlockBits(e, coded, p.s, p.sx, n, p.subBlocks);
                     const int len = n / p.subBlocks;
                     uint64_t bits =
                         RiceBlockBits(e + coded, static_cast<unsigned>(p.s[0]), std::max(0, len - coded));
                     for (int i = 1; i < p.subBlocks; ++i)
                       bits += RiceBlockBits(e + i * len, static_cast<unsigned>(p.s[i]), len);
                     return bits;
                   });
}

int64_t WriteBlockInto(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, ByteBuffer& dst,
                       const MccEntryList* mccList, int mccChannel, const ResidualParams* params) {
  dst.Clear();
  size_t cap = BlockBufferBound(cfg, n);
  for (;;) {
    const int64_t r = WriteBlock(cfg, info, n, raBlock, dst.Reserve(cap), cap, mccList, mccChannel, params);
    if (r >= 0) {
      dst.Commit(static_cast<size_t>(r));
      return r;
    }
    cap *= 2;
  }
}

size_t ParseBlock(const FrameConfig& cfg, const uint8_t* data, size_t avail, int n, bool raBlock,
                  BlockInfo& info, bool& overrun, BlockFault& fault, MccEntryList* mccList, int mccChannel) {
  overrun = false;
  fault = BlockFault::kNone;
  info.ltp = LtpParams{};
  const uint8_t b0 = avail ? data[0] : 0;
  if (avail == 0) overrun = true;
  info.difference = IsDifferenceBlockByte(b0);
  if (!IsNormalBlockByte(b0)) {
    size_t used = 1;
    if (b0 < 64) {
      info.blockType = kBlockZero;
      info.constValue = 0;
    } else {
      used += ParseConstValue(cfg, data, avail, info, overrun);
    }
    if (!HasTrailingFields(cfg, mccList)) return used;
    if (avail <= used) overrun = true;
    BitReader r;
    InitBits(data + std::min(used, avail), avail - std::min(used, avail), r);
    ReadTrailingFields(cfg, info, mccList, mccChannel, r, fault);
    overrun = overrun || r.overrun;
    return used + FinishBits(r);
  }

  info.blockType = kBlockNormal;
  BitReader r;
  InitBits(data, avail, r);
  SkipBits(2, r);  // block_type and js_block (known from the first byte)

  ResidualParams p;
  ReadParams(cfg, ReadSubBlockCount(cfg, r), p, r);

  info.shift = GetBits(1, r) ? static_cast<uint16_t>(GetBits(4, r) + 1) : 0;

  int order = 0;
  if (!cfg.rlsLms) {
    if (cfg.adaptiveOrder) {
      order = static_cast<int>(GetBits(OrderFieldBits(cfg.maxOrder, n), r));
      if (order > cfg.maxOrder) order = cfg.maxOrder;  // only a damaged block says more
    } else {
      order = cfg.maxOrder;
    }
    ReadParcorIndices(info.quantCoef.data(), order, cfg.coefTable, r);
    for (int m = 1; m <= order; ++m) info.parcor[m - 1] = ParcorValue(m, info.quantCoef[m - 1]);
  }
  info.optOrder = static_cast<uint16_t>(BlockOrder(cfg, order));
  // Codes no encoder writes (a gain outside -8..8, an index past the table)
  // are damage, found here even in a stream without CRC.
  if (cfg.ltp && !ReadLtpParams(r, cfg.sampleRate, info.ltp)) fault = BlockFault::kLtpFields;

  int32_t* e = info.residual;
  const int first = raBlock ? FirstResidualCount(info.optOrder) : 0;
  const int coded = std::min(first, n);
  int32_t firstVals[3] = {0, 0, 0};
  ReadFirstResiduals(cfg, firstVals, first, ClampParam(p.s[0]), r);
  for (int i = 0; i < coded; ++i) e[i] = firstVals[i];

  if (cfg.bgmc) {
    BgmcDecodeBlock(e, coded, p.s, p.sx, n, p.subBlocks, r);
  } else {
    const int len = n / p.subBlocks;
    RiceGetBlock(e + coded, static_cast<unsigned>(ClampParam(p.s[0])), std::max(0, len - coded), r);
    for (int i = 1; i < p.subBlocks; ++i)
      RiceGetBlock(e + i * len, static_cast<unsigned>(ClampParam(p.s[i])), len, r);
    // A damaged sub-block count may leave the tail of the block uncovered.
    for (int i = len * p.subBlocks; i < n; ++i) e[i] = 0;
  }
  ReadTrailingFields(cfg, info, mccList, mccChannel, r, fault);
  overrun = overrun || r.overrun;
  return FinishBits(r);
}
