#include "cli/failure_report.h"

#include <gtest/gtest.h>

#include "capture.h"

namespace {

// The RLS-LMS coding tool's fatal message, with the pair's two sizes; the
// run ends with exit status 1.
TEST(FailureReport, NegativePairSize) {
  int status = 0;
  const std::string text = Capture([&](std::FILE* f) { status = ReportPairSizeError(f, -5, 12); });
  EXPECT_EQ(text, "ALS file size error com -5 12 \t");
  EXPECT_EQ(status, 1);
}

}  // namespace
