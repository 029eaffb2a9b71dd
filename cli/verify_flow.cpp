#include "cli/verify_flow.h"

#include <cstdio>
#include <string>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "cli/temp_files.h"

namespace {

// True when both files exist and hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::ferror(fa) || std::ferror(fb)) same = false;
    else if (std::char_traits<char>::compare(ba.data(), bb.data(), na) != 0) same = false;
    if (na < ba.size()) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

}  // namespace

int VerifyEncoding(RunContext& ctx, AlsEncoder& enc) {
  if (enc.CloseFiles() != 0) {
    std::fprintf(stderr, "\nUnable to close files. Check not possible\n");
    return -1;
  }
  if (ctx.verbose) {
    std::printf("\nCheck for accurate decoding...");
    std::fflush(stdout);
  }
  AlsDecoder dec;
  dec.SetThreads(ctx.jobs);
  if (dec.OpenInput(ctx.outputPath.c_str(), false) != 0) {
    std::fprintf(stderr, "\nUnable to open file %s for reading!\n", ctx.output.c_str());
    return -1;
  }
  AudioFormat format;
  CodecProperties props;
  AlsMp4Options opts;
  if (dec.ReadHeader(format, props, opts) != 0) {
    dec.CloseFiles();
    std::fprintf(stderr, "\nERROR: %s is not a valid ALS file!\n", ctx.output.c_str());
    return -2;
  }
  // Without a CRC in the stream the decoded file itself is compared with the input.
  std::string decoded;
  const bool compare = !props.crcEnabled;
  if (compare && (!CreateTempFile(decoded) || dec.OpenOutput(decoded.c_str()) != 0)) {
    dec.CloseFiles();
    std::fprintf(stderr, "\nUnable to open file %s for writing!\n", decoded.c_str());
    return -1;
  }
  int64_t result = dec.DecodeFile(opts);
  if (dec.CloseFiles() != 0 && result == 0) result = -1;
  if (result == 0 && compare && !SameContent(ctx.inputPath, decoded)) result = 1;
  if (compare) RemoveTempFile(decoded);
  if (result < 0) {
    std::fprintf(stderr, "\nUNKNOWN DECODING ERROR!\n");
    return 1;
  }
  if (result > 0) {
    std::fprintf(stderr, compare ? "\nDECODING ERROR: decoded file differs from the input!\n"
                                 : "\nDECODING ERROR: CRC failed!\n");
    return 1;
  }
  if (ctx.verbose) {
    std::printf(" Ok!\n");
    std::fflush(stdout);
  }
  return 0;
}
