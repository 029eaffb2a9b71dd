/*
 * Moves the joint bit, extension flags and parameter groups between a bit stream and a parameter
 * set. One template walks the layout in both directions: the writer's Field emits the value it is
 * handed, the reader's replaces it. A group may depend on values an earlier group has just stored,
 * so their order is part of the format.
 */
#include "tools/rlslms_fields.h"

#include "tools/rlslms_tables.h"

namespace {

struct FieldWriter {
  static constexpr bool kReading = false;
  BitWriter& w;
  void Field(uint32_t& v, unsigned bits) { PutBits(v & ((1u << bits) - 1u), bits, w); }
};

struct FieldReader {
  static constexpr bool kReading = true;
  BitReader& r;
  void Field(uint32_t& v, unsigned bits) { v = GetBits(bits, r); }
};

template <class Io>
void Fields(Io& io, uint32_t& joint, uint32_t& present, uint32_t& flags, RlsLmsParams& p) {
  io.Field(joint, 1);
  io.Field(present, 1);
  if (!present) return;
  io.Field(flags, 3);
  if (flags & 1) {
    // Scaled to fit the fields: an RLS order of 16 and 5 stages travel as 8 and 3, and are read
    // back as 2 * 8 and 3 + 2.
    uint32_t rls = static_cast<uint32_t>(p.order[1] / 2), count = static_cast<uint32_t>(p.stageCount - 2);
    io.Field(rls, 4);
    io.Field(count, 3);
    if (Io::kReading) {
      p.order[0] = 1;
      p.order[1] = static_cast<int16_t>(2 * rls);
      p.stageCount = static_cast<int16_t>(count + 2);
    }
    // When reading, the bound is the stage count just stored, and Field overwrites the code looked
    // up from the old order.
    for (int k = 2; k < p.stageCount; ++k) {
      uint32_t code = static_cast<uint32_t>(LmsOrderCode(p.order[k]));
      io.Field(code, 5);
      if (Io::kReading) p.order[k] = LmsOrderTable[code];
    }
  }
  if ((flags & 2) && p.order[1] != 0) {
    uint32_t ra = static_cast<uint32_t>(p.lambdaRa), normal = static_cast<uint32_t>(p.lambdaNormal);
    io.Field(ra, 10);
    io.Field(normal, 10);
    if (Io::kReading) {
      p.lambdaRa = static_cast<int16_t>(ra);
      p.lambdaNormal = static_cast<int16_t>(normal);
    }
  }
  if (flags & 4) {
    for (int k = 2; k < p.stageCount; ++k) {
      uint32_t code = static_cast<uint32_t>(LmsMuCode(p.mu[k]));
      io.Field(code, 5);
      if (Io::kReading) p.mu[k] = LmsMuTable[code];
    }
    // The division truncates, so a positive sigma between two multiples of the unit is read back
    // as the lower one.
    uint32_t step = static_cast<uint32_t>(p.sigma / kRlsLmsSigmaUnit);
    io.Field(step, 3);
    if (Io::kReading) p.sigma = static_cast<int32_t>(step) * kRlsLmsSigmaUnit;
  }
}

}  // namespace

void WriteRlsLmsFields(uint8_t jointBit, uint8_t extensionFlags, const RlsLmsParams& params, BitWriter& w) {
  FieldWriter io{w};
  uint32_t joint = jointBit & 1u, present = extensionFlags != 0, flags = extensionFlags & 7u;
  RlsLmsParams p = params;
  Fields(io, joint, present, flags, p);
}

RlsLmsBlockFields ReadRlsLmsFields(BitReader& r, RlsLmsParams& active) {
  FieldReader io{r};
  uint32_t joint = 0, present = 0, flags = 0;
  Fields(io, joint, present, flags, active);
  RlsLmsBlockFields f;
  f.jointBit = static_cast<uint8_t>(joint);
  f.extensionPresent = present != 0;
  f.extensionFlags = static_cast<uint8_t>(flags);
  return f;
}
