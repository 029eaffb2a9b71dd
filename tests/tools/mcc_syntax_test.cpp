/*
 * Pins the bit syntax of the MCC entry lists, from single field widths to whole lists written and
 * read back. Each entry opens with a 0 bit and the master's index, and a 1 bit closes the list. If
 * the master is another channel, a flag for the mode, the weights and, with six taps, the lag
 * follow; a channel's own index ends the entry at once. Writer and reader therefore need the same
 * channel number and the same MccSyntax, or they lose step.
 */
#include "tools/mcc_syntax.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/rice.h"
#include "tools/mcc_entry.h"
#include "tools/mcc_weights.h"

namespace {

TEST(MccWidths, MasterIndexAndLagByChannelsAndRate) {
  // Enough bits for the index channels - 1, but at least 1: five channels need 3 bits for 0 .. 4,
  // and a single channel still spends one.
  const struct {
    int channels;
    unsigned bits;
  } masters[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {65536, 16}};
  for (const auto& m : masters) EXPECT_EQ(MccMasterBits(m.channels), m.bits) << m.channels;
  const struct {
    // The range doubles just above 48000 and again just above 96000, and the bits are its
    // logarithm, 32 giving 5.
    int64_t rate;
    int range;
    unsigned bits;
  } lags[] = {{44100, 32, 5}, {48000, 32, 5},  {48001, 64, 6},
              {96000, 64, 6}, {96001, 128, 7}, {192000, 128, 7}};
  for (const auto& l : lags) {
    EXPECT_EQ(MccLagRange(l.rate), l.range) << l.rate;
    EXPECT_EQ(MccLagBits(l.rate), l.bits) << l.rate;
  }
}

// The index is 16 - 10 w, rounded and clamped to 0 .. 31: 0.3 gives 13, 0.04 gives 15.6 and so 16,
// 2.5 gives -9 and so 0. NaN must become 16, the weight 0.
TEST(MccWeights, Quantisation) {
  const struct {
    double w;
    int32_t index;
  } cases[] = {{1.6, 0},    {2.5, 0},   {1.0, 6},   {0.3, 13},  {0.04, 16}, {0.0, 16},
               {-0.04, 16}, {-0.3, 19}, {-1.5, 31}, {-4.0, 31}, {NAN, 16}};
  for (const auto& c : cases) EXPECT_EQ(MccQuantiseWeight(c.w), c.index) << c.w;
}

// Weights not listed keep what MccSelfEntry put there; the list must not be longer than e.weights.
MccEntry Slave(int master, int mode, std::vector<int32_t> weights, int lag) {
  MccEntry e = MccSelfEntry(0);
  e.master = master;
  e.mode = static_cast<int16_t>(mode);
  for (size_t a = 0; a < weights.size(); ++a) e.weights[a] = weights[a];
  e.lag = lag;
  return e;
}

// Writes into a scratch buffer only to count the bits; the longest list measured here takes 24.
uint64_t ListBits(const MccEntryList& list, int channel, const MccSyntax& syntax) {
  std::vector<uint8_t> buf(64);
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  WriteMccEntries(list, channel, syntax, w);
  return BitsWritten(w);
}

TEST(MccSyntax, FieldWidths) {
  const MccSyntax two = MccSyntaxFor(2, 44100);
  MccEntryList list;
  MccResetEntries(&list, 1);
  EXPECT_EQ(ListBits(list, 0, two), 1u);  // the closing bit alone
  list.count = 1;
  EXPECT_EQ(ListBits(list, 0, two), 3u);  // 0, own index (1 bit), 1
  // Three-tap at weight 0 everywhere: 0, index, flag, Rice(0,1) 2 + Rice(2,2) 4 + Rice(0,1) 2, 1
  list.stage[0] = Slave(1, kMccThreeTap, {16, 16, 16}, 0);
  EXPECT_EQ(ListBits(list, 0, two), 1u + 1 + 1 + 8 + 1);
  // Six-tap at weight 0 still codes the flag, six weights and the lag (sign + 5 bits)
  list.stage[0] = Slave(1, kMccSixTap, {16, 16, 16, 16, 16, 16}, -3);
  EXPECT_EQ(ListBits(list, 0, two), 1u + 1 + 1 + 8 + 6 + 1 + 5 + 1);
}

TEST(MccSyntax, ListsRoundTrip) {
  std::mt19937 rng(21);
  for (int channels : {2, 3, 6, 8}) {
    for (int64_t rate : {44100, 88200, 192000}) {
      const MccSyntax syntax = MccSyntaxFor(channels, rate);
      // Magnitudes 3 .. range + 2 are exactly as many as the lag bits can tell apart: at 44100, 3
      // .. 34 are 32 values for 5 bits.
      const int maxLag = MccLagRange(rate) + 2;
      std::vector<MccEntryList> in(channels * 20);
      for (size_t i = 0; i < in.size(); ++i) {
        const int channel = static_cast<int>(i % channels);
        MccResetEntries(&in[i], 1);
        // Counts from 0 up to kMccStages inclusive, so empty and full lists both occur.
        in[i].count = static_cast<int>(rng() % (kMccStages + 1));
        for (int s = 0; s < in[i].count; ++s) {
          MccEntry& e = in[i].stage[s];
          e = MccSelfEntry(channel);
          e.master = static_cast<int>(rng() % channels);
          // Such an entry stays the plain self entry, as only its master index goes into the bits.
          if (e.master == channel) continue;
          e.mode = rng() % 2 ? kMccSixTap : kMccThreeTap;
          const int taps = e.mode == kMccSixTap ? 6 : 3;
          // Only the weights that are sent get random values. The others stay as MccSelfEntry left
          // them, and the reader must return the same there.
          for (int a = 0; a < taps; ++a) e.weights[a] = static_cast<int32_t>(rng() % 32);
          if (e.mode == kMccSixTap) {
            e.lag = 3 + static_cast<int>(rng() % (maxLag - 2));
            if (rng() % 2) e.lag = -e.lag;
          }
        }
      }
      std::vector<uint8_t> buf(64 * in.size());
      BitWriter w;
      InitBits(buf.data(), buf.size(), 1, w);
      for (size_t i = 0; i < in.size(); ++i)
        WriteMccEntries(in[i], static_cast<int>(i % channels), syntax, w);
      const uint64_t written = BitsWritten(w);
      BitReader r;
      InitBits(buf.data(), buf.size(), r);
      for (size_t i = 0; i < in.size(); ++i) {
        const int channel = static_cast<int>(i % channels);
        MccEntryList out;
        MccResetEntries(&out, 1);
        ASSERT_EQ(ReadMccEntries(r, channel, syntax, out), kMccOk);
        ASSERT_EQ(out.count, in[i].count);
        for (int s = 0; s < out.count; ++s) {
          const MccEntry &a = in[i].stage[s], &b = out.stage[s];
          const std::string where = std::to_string(channels) + "ch list " + std::to_string(i) +
                                    " stage " + std::to_string(s);
          EXPECT_EQ(b.master, a.master) << where;
          // The bits of a self entry hold no mode, so the reader has to supply kMccNone.
          EXPECT_EQ(b.mode, a.master == channel ? int16_t{kMccNone} : a.mode) << where;
          EXPECT_EQ(b.lag, a.lag) << where;
          for (int k = 0; k < kMccWeights; ++k)
            EXPECT_EQ(b.weights[k], a.weights[k]) << where << " w" << k;
        }
      }
      EXPECT_EQ(BitsRead(r), written);
    }
  }
}

TEST(MccSyntax, DamagedListsAreRefused) {
  struct Case {
    const char* name;
    int channels;
    void (*write)(BitWriter&);
    int status;
  } cases[] = {
      {"six entries", 2,
       [](BitWriter& w) {
         // Two zero bits are a whole entry here: the opening 0 and the one-bit index 0, which is
         // the reading channel itself. Five of these are accepted, the sixth is one too many.
         for (int s = 0; s < 6; ++s) PutBits(0, 2, w);  // 0, own index 0
         PutBits(1, 1, w);
       },
       kMccTooManyEntries},
      {"five entries", 2,
       [](BitWriter& w) {
         for (int s = 0; s < 5; ++s) PutBits(0, 2, w);
         PutBits(1, 1, w);
       },
       kMccOk},
      {"master beyond the channels", 3,
       [](BitWriter& w) {
         // Three channels need two index bits, and these can also hold 3, while the channels end
         // at 2.
         PutBits(0, 1, w);
         PutBits(3, 2, w);
       },
       kMccBadEntry},
      {"weight index 32", 2,
       [](BitWriter& w) {
         PutBits(0, 1, w);
         PutBits(1, 1, w);  // master 1
         PutBits(0, 1, w);  // three-tap
         // Distance 16 from 16 gives index 32, one past the last. The other two weights decode to
         // the valid 14 and 16, so only this one can cause the refusal.
         RicePut(16, 1, w);
         RicePut(0, 2, w);
         RicePut(0, 1, w);
         PutBits(1, 1, w);
       },
       kMccBadEntry},
      {"only zero bits", 2, [](BitWriter&) {}, kMccTooManyEntries},
  };
  for (const auto& c : cases) {
    // The zero fill is the whole content of the last case, which writes nothing: the reader finds
    // one self entry after another and no closing bit, and must stop at the entry limit.
    std::vector<uint8_t> buf(16, 0);
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    c.write(w);
    BitReader r;
    InitBits(buf.data(), buf.size(), r);
    MccEntryList list;
    MccResetEntries(&list, 1);
    EXPECT_EQ(ReadMccEntries(r, 0, MccSyntaxFor(c.channels, 44100), list), c.status) << c.name;
  }
}

}  // namespace
