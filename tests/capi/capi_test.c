/* liborvane through its C API only: round trips in odd chunk sizes, seeking
 * in random-access streams against a full decode, and the status of every
 * error path. Compiled as C against orvane/orvane.h alone. */
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane/orvane.h>

/* Counts failed checks and decides the exit code. It is not atomic, so code on other threads must
   not use CHECK; round_trip_job reports through its Job instead. */
static int failures = 0;
/* A failed check is counted and the test goes on, so code that needs the checked result has to
   test it again itself. The condition is evaluated once, the message arguments only on failure,
   and at least a format string is required. */
#define CHECK(cond, ...)                                   \
  do {                                                     \
    if (!(cond)) {                                         \
      fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #cond); \
      fprintf(stderr, __VA_ARGS__);                        \
      fputc('\n', stderr);                                 \
      ++failures;                                          \
    }                                                      \
  } while (0)
/* Stores the status first so that the call runs once although its result is used twice. The
   printed condition is the comparison with status_, so the line number is what identifies the
   failing call. The do-while form lets it stand as the body of an if without braces. */
#define CHECK_OK(call)                                              \
  do {                                                              \
    int status_ = (call);                                           \
    CHECK(status_ == ORVANE_OK, "%s", orvane_status_message(status_)); \
  } while (0)

/* ---- a growable memory stream for the callbacks ---- */
typedef struct {
  /* Grown by mem_write and freed by the test, except where a test points it at borrowed bytes for
     reading. */
  unsigned char* data;
  /* Invariant: pos <= size, with size the highest byte written so far. Reading and writing share
     pos, so a test sets it back to 0 between encoding and decoding. */
  size_t size, capacity, pos;
  /* Nonzero makes mem_write refuse before it touches the buffer, so data stays as it was. */
  int fail_writes;
} Memory;

/* Writes at pos and returns n, or 0 as the failure signal. A zeroed Memory is a valid empty stream
   because realloc of NULL allocates. */
static size_t mem_write(void* user, const void* data, size_t n) {
  Memory* m = (Memory*)user;
  if (m->fail_writes) return 0;
  if (m->pos + n > m->capacity) {
    /* Doubles what is needed, not the old capacity: a first write of 100 bytes allocates 200, and
       60 more at position 150 allocate 420. */
    size_t c = (m->pos + n) * 2;
    unsigned char* p = (unsigned char*)realloc(m->data, c);
    /* On failure the old block is still in m->data, so the test can free it as usual. */
    if (!p) return 0;
    m->data = p;
    m->capacity = c;
  }
  memcpy(m->data + m->pos, data, n);
  m->pos += n;
  /* After a seek back, an overwrite inside the stream must not shorten it; size moves only when
     pos passes it. */
  if (m->pos > m->size) m->size = m->pos;
  return n;
}

static size_t mem_read(void* user, void* data, size_t n) {
  Memory* m = (Memory*)user;
  /* Gives a short count near the end and 0 at it. The subtraction is unsigned and would wrap if
     pos could exceed size, which mem_seek and mem_write prevent. */
  size_t k = m->size - m->pos < n ? m->size - m->pos : n;
  memcpy(data, m->data + m->pos, k);
  m->pos += k;
  return k;
}

static int mem_seek(void* user, orvane_int64 offset, int whence) {
  Memory* m = (Memory*)user;
  /* Offsets count from the start for 0, the current position for 1 and the end otherwise: with 100
     bytes, whence 2 and offset -10 give 90. */
  orvane_int64 base = whence == 0 ? 0 : whence == 1 ? (orvane_int64)m->pos : (orvane_int64)m->size;
  /* The end itself is a valid position, anything past it is not. A refusal leaves pos unchanged. */
  if (base + offset < 0 || base + offset > (orvane_int64)m->size) return -1;
  m->pos = (size_t)(base + offset);
  return 0;
}

/* ---- test signals ---- */
static int width_of(int format) {
  /* Bytes per sample; whatever is not 8, 16 or 24 bits counts as 4, which covers S32 and F32. */
  return format == ORVANE_PCM_S8 ? 1 : format == ORVANE_PCM_S16 ? 2 : format == ORVANE_PCM_S24 ? 3 : 4;
}

/* One generator feeds the signals, the seek positions and the damage positions. The fixed seed
   makes runs repeat, but an added or removed noise() call changes all data drawn after it. */
static unsigned rng = 12345;
static int noise(int range) {
  /* Unsigned arithmetic wraps by definition, where int could overflow. The shift below drops the
     low bits, which repeat quickly in such a generator. */
  rng = rng * 1103515245u + 12345u;
  /* The result lies in -range to range: with range 200 the remainder is 0 to 400, less 200. */
  return (int)((rng >> 8) % (unsigned)(2 * range + 1)) - range;
}

