/*
 * Tests the solver by putting its solution back into random well-conditioned systems, and by small
 * hand-made systems that fix when it must give up and what it then leaves in x.
 */
#include "core/cholesky.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(CholeskySolve, SolvesSymmetricSystemsReadingOnlyTheLowerTriangle) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {1, 3, 5, 6, 8}) {
    // A = M M^T + n I is positive definite.
    std::vector<double> M(n * n), A(n * n), b(n), x(n);
    for (double& v : M) v = u(rng);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // Starting the diagonal at n adds n I, so no eigenvalue of A is below n and rounding
        // cannot turn a pivot negative.
        double s = i == j ? n : 0.0;
        for (int k = 0; k < n; ++k) s += M[i * n + k] * M[j * n + k];
        A[i * n + j] = s;
      }
    for (double& v : b) v = u(rng);
    // The solver gets a copy, because the check below needs A with its upper triangle intact.
    std::vector<double> lower = A;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) lower[i * n + j] = 1e300;  // never read
    ASSERT_TRUE(CholeskySolve(lower.data(), b.data(), n, x.data())) << n;
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += A[i * n + j] * x[j];
      EXPECT_NEAR(s, b[i], 1e-9) << "n=" << n << " row " << i;
    }
  }
}

TEST(CholeskySolve, EdgeSystems) {
  // A failed solve must still give x = 0. In the indefinite case the second pivot is about 1 - 2 *
  // 2 = -3, so no real root exists.
  struct Case {
    const char* name;
    int n;
    std::vector<double> A, b;
    bool solved;
    std::vector<double> x;
  } cases[] = {
      // all zero: the added 1e-16 carries a 2x2 system through; in 3x3 the
      // 1e-16 below the diagonal uses up the third pivot. Either way x = 0.
      {"all zero 2x2", 2, std::vector<double>(4, 0.0), {0, 0}, true, {0, 0}},
      {"all zero 3x3", 3, std::vector<double>(9, 0.0), {0, 0, 0}, false, {0, 0, 0}},
      {"negative first pivot", 2, {-1, 0, 0, 1}, {1, 1}, false, {0, 0}},
      {"indefinite", 2, {1, 2, 2, 1}, {1, 1}, false, {0, 0}},
      {"singular", 2, {1, 1, 1, 1}, {1, 1}, false, {0, 0}},
      {"diagonal", 2, {4, 0, 0, 16}, {2, 4}, true, {0.5, 0.25}},
      {"too large", kCholeskyMaxOrder + 1, {}, {}, false, {}},
  };
  for (auto& c : cases) {
    // An empty A marks the oversized case, whose arrays are filled here from n.
    if (c.A.empty()) {
      c.A.assign(c.n * c.n, 1.0);
      c.b.assign(c.n, 1.0);
      c.x.assign(c.n, 0.0);
    }
    // The filler 99 shows whether the solver itself writes the zeros when it fails.
    std::vector<double> x(c.n, 99.0);
    EXPECT_EQ(CholeskySolve(c.A.data(), c.b.data(), c.n, x.data()), c.solved) << c.name;
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.name << " x" << i;
  }
}

}  // namespace
