/* liborvane: MPEG-4 ALS lossless audio coding as a C library.
 *
 * Two kinds of handle, both opaque:
 *   orvane_encoder  takes interleaved PCM from memory and writes a stream
 *                   (bare ALS or MP4) to a file or through callbacks;
 *   orvane_decoder  reads a stream (bare ALS or MP4) from a file or through
 *                   callbacks and gives back interleaved PCM.
 *
 * Every function returns a status: ORVANE_OK (0) or a negative ORVANE_ERR_*
 * code; orvane_status_message() describes it. No function throws or aborts
 * on bad input: a null handle or pointer is ORVANE_ERR_ARGUMENT.
 *
 * Thread safety, function by function:
 *   orvane_status_message, orvane_version: any thread, any time.
 *   orvane_encoder_create, orvane_decoder_open_file,
 *   orvane_decoder_open_callbacks: any thread, any number at once; each
 *     gives a handle independent of every other (no shared state).
 *   every other function: safe on different handles at the same time; calls
 *     on one handle must not overlap (one thread at a time, not
 *     synchronised by the library). *_destroy ends the handle: no call on it
 *     may run or follow.
 *   A handle may code on worker threads of its own (the *_set_threads
 *   functions); callbacks are always called on the thread that called into
 *   the handle, from the call that takes them (open, finish).
 *
 * The declarations are C89; link with `pkg-config --libs orvane`.
 */
#ifndef ORVANE_ORVANE_H
#define ORVANE_ORVANE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) && __GNUC__ >= 4
#define ORVANE_API __attribute__((visibility("default")))
#else
#define ORVANE_API
#endif

#if defined(__GNUC__)
__extension__ typedef long long orvane_int64;
#elif defined(_MSC_VER)
typedef __int64 orvane_int64;
#else
typedef long long orvane_int64;
#endif

/* ---- status codes ---- */
#define ORVANE_OK 0
#define ORVANE_ERR_ARGUMENT (-1)        /* null handle or pointer, value out of range */
#define ORVANE_ERR_STATE (-2)           /* call out of order (e.g. a setting after the first samples) */
#define ORVANE_ERR_MEMORY (-3)          /* working memory could not be had */
#define ORVANE_ERR_OPEN (-4)            /* a file could not be opened or created */
#define ORVANE_ERR_READ (-5)            /* reading failed (file or read callback) */
#define ORVANE_ERR_WRITE (-6)           /* writing failed (file or write callback) */
#define ORVANE_ERR_FORMAT (-7)          /* not an ALS stream or MP4 file with an ALS track */
#define ORVANE_ERR_INVALID_STREAM (-8)  /* the stream is damaged or truncated */
#define ORVANE_ERR_BIT_STREAM (-9)      /* multi-channel data the decoder refuses */
#define ORVANE_ERR_HEADER_MISMATCH (-10) /* the stored file header does not describe the audio */
#define ORVANE_ERR_FLOAT_SECTION (-11)  /* float data did not decode to the bytes it must give */
#define ORVANE_ERR_LIMIT (-12)          /* beyond what a stream can hold (samples, units, header size) */
#define ORVANE_ERR_SEEK (-13)           /* position out of range, or the input cannot seek */
#define ORVANE_ERR_CONVERSION (-14)     /* the MP4 conversion failed */
#define ORVANE_ERR_INTERNAL (-15)       /* unexpected failure inside the library */

/* A fixed English description of a status (never null). */
ORVANE_API const char* orvane_status_message(int status);
/* The library version as "major.minor.patch" in *version (a static string). */
ORVANE_API int orvane_version(const char** version);

/* ---- sample formats: interleaved, host byte order ---- */
#define ORVANE_PCM_S8 1   /* signed char per sample */
#define ORVANE_PCM_S16 2  /* short (16 bits) per sample */
#define ORVANE_PCM_S24 3  /* 3 bytes per sample, least significant first */
#define ORVANE_PCM_S32 4  /* 32-bit int per sample */
#define ORVANE_PCM_F32 5  /* 32-bit IEEE float per sample (bit patterns kept exactly) */

/* ---- containers ---- */
#define ORVANE_CONTAINER_ALS 0  /* bare ALS stream */
#define ORVANE_CONTAINER_MP4 1  /* MP4 file with one ALS track */

/* ---- original file types (what a decoder restores) ---- */
#define ORVANE_FILE_RAW 0
#define ORVANE_FILE_WAVE 1
#define ORVANE_FILE_AIFF 2
#define ORVANE_FILE_BWF 3
#define ORVANE_FILE_WAVE64 4
#define ORVANE_FILE_RF64 5

/* ---- callbacks ---- */
/* Writes n bytes; returns how many were written (n on success). */
typedef size_t (*orvane_write_fn)(void* user, const void* data, size_t n);
/* Reads up to n bytes; returns how many arrived (0 at the end). */
typedef size_t (*orvane_read_fn)(void* user, void* data, size_t n);
/* Moves to offset from whence (0 start, 1 current, 2 end); returns 0 on success. */
typedef int (*orvane_seek_fn)(void* user, orvane_int64 offset, int whence);