/* Interleaved samples: a tone per channel with some noise, full scale for the width. */
static unsigned char* make_signal(int format, unsigned channels, size_t frames) {
  int w = width_of(format);
  /* The extra byte keeps the request above zero when there are no frames. The caller frees the
     block. */
  unsigned char* p = (unsigned char*)malloc(frames * channels * w + 1);
  size_t i;
  unsigned c;
  /* Leaves headroom for the noise so that no cast overflows: 8 bits reach 103, 16 bits 20200 and
     24 bits about 3000200 of 8388607. */
  double amp = format == ORVANE_PCM_S8 ? 100 : format == ORVANE_PCM_S16 ? 20000 : 3e6;
  for (i = 0; i < frames; ++i) {
    for (c = 0; c < channels; ++c) {
      /* The frequency grows with the channel number, so swapped or mixed-up channels do not
         compare equal. */
      double v = amp * sin(0.01 * (double)i * (c + 1)) + noise(format == ORVANE_PCM_S8 ? 3 : 200);
      unsigned char* s = p + (i * channels + c) * w;
      if (format == ORVANE_PCM_S8) {
        signed char x = (signed char)v;
        memcpy(s, &x, 1);
      } else if (format == ORVANE_PCM_S16) {
        short x = (short)v;
        memcpy(s, &x, 2);
      } else if (format == ORVANE_PCM_S24) {
        long x = (long)v;
        /* 24-bit samples are packed in three bytes, lowest first, with no padding. */
        s[0] = (unsigned char)x;
        s[1] = (unsigned char)(x >> 8);
        s[2] = (unsigned char)(x >> 16);
      } else if (format == ORVANE_PCM_S32) {
        /* The cast comes before the multiplication, so the low 8 bits are zero and the peak of
           about 768 million still fits an int. */
        int x = (int)v * 256;
        memcpy(s, &x, 4);
      } else {
        /* Scales to about +-1; the noise can push a peak slightly past it. */
        float x = (float)(v / 3e6);
        memcpy(s, &x, 4);
      }
    }
  }
  return p;
}

/* Encodes `frames` samples in pieces of `chunk` into m (or the file `path`). */
static int encode(orvane_encoder* enc, const unsigned char* pcm, size_t frames, size_t frame_bytes, size_t chunk,
                  Memory* m, const char* path, int container) {
  size_t done;
  int rc;
  /* The last piece is whatever remains: 9000 frames in chunks of 4096 go as 4096, 4096 and 808.
     frame_bytes has to match the format set in the encoder, or the pointer steps wrongly. */
  for (done = 0; done < frames; done += chunk) {
    size_t k = frames - done < chunk ? frames - done : chunk;
    if ((rc = orvane_encoder_write(enc, pcm + done * frame_bytes, k)) != ORVANE_OK) return rc;
  }
  /* The output is named after the samples are written, so the encoder has to keep them until
     finish. A path takes precedence and m may then be NULL. The encoder remains the caller's on
     every return. */
  rc = path ? orvane_encoder_set_output_file(enc, path, container)
            : orvane_encoder_set_output_callbacks(enc, mem_write, mem_seek, m, container);
  if (rc != ORVANE_OK) return rc;
  return orvane_encoder_finish(enc);
}

/* Decodes the whole stream in pieces of `chunk`; the samples (caller frees), or NULL. */
static unsigned char* decode_all(orvane_decoder* dec, size_t chunk, size_t* frames, int* status) {
  orvane_stream_info info;
  size_t fb, got, total = 0;
  unsigned char* out;
  orvane_decoder_get_info(dec, &info);
  fb = (size_t)width_of(info.format) * info.channels;
  /* Each read offers room for a full chunk, even the last one that returns nothing. With 9000
     samples and chunks of 4096, that read starts at 9000 and may use space up to 13096. */
  out = (unsigned char*)malloc((size_t)info.samples * fb + chunk * fb + 1);
  for (;;) {
    *status = orvane_decoder_read(dec, out + total * fb, chunk, &got);
    /* The end is ORVANE_OK with no samples. On an error *status keeps it, and *frames counts what
       the successful reads before it delivered. */
    if (*status != ORVANE_OK || got == 0) break;
    total += got;
  }
  *frames = total;
  return out;
}

