#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rlslms_fields.h"
#include "tools/rlslms_run.h"
#include "tools/rlslms_tables.h"

namespace {

struct Bits {
  std::vector<uint8_t> buf = std::vector<uint8_t>(64, 0);
  BitWriter w;
  Bits() { InitBits(buf.data(), buf.size(), 1, w); }
  // The written bits as a string of 0 and 1.
  std::string Text() const {
    std::string s;
    for (uint64_t i = 0; i < BitsWritten(w); ++i) s += (buf[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
  }
};

std::string Field(uint32_t v, int bits) {
  std::string s;
  for (int i = bits - 1; i >= 0; --i) s += (v >> i) & 1 ? '1' : '0';
  return s;
}

// -z2 at 44.1 kHz: the first block of the first frame sends the whole set.
TEST(RlsLmsFields, FirstBlockOfMode2At44100) {
  RlsLmsEncoderRun run(2, 2, RlsLmsRateClass(44100), 16);
  run.BeginFrame(false);
  const RlsLmsFieldValues f = run.UnitFields().first;
  EXPECT_EQ(f.extensionFlags, 7);
  Bits b;
  WriteRlsLmsFields(f.jointBit, f.extensionFlags, run.Params(), b.w);
  const std::string want = Field(0, 1) + Field(1, 1) + Field(7, 3) +            // joint, present, flags
                           Field(6, 4) + Field(3, 3) +                          // RLS order 12, C = 5
                           Field(23, 5) + Field(19, 5) + Field(6, 5) +          // orders 256, 64, 8
                           Field(99, 10) + Field(999, 10) +                     // lambda_ra, lambda_normal
                           Field(22, 5) + Field(22, 5) + Field(22, 5) + Field(1, 3);  // mu 30, sigma 16777
  EXPECT_EQ(b.Text(), want);
  EXPECT_EQ(run.UnitFields().second.extensionFlags, 0);
}

// Every set the encoder can send comes back unchanged, and the reader stops
// exactly where the writer did (the multi-channel fields follow there).
TEST(RlsLmsFields, EverySetRoundTrips) {
  std::vector<RlsLmsParams> sets;
  for (int c = 0; c < kRlsLmsRateClasses; ++c)
    for (int m = 1; m <= kRlsLmsModes; ++m) sets.push_back(RlsLmsLoadParams(m, c));
  sets.push_back(RlsLmsFallbackParams);
  for (const RlsLmsParams& p : sets) {
    for (const uint8_t joint : {0, 1}) {
      Bits b;
      WriteRlsLmsFields(joint, kRlsLmsExtensionAll, p, b.w);
      const uint64_t bits = BitsWritten(b.w);
      PutBits(0x2A, 6, b.w);  // what follows
      BitReader r;
      InitBits(b.buf.data(), b.buf.size(), r);
      RlsLmsParams got;  // the empty set a decoder starts with
      const RlsLmsBlockFields f = ReadRlsLmsFields(r, got);
      RlsLmsParams want = p;
      if (p.order[1] == 0) want.lambdaRa = want.lambdaNormal = 0;  // not sent without an RLS stage
      EXPECT_EQ(got, want) << "C = " << p.stageCount << ", n_1 = " << p.order[1];
      EXPECT_EQ(f.jointBit, joint);
      EXPECT_TRUE(f.extensionPresent);
      EXPECT_EQ(f.extensionFlags, 7);
      EXPECT_EQ(BitsRead(r), bits);
      EXPECT_EQ(GetBits(6, r), 0x2Au);
    }
  }
}

// Groups sent alone depend on the set in force: step sizes count the active
// set's LMS stages, forgetting factors are absent without an RLS stage, and
// a block without extension is two bits and changes nothing.
TEST(RlsLmsFields, GroupsDependOnTheActiveSet) {
  const struct {
    const char* name;
    RlsLmsParams active;
    uint8_t flags;
    uint64_t bits;
  } cases[] = {
      {"none", RlsLmsLoadParams(3, 0), 0, 2},
      {"step sizes, C = 8", RlsLmsLoadParams(4, 0), 4, 5 + 6 * 5 + 3},
      {"step sizes, C = 3", RlsLmsFallbackParams, 4, 5 + 5 + 3},
      {"forgetting factors", RlsLmsLoadParams(1, 0), 2, 5 + 20},
      {"forgetting factors, no RLS", RlsLmsFallbackParams, 2, 5},
      {"structure", RlsLmsLoadParams(2, 1), 1, 5 + 7 + 3 * 5},
  };
  for (const auto& c : cases) {
    RlsLmsParams changed = c.active;  // what the writer sends
    changed.mu[2] = 4;
    changed.lambdaRa = 50;
    Bits b;
    WriteRlsLmsFields(1, c.flags, changed, b.w);
    EXPECT_EQ(BitsWritten(b.w), c.bits) << c.name;
    BitReader r;
    InitBits(b.buf.data(), b.buf.size(), r);
    RlsLmsParams got = c.active;
    const RlsLmsBlockFields f = ReadRlsLmsFields(r, got);
    EXPECT_EQ(BitsRead(r), c.bits) << c.name;
    EXPECT_EQ(f.extensionPresent, c.flags != 0) << c.name;
    EXPECT_EQ(got.mu[2], (c.flags & 4) ? 4 : c.active.mu[2]) << c.name;
    EXPECT_EQ(got.lambdaRa, (c.flags & 2) && c.active.order[1] ? 50 : c.active.lambdaRa) << c.name;
  }
}

TEST(RlsLmsFields, CodeTablesMapTheBuiltInValuesExactly) {
  const struct {
    int value, code;
  } orders[] = {{4, 2},   {8, 6},    {16, 11},  {32, 16},  {64, 19},  {80, 20},
                {128, 22}, {256, 23}, {448, 25}, {512, 26}, {640, 27}, {1024, 30}},
    mus[] = {{6, 5}, {15, 14}, {26, 20}, {30, 22}, {35, 23}, {40, 24}, {50, 26}, {60, 28}};
  for (const auto& o : orders) EXPECT_EQ(LmsOrderCode(o.value), o.code) << o.value;
  for (const auto& m : mus) EXPECT_EQ(LmsMuCode(m.value), m.code) << m.value;
  EXPECT_EQ(LmsOrderTable[31], 0);
}

}  // namespace
