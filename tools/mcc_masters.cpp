#include "tools/mcc_masters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/cross_correlation.h"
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

// The group's residuals as doubles (exact), each followed by the zeros the
// correlation kernel reads, and the energy of each over the whole block.
struct GroupSignals {
  std::vector<double> real;
  std::vector<double> energy;
  std::vector<double> work;
  size_t stride = 0;
  const double* Channel(int c) const { return real.data() + stride * static_cast<size_t>(c); }
};

// Costs of predicting target t from reference k at lag `lag`, for list A and list B.
void Costs(const double* ref, const double* tgt, double energy, int n, int lag, double* a, double* b) {
  const MccTapRange range = MccRangeFor(n, lag);
  double c = 0.0, e = 0.0;
  for (int i = range.begin; i < range.end; ++i) {
    const double r = ref[i + lag];
    c += r * tgt[i];
    e += r * r;
  }
  const double residual = energy - c * c / e;
  *a = residual + e;
  *b = residual;
  if (std::isnan(*a) || std::isnan(*b)) *a = *b = std::numeric_limits<double>::infinity();
}

// One group of g channels starting at channel `first`.
void AssignGroup(const MccBlock* blocks, int first, int g, int n, int lagRange, int32_t* master) {
  GroupSignals s;
  s.stride = static_cast<size_t>(n) + kCorrelationPad;
  s.real.assign(s.stride * static_cast<size_t>(g), 0.0);
  s.energy.assign(static_cast<size_t>(g), 0.0);
  for (int c = 0; c < g; ++c) {
    if (!blocks[first + c].normal) continue;
    const int32_t* x = blocks[first + c].residual;
    double* y = s.real.data() + s.stride * static_cast<size_t>(c);
    double energy = 0.0;
    for (int i = 0; i < n; ++i) {
      y[i] = double(x[i]);
      energy += y[i] * y[i];
    }
    s.energy[static_cast<size_t>(c)] = energy;
  }
  // Costs of every ordered pair (row k: reference first + k), both
  // directions of a pair from one lag search.
  std::vector<double> costA(static_cast<size_t>(g) * g, kUnusable), costB(static_cast<size_t>(g) * g, kUnusable);
  for (int k = 0; k < g; ++k)
    for (int t = k + 1; t < g; ++t) {
      if (!blocks[first + k].normal || !blocks[first + t].normal) continue;
      int lagKT, lagTK;
      MccPairLags(s.Channel(k), s.Channel(t), n, lagRange, &lagKT, &lagTK, s.work);
      const size_t kt = static_cast<size_t>(k) * g + t, tk = static_cast<size_t>(t) * g + k;
      Costs(s.Channel(k), s.Channel(t), s.energy[t], n, lagKT, &costA[kt], &costB[kt]);
      Costs(s.Channel(t), s.Channel(k), s.energy[k], n, lagTK, &costA[tk], &costB[tk]);
    }
  std::vector<PairCost> listA, listB;
  listA.reserve(g * g);
  listB.reserve(g * g);
  for (int k = 0; k < g; ++k)
    for (int t = 0; t < g; ++t) {
      const size_t kt = static_cast<size_t>(k) * g + t;
      listA.push_back({costA[kt], first + k, first + t});
      listB.push_back({costB[kt], first + k, first + t});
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