static void test_round_trips(void) {
  /* Each row mixes width, channel count, write size, container and thread count; these chunks are
     for encoding, and the decoding sizes are derived from them below. */
  static const struct {
    int format;
    unsigned channels;
    size_t chunk;
    int container;
    int threads;
  } cases[] = {
      {ORVANE_PCM_S16, 2, 1, ORVANE_CONTAINER_ALS, 1},    {ORVANE_PCM_S16, 2, 7, ORVANE_CONTAINER_ALS, 1},
      {ORVANE_PCM_S16, 2, 4096, ORVANE_CONTAINER_ALS, 3}, {ORVANE_PCM_S8, 1, 7, ORVANE_CONTAINER_ALS, 1},
      {ORVANE_PCM_S24, 3, 4096, ORVANE_CONTAINER_MP4, 2}, {ORVANE_PCM_S32, 2, 7, ORVANE_CONTAINER_ALS, 1},
      {ORVANE_PCM_F32, 2, 4096, ORVANE_CONTAINER_ALS, 1}, {ORVANE_PCM_S16, 6, 1, ORVANE_CONTAINER_MP4, 1},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Lengths run from 9000 to 9091, so the cases end at different points in their last frame. */
    const size_t frames = 9000 + i * 13;
    const size_t fb = (size_t)width_of(cases[i].format) * cases[i].channels;
    unsigned char* pcm = make_signal(cases[i].format, cases[i].channels, frames);
    unsigned char *back;
    Memory m = {0};
    orvane_encoder* enc = NULL;
    orvane_decoder* dec = NULL;
    orvane_stream_info info;
    size_t got;
    int status, verdict;
    CHECK_OK(orvane_encoder_create(&enc));
    CHECK_OK(orvane_encoder_set_format(enc, cases[i].channels, 48000, cases[i].format, 0));
    CHECK_OK(orvane_encoder_set_threads(enc, cases[i].threads));
    CHECK_OK(orvane_encoder_set_random_access(enc, 1));
    status = encode(enc, pcm, frames, fb, cases[i].chunk, &m, NULL, cases[i].container);
    CHECK(status == ORVANE_OK, "case %u: encode: %s", (unsigned)i, orvane_status_message(status));
    orvane_encoder_destroy(enc);

    /* The encoder left the position where its last write ended; without the rewind the decoder
       would not start at the stream's first byte. */
    m.pos = 0;
    status = orvane_decoder_open_callbacks(&dec, mem_read, mem_seek, &m);
    CHECK(status == ORVANE_OK, "case %u: open: %s", (unsigned)i, orvane_status_message(status));
    if (status != ORVANE_OK) continue;
    CHECK_OK(orvane_decoder_set_threads(dec, cases[i].threads));
    orvane_decoder_get_info(dec, &info);
    CHECK(info.samples == (orvane_int64)frames && info.channels == cases[i].channels &&
              info.format == cases[i].format && info.sample_rate == 48000 && info.container == cases[i].container &&
              info.random_access > 0 && info.crc == 1,
          "case %u: stream information", (unsigned)i);
    /* Reads in a different size than was written: 1 becomes 4096, 7 becomes 1, and the rest read 7
       at a time, so piece boundaries on the two sides do not line up. */
    back = decode_all(dec, cases[i].chunk == 1 ? 4096 : cases[i].chunk == 7 ? 1 : 7, &got, &status);
    /* The count is compared first, so memcmp runs only when both buffers hold that many frames. */
    CHECK(status == ORVANE_OK && got == frames && memcmp(back, pcm, frames * fb) == 0,
          "case %u: decoded samples differ (%u of %u)", (unsigned)i, (unsigned)got, (unsigned)frames);
    /* Asked after decode_all has read to the end, so the verdict covers the whole stream. */
    CHECK_OK(orvane_decoder_crc(dec, &verdict));
    CHECK(verdict == ORVANE_CRC_OK, "case %u: CRC verdict %d", (unsigned)i, verdict);
    /* Goes before m.data is freed, because the decoder reads through callbacks that point to it. */
    orvane_decoder_destroy(dec);
    free(back);
    free(pcm);
    free(m.data);
  }
}

/* The same samples through a file and with each tool the command line has:
 * every setting round-trips and shows in the stream information. */
