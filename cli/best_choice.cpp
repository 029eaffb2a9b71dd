#include "cli/best_choice.h"

#include <cstdio>

#include "api/encode_run.h"
#include "cli/encoding_options.h"
#include "cli/temp_files.h"
#include "io/audio_format.h"

const char* const kBestOption = "--best";

namespace {

// The RLS-LMS candidate's cascade setting. The cascade is tried with BGMC
// and the automatic frame length: its state runs across frames, so long
// frames gain it nothing, and long-term prediction on its residual rarely
// pays for its time.
const char* const kCascade = "-z3";

// Codes the input with `args` into the file at `path` and returns the
// stream's size, or -1 when the coding fails or the options are refused.
int64_t TrialSize(const std::string& input, bool mp4, bool oafi, const std::string& path, const ArgList& args,
                  bool orderSearch, int threads) {
  int64_t size = -1;
  EncodeRun run(threads);
  AlsEncoder& enc = run.Encoder();
  AudioFormat format;
  if (enc.OpenInput(input.c_str()) == 0) {
    if (HasOption(args, "-R")) ApplyRawFormatOptions(args, enc);
    if (enc.AnalyseInput(format) == 0 && ApplyEncodingOptions(args, format, enc) &&
        !TwoMethodsWithoutJointStereo(enc.Settings())) {
      enc.SetOrderSearch(orderSearch);
      if (run.OpenOutput(path.c_str(), mp4, oafi) == 0 && run.Encode() == 0) {
        int64_t pcm = 0;
        enc.GetFileSizes(pcm, size);
      }
    }
  }
  if (run.Close() != 0) size = -1;
  return size;
}

bool IsCascade(const BestCandidate& c) {
  for (const std::string& a : c.extra)
    if (a.compare(0, 2, "-z") == 0) return true;
  return false;
}

// Replaces the contents of `to` by those of `from`.
bool CopyFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
  bool ok = in && out;
  std::vector<char> buf(1 << 16);
  while (ok) {
    const size_t n = std::fread(buf.data(), 1, buf.size(), in);
    if (n > 0 && std::fwrite(buf.data(), 1, n, out) != n) ok = false;
    if (n < buf.size()) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

std::vector<BestCandidate> BestCandidates(const ArgList& args, int64_t channels) {
  std::vector<BestCandidate> list;
  BestCandidate search{{"-7", "-p"}, true};
  // Joint stereo against multi-channel coding in one group of all channels,
  // per frame; a run without joint stereo has no room for that choice.
  if (channels > 1 && !HasOption(args, "-i")) search.extra.push_back("-t" + std::to_string(channels));
  list.push_back(search);
  list.push_back({{}, false});
  list.push_back({{"-7"}, false});
  list.push_back({{"-b", kCascade}, false});
  return list;
}

ArgList CandidateArgs(const ArgList& args, const BestCandidate& c) {
  ArgList out;
  for (const std::string& a : args)
    if (a != kBestOption) out.push_back(a);
  out.insert(out.end(), c.extra.begin(), c.extra.end());
  return out;
}

BestTrials::~BestTrials() {
  Join();
  for (const std::string& p : paths_)
    if (!p.empty()) RemoveTempFile(p);
}

void BestTrials::Run(size_t i, ArgList args, int threads) {
  sizes_[i] = TrialSize(input_, mp4_, oafi_, paths_[i], args, candidates_[i].orderSearch, threads);
}

void BestTrials::Join() {
  if (cascade_.joinable()) cascade_.join();
}

ArgList BestTrials::Begin(const RunContext& ctx, int64_t channels, bool* orderSearch) {
  input_ = ctx.inputPath;
  mp4_ = ctx.mp4;
  oafi_ = ctx.mp4 && ctx.forceOafi;
  active_ = true;
  candidates_ = BestCandidates(ctx.args, channels);
  const size_t count = candidates_.size();
  sizes_.assign(count, -1);
  paths_.assign(count, std::string());
  const int jobs = ctx.jobs > 0 ? ctx.jobs : 1;
  const std::string& near = ctx.mp4 ? ctx.streamPath : ctx.outputPath;
  for (size_t i = 1; i < count; ++i) {
    if (!CreateTempFileNear(near, paths_[i])) {
      paths_[i].clear();
      continue;
    }
    if (IsCascade(candidates_[i]) && jobs > 1) {
      try {
        cascade_ = std::thread(&BestTrials::Run, this, i, CandidateArgs(ctx.args, candidates_[i]),
                               jobs / 4 > 1 ? jobs / 4 : 1);
        continue;
      } catch (...) {
        // No thread to be had: it runs here like the others.
      }
    }
    Run(i, CandidateArgs(ctx.args, candidates_[i]), jobs);
  }
  *orderSearch = candidates_[0].orderSearch;
  return CandidateArgs(ctx.args, candidates_[0]);
}

bool BestTrials::KeepSmallest(RunContext& ctx, AlsEncoder& enc) {
  Join();
  sizes_[0] = ctx.alsBytes;
  size_t best = 0;
  for (size_t i = 1; i < sizes_.size(); ++i)
    if (sizes_[i] >= 0 && sizes_[i] < sizes_[best]) best = i;
  if (best == 0) return true;
  // The run's own stream file is complete only once it is closed.
  if (enc.CloseFiles() != 0) return false;
  if (!CopyFile(paths_[best], ctx.mp4 ? ctx.streamPath : ctx.outputPath)) return false;
  ctx.alsBytes = sizes_[best];
  return true;
}
