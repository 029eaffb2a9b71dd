/*
 * Writes and reads one frame's float section as a bit stream. WriteChannel lays a channel's raw
 * words, then its differences, out as bytes in the scratch buffers, and WriteBlock tries them
 * through MLZ and keeps the shorter form. ReadFloatFrame takes the fields in the same order and
 * works out from the integer parts which samples are raw and how wide each difference is, since
 * the stream does not say. Both sides advance the same channel state and one shared dictionary, so
 * channels and blocks must keep their order.
 */
#include "float/float_section.h"

#include <cstdio>

namespace {

void CopyBits(const uint8_t* src, uint64_t bits, BitWriter& w) {
  BitReader r;
  InitBits(src, static_cast<size_t>((bits + 7) / 8), r);
  while (bits) {
    // The last step takes what is left: 70 bits go as 32, 32 and 6.
    const unsigned k = bits < 32 ? static_cast<unsigned>(bits) : 32u;
    PutBits(GetBits(k, r), k, w);
    bits -= k;
  }
}

// Writes a data block: flag 1 and MLZ codes when they are fewer bits than the
// plain form, else flag 0 and the plain form (and the dictionary untouched).
template <class Plain>
void WriteBlock(int nbytes, uint64_t plainBits, bool mlz, MlzCoder& coder, FloatScratch& s, BitWriter& w,
                Plain writePlain) {
  if (mlz) {
    // Encoding changes the dictionary, and a reader given the plain form never repeats those
    // changes, so they must be undone when the plain form wins, as it does on a tie.
    coder.SaveState();
    BitWriter cw;
    InitBits(s.codes.data(), s.codes.size(), 1, cw);
    const uint64_t bits = coder.Encode(s.bytes.data(), s.valid.data(), nbytes, plainBits, cw);
    if (bits < plainBits) {
      PutBits(1, 1, w);
      CopyBits(s.codes.data(), bits, w);
      return;
    }
    coder.RestoreState();
  }
  PutBits(0, 1, w);
  writePlain();
}

inline int BytesOfBits(int j) { return (j + 7) / 8; }

// A difference of j bits left-aligned in its bytes, the last one with
// j - 8 (bytes - 1) valid bits.
int PutDifferenceBytes(uint32_t v, int j, uint8_t* bytes, uint8_t* valid) {
  const int nb = BytesOfBits(j);
  // For j = 13 and v = 0x1ABC, two bytes are needed: shifted up by 3 the value is 0xD5E0, giving
  // 0xD5 and 0xE0 with 8 and 5 valid bits.
  const uint32_t aligned = v << (8 * nb - j);
  for (int b = 0; b < nb; ++b) {
    bytes[b] = static_cast<uint8_t>(aligned >> (8 * (nb - 1 - b)));
    valid[b] = 8;
  }
  if (nb) valid[nb - 1] = static_cast<uint8_t>(j - 8 * (nb - 1));
  return nb;
}

void WriteChannel(const FloatChannelFrame& c, int n, bool present, FloatChannelState& cs, bool mlz, MlzCoder& coder,
                  FloatScratch& s, BitWriter& w) {
  const uint32_t a = SentMultiplier(c.acf);
  if (present) {
    // Both are compared as sent, so a step from 0 to 1.0f is no change.
    const bool changed = a != SentMultiplier(cs.acf);
    PutBits(changed ? 1u : 0u, 1, w);
    // The exponent is implied: the reader puts these bits under that of 1.0f.
    if (changed) PutBits(a & kMantissaMask, kMultiplierBits, w);
  }
  int raws = 0;
  // Stays false when all raw words are zero; their block is then left out, as the reader presets
  // the slots to 0. A -0.0 is 0x80000000 and does need the block.
  bool rawWords = false;
  for (int i = 0; i < n; ++i)
    if (c.room[static_cast<size_t>(i)] == kRawRoom) {
      ++raws;
      rawWords = rawWords || c.slot[static_cast<size_t>(i)] != 0;
    }
  PutBits(static_cast<uint32_t>(c.byteCount), kByteCountBits, w);
  PutBits(rawWords ? 1u : 0u, 1, w);
  const bool shiftChanged = c.shiftCode != cs.shiftCode;
  PutBits(shiftChanged ? 1u : 0u, 1, w);
  if (shiftChanged) PutBits(static_cast<uint32_t>(c.shiftCode), kShiftCodeBits, w);

  if (rawWords) {
    int nb = 0;
    for (int i = 0; i < n; ++i) {
      if (c.room[static_cast<size_t>(i)] != kRawRoom) continue;
      const uint32_t v = c.slot[static_cast<size_t>(i)];
      for (int b = 0; b < 4; ++b, ++nb) {
        s.bytes[static_cast<size_t>(nb)] = static_cast<uint8_t>(v >> (24 - 8 * b));
        s.valid[static_cast<size_t>(nb)] = 8;
      }
    }
    WriteBlock(nb, 32u * static_cast<uint64_t>(raws), mlz, coder, s, w, [&] {
      for (int i = 0; i < n; ++i)
        if (c.room[static_cast<size_t>(i)] == kRawRoom) PutBits(c.slot[static_cast<size_t>(i)], 32, w);
    });
  }

  // With a byte count of 0 every difference is 0, so the block and its flag are left out.
  if (c.byteCount) {
    const bool mult = HasMultiplier(a);
    int nb = 0;
    uint64_t plain = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t room = c.room[static_cast<size_t>(i)];
      if (room == kRawRoom) continue;
      const int j = DifferenceBits(room, c.byteCount, mult);
      plain += static_cast<uint64_t>(j);
      nb += PutDifferenceBytes(c.slot[static_cast<size_t>(i)], j, &s.bytes[static_cast<size_t>(nb)],
                               &s.valid[static_cast<size_t>(nb)]);
    }
    WriteBlock(nb, plain, mlz, coder, s, w, [&] {
      for (int i = 0; i < n; ++i) {
        const uint8_t room = c.room[static_cast<size_t>(i)];
        if (room == kRawRoom) continue;
        const int j = DifferenceBits(room, c.byteCount, mult);
        if (j) PutBits(c.slot[static_cast<size_t>(i)], static_cast<unsigned>(j), w);
      }
    });
  }
  // The changed flags compare with the last frame's values, so the state may move on only now.
  cs.acf = c.acf;
  cs.partial = c.partial;
  cs.shiftCode = c.shiftCode;
}