static void test_settings(const char* dir) {
  /* The number selects the one setter called below and the matching check on the stream
     information; the name goes into the file name and the messages. */
  static const struct {
    const char* name;
    int tool;
  } cases[] = {{"adaptive", 1}, {"bgmc", 2}, {"ltp", 3}, {"rls", 4}, {"mcc", 5}, {"blocks", 6}, {"preset7", 7},
               {"nocrc", 8},    {"order0", 9}, {"lsb", 10}, {"twomethods", 11}, {"chanorder", 12}};
  const size_t frames = 6000;
  const unsigned channels = 4;
  unsigned char* pcm = make_signal(ORVANE_PCM_S16, channels, frames);
  size_t i;
  char path[4096];
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    orvane_encoder* enc = NULL;
    orvane_decoder* dec = NULL;
    orvane_stream_info info;
    unsigned char* back;
    size_t got;
    int status, t = cases[i].tool;
    /* Positions count from 1 here, and this swaps each neighbouring pair. The decoded samples must
       still come back in the order they were written. */
    static const int order[4] = {2, 1, 4, 3};
    sprintf(path, "%s/settings-%s.als", dir, cases[i].name);
    orvane_encoder_create(&enc);
    CHECK_OK(orvane_encoder_set_format(enc, channels, 44100, ORVANE_PCM_S16, 0));
    if (t == 1) CHECK_OK(orvane_encoder_set_adaptive_order(enc, 1));
    if (t == 2) CHECK_OK(orvane_encoder_set_bgmc(enc, 1));
    if (t == 3) CHECK_OK(orvane_encoder_set_ltp(enc, 1));
    if (t == 4) CHECK_OK(orvane_encoder_set_rls_lms(enc, 1));
    if (t == 5) CHECK_OK(orvane_encoder_set_multichannel(enc, 2, 1));
    /* Mode 2 is multi-channel coding alone and mode 1 in the twomethods case is both methods, as
       the checks on joint_stereo below tell them apart. */
    if (t == 6) CHECK_OK(orvane_encoder_set_block_switching(enc, 3));
    if (t == 7) CHECK_OK(orvane_encoder_set_preset7(enc, 1));
    if (t == 8) CHECK_OK(orvane_encoder_set_crc(enc, 0));
    if (t == 9) CHECK_OK(orvane_encoder_set_order(enc, 0));
    if (t == 10) CHECK_OK(orvane_encoder_set_lsb_check(enc, 1));
    if (t == 11) CHECK_OK(orvane_encoder_set_multichannel(enc, 1, 1));
    if (t == 12) CHECK_OK(orvane_encoder_set_channel_order(enc, 4, order));
    /* Comes after the tool's own setter, so it would override a frame length chosen there, except
       that the preset 7 case accepts whatever length results. */
    CHECK_OK(orvane_encoder_set_frame_length(enc, 1000));
    /* A frame is 2 x 4 = 8 bytes. 333 does not divide the frame length of 1000, so writes cross
       frame boundaries. */
    status = encode(enc, pcm, frames, 2 * channels, 333, NULL, path, ORVANE_CONTAINER_ALS);
    CHECK(status == ORVANE_OK, "%s: encode: %s", cases[i].name, orvane_status_message(status));
    orvane_encoder_destroy(enc);
    status = orvane_decoder_open_file(&dec, path);
    CHECK(status == ORVANE_OK, "%s: open: %s", cases[i].name, orvane_status_message(status));
    if (status != ORVANE_OK) continue;
    orvane_decoder_get_info(dec, &info);
    back = decode_all(dec, 999, &got, &status);
    CHECK(status == ORVANE_OK && got == frames && memcmp(back, pcm, frames * 2 * channels) == 0,
          "%s: decoded samples differ", cases[i].name);
    /* For preset 7 the value is compared with itself and any length passes; all other tools must
       show 1000. */
    CHECK(info.frame_length == (t == 7 ? info.frame_length : 1000), "%s: frame length %ld", cases[i].name,
          info.frame_length);
    /* Each of these reads as an implication: for other tools the first half is true and the check
       passes. The lsb and chanorder cases have none of their own and rest on the sample
       comparison. */
    CHECK(t != 1 || info.adaptive_order, "adaptive order not in the stream");
    CHECK(t != 2 || info.bgmc, "BGMC not in the stream");
    CHECK(t != 3 || info.ltp, "LTP not in the stream");
    CHECK(t != 4 || info.rls_lms, "RLS-LMS not in the stream");
    CHECK(t != 5 || (info.multichannel && !info.joint_stereo), "multi-channel coding alone not in the stream");
    CHECK(t != 6 || info.block_switching == 3, "block switching level %d", info.block_switching);
    CHECK(t != 7 || (info.bgmc && info.adaptive_order), "preset 7 not in the stream");
    /* Works both ways: the CRC must be absent for nocrc and present for all other tools. */
    CHECK((t == 8) == !info.crc, "%s: CRC flag %d", cases[i].name, info.crc);
    CHECK(t != 9 || info.max_order == 0, "order %d", info.max_order);
    CHECK(t != 11 || (info.multichannel && info.joint_stereo), "two methods not in the stream");
    orvane_decoder_destroy(dec);
    free(back);
    remove(path);
  }
  free(pcm);
}

/* Seeking to random positions gives what a full decode has there. */
static void test_seeking(void) {
  /* Seeking has to succeed under each of these settings, also where random access is 0. */
  static const struct {
    int random_access, location;
  } cases[] = {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {-1, 0}};
  const size_t frames = 50000;
  const unsigned channels = 2;
  size_t i;
  unsigned char* pcm = make_signal(ORVANE_PCM_S16, channels, frames);
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Memory m = {0};
    orvane_encoder* enc = NULL;
    orvane_decoder* dec = NULL;
    /* Room for 300 frames of 2 channels x 2 bytes, the size of each read below. */
    unsigned char piece[300 * 4];
    int status, n;
    orvane_encoder_create(&enc);
    CHECK_OK(orvane_encoder_set_format(enc, channels, 44100, ORVANE_PCM_S16, 0));
    CHECK_OK(orvane_encoder_set_frame_length(enc, 1024));
    CHECK_OK(orvane_encoder_set_random_access(enc, cases[i].random_access));
    CHECK_OK(orvane_encoder_set_unit_size_location(enc, cases[i].location));
    CHECK_OK(encode(enc, pcm, frames, 4, 4096, &m, NULL, ORVANE_CONTAINER_ALS));
    orvane_encoder_destroy(enc);
    m.pos = 0;
    /* No seek callback is given, so jumps in both directions have to work on a source that can
       only be read forward. */
    CHECK_OK(orvane_decoder_open_callbacks(&dec, mem_read, NULL, &m));
    if (!dec) continue;
    for (n = 0; n < 40; ++n) {
      /* Forward and back, the very end included. */
      size_t at = n == 39 ? frames : (size_t)(noise(25000) + 25000), got = 0;
      /* Positions lie in 0 to 50000, both included. With frames of 1024, most fall inside a frame,
         whose earlier samples the decoder must skip. */
      status = orvane_decoder_seek(dec, (orvane_int64)at);
      CHECK(status == ORVANE_OK, "case %u: seek to %u: %s", (unsigned)i, (unsigned)at, orvane_status_message(status));
      CHECK_OK(orvane_decoder_read(dec, piece, 300, &got));
      /* A single read must fill all 300 even across a frame boundary, as from 1000 to 1299. Near
         the end it gives the rest: 100 from position 49900, none from 50000. */
      CHECK(got == (frames - at < 300 ? frames - at : 300) && memcmp(piece, pcm + at * 4, got * 4) == 0,
            "case %u: samples after a seek to %u differ", (unsigned)i, (unsigned)at);
    }
    /* The end position was accepted in the loop above, so this is the first one past it. */
    CHECK(orvane_decoder_seek(dec, (orvane_int64)frames + 1) == ORVANE_ERR_SEEK, "seek past the end");
    CHECK(orvane_decoder_seek(dec, -1) == ORVANE_ERR_SEEK, "seek before the start");
    orvane_decoder_destroy(dec);
    free(m.data);
  }
  free(pcm);
}