/* ======================================================================
 * Encoder. Order of calls: create; format and settings; optionally the
 * original file header; orvane_encoder_write as often as wanted; optionally
 * the trailer; an output; finish; destroy. The coding happens in finish.
 * Settings take the values of the command line's options; a value out of
 * range is refused with ORVANE_ERR_ARGUMENT and changes nothing.
 * ====================================================================== */
typedef struct orvane_encoder orvane_encoder;

ORVANE_API int orvane_encoder_create(orvane_encoder** encoder);
/* Frees the handle; a null handle is fine. */
ORVANE_API int orvane_encoder_destroy(orvane_encoder* encoder);

/* channels 1..65536, sample_rate >= 1 Hz, format ORVANE_PCM_*. msb_first: the
 * original file stores samples most significant byte first (AIFF); it decides
 * the byte layout the stream restores and its CRC covers. Before the first
 * samples. Default: 2 channels, 44100 Hz, ORVANE_PCM_S16, little-endian. */
ORVANE_API int orvane_encoder_set_format(orvane_encoder* encoder, unsigned channels, long sample_rate, int format,
                                         int msb_first);
/* -o: maximum prediction order 0..1023 (default 10). */
ORVANE_API int orvane_encoder_set_order(orvane_encoder* encoder, int order);
/* -a: adaptive prediction order, 0 or 1. */
ORVANE_API int orvane_encoder_set_adaptive_order(orvane_encoder* encoder, int on);
/* -g: block switching level 0..5. */
ORVANE_API int orvane_encoder_set_block_switching(orvane_encoder* encoder, int level);
/* -n: frame length in samples, 0 automatic, else 1..65536. */
ORVANE_API int orvane_encoder_set_frame_length(orvane_encoder* encoder, long frame_length);
/* -b: BGMC entropy coding, 0 or 1. */
ORVANE_API int orvane_encoder_set_bgmc(orvane_encoder* encoder, int on);
/* -i switches it off: joint stereo, 0 or 1 (default 1). */
ORVANE_API int orvane_encoder_set_joint_stereo(orvane_encoder* encoder, int on);
/* -r: random access every tenths/10 seconds (0 off, -1 every frame, up to 32767). */
ORVANE_API int orvane_encoder_set_random_access(orvane_encoder* encoder, int tenths);
/* -u: where unit sizes go: 0 in front of each unit, 1 in the header, 2 nowhere. */
ORVANE_API int orvane_encoder_set_unit_size_location(orvane_encoder* encoder, int location);
/* -l: check for empty least significant bits, 0 or 1. */
ORVANE_API int orvane_encoder_set_lsb_check(orvane_encoder* encoder, int on);
/* -e switches it off: a CRC over the PCM, 0 or 1 (default 1). */
ORVANE_API int orvane_encoder_set_crc(orvane_encoder* encoder, int on);
/* -p: long-term prediction, 0 or 1. */
ORVANE_API int orvane_encoder_set_ltp(orvane_encoder* encoder, int on);
/* Multi-channel coding. mode 0 off; 1 (-t#) both methods per frame, joint
 * stereo kept; 2 (-s#) multi-channel coding alone, joint stereo off. groups:
 * the channel groups (0..65536, as the option's number). */
ORVANE_API int orvane_encoder_set_multichannel(orvane_encoder* encoder, int mode, int groups);
/* -z: RLS-LMS prediction mode 0 (off) .. 3. */
ORVANE_API int orvane_encoder_set_rls_lms(orvane_encoder* encoder, int mode);
/* -f#: float coding. acf_mode 0..3 (the option's # / 2) and mlz 0 or 1 (its
 * # % 2); mode 3 scales by `gain`, a finite number other than 0 (ignored for
 * the other modes). Default: mode 1, MLZ on. */
ORVANE_API int orvane_encoder_set_float_mode(orvane_encoder* encoder, int acf_mode, float gain, int mlz);
/* -7: the strongest preset (taken at finish, after the other settings). */
ORVANE_API int orvane_encoder_set_preset7(orvane_encoder* encoder, int on);
/* -m: coded channel order, count 1-based channel numbers (0: none). */
ORVANE_API int orvane_encoder_set_channel_order(orvane_encoder* encoder, unsigned count, const int* channels);
/* -j: threads for the frame loop, 1..1024 (same stream for every count). */
ORVANE_API int orvane_encoder_set_threads(orvane_encoder* encoder, int threads);

/* The original file's bytes in front of the audio and its type
 * (ORVANE_FILE_*): a decoder restores the file byte for byte. Before the
 * first samples; at most 4294967294 bytes. */
ORVANE_API int orvane_encoder_set_original_header(orvane_encoder* encoder, int file_type, const void* header,
                                                  size_t bytes);