// Fills s.bytes with need bytes, or records both counts in st; the caller then gives up the frame
// with its later fields unread.
bool DecodeBlock(int need, MlzCoder& coder, FloatScratch& s, BitReader& r, FloatStatus& st) {
  const MlzCoder::DecodeResult res = coder.Decode(s.bytes.data(), need, r);
  if (res.bytes == need) return true;
  st.ok = false;
  st.produced = res.bytes;
  st.expected = need;
  return false;
}

}  // namespace

void FloatScratch::Init(int frameLength) {
  const size_t n = static_cast<size_t>(frameLength > 0 ? frameLength : 0);
  // A raw word takes four bytes, a difference at most three, and a block holds one kind, so four
  // bytes per sample hold either.
  bytes.assign(4 * n + 8, 0);
  valid.assign(4 * n + 8, 0);
  codes.assign(4 * n + 16, 0);
}

std::string FloatErrorText(const FloatStatus& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " ERR(%d,%d)\n", s.produced, s.expected);
  return buf;
}

size_t FloatSectionCapacity(int channels, int n) {
  // A sample sits in one block only, with 32 bits if raw and fewer as a difference, and MLZ codes
  // are used only when shorter, so 32 bits per sample bound the data.
  const uint64_t bits = 1 + static_cast<uint64_t>(channels) * (kChannelHeaderBits + 32u * static_cast<uint64_t>(n));
  return static_cast<size_t>((bits + 7) / 8 + 8);
}