/* The stored header and trailer come back, with the file type. */
static void test_original_bytes(void) {
  /* sizeof counts the closing zero byte, so 30 bytes are stored here and 16 for the trailer; a
     zero inside the stored bytes must survive too. */
  const char header[] = "a header of the original file";
  const char trailer[] = "and its trailer";
  char got_header[64], got_trailer[64];
  unsigned char* pcm = make_signal(ORVANE_PCM_S16, 1, 1000);
  Memory m = {0};
  orvane_encoder* enc = NULL;
  orvane_decoder* dec = NULL;
  orvane_stream_info info;
  size_t n = 0;
  orvane_encoder_create(&enc);
  CHECK_OK(orvane_encoder_set_format(enc, 1, 8000, ORVANE_PCM_S16, 1));
  /* Has to come before encode writes samples, because setting the header afterwards is a state
     error. */
  CHECK_OK(orvane_encoder_set_original_header(enc, ORVANE_FILE_RAW, header, sizeof header));
  CHECK_OK(orvane_encoder_set_original_trailer(enc, trailer, sizeof trailer));
  CHECK_OK(encode(enc, pcm, 1000, 2, 100, &m, NULL, ORVANE_CONTAINER_ALS));
  orvane_encoder_destroy(enc);
  m.pos = 0;
  CHECK_OK(orvane_decoder_open_callbacks(&dec, mem_read, mem_seek, &m));
  if (dec) {
    orvane_decoder_get_info(dec, &info);
    CHECK(info.header_bytes == (orvane_int64)sizeof header && info.trailer_bytes == (orvane_int64)sizeof trailer &&
              info.msb_first == 1 && info.file_type == ORVANE_FILE_RAW,
          "stream information of the original file");
    /* With no buffer and size 0 the call succeeds and reports the full size, so a caller can ask
       first and allocate then. */
    CHECK_OK(orvane_decoder_get_header(dec, NULL, 0, &n));
    CHECK(n == sizeof header, "header size %u", (unsigned)n);
    CHECK_OK(orvane_decoder_get_header(dec, got_header, sizeof got_header, &n));
    CHECK_OK(orvane_decoder_get_trailer(dec, got_trailer, sizeof got_trailer, &n));
    CHECK(memcmp(got_header, header, sizeof header) == 0 && memcmp(got_trailer, trailer, sizeof trailer) == 0,
          "stored bytes differ");
    orvane_decoder_destroy(dec);
  }
  free(m.data);
  free(pcm);
}

/* A stream without samples: its header and trailer still come back, the
 * CRC over nothing matches. */
static void test_empty_stream(void) {
  Memory m = {0};
  orvane_encoder* enc = NULL;
  orvane_decoder* dec = NULL;
  orvane_stream_info info;
  /* Four bytes serve twice: as room for one stereo 16-bit frame, the encoder's format when none is
     set, and then for the trailer. */
  short none[2];
  /* Starts at 1 so that the check for 0 proves the read stored a count; verdict starts at -1 for
     the same reason. */
  size_t got = 1, n = 0;
  int verdict = -1;
  orvane_encoder_create(&enc);
  CHECK_OK(orvane_encoder_set_original_header(enc, ORVANE_FILE_RAW, "head", 4));
  CHECK_OK(orvane_encoder_set_original_trailer(enc, "tail", 4));
  /* Without a seek callback the encoder cannot go back to patch its header, yet finishing an ALS
     stream must work. */
  CHECK_OK(orvane_encoder_set_output_callbacks(enc, mem_write, NULL, &m, ORVANE_CONTAINER_ALS));
  CHECK_OK(orvane_encoder_finish(enc));
  orvane_encoder_destroy(enc);
  m.pos = 0;
  CHECK_OK(orvane_decoder_open_callbacks(&dec, mem_read, NULL, &m));
  if (dec) {
    orvane_decoder_get_info(dec, &info);
    CHECK(info.samples == 0 && info.header_bytes == 4 && info.trailer_bytes == 4, "empty stream information");
    CHECK_OK(orvane_decoder_read(dec, none, 1, &got));
    CHECK(got == 0, "samples from an empty stream");
    CHECK_OK(orvane_decoder_get_trailer(dec, none, sizeof none, &n));
    CHECK(n == 4 && memcmp(none, "tail", 4) == 0, "trailer of an empty stream");
    CHECK_OK(orvane_decoder_crc(dec, &verdict));
    CHECK(verdict == ORVANE_CRC_OK, "CRC verdict %d", verdict);
    /* Position 0 is both start and end here, and the end is a valid target. */
    CHECK_OK(orvane_decoder_seek(dec, 0));
    orvane_decoder_destroy(dec);
  }
  free(m.data);
}

/* Handles are independent: encoders and decoders at work on several
 * threads at once, each with a signal of its own, each with worker threads
 * of its own. */
