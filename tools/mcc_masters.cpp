#include "tools/mcc_masters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tools/mcc_lag.h"
#include "tools/mcc_taps.h"

namespace {

constexpr double kUnusable = 1.8447e19;

struct PairCost {
  double cost;
  int reference;
  int target;
};

bool Cheaper(const PairCost& a, const PairCost& b) { return a.cost < b.cost; }

// Costs of predicting target t from reference k, for list A and list B.
void Costs(const int32_t* ref, const int32_t* tgt, int n, int lagRange, double* a, double* b) {
  const int lag = MccPairLag(ref, tgt, n, lagRange);
  const MccTapRange range = MccRangeFor(n, lag);
  double c = 0.0, e = 0.0, energy = 0.0;
  for (int i = range.begin; i < range.end; ++i) {
    const double r = double(ref[i + lag]);
    c += r * double(tgt[i]);
    e += r * r;
  }
  for (int i = 0; i < n; ++i) energy += double(tgt[i]) * double(tgt[i]);
  const double residual = energy - c * c / e;
  *a = residual + e;
  *b = residual;
  if (std::isnan(*a) || std::isnan(*b)) *a = *b = std::numeric_limits<double>::infinity();
}

// One group of g channels starting at channel `first`.
void AssignGroup(const MccBlock* blocks, int first, int g, int n, int lagRange, int32_t* master) {
  std::vector<PairCost> listA, listB;
  listA.reserve(g * g);
  listB.reserve(g * g);
  for (int k = first; k < first + g; ++k)
    for (int t = first; t < first + g; ++t) {
      double a = kUnusable, b = kUnusable;
      if (k != t && blocks[k].normal && blocks[t].normal)
        Costs(blocks[k].residual, blocks[t].residual, n, lagRange, &a, &b);
      listA.push_back({a, k, t});
      listB.push_back({b, k, t});
    }
  std::stable_sort(listA.begin(), listA.end(), Cheaper);
  std::stable_sort(listB.begin(), listB.end(), Cheaper);

  std::vector<char> assigned(g, 0);
  int count = 0;
  auto assign = [&](int channel, int to) {
    master[channel] = to;
    assigned[channel - first] = 1;
    ++count;
  };
  const size_t size = listA.size();
  for (size_t j = 0; j < size; ++j) {
    const int k = listA[j].reference, t = listA[j].target;
    const double next = listA[j + 1 < size ? j + 1 : j].cost;
    if (!assigned[t - first] && blocks[k].normal) {
      if (!blocks[t].normal) {
        assign(t, t);
      } else if (!assigned[k - first]) {
        assign(k, k);
        if (t != k) assign(t, k);
      }
    }
    if (count == g) return;
    // Attach targets to masters already coded while that is cheaper than the
    // next new master of list A.
    for (size_t q = 0; q < size;) {
      const int kb = listB[q].reference, tb = listB[q].target;
      bool restart = false;
      if (!assigned[tb - first] && blocks[kb].normal) {
        if (!blocks[tb].normal) {
          assign(tb, tb);
        } else if (assigned[kb - first]) {
          assign(tb, kb);
          restart = true;
        }
      }
      if (count == g) return;
      q = restart ? 0 : q + 1;
      if (q >= size || listB[q].cost > next) break;
    }
  }
}

}  // namespace

void MccAssignMasters(const MccBlock* blocks, int channels, int n, int groups, int lagRange,
                      int32_t* master) {
  for (int c = 0; c < channels; ++c) master[c] = c;
  if (channels < 1) return;
  if (groups < 1 || channels % groups != 0) groups = 1;
  const int g = channels / groups;
  for (int first = 0; first < channels; first += g)
    AssignGroup(blocks, first, g, n, lagRange, master);
}
