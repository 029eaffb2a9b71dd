#pragma once
#include <string>
#include <vector>

#include "cli/option_lookup.h"

// How --batch divides its command line: every argument that is not an option
// (nor the ACF gain after -f6 or -f7) is an input file, each of which gets a
// single-file run of its own with the batch's options.
struct BatchPlan {
  std::vector<std::string> inputs;   // in command-line order
  std::vector<std::string> options;  // passed on to every file's run, in order
  bool standardStream = false;       // "-" was given: refused in batch mode
  int jobs = 1;                      // files run at once
  int threadsPerFile = 1;            // each file's share of the job budget
  int widerSlots = 0;                // the first this many of the jobs get one thread more

  // The threads a file's run gets when it runs in job `slot` (0 .. jobs-1):
  // the shares of the jobs add up to the budget (-j#), never more.
  int ThreadsOfSlot(int slot) const { return threadsPerFile + (slot < widerSlots ? 1 : 0); }
};

// Divides the arguments. The options passed on leave out --batch, -j# (each
// file's run gets its share of the jobs instead), --result-line and the
// options the program does not know (their warning is the batch's).
BatchPlan PlanBatch(const ArgList& args);

// The argument vector of one file's run: the program, the options, -j with
// the file's share (`threads`), --result-line and the file.
std::vector<std::string> FileRunArguments(const std::string& program, const BatchPlan& plan,
                                          const std::string& input, int threads);

// Inputs whose outputs would have the same name: the single-file naming
// keeps the name up to the last '.' and the folder, so two inputs that share
// both (a.wav and a.aif, a.als and a.mp4, one file named twice) would write
// the same output. For each input, the index of the first earlier input it
// collides with, or -1.
std::vector<int> OutputCollisions(const std::vector<std::string>& inputs);
