/*
 * Decides for each channel of a frame whether its samples are coded through a multiplier, and
 * derives the shift and integer parts from that. AcfSelect runs first and lets a Chooser pick a
 * multiplier per channel, using the previous frame's choices in the shared FloatState.
 * ChooseIntegerParts then confirms or drops that choice, so it relies on the acf, partial and y
 * that AcfSelect left in the frame. The final multiplier and shift code go into the frame, while
 * the retry counter is updated in the state.
 */
#include "float/acf_select.h"

#include <array>
#include <cmath>

#include "float/acf_candidates.h"
#include "float/acf_fit.h"
#include "float/float_shift.h"
#include "float/integer_parts.h"

namespace {

constexpr int kSearchRetryLimit = kRetrySearches - 1;
constexpr int kPartialDiv = 24;      // partial fits cost below n/24
constexpr int kGainPartialDiv = 10;  // or n/10 for a given gain

struct Chooser {
  const uint32_t* const* x;
  int n;
  FloatState& st;
  const FloatOptions& o;
  FloatChannelFrame& cf;  // its y receives the quotients of each test

  // Each test notes in cf.yAcf the multiplier whose quotients it left
  // complete in y, so that the integer parts need not test it again.
  bool Exact(int c, uint32_t a) const {
    const bool pass = AcfExactTest(x[c], n, a, cf.y.data());
    // A failed test has already overwritten part of y, so the mark is cleared instead of keeping
    // an earlier multiplier.
    cf.yAcf = pass ? a : 0;
    return pass;
  }
  bool PartialBelow(int c, uint32_t a, int div, int64_t* cost) const {
    *cost = AcfPartialTest(x[c], n, a, cf.y.data());
    cf.yAcf = *cost < 5 * static_cast<int64_t>(n) ? a : 0;
    // Multiplying avoids a rounded division: for n = 2048 and div = 24, a cost of 85 passes (2040)
    // and 86 does not (2064).
    return *cost * div < n;
  }

  // Another channel's previous multiplier that fits channel c exactly, or 0.
  uint32_t OtherChannels(int c) const {
    for (size_t k = 0; k < st.ch.size(); ++k) {
      // Taken from st and not from the frame, so the result does not depend on which channels have
      // been chosen already.
      const uint32_t a = st.ch[k].acf;
      if (static_cast<int>(k) != c && HasMultiplier(a) && Exact(c, a)) return a;
    }
    return 0;
  }

  uint32_t Search(int c, bool* partial) const {
    const std::array<float, 4> cand = AcfCandidates(x[c], n);
    std::array<uint32_t, 4> a{};
    for (size_t i = 0; i < cand.size(); ++i) a[i] = ScaleToUnitRange(cand[i]);
    for (uint32_t v : a)
      if (v != kFloatOne && Exact(c, v)) return v;
    if (const uint32_t v = OtherChannels(c)) return v;
    if (o.mlz) {
      uint32_t best = 0;
      int64_t bestCost = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        // Candidates a power of two apart, such as 1.5 and 3.0, become equal once scaled; each
        // distinct multiplier is tried once.
        bool seen = !HasMultiplier(a[i]);
        for (size_t k = 0; k < i && !seen; ++k) seen = a[k] == a[i];
        if (seen) continue;
        int64_t cost;
        // Only the cost matters here. Each trial overwrites y, so afterwards y may belong to a
        // later candidate than best; yAcf records this and ChooseIntegerParts recomputes y when
        // they differ.
        PartialBelow(c, a[i], kPartialDiv, &cost);
        if (best == 0 || cost < bestCost) {
          best = a[i];
          bestCost = cost;
        }
      }
      if (best && bestCost * kPartialDiv < n) {
        *partial = true;
        return best;
      }
    }
    return 0;
  }

