#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cli/option_lookup.h"
#include "cli/run_context.h"

class AlsEncoder;

extern const char* const kBestOption;  // "--best"

// One way of coding the file that --best weighs: options added to the run's
// own, and whether the blocks search their orders and windows by coded size.
struct BestCandidate {
  std::vector<std::string> extra;
  bool orderSearch = false;
};

// The candidates for a file of `channels` channels, with the run's options
// `args`: the search first (-7 with long-term prediction, joint stereo
// against multi-channel coding in one group, orders and windows by coded
// size), then the run's options alone (the default coding), with -7, and the
// RLS-LMS cascade. Options the run gives itself (-r, -u, -e, -i, ...) apply
// to every candidate.
std::vector<BestCandidate> BestCandidates(const ArgList& args, int64_t channels);

// The run's options with --best removed and the candidate's added.
ArgList CandidateArgs(const ArgList& args, const BestCandidate& c);

// The --best run: the run itself codes the search; the other candidates are
// coded into temporary files beside the output first (the cascade, whose
// frames hang together and so gain little from frame threads, on a thread
// of its own during the run's coding when the run has more than one). After
// the run's coding, a candidate whose stream is strictly smaller replaces the
// run's stream, so the output is never larger than the default or -7 with
// the same options.
class BestTrials {
 public:
  BestTrials() = default;
  ~BestTrials();
  BestTrials(const BestTrials&) = delete;
  BestTrials& operator=(const BestTrials&) = delete;

  // Codes the other candidates (or starts the cascade); returns the options
  // the run codes with, and sets *orderSearch for it.
  ArgList Begin(const RunContext& ctx, int64_t channels, bool* orderSearch);
  bool Active() const { return active_; }
  // After the run's coding (ctx.alsBytes its stream's size, enc still holding
  // the stream file): puts the smallest stream in place. False when the copy
  // fails.
  bool KeepSmallest(RunContext& ctx, AlsEncoder& enc);
  // The sizes of the candidates' streams in BestCandidates order (-1 for one
  // that failed); the first is the run's own after KeepSmallest.
  const std::vector<int64_t>& Sizes() const { return sizes_; }

 private:
  // Codes candidate i with `args`; touches only its own entries, so that
  // the cascade's thread shares nothing with the run's.
  void Run(size_t i, ArgList args, int threads);
  void Join();

  std::string input_;
  bool mp4_ = false;
  bool oafi_ = false;
  bool active_ = false;
  std::vector<BestCandidate> candidates_;
  std::vector<int64_t> sizes_;
  std::vector<std::string> paths_;
  std::thread cascade_;
};
