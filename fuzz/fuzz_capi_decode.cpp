// Fuzz target: the C API's decoder driven with arbitrary bytes through its
// read and seek callbacks, as bare streams and as MP4 files. The first byte
// picks the read chunk size, the threads and a seek position. A stream may
// be refused or decode to wrong samples, but no call may crash or hang,
// every status must be one the header lists, and a read may never give
// more than it was asked for or more than the stream's sample count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "als/als_decoder.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file.h"
#include "orvane/orvane.h"

namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t ReadBytes(void* user, void* out, size_t n) {
  Source* s = static_cast<Source*>(user);
  const size_t k = std::min(n, s->size - s->pos);
  std::copy(s->data + s->pos, s->data + s->pos + k, static_cast<uint8_t*>(out));
  s->pos += k;
  return k;
}

int SeekBytes(void* user, orvane_int64 offset, int whence) {
  Source* s = static_cast<Source*>(user);
  const orvane_int64 base = whence == 0 ? 0 : whence == 1 ? orvane_int64(s->pos) : orvane_int64(s->size);
  if (base + offset < 0 || base + offset > orvane_int64(s->size)) return -1;
  s->pos = size_t(base + offset);
  return 0;
}

bool Known(int status) { return status <= ORVANE_OK && status >= ORVANE_ERR_INTERNAL && status != ORVANE_ERR_INTERNAL; }

// A few bytes may describe a valid stream of gigabytes (a zero block stands
// for a block of silence): such bare streams are left to the hostile-header
// tests, here each input must take milliseconds.
bool SmallEnough(const uint8_t* data, size_t size) {
  static MemFile in("capi");
  in.Fill(data, size);
  AlsDecoder dec;
  if (dec.OpenInput(in.Path(), false) != 0) return true;
  AudioFormat format;
  CodecProperties props;
  AlsMp4Options opts;
  if (dec.ReadHeader(format, props, opts) != 0) return true;
  const uint64_t C = format.channels;
  const uint64_t bufferLength = std::min<uint64_t>(props.frameLength, uint64_t(format.samples));
  return C * (bufferLength + props.maxOrder) <= (uint64_t(1) << 22) && C * uint64_t(format.samples) <= (uint64_t(1) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  Source src = {data + 1, size - 1, 0};
  if (!SmallEnough(src.data, src.size)) return 0;

  orvane_decoder* dec = nullptr;
  const int opened = orvane_decoder_open_callbacks(&dec, ReadBytes, (control & 1) ? SeekBytes : nullptr, &src);
  FUZZ_CHECK(Known(opened));
  if (opened != ORVANE_OK) {
    FUZZ_CHECK(dec == nullptr);
    return 0;
  }
  orvane_stream_info info;
  FUZZ_CHECK(orvane_decoder_get_info(dec, &info) == ORVANE_OK);
  if (uint64_t(info.channels) * uint64_t(info.samples) > (uint64_t(1) << 24)) {
    orvane_decoder_destroy(dec);
    return 0;
  }
  FUZZ_CHECK(Known(orvane_decoder_set_threads(dec, 1 + (control >> 6))));
  size_t stored = 0;
  FUZZ_CHECK(Known(orvane_decoder_get_header(dec, nullptr, 0, &stored)));
  FUZZ_CHECK(Known(orvane_decoder_get_trailer(dec, nullptr, 0, &stored)));

  const size_t chunk = 1 + ((control >> 1) & 7) * 97;
  const size_t frameBytes = size_t(info.channels) * (info.format == ORVANE_PCM_S8 ? 1 : info.format == ORVANE_PCM_S16 ? 2 : info.format == ORVANE_PCM_S24 ? 3 : 4);
  std::vector<uint8_t> buffer(chunk * frameBytes);
  if (control & 0x10) {
    const int sought = orvane_decoder_seek(dec, info.samples > 0 ? orvane_int64(size) % (info.samples + 1) : 0);
    FUZZ_CHECK(Known(sought));
  }
  orvane_int64 total = 0;
  for (;;) {
    size_t got = 0;
    const int rc = orvane_decoder_read(dec, buffer.data(), chunk, &got);
    FUZZ_CHECK(Known(rc));
    FUZZ_CHECK(got <= chunk);
    total += orvane_int64(got);
    FUZZ_CHECK(total <= info.samples);
    if (rc != ORVANE_OK || got == 0) break;
  }
  int verdict = -1;
  FUZZ_CHECK(orvane_decoder_crc(dec, &verdict) == ORVANE_OK);
  FUZZ_CHECK(verdict >= ORVANE_CRC_OK && verdict <= ORVANE_CRC_UNKNOWN);
  FUZZ_CHECK(orvane_decoder_destroy(dec) == ORVANE_OK);
  return 0;
}
