/* Encodes a WAVE file into an ALS stream (or an MP4 file, for a name ending
 * in .mp4) through liborvane's C API, keeping the file's header and trailer
 * so that the decoder restores it byte for byte.
 *
 *   orvane_encode_example input.wav output.als [random-access tenths]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane/orvane.h>

/* Each byte is widened to unsigned long before its shift, so a top byte of 0x80 or more never
   lands in the sign bit of an int, and the result does not depend on the host's byte order. */
static unsigned long le32(const unsigned char* p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

static int fail(const char* what, int status) {
  fprintf(stderr, "orvane_encode_example: %s: %s\n", what, orvane_status_message(status));
  return 1;
}

/* The whole file in memory; NULL when it cannot be read. */
static unsigned char* slurp(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  unsigned char* data;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  rewind(f);
  /* Asks for at least one byte, because malloc(0) may return NULL and an empty file would then
     look like an unreadable one. */
  data = (unsigned char*)malloc(*size > 0 ? (size_t)*size : 1);
  /* A short read counts as a failure, so the caller never gets a partly filled buffer. */
  if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

/* One sample from the file's little-endian bytes into the API's format. */
static void put_sample(const unsigned char* in, int width, int is_float, unsigned char* out) {
  if (width == 1) {
    /* 8-bit WAVE samples are unsigned around 128. Flipping the top bit subtracts 128: 0x80 becomes
       0, 0xFF becomes 127 and 0x00 becomes -128. */
    signed char s = (signed char)(in[0] ^ 0x80);
    memcpy(out, &s, 1);
  } else if (width == 2) {
    short s = (short)(in[0] | in[1] << 8);
    memcpy(out, &s, 2);
  } else if (width == 3) {
    /* These bytes stay low byte first, while the 2- and 4-byte cases end up in the host's order. */
    memcpy(out, in, 3);
  } else {
    unsigned long v = le32(in);
    if (is_float) {
      float f;
      /* The bits are copied, not converted by value, so the float keeps its exact pattern. */
      unsigned int u = (unsigned int)v;
      memcpy(&f, &u, 4);
      memcpy(out, &f, 4);
    } else {
      int s = (int)v;
      memcpy(out, &s, 4);
    }
  }
}

int main(int argc, char** argv) {
  /* The walk over the chunks starts at 12, behind "RIFF", the size field and "WAVE"; a data_start
     of -1 means that no data chunk was found. */
  long size = 0, pos = 12, data_start = -1, data_bytes = 0;
  unsigned channels = 0, width = 0;
  long rate = 0;
  int tag = 0, status, format;
  unsigned char* file;
  unsigned char* chunk;
  size_t frames, frame_bytes, done;
  orvane_encoder* enc = NULL;
  const char* out;
  size_t out_len;

  if (argc < 3) {
    fprintf(stderr, "usage: %s input.wav output.als|output.mp4 [random-access tenths]\n", argv[0]);
    return 2;
  }
  file = slurp(argv[1], &size);
  if (!file || size < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) {
    fprintf(stderr, "orvane_encode_example: %s is not a WAVE file\n", argv[1]);
    return 1;
  }
  /* The format chunk and the data chunk. */
  while (pos + 8 <= size) {
    long n = (long)le32(file + pos + 4);
    /* A body of 16 bytes is the least that covers the fields read here, the last of which ends at
       pos + 23. */
    if (memcmp(file + pos, "fmt ", 4) == 0 && n >= 16 && pos + 8 + n <= size) {
      tag = file[pos + 8] | file[pos + 9] << 8;
      channels = file[pos + 10] | file[pos + 11] << 8;
      rate = (long)le32(file + pos + 12);
      /* Bits per sample are rounded up to whole bytes: 20 bits give (20 + 7) / 8 = 3, the same as
         24 bits. */
      width = (unsigned)((file[pos + 22] | file[pos + 23] << 8) + 7) / 8;
    } else if (memcmp(file + pos, "data", 4) == 0) {
      data_start = pos + 8;
      data_bytes = n < size - data_start ? n : size - data_start;
      /* The walk ends at the first data chunk, so a format chunk has to come before it; otherwise
         channels is still 0 and the file is refused below. */
      break;
    }
    /* Chunks are padded to an even length: a body of 5 bytes moves pos on by 8 + 5 + 1 = 14. */
    pos += 8 + n + (n & 1);
  }
  /* Integer samples (tag 1) may have 1 to 4 bytes, float samples (tag 3) only 4. Refusing zero
     channels and zero width also keeps frame_bytes from being a zero divisor. */
  if (data_start < 0 || channels == 0 || width < 1 || width > 4 || (tag != 1 && !(tag == 3 && width == 4))) {
    fprintf(stderr, "orvane_encode_example: %s: unsupported WAVE layout\n", argv[1]);
    return 1;
  }
  format = tag == 3 ? ORVANE_PCM_F32
                    : (width == 1 ? ORVANE_PCM_S8 : width == 2 ? ORVANE_PCM_S16 : width == 3 ? ORVANE_PCM_S24 : ORVANE_PCM_S32);
  frame_bytes = (size_t)channels * width;
  /* Only whole frames are encoded: 1003 data bytes at 4 bytes a frame give 250 frames, and the 3
     bytes left over go into the trailer. */
  frames = (size_t)data_bytes / frame_bytes;

  out = argv[2];
  out_len = strlen(out);
  if ((status = orvane_encoder_create(&enc)) != ORVANE_OK) return fail("create", status);
  if ((status = orvane_encoder_set_format(enc, channels, rate, format, 0)) != ORVANE_OK) return fail("format", status);
  if (argc > 3 && (status = orvane_encoder_set_random_access(enc, atoi(argv[3]))) != ORVANE_OK)
    return fail("random access", status);
  /* The header is everything before the first sample, including the data chunk's own id and
     length. */
  status = orvane_encoder_set_original_header(enc, ORVANE_FILE_WAVE, file, (size_t)data_start);
  if (status != ORVANE_OK) return fail("header", status);
  /* The samples in pieces of 4096 sample frames. */
  chunk = (unsigned char*)malloc(4096 * frame_bytes);
  if (!chunk) return fail("memory", ORVANE_ERR_MEMORY);
  for (done = 0; done < frames;) {
    /* The last piece may be shorter: 10000 frames are written as 4096, 4096 and 1808. */
    size_t k = frames - done < 4096 ? frames - done : 4096, i;
    const unsigned char* in = file + data_start + done * frame_bytes;
    for (i = 0; i < k * channels; ++i) put_sample(in + i * width, (int)width, tag == 3, chunk + i * width);
    if ((status = orvane_encoder_write(enc, chunk, k)) != ORVANE_OK) return fail("write", status);
    done += k;
  }
  free(chunk);
  /* The trailer begins right behind the last whole frame, so header, samples and trailer together
     cover the file without a gap. */
  status = orvane_encoder_set_original_trailer(enc, file + data_start + frames * frame_bytes,
                                               (size_t)(size - data_start) - frames * frame_bytes);
  if (status != ORVANE_OK) return fail("trailer", status);
  /* The comparison is case-sensitive and needs at least one character before the ending; other
     names get a plain ALS stream. */
  status = orvane_encoder_set_output_file(
      enc, out, out_len > 4 && strcmp(out + out_len - 4, ".mp4") == 0 ? ORVANE_CONTAINER_MP4 : ORVANE_CONTAINER_ALS);
  if (status != ORVANE_OK) return fail("output", status);
  if ((status = orvane_encoder_finish(enc)) != ORVANE_OK) return fail("finish", status);
  orvane_encoder_destroy(enc);
  free(file);
  return 0;
}
