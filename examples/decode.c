/* Decodes an ALS stream or an MP4 file through liborvane's C API and writes
 * the file it was made from: the stored header, the samples in the file's
 * byte layout, the stored trailer. Exit status 1 also for a CRC mismatch.
 *
 *   orvane_decode_example input.als output
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane/orvane.h>

static int fail(const char* what, int status) {
  fprintf(stderr, "orvane_decode_example: %s: %s\n", what, orvane_status_message(status));
  return 1;
}

/* The original file's bytes of one sample given in the API's format. */
static void file_sample(const unsigned char* in, int format, int msb_first, unsigned char* out) {
  unsigned long v = 0;
  int w = 4, b;
  if (format == ORVANE_PCM_S8) {
    out[0] = (unsigned char)(in[0] ^ 0x80); /* 8-bit samples are stored unsigned */
    return;
  }
  if (format == ORVANE_PCM_S16) {
    short s;
    memcpy(&s, in, 2);
    v = (unsigned short)s;
    w = 2;
  } else if (format == ORVANE_PCM_S24) {
    v = (unsigned long)in[0] | (unsigned long)in[1] << 8 | (unsigned long)in[2] << 16;
    w = 3;
  } else {
    unsigned int u;
    memcpy(&u, in, 4);
    v = u;
  }
  for (b = 0; b < w; ++b) out[msb_first ? w - 1 - b : b] = (unsigned char)(v >> (8 * b));
}

/* Writes the stored header or trailer. */
static int copy_stored(orvane_decoder* dec, int trailer, FILE* out) {
  size_t n = 0;
  unsigned char* bytes;
  int status = trailer ? orvane_decoder_get_trailer(dec, NULL, 0, &n) : orvane_decoder_get_header(dec, NULL, 0, &n);
  if (status != ORVANE_OK || n == 0) return status;
  bytes = (unsigned char*)malloc(n);
  if (!bytes) return ORVANE_ERR_MEMORY;
  status = trailer ? orvane_decoder_get_trailer(dec, bytes, n, &n) : orvane_decoder_get_header(dec, bytes, n, &n);
  if (status == ORVANE_OK && fwrite(bytes, 1, n, out) != n) status = ORVANE_ERR_WRITE;
  free(bytes);
  return status;
}

int main(int argc, char** argv) {
  orvane_decoder* dec = NULL;
  orvane_stream_info info;
  unsigned char *samples, *bytes;
  size_t width, got, i;
  int status, verdict;
  FILE* out;

  if (argc < 3) {
    fprintf(stderr, "usage: %s input.als|input.mp4 output\n", argv[0]);
    return 2;
  }
  if ((status = orvane_decoder_open_file(&dec, argv[1])) != ORVANE_OK) return fail(argv[1], status);
  orvane_decoder_get_info(dec, &info);
  width = info.format == ORVANE_PCM_S8 ? 1 : info.format == ORVANE_PCM_S16 ? 2 : info.format == ORVANE_PCM_S24 ? 3 : 4;
  out = fopen(argv[2], "wb");
  if (!out) return fail(argv[2], ORVANE_ERR_OPEN);
  if ((status = copy_stored(dec, 0, out)) != ORVANE_OK) return fail("header", status);
  samples = (unsigned char*)malloc(4096 * width * info.channels);
  bytes = (unsigned char*)malloc(4096 * width * info.channels);
  if (!samples || !bytes) return fail("memory", ORVANE_ERR_MEMORY);
  for (;;) {
    if ((status = orvane_decoder_read(dec, samples, 4096, &got)) != ORVANE_OK) return fail("read", status);
    if (got == 0) break;
    for (i = 0; i < got * info.channels; ++i) file_sample(samples + i * width, info.format, info.msb_first, bytes + i * width);
    if (fwrite(bytes, width * info.channels, got, out) != got) return fail(argv[2], ORVANE_ERR_WRITE);
  }
  if ((status = copy_stored(dec, 1, out)) != ORVANE_OK) return fail("trailer", status);
  if (fclose(out) != 0) return fail(argv[2], ORVANE_ERR_WRITE);
  orvane_decoder_crc(dec, &verdict);
  orvane_decoder_destroy(dec);
  free(samples);
  free(bytes);
  if (verdict == ORVANE_CRC_MISMATCH) {
    fprintf(stderr, "orvane_decode_example: CRC mismatch\n");
    return 1;
  }
  return 0;
}