typedef struct {
  /* Selects the signal, its length and the write size, so jobs that shared state by mistake would
     show differing samples. */
  unsigned seed;
  /* Written by the job's thread and read by the starter after the join, so it needs no lock. */
  int ok;
} Job;

/* Runs one full round trip and touches nothing outside its Job. It keeps a generator of its own,
   since noise() and CHECK would change globals that the threads share. */
static void* round_trip_job(void* arg) {
  Job* job = (Job*)arg;
  const size_t frames = 20000 + job->seed * 101;
  short* pcm = (short*)malloc(frames * 2 * sizeof(short));
  unsigned char* back;
  Memory m = {0};
  orvane_encoder* enc = NULL;
  orvane_decoder* dec = NULL;
  size_t i, got = 0;
  int status = -1;
  unsigned r = job->seed;
  for (i = 0; i < frames * 2; ++i) {
    r = r * 1103515245u + 12345u;
    /* Noise of +-1000 on a tone of +-8000 stays within +-9000, well inside a short. */
    pcm[i] = (short)((int)((r >> 16) % 2001) - 1000 + (int)(8000 * sin(0.003 * (double)i * (job->seed + 1))));
  }
  /* Cleared before the chain, so a failure at any step leaves the job marked as failed. */
  job->ok = 0;
  /* The first failing call ends the chain. No format is set, so the 4-byte frames rely on the
     encoder starting out as 16-bit stereo. */
  if (orvane_encoder_create(&enc) == ORVANE_OK && orvane_encoder_set_threads(enc, 2) == ORVANE_OK &&
      orvane_encoder_set_random_access(enc, 1) == ORVANE_OK &&
      encode(enc, (const unsigned char*)pcm, frames, 4, 1000 + job->seed, &m, NULL, ORVANE_CONTAINER_ALS) == ORVANE_OK) {
    m.pos = 0;
    if (orvane_decoder_open_callbacks(&dec, mem_read, mem_seek, &m) == ORVANE_OK &&
        orvane_decoder_set_threads(dec, 2) == ORVANE_OK) {
      back = decode_all(dec, 777, &got, &status);
      job->ok = status == ORVANE_OK && got == frames && memcmp(back, pcm, frames * 4) == 0;
      free(back);
    }
  }
  /* Reached on every path, also with handles that are still NULL, which destroy accepts. The
     decoder goes before the memory it reads from. */
  orvane_encoder_destroy(enc);
  orvane_decoder_destroy(dec);
  free(m.data);
  free(pcm);
  return NULL;
}

static void test_independent_handles(void) {
  pthread_t threads[4];
  Job jobs[4];
  int i;
  for (i = 0; i < 4; ++i) {
    jobs[i].seed = (unsigned)i + 1;
    pthread_create(&threads[i], NULL, round_trip_job, &jobs[i]);
  }
  for (i = 0; i < 4; ++i) {
    /* The join must come before ok is read, and joining all four keeps the jobs array alive while
       threads use it. */
    pthread_join(threads[i], NULL);
    CHECK(jobs[i].ok, "job %d on its own thread", i);
  }
}

