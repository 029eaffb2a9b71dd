// How --batch divides its command line and what each file's run is given.
#include "cli/batch_plan.h"

#include <gtest/gtest.h>

#include "cli/job_count.h"

namespace {

// PlanBatch keeps the order of the arguments within inputs and within options. The argument after
// -f6 or -f7 is its gain, so 0x801234 goes to options there, but after -f2 the same text is an
// input. A lone - only sets standardStream and is not listed as an input.
TEST(BatchPlan, InputsAndOptions) {
  const struct {
    const char* what;
    ArgList args;
    std::vector<std::string> inputs, options;
    bool standardStream;
  } cases[] = {
      {"options anywhere", {"orvane20", "--batch", "a.wav", "-7", "b.aif", "-o20"}, {"a.wav", "b.aif"}, {"-7", "-o20"}, false},
      {"the ACF gain is a value", {"orvane20", "-f6", "0x801234", "--batch", "a.wav"}, {"a.wav"}, {"-f6", "0x801234"}, false},
      {"a negative gain too", {"orvane20", "-f7", "-1.5", "--batch", "a.wav"}, {"a.wav"}, {"-f7", "-1.5"}, false},
      {"no gain for -f2", {"orvane20", "-f2", "0x801234", "--batch"}, {"0x801234"}, {"-f2"}, false},
      {"the batch's own options stay", {"orvane20", "--batch", "-j3", "--result-line", "-x", "a.als"}, {"a.als"}, {"-x"}, false},
      {"unknown options stay", {"orvane20", "--batch", "-8", "--frob", "--test", "a.als"}, {"a.als"}, {"--test"}, false},
      {"a standard stream", {"orvane20", "--batch", "-", "a.wav"}, {"a.wav"}, {}, true},
      {"no files", {"orvane20", "--batch", "-7"}, {}, {"-7"}, false},
  };
  for (const auto& c : cases) {
    const BatchPlan plan = PlanBatch(c.args);
    EXPECT_EQ(plan.inputs, c.inputs) << c.what;
    EXPECT_EQ(plan.options, c.options) << c.what;
    EXPECT_EQ(plan.standardStream, c.standardStream) << c.what;
  }
}

// The number of files run at once is the smaller of -j and the file count, and the slots share the
// -j threads. With -j7 and 3 files, 7 / 3 gives 2 threads each and the remainder 1 goes to the
// first slot: 3, 2, 2.
TEST(BatchPlan, JobsAreSharedOut) {
  const struct {
    const char* jobs;
    int files, running;
    std::vector<int> perSlot;
  } cases[] = {
      {"-j1", 5, 1, {1}},        {"-j4", 10, 4, {1, 1, 1, 1}}, {"-j8", 2, 2, {4, 4}},
      {"-j7", 3, 3, {3, 2, 2}},  {"-j16", 1, 1, {16}},         {"-j15", 4, 4, {4, 4, 4, 3}},
  };
  for (const auto& c : cases) {
    ArgList args = {"orvane20", "--batch", c.jobs};
    for (int i = 0; i < c.files; ++i) args.push_back("f" + std::to_string(i) + ".wav");
    const BatchPlan plan = PlanBatch(args);
    EXPECT_EQ(plan.jobs, c.running) << c.jobs << " " << c.files;
    std::vector<int> perSlot;
    for (int slot = 0; slot < plan.jobs; ++slot) perSlot.push_back(plan.ThreadsOfSlot(slot));
    EXPECT_EQ(perSlot, c.perSlot) << c.jobs << " " << c.files;
  }
  // Without -j: one file per core.
  ArgList many = {"orvane20", "--batch"};
  // Twice as many files as cores, so that the file count cannot be what limits the jobs.
  for (int i = 0; i < 2 * OnlineCores(); ++i) many.push_back("f" + std::to_string(i) + ".wav");
  EXPECT_EQ(PlanBatch(many).jobs, OnlineCores());
}

TEST(BatchPlan, EachFileIsASingleFileRun) {
  BatchPlan plan = PlanBatch({"orvane20", "--batch", "-j2", "-f6", "0x801234", "a.wav", "b.wav"});
  // Two jobs for two files leave one thread per slot, hence -j1 in place of the batch's -j2. The
  // gain has to stay directly behind -f6.
  const std::vector<std::string> argv = FileRunArguments("/bin/orvane20", plan, "a.wav", plan.ThreadsOfSlot(1));
  // The option before the file makes the file the only name, even after the gain.
  EXPECT_EQ(argv, (std::vector<std::string>{"/bin/orvane20", "-f6", "0x801234", "-j1", "--result-line", "a.wav"}));
}

// Each entry is the index of the first earlier input with the same output name, or -1. ./a.wav at
// index 3 gives 0, not 2, though a.aif collides too. Directory and letter case count, and only the
// last extension is dropped, so a.x.wav does not collide with a.wav but a.x.aif does with a.x.wav.
TEST(BatchPlan, InputsWithTheSameOutputName) {
  const std::vector<std::string> inputs = {"a.wav", "b.wav", "a.aif", "./a.wav", "sub/a.wav", "A.wav", "b.wav",
                                           "a.x.wav", "a.x.aif"};
  const std::vector<int> expected = {-1, -1, 0, 0, -1, -1, 1, -1, 7};
  EXPECT_EQ(OutputCollisions(inputs), expected);
}

TEST(JobCount, Values) {
  const struct {
    const char* arg;
    int jobs;
  } cases[] = {{"-j1", 1}, {"-j12", 12}, {"-j1024", 1024}, {"-j5000", kMaxJobs}, {"-j0", 0}, {"-j-3", 0}, {"-j", 0},
               {"-jx", 0}};
  for (const auto& c : cases) {
    // A 0 in the table stands for the fallback to the core count, taken when -j has no positive
    // number. Large values are cut to kMaxJobs instead.
    const int want = c.jobs == 0 ? OnlineCores() : c.jobs;
    EXPECT_EQ(JobCount({"orvane20", c.arg, "a.wav"}), want) << c.arg;
  }
  EXPECT_EQ(JobCount({"orvane20", "a.wav"}), OnlineCores());
  EXPECT_GE(OnlineCores(), 1);
}

}  // namespace
