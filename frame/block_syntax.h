#pragma once
#include <cstddef>
#include <cstdint>

#include "core/residual_params.h"
#include "frame/block_info.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"
#include "tools/mcc_entry.h"

// One block of one channel: zero block (1 byte), constant block (1 byte and
// the value), or normal block (bit-packed parameters, coefficients, the
// long-term prediction fields where the stream has them, and residual); in a
// multi-channel frame every kind ends with the channel's entry list. Always
// ending on a byte boundary. Writer and parser live side by side so that each
// syntax element has one definition.

// First-byte tests that tell a block's kind without parsing it.
inline bool IsNormalBlockByte(uint8_t b) { return b >= 128; }
inline bool IsDifferenceBlockByte(uint8_t b) { return b >= 192 || (b < 128 && (b & 0x20)); }

// Whether a constant block can carry value v: its const_val field holds
// W_int bits, and the difference of two full-scale channels may need one more.
inline bool ConstValueFits(const FrameConfig& cfg, int32_t v) {
  if (cfg.intResolution >= 32) return true;
  const int32_t half = int32_t(1) << (cfg.intResolution - 1);
  return v >= -half && v < half;
}

// Width in bits of the opt_order field for a block of n samples.
int OrderFieldBits(int maxOrder, int n);

// Number of first residuals a random-access block carries before its
// sub-blocks: min(order, 3).
inline int FirstResidualCount(int order) { return order < 3 ? order : 3; }

// Worst-case bytes a block of n samples may need for this stream; buffers of
// this size hold every block the encoder normally produces (WriteBlock reports
// the rare larger one instead of overrunning).
size_t BlockBufferBound(const FrameConfig& cfg, int n);

// Writes the block described by `info` (n samples of info.residual; raBlock:
// first block of a random-access frame) into out[0..cap), js_block from
// info.difference, the LTP fields from info.ltp (streams with LTP), the
// RLS-LMS fields from info.rlsLms and info.rlsLmsParams (RLS-LMS streams,
// whose blocks have no order and coefficients and count as order 10), and in
// a multi-channel frame the block's entry list mccList at its end, for
// channel mccChannel (null in other frames).
// params: null to choose the residual's code parameters here, else those
// SizeBlock chose for this same block. Returns the byte count, or -1 when
// `cap` was too small (grow the buffer and call again).
int64_t WriteBlock(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock,
                   uint8_t* out, size_t cap, const MccEntryList* mccList = nullptr, int mccChannel = 0,
                   const ResidualParams* params = nullptr);

// WriteBlock into dst (its contents replaced), the buffer grown until the
// block fits; returns its size in bytes. Throws std::bad_alloc when memory
// runs out.
int64_t WriteBlockInto(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, ByteBuffer& dst,
                       const MccEntryList* mccList = nullptr, int mccChannel = 0,
                       const ResidualParams* params = nullptr);

// The byte count WriteBlock returns for the same block, found without coding
// the residual: its codes are counted, the other fields written to
// scratch[0..cap). The code parameters chosen go to *params (if not null) for
// the WriteBlock that follows. -1 when `cap` was too small for the fields
// (grow and call again).
int64_t SizeBlock(const FrameConfig& cfg, const BlockInfo& info, int n, bool raBlock, uint8_t* scratch,
                  size_t cap, const MccEntryList* mccList = nullptr, int mccChannel = 0,
                  ResidualParams* params = nullptr);

// Why a block whose bytes were all there cannot be used.
enum class BlockFault : uint8_t {
  kNone,
  kLtpFields,  // long-term prediction codes no encoder writes: the block is damaged
  kMccList,    // an entry list the decoder refuses (ReadMccEntries): an invalid bit stream
};

// Parses one block of n samples from data[0..avail) into `info` (js_block,
// order, PARCOR indices and their fixed-point values, shift, constant, LTP
// fields; the residual of a normal block into info.residual, which must hold
// n entries). In RLS-LMS streams the RLS-LMS fields go to info.rlsLms, their
// extension groups applied to info.rlsLmsParams, which must hold the active
// set before the call. In a multi-channel frame the entry list at the end of
// the block goes into *mccList for channel mccChannel.
// Returns the bytes the block occupies. `overrun` is set when the block seemed
// to extend past `avail` (damaged data, or a window that was too short);
// `fault` tells why a block read in full is unusable.
size_t ParseBlock(const FrameConfig& cfg, const uint8_t* data, size_t avail, int n, bool raBlock,
                  BlockInfo& info, bool& overrun, BlockFault& fault, MccEntryList* mccList = nullptr,
                  int mccChannel = 0);