/* Every refusal has its status, and nothing crashes. */
static void test_errors(const char* dir) {
  orvane_encoder* enc = NULL;
  orvane_decoder* dec = NULL;
  unsigned char* pcm = make_signal(ORVANE_PCM_S16, 2, 20000);
  unsigned char* damaged;
  /* One frame of 16-bit stereo, the format the encoder has when none is set. */
  unsigned char sample[4] = {0};
  Memory m = {0}, bad = {0};
  size_t got, cut;
  int status, verdict, i;
  char path[4096];

  /* Null handles and pointers. */
  CHECK(orvane_encoder_create(NULL) == ORVANE_ERR_ARGUMENT, "create(NULL)");
  CHECK(orvane_encoder_set_order(NULL, 3) == ORVANE_ERR_ARGUMENT, "null encoder");
  CHECK(orvane_encoder_finish(NULL) == ORVANE_ERR_ARGUMENT, "null encoder");
  CHECK(orvane_decoder_read(NULL, sample, 1, &got) == ORVANE_ERR_ARGUMENT, "null decoder");
  CHECK(orvane_decoder_open_file(&dec, NULL) == ORVANE_ERR_ARGUMENT && dec == NULL, "null path");
  CHECK(orvane_encoder_destroy(NULL) == ORVANE_OK && orvane_decoder_destroy(NULL) == ORVANE_OK, "destroy(NULL)");
  CHECK(strcmp(orvane_status_message(12345), "unknown status") == 0, "unknown status message");

  /* Bad settings. */
  CHECK_OK(orvane_encoder_create(&enc));
  CHECK(orvane_encoder_set_format(enc, 0, 44100, ORVANE_PCM_S16, 0) == ORVANE_ERR_ARGUMENT, "no channels");
  CHECK(orvane_encoder_set_format(enc, 2, 0, ORVANE_PCM_S16, 0) == ORVANE_ERR_ARGUMENT, "rate 0");
  CHECK(orvane_encoder_set_format(enc, 2, 44100, 99, 0) == ORVANE_ERR_ARGUMENT, "format 99");
  /* Limits are probed one step outside the range, here and with frame length 65537 and block
     switching level 6. */
  CHECK(orvane_encoder_set_order(enc, 1024) == ORVANE_ERR_ARGUMENT, "order 1024");
  CHECK(orvane_encoder_set_order(enc, -1) == ORVANE_ERR_ARGUMENT, "order -1");
  CHECK(orvane_encoder_set_block_switching(enc, 6) == ORVANE_ERR_ARGUMENT, "level 6");
  CHECK(orvane_encoder_set_frame_length(enc, 65537) == ORVANE_ERR_ARGUMENT, "frame length");
  CHECK(orvane_encoder_set_random_access(enc, -2) == ORVANE_ERR_ARGUMENT, "random access");
  CHECK(orvane_encoder_set_unit_size_location(enc, 3) == ORVANE_ERR_ARGUMENT, "unit size location");
  CHECK(orvane_encoder_set_multichannel(enc, 3, 1) == ORVANE_ERR_ARGUMENT, "multi-channel mode");
  CHECK(orvane_encoder_set_rls_lms(enc, 4) == ORVANE_ERR_ARGUMENT, "RLS-LMS mode");
  CHECK(orvane_encoder_set_float_mode(enc, 3, 0.0f, 1) == ORVANE_ERR_ARGUMENT, "float gain 0");
  CHECK(orvane_encoder_set_float_mode(enc, 4, 1.0f, 1) == ORVANE_ERR_ARGUMENT, "float mode 4");
  CHECK(orvane_encoder_set_threads(enc, 0) == ORVANE_ERR_ARGUMENT, "threads 0");
  CHECK(orvane_encoder_set_bgmc(enc, 2) == ORVANE_ERR_ARGUMENT, "flag 2");
  CHECK(orvane_encoder_set_channel_order(enc, 2, NULL) == ORVANE_ERR_ARGUMENT, "channel list NULL");
  CHECK(orvane_encoder_set_original_header(enc, 9, "x", 1) == ORVANE_ERR_ARGUMENT, "file type 9");
  CHECK(orvane_encoder_write(enc, NULL, 5) == ORVANE_ERR_ARGUMENT, "no samples");
  CHECK(orvane_encoder_set_output_file(enc, "", ORVANE_CONTAINER_ALS) == ORVANE_ERR_ARGUMENT, "empty path");
  CHECK(orvane_encoder_set_output_callbacks(enc, mem_write, NULL, &m, 7) == ORVANE_ERR_ARGUMENT, "container 7");
  /* Out of order. */
  CHECK(orvane_encoder_finish(enc) == ORVANE_ERR_STATE, "finish without an output");
  /* The first samples fix the format and the header: from here on, setting either is refused as
     out of order, not as a bad argument. */
  CHECK_OK(orvane_encoder_write(enc, sample, 1));
  CHECK(orvane_encoder_set_format(enc, 1, 8000, ORVANE_PCM_S8, 0) == ORVANE_ERR_STATE, "format after samples");
  CHECK(orvane_encoder_set_original_header(enc, 0, "x", 1) == ORVANE_ERR_STATE, "header after samples");
  CHECK_OK(orvane_encoder_set_output_callbacks(enc, mem_write, NULL, &m, ORVANE_CONTAINER_ALS));
  CHECK_OK(orvane_encoder_finish(enc));
  CHECK(orvane_encoder_finish(enc) == ORVANE_ERR_STATE, "finish twice");
  CHECK(orvane_encoder_set_order(enc, 3) == ORVANE_ERR_STATE, "setting after finish");
  orvane_encoder_destroy(enc);

  /* Settings the encoder refuses at finish. */
  orvane_encoder_create(&enc);
  /* Each of the two settings is valid by itself and they only conflict together, so encode is
     where the refusal is expected. */
  orvane_encoder_set_multichannel(enc, 1, 1);
  orvane_encoder_set_joint_stereo(enc, 0);
  /* Drops the stream written above and zeroes position, size and capacity, so the next output
     starts as an empty stream. */
  free(m.data);
  memset(&m, 0, sizeof m);
  CHECK(encode(enc, pcm, 100, 4, 100, &m, NULL, ORVANE_CONTAINER_ALS) == ORVANE_ERR_ARGUMENT,
        "two methods without joint stereo");
  orvane_encoder_destroy(enc);
  orvane_encoder_create(&enc);
  /* Location 2 is accepted on its own, but the MP4 container needs the unit sizes, so the
     combination is refused. */
  orvane_encoder_set_unit_size_location(enc, 2);
  sprintf(path, "%s/u2.mp4", dir);
  CHECK(encode(enc, pcm, 100, 4, 100, NULL, path, ORVANE_CONTAINER_MP4) == ORVANE_ERR_ARGUMENT, "MP4 without unit sizes");
  CHECK(fopen(path, "rb") == NULL, "a refused run leaves no file");
  orvane_encoder_destroy(enc);
  /* A failing write callback, and a folder that does not exist. */
  orvane_encoder_create(&enc);
  /* mem_write then returns 0 before allocating, so bad.data stays NULL and can be pointed
     elsewhere later without losing a block. */
  bad.fail_writes = 1;
  CHECK(encode(enc, pcm, 100, 4, 100, &bad, NULL, ORVANE_CONTAINER_ALS) == ORVANE_ERR_WRITE, "write callback fails");
  orvane_encoder_destroy(enc);
  orvane_encoder_create(&enc);
  /* encode returns the first failure, so the check holds whether the file is opened when the path
     is set or at finish. */
  CHECK(encode(enc, pcm, 100, 4, 100, NULL, "/nonexistent-folder/x.als", ORVANE_CONTAINER_ALS) == ORVANE_ERR_OPEN,
        "no such folder");
  orvane_encoder_destroy(enc);

  /* A good stream to damage. */
  orvane_encoder_create(&enc);
  orvane_encoder_set_random_access(enc, 1);
  free(m.data);
  memset(&m, 0, sizeof m);
  CHECK_OK(encode(enc, pcm, 20000, 4, 4096, &m, NULL, ORVANE_CONTAINER_ALS));
  orvane_encoder_destroy(enc);
  CHECK(orvane_decoder_open_file(&dec, "/nonexistent-folder/x.als") == ORVANE_ERR_OPEN, "no such file");
  /* Not a stream. */
  bad.data = (unsigned char*)"RIFF....WAVEfmt this is no stream at all";
  bad.size = 40;
  bad.pos = 0;
  bad.fail_writes = 0;
  CHECK(orvane_decoder_open_callbacks(&dec, mem_read, NULL, &bad) == ORVANE_ERR_FORMAT && dec == NULL, "not a stream");
  /* Truncated: refused at open or while reading, never a full decode. */
  damaged = (unsigned char*)malloc(m.size);
  /* The step is just over a 23rd of the size, which gives at most 23 cuts starting at one byte:
     for 46000 bytes the step is 2001. */
  for (cut = 1; cut < m.size; cut += m.size / 23 + 1) {
    Memory t = {0};
    memcpy(damaged, m.data, m.size);
    t.data = damaged;
    /* The bytes past the cut are still in the buffer, but mem_read stops at size. t borrows
       damaged, so it is not freed in the loop. */
    t.size = cut;
    dec = NULL;
    status = orvane_decoder_open_callbacks(&dec, mem_read, NULL, &t);
    CHECK(status == ORVANE_OK || status == ORVANE_ERR_FORMAT || status == ORVANE_ERR_INVALID_STREAM,
          "truncated at %u: open %s", (unsigned)cut, orvane_status_message(status));
    if (status == ORVANE_OK) {
      unsigned char* back = decode_all(dec, 4096, &got, &status);
      /* If the cut lies behind what open reads, the shortage must surface while decoding; ending
         normally with fewer samples would be a failure. */
      CHECK(status == ORVANE_ERR_INVALID_STREAM, "truncated at %u: read %s", (unsigned)cut,
            orvane_status_message(status));
      /* The same error must come back without samples. back serves as scratch here and has room,
         since decode_all allocates a spare chunk. */
      CHECK(orvane_decoder_read(dec, back, 10, &got) == status && got == 0, "a failure stays");
      free(back);
      orvane_decoder_destroy(dec);
    }
  }
  /* Damaged bytes: an error or a CRC mismatch, never a clean verdict on other samples. */
  for (i = 0; i < 30; ++i) {
    Memory t = {0};
    /* The draw of 0 to 2000000 is reduced to 100 up to the last byte, so the first 100 bytes stay
       intact. The stream must be longer than 100 bytes. */
    size_t at = 100 + (size_t)(noise(1000000) + 1000000) % (m.size - 100);
    /* Restores the good stream each time, so one damaged byte is tested at a time. */
    memcpy(damaged, m.data, m.size);
    /* The mask runs from 1 to 30 and is never 0, so the byte really changes. */
    damaged[at] ^= (unsigned char)(1 + (i % 255));
    t.data = damaged;
    t.size = m.size;
    dec = NULL;
    status = orvane_decoder_open_callbacks(&dec, mem_read, NULL, &t);
    /* A refusal at open already counts as noticing the damage, whichever status it has. */
    if (status == ORVANE_OK) {
      unsigned char* back = decode_all(dec, 4096, &got, &status);
      orvane_decoder_crc(dec, &verdict);
      /* Three outcomes pass: the read failed, the CRC differs, or all 20000 frames are still right
         because the changed bits did not affect the samples. */
      CHECK(status != ORVANE_OK || verdict == ORVANE_CRC_MISMATCH ||
                (got == 20000 && memcmp(back, pcm, 20000 * 4) == 0),
            "damage at %u passed unnoticed", (unsigned)at);
      free(back);
      orvane_decoder_destroy(dec);
    }
  }
  free(damaged);
  /* bad.data is left alone because it points to the string literal. */
  free(m.data);
  free(pcm);
}

int main(int argc, char** argv) {
  /* The folder for the files that test_settings and test_errors write; it has to exist already. */
  const char* dir = argc > 1 ? argv[1] : ".";
  const char* version = NULL;
  CHECK(orvane_version(&version) == ORVANE_OK && version && *version, "version");
  /* The tests draw from one noise sequence in this order, so reordering them changes their signals
     and positions. */
  test_round_trips();
  test_settings(dir);
  test_seeking();
  test_original_bytes();
  test_empty_stream();
  test_independent_handles();
  test_errors(dir);
  if (failures) fprintf(stderr, "capi_test: %d failure(s)\n", failures);
  /* Reports any number of failures as 1, since a raw count could be cut to 0 by the exit status. */
  return failures ? 1 : 0;
}