  uint32_t Select(int c, bool* partial) const {
    *partial = false;
    const FloatChannelState& cs = st.ch[static_cast<size_t>(c)];
    int64_t cost;
    switch (o.acfMode) {
      case 3: {
        const uint32_t a = ScaleToUnitRange(o.gain);
        if (a == kFloatOne) return kFloatOne;
        if (Exact(c, a)) return a;
        if (const uint32_t v = OtherChannels(c)) return v;
        if (o.mlz && PartialBelow(c, a, kGainPartialDiv, &cost)) {
          *partial = true;
          return a;
        }
        return 0;
      }
      case 1:
      case 2:
        if (cs.acf == kFloatOne) return kFloatOne;
        if (cs.acf == 0) {
          // Counter values 0 to 3 search and 4 to 20 do not, so a channel that keeps failing
          // searches in 4 of 21 frames.
          if (o.acfMode == 1 && cs.retry > kSearchRetryLimit) return 0;
          return Search(c, partial);
        }
        if (Exact(c, cs.acf)) return cs.acf;
        if (o.mlz && PartialBelow(c, cs.acf, kPartialDiv, &cost)) {
          *partial = true;
          return cs.acf;
        }
        return Search(c, partial);
      default:
        return kFloatOne;
    }
  }
};

}  // namespace

void AcfSelect(const uint32_t* const* x, int n, FloatFrame& f, FloatState& st, const FloatOptions& o) {
  f.length = n;
  if (o.acfMode <= 0 || o.acfMode > 3) {
    for (size_t c = 0; c < f.ch.size(); ++c) {
      st.ch[c].acf = kFloatOne;
      f.ch[c].acf = kFloatOne;
      f.ch[c].partial = false;
    }
    return;
  }
  for (size_t c = 0; c < f.ch.size(); ++c) {
    // y still holds the previous frame's quotients. Without this reset, an unchanged multiplier
    // could make them pass for the current ones.
    f.ch[c].yAcf = 0;
    const Chooser ch{x, n, st, o, f.ch[c]};
    bool partial;
    f.ch[c].acf = ch.Select(static_cast<int>(c), &partial);
    f.ch[c].partial = partial;
  }
}

void ChooseIntegerParts(const uint32_t* x, int n, int c, FloatFrame& f, FloatState& st, const FloatOptions& o,
                        int32_t* intPart) {
  FloatChannelFrame& cf = f.ch[static_cast<size_t>(c)];
  FloatChannelState& cs = st.ch[static_cast<size_t>(c)];
  uint32_t a = cf.acf;
  int shift = 0;
  if (HasMultiplier(a) && cf.partial && !o.mlz) a = 0;
  if (HasMultiplier(a)) {
    // Here the partial test serves to fill y; its cost is not needed.
    if (cf.yAcf != a) AcfPartialTest(x, n, a, cf.y.data());
    bool keep = true;
    // A gain with its sign bit set takes its shift from GainShift, a path on which the shift
    // cannot refuse the multiplier.
    if (o.acfMode == 3 && std::signbit(o.gain)) {
      shift = GainShift(cf.y.data(), n, o.gain);
    } else {
      const ShiftChoice sc = FloatShift(cf.y.data(), n, 0, true);
      keep = !sc.refused;
      shift = sc.shift;
    }
    if (!keep || !MultiplierIntegerParts(x, cf.y.data(), n, a, shift, intPart)) a = 0;
  }
  if (HasMultiplier(a)) {
    cs.retry = 0;
  } else {
    cf.partial = false;
    // The counter moves on with every call, so this function must run exactly once per channel and
    // frame.
    cs.retry = cs.retry >= kRetryCycle - 1 ? 0 : cs.retry + 1;
    // Passes the shift held in the state, with the bias removed: code 130 means shift 3.
    shift = FloatShift(x, n, cs.shiftCode - kShiftCodeBias, false).shift;
    PlainIntegerParts(x, n, shift, intPart);
  }
  cf.acf = a;
  cf.shiftCode = shift + kShiftCodeBias;
}
