#include "cli/verify_flow.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/encode_run.h"
#include "orvane/orvane.h"

namespace {

// Reads the next n bytes of `f` and compares them with `bytes`.
bool SameBytes(std::FILE* f, const uint8_t* bytes, size_t n, std::vector<uint8_t>& piece) {
  piece.resize(n);
  return n == 0 || (std::fread(piece.data(), 1, n, f) == n && std::memcmp(piece.data(), bytes, n) == 0);
}

// The stored header (trailer) against the next bytes of the input; false for
// a difference, a decoding failure in `status`.
bool StoredBytesMatch(orvane_decoder* dec, bool trailer, std::FILE* in, int& status) {
  size_t n = 0;
  status = trailer ? orvane_decoder_get_trailer(dec, nullptr, 0, &n) : orvane_decoder_get_header(dec, nullptr, 0, &n);
  if (status != ORVANE_OK) return false;
  std::vector<uint8_t> bytes(n), piece;
  status = trailer ? orvane_decoder_get_trailer(dec, bytes.data(), n, &n) : orvane_decoder_get_header(dec, bytes.data(), n, &n);
  return status == ORVANE_OK && SameBytes(in, bytes.data(), n, piece);
}

// The whole stream decoded; with `in`, the file it restores compared with
// it. 0 when it decodes (and matches), 1 for a difference, -1 for a
// decoding failure.
int DecodeAndCompare(orvane_decoder* dec, std::FILE* in) {
  orvane_stream_info info;
  orvane_decoder_get_info(dec, &info);
  const size_t frameBytes = size_t(info.channels) * size_t(info.bits == 8 ? 1 : info.bits == 16 ? 2 : info.bits == 24 ? 3 : 4);
  int status = ORVANE_OK;
  if (in && !StoredBytesMatch(dec, false, in, status)) return status == ORVANE_OK ? 1 : -1;
  const size_t chunk = frameBytes > (1u << 20) ? 1 : (1u << 20) / frameBytes;
  std::vector<uint8_t> samples(chunk * frameBytes), piece;
  bool same = true;
  for (;;) {
    size_t got = 0;
    status = orvane_decoder_read_original(dec, samples.data(), chunk, &got);
    if (status != ORVANE_OK) return -1;
    if (got == 0) break;
    if (in && same) same = SameBytes(in, samples.data(), got * frameBytes, piece);
  }
  if (in && same) {
    same = StoredBytesMatch(dec, true, in, status);
    if (status != ORVANE_OK) return -1;
    same = same && std::fgetc(in) == EOF;
  }
  return same ? 0 : 1;
}

}  // namespace

// The stream is decoded through the library's C API, as any program would.
int VerifyEncoding(RunContext& ctx, EncodeRun& run) {
  if (run.Close() != 0) {
    std::fprintf(stderr, "\nUnable to close files. Check not possible\n");
    return -1;
  }
  if (ctx.verbose) {
    std::printf("\nCheck for accurate decoding...");
    std::fflush(stdout);
  }
  orvane_decoder* dec = nullptr;
  const int opened = orvane_decoder_open_file(&dec, ctx.outputPath.c_str());
  if (opened == ORVANE_ERR_OPEN) {
    std::fprintf(stderr, "\nUnable to open file %s for reading!\n", ctx.output.c_str());
    return -1;
  }
  if (opened == ORVANE_ERR_FORMAT) {
    std::fprintf(stderr, "\nERROR: %s is not a valid ALS file!\n", ctx.output.c_str());
    return -2;
  }
  int result = -1;
  orvane_stream_info info;
  info.crc = 1;
  if (opened == ORVANE_OK) {
    orvane_decoder_set_threads(dec, ctx.jobs < 1 ? 1 : ctx.jobs);
    orvane_decoder_get_info(dec, &info);
    // Without a CRC in the stream the restored file itself is compared with the input.
    std::FILE* in = nullptr;
    if (!info.crc) in = std::fopen(ctx.inputPath.c_str(), "rb");
    if (info.crc || in) result = DecodeAndCompare(dec, in);
    if (in) std::fclose(in);
    int verdict = ORVANE_CRC_NONE;
    orvane_decoder_crc(dec, &verdict);
    if (result == 0 && verdict == ORVANE_CRC_MISMATCH) result = 1;
    orvane_decoder_destroy(dec);
  }
  if (result < 0) {
    std::fprintf(stderr, "\nUNKNOWN DECODING ERROR!\n");
    return 1;
  }
  if (result > 0) {
    std::fprintf(stderr, info.crc ? "\nDECODING ERROR: CRC failed!\n" : "\nDECODING ERROR: decoded file differs from the input!\n");
    return 1;
  }
  if (ctx.verbose) {
    std::printf(" Ok!\n");
    std::fflush(stdout);
  }
  return 0;
}