void WriteFloatFrame(const FloatFrame& f, FloatState& st, bool mlz, FloatScratch& s, BitWriter& w) {
  const int channels = static_cast<int>(f.ch.size());
  bool present = false;
  for (const auto& c : f.ch) present = present || HasMultiplier(c.acf);
  PutBits(present ? 1u : 0u, 1, w);
  for (int c = 0; c < channels; ++c)
    WriteChannel(f.ch[static_cast<size_t>(c)], f.length, present, st.ch[static_cast<size_t>(c)], mlz, st.mlz, s, w);
}

// Nothing is resized here: the channels, their rooms and slots, the state and the scratch buffers
// must already fit the frame.
FloatStatus ReadFloatFrame(FloatFrame& f, FloatState& st, const int32_t* const* intParts, int n, FloatScratch& s,
                           BitReader& r) {
  FloatStatus status;
  f.length = n;
  const bool present = GetBits(1, r) != 0;
  if (!present)
    for (auto& cs : st.ch) cs.acf = kFloatOne;
  for (size_t ci = 0; ci < f.ch.size(); ++ci) {
    FloatChannelFrame& c = f.ch[ci];
    FloatChannelState& cs = st.ch[ci];
    const int32_t* ip = intParts[ci];
    uint32_t a = SentMultiplier(cs.acf);
    // The flag is in the stream only when a multiplier is present; testing that first keeps the
    // reader from taking a bit of the next field.
    if (present && GetBits(1, r)) a = kFloatOne | GetBits(kMultiplierBits, r);
    c.acf = cs.acf = a;
    c.byteCount = static_cast<int>(GetBits(kByteCountBits, r));
    const bool rawWords = GetBits(1, r) != 0;
    if (GetBits(1, r)) cs.shiftCode = static_cast<int>(GetBits(kShiftCodeBits, r));
    c.shiftCode = cs.shiftCode;

    int raws = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t room = IntPartRoom(ip[i]);
      c.room[static_cast<size_t>(i)] = room;
      c.slot[static_cast<size_t>(i)] = 0;
      if (room == kRawRoom) ++raws;
    }

    if (rawWords) {
      if (GetBits(1, r)) {
        if (!DecodeBlock(4 * raws, st.mlz, s, r, status)) return status;
        const uint8_t* b = s.bytes.data();
        for (int i = 0; i < n; ++i) {
          if (c.room[static_cast<size_t>(i)] != kRawRoom) continue;
          c.slot[static_cast<size_t>(i)] = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
          b += 4;
        }
      } else {
        for (int i = 0; i < n; ++i)
          if (c.room[static_cast<size_t>(i)] == kRawRoom) c.slot[static_cast<size_t>(i)] = GetBits(32, r);
      }
    }

    if (c.byteCount) {
      const bool mult = HasMultiplier(a);
      if (GetBits(1, r)) {
        int need = 0;
        for (int i = 0; i < n; ++i) {
          const uint8_t room = c.room[static_cast<size_t>(i)];
          // In the MLZ form each difference fills whole bytes: two of 13 bits need 4 bytes here,
          // but only 26 bits in the plain form.
          if (room != kRawRoom) need += BytesOfBits(DifferenceBits(room, c.byteCount, mult));
        }
        if (!DecodeBlock(need, st.mlz, s, r, status)) return status;
        const uint8_t* b = s.bytes.data();
        for (int i = 0; i < n; ++i) {
          const uint8_t room = c.room[static_cast<size_t>(i)];
          if (room == kRawRoom) continue;
          const int j = DifferenceBits(room, c.byteCount, mult);
          const int nb = BytesOfBits(j);
          uint32_t v = 0;
          for (int k = 0; k < nb; ++k) v = (v << 8) | *b++;
          // Drops the padding below the last valid bit: 0xD5E0 with j = 13 becomes 0x1ABC again.
          c.slot[static_cast<size_t>(i)] = v >> (8 * nb - j);
        }
      } else {
        for (int i = 0; i < n; ++i) {
          const uint8_t room = c.room[static_cast<size_t>(i)];
          if (room != kRawRoom) c.slot[static_cast<size_t>(i)] = GetBits(static_cast<unsigned>(DifferenceBits(room, c.byteCount, mult)), r);
        }
      }
    }
  }
  return status;
}