/* The original file's bytes behind the audio; may be called until finish. */
ORVANE_API int orvane_encoder_set_original_trailer(orvane_encoder* encoder, const void* trailer, size_t bytes);

/* Interleaved samples in the set format: frames sample frames (any number,
 * 0 included). The samples are kept in a scratch file until finish. */
ORVANE_API int orvane_encoder_write(orvane_encoder* encoder, const void* samples, size_t frames);

/* Where the stream goes. A file is written under a scratch name beside it
 * and renamed into place by finish, so a failed run leaves no partial file.
 * The callbacks get the whole stream in order at finish (seek may be null). */
ORVANE_API int orvane_encoder_set_output_file(orvane_encoder* encoder, const char* path, int container);
ORVANE_API int orvane_encoder_set_output_callbacks(orvane_encoder* encoder, orvane_write_fn write,
                                                   orvane_seek_fn seek, void* user, int container);

/* Codes everything written and delivers the stream. Once only. */
ORVANE_API int orvane_encoder_finish(orvane_encoder* encoder);
/* After finish: sample frames taken and bytes of the output. */
ORVANE_API int orvane_encoder_get_totals(orvane_encoder* encoder, orvane_int64* frames, orvane_int64* bytes);

/* ======================================================================
 * Decoder.
 * ====================================================================== */
typedef struct orvane_decoder orvane_decoder;

typedef struct orvane_stream_info {
  unsigned channels;
  long sample_rate;
  int bits;                  /* bits per sample (8, 16, 24, 32) */
  int format;                /* ORVANE_PCM_* that orvane_decoder_read gives */
  int is_float;
  int msb_first;             /* the original file's byte order */
  orvane_int64 samples;      /* sample frames */
  int file_type;             /* ORVANE_FILE_* restored */
  int container;             /* ORVANE_CONTAINER_* opened */
  orvane_int64 header_bytes; /* original header and trailer sizes */
  orvane_int64 trailer_bytes;
  /* tools the stream uses */
  long frame_length;
  int max_order;
  int adaptive_order;
  int joint_stereo;
  int block_switching;       /* 0, 3, 4 or 5 */
  int bgmc;
  int multichannel;
  int ltp;
  int rls_lms;
  int random_access;         /* frames from one unit to the next, 0 none */
  int unit_size_location;    /* 0 in the frames, 1 in the header, 2 none (as the encoder setting) */
  int crc;
} orvane_stream_info;

/* Opens and reads the stream's header; *decoder is set on success only. */
ORVANE_API int orvane_decoder_open_file(orvane_decoder** decoder, const char* path);
/* The same through callbacks; the stream is read whole into a scratch file
 * here (seek may be null). */
ORVANE_API int orvane_decoder_open_callbacks(orvane_decoder** decoder, orvane_read_fn read, orvane_seek_fn seek,
                                             void* user);
ORVANE_API int orvane_decoder_destroy(orvane_decoder* decoder);
/* Threads for the frame loop, 1..1024, before the first read. */
ORVANE_API int orvane_decoder_set_threads(orvane_decoder* decoder, int threads);
ORVANE_API int orvane_decoder_get_info(orvane_decoder* decoder, orvane_stream_info* info);
/* Copies the original header (trailer) into buffer, at most capacity bytes;
 * *bytes gets its full size (buffer may be null to ask for it). */
ORVANE_API int orvane_decoder_get_header(orvane_decoder* decoder, void* buffer, size_t capacity, size_t* bytes);
ORVANE_API int orvane_decoder_get_trailer(orvane_decoder* decoder, void* buffer, size_t capacity, size_t* bytes);
/* Up to frames sample frames into buffer in info.format; *got receives how
 * many (0 at the end). */
ORVANE_API int orvane_decoder_read(orvane_decoder* decoder, void* buffer, size_t frames, size_t* got);
/* The same samples as the original file stores them (its byte order; 8-bit
 * samples unsigned), info.bits / 8 bytes each (4 for other widths): header,
 * these bytes and trailer are the original file. */
ORVANE_API int orvane_decoder_read_original(orvane_decoder* decoder, void* buffer, size_t frames, size_t* got);
/* Continues at sample frame `sample` (0..samples): from the random-access
 * unit holding it when the stream states unit sizes, else from the start. */
ORVANE_API int orvane_decoder_seek(orvane_decoder* decoder, orvane_int64 sample);

#define ORVANE_CRC_OK 0        /* the whole stream decoded and its CRC matched */
#define ORVANE_CRC_MISMATCH 1  /* decoded to the end, the CRC did not match */
#define ORVANE_CRC_NONE 2      /* the stream has no CRC */
#define ORVANE_CRC_UNKNOWN 3   /* not at the end yet, or a seek skipped frames */
ORVANE_API int orvane_decoder_crc(orvane_decoder* decoder, int* verdict);

#ifdef __cplusplus
}
#endif

#endif /* ORVANE_ORVANE_H */
