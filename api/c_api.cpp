// The C API of include/orvane/orvane.h over the encode and decode sessions.
// Nothing leaves these functions but a status: every exception is caught
// here, and a null handle or pointer is an argument error.
#include <new>

#include "api/decode_session.h"
#include "api/encode_session.h"
#include "orvane/orvane.h"

struct orvane_encoder {
  EncodeSession session;
};

struct orvane_decoder {
  DecodeSession session;
};

// The project's version, given by the build (the fuzz build has none).
#ifndef ORVANE_LIBRARY_VERSION
#define ORVANE_LIBRARY_VERSION "0.0.0"
#endif

namespace {

// Runs `f` and turns an escaping exception into a status.
template <typename F>
int Guard(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ORVANE_ERR_MEMORY;
  } catch (...) {
    return ORVANE_ERR_INTERNAL;
  }
}

// A setting of the encoder's record: refused once the encoder has finished,
// and for a value outside [lo, hi].
template <typename Set>
int Setting(orvane_encoder* e, long value, long lo, long hi, Set set) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  // Options() gives null once the encoder has finished, and this is asked before the range is
  // checked: an order of 5000 on a finished encoder answers ORVANE_ERR_STATE, on an open one
  // ORVANE_ERR_ARGUMENT.
  CodingOptions* o = e->session.Options();
  if (!o) return ORVANE_ERR_STATE;
  if (value < lo || value > hi) return ORVANE_ERR_ARGUMENT;
  set(*o, value);
  return ORVANE_OK;
}


// Creates a decoder and runs `open` on its session. The caller's pointer is written only on
// success, so after a failing status it keeps its old value and must not be taken for a new
// handle.
template <typename OpenF>
int OpenDecoder(orvane_decoder** decoder, OpenF open) {
  if (!decoder) return ORVANE_ERR_ARGUMENT;
  return Guard([&] {
    orvane_decoder* d = new (std::nothrow) orvane_decoder;
    if (!d) return ORVANE_ERR_MEMORY;
    const int rc = open(d->session);
    if (rc != ORVANE_OK) {
      delete d;
      return rc;
    }
    *decoder = d;
    return ORVANE_OK;
  });
}

}  // namespace

extern "C" {

const char* orvane_status_message(int status) {
  switch (status) {
    case ORVANE_OK: return "success";
    case ORVANE_ERR_ARGUMENT: return "invalid argument (null pointer or value out of range)";
    case ORVANE_ERR_STATE: return "call out of order";
    case ORVANE_ERR_MEMORY: return "out of memory";
    case ORVANE_ERR_OPEN: return "a file could not be opened or created";
    case ORVANE_ERR_READ: return "reading failed";
    case ORVANE_ERR_WRITE: return "writing failed";
    case ORVANE_ERR_FORMAT: return "not an ALS stream or an MP4 file with an ALS track";
    case ORVANE_ERR_INVALID_STREAM: return "the stream is damaged or truncated";
    case ORVANE_ERR_BIT_STREAM: return "invalid multi-channel data in the stream";
    case ORVANE_ERR_HEADER_MISMATCH: return "the stored file header does not describe the audio";
    case ORVANE_ERR_FLOAT_SECTION: return "floating-point data did not decode to its bytes";
    case ORVANE_ERR_LIMIT: return "beyond the limits of the format";
    case ORVANE_ERR_SEEK: return "seek position out of range, or the input cannot seek";
    case ORVANE_ERR_CONVERSION: return "the MP4 conversion failed";
    case ORVANE_ERR_INTERNAL: return "internal error";
    default: return "unknown status";
  }
}

int orvane_version(const char** version) {
  if (!version) return ORVANE_ERR_ARGUMENT;
  *version = ORVANE_LIBRARY_VERSION;
  return ORVANE_OK;
}

// ---- encoder ----

int orvane_encoder_create(orvane_encoder** encoder) {
  if (!encoder) return ORVANE_ERR_ARGUMENT;
  orvane_encoder* e = new (std::nothrow) orvane_encoder;
  if (!e) return ORVANE_ERR_MEMORY;
  *encoder = e;
  return ORVANE_OK;
}

int orvane_encoder_destroy(orvane_encoder* encoder) {
  // A null handle is no error here, unlike in the setters: deleting null does nothing and the
  // answer is ORVANE_OK.
  return Guard([&] {
    delete encoder;
    return ORVANE_OK;
  });
}

int orvane_encoder_set_format(orvane_encoder* e, unsigned channels, long sample_rate, int format, int msb_first) {
  // The handle is tested before Guard, since reaching the session through null is undefined
  // behaviour and not an exception that Guard could catch.
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.SetFormat(channels, sample_rate, format, msb_first); });
}

int orvane_encoder_set_order(orvane_encoder* e, int order) {
  // The range check runs before the lambda, so narrowing the long to int loses nothing. The
  // default of -1 lies outside the range and cannot be set again.
  return Setting(e, order, 0, 1023, [](CodingOptions& o, long v) { o.order = int(v); });
}

int orvane_encoder_set_adaptive_order(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.adaptiveOrder = v != 0; });
}

int orvane_encoder_set_block_switching(orvane_encoder* e, int level) {
  return Setting(e, level, 0, 5, [](CodingOptions& o, long v) { o.blockSwitching = int(v); });
}

int orvane_encoder_set_frame_length(orvane_encoder* e, long frame_length) {
  return Setting(e, frame_length, 0, 65536, [](CodingOptions& o, long v) { o.frameLength = int(v); });
}

int orvane_encoder_set_bgmc(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.bgmc = v != 0; });
}

int orvane_encoder_set_joint_stereo(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.jointStereo = v != 0; });
}

int orvane_encoder_set_random_access(orvane_encoder* e, int tenths) {
  return Setting(e, tenths, -1, 32767, [](CodingOptions& o, long v) { o.randomAccess = int(v); });
}

int orvane_encoder_set_unit_size_location(orvane_encoder* e, int location) {
  return Setting(e, location, 0, 2, [](CodingOptions& o, long v) { o.unitSizeLocation = int(v); });
}

int orvane_encoder_set_lsb_check(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.lsbCheck = v != 0; });
}

int orvane_encoder_set_crc(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.crc = v != 0; });
}

int orvane_encoder_set_ltp(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.ltp = v != 0; });
}

int orvane_encoder_set_multichannel(orvane_encoder* e, int mode, int groups) {
  // Setting tests only `groups`, so the mode is checked here. This comes before the state check: a
  // bad mode on a finished encoder is an argument error.
  if (mode < 0 || mode > 2) return ORVANE_ERR_ARGUMENT;
  return Setting(e, groups, 0, 65536, [mode](CodingOptions& o, long v) {
    // Both counts are written each time so that at most one is nonzero: mode 2 with 4 groups gives
    // mccOnlyGroups 4 and twoMethodsGroups 0, and mode 0 clears both whatever `groups` says. A
    // count left from an earlier call would otherwise still reach ApplyCodingOptions.
    o.twoMethodsGroups = mode == 1 ? int(v) : 0;
    o.mccOnlyGroups = mode == 2 ? int(v) : 0;
  });
}

int orvane_encoder_set_rls_lms(orvane_encoder* e, int mode) {
  return Setting(e, mode, 0, 3, [](CodingOptions& o, long v) { o.rlsLms = int(v); });
}

// A gain that is NaN fails gain == gain, and an infinite one fails the subtraction, since infinity
// minus infinity is NaN. In modes 0 to 2 the gain is not tested at all.
int orvane_encoder_set_float_mode(orvane_encoder* e, int acf_mode, float gain, int mlz) {
  if (mlz != 0 && mlz != 1) return ORVANE_ERR_ARGUMENT;
  // Mode 3 scales by its gain: a finite number other than zero.
  if (acf_mode == 3 && !(gain == gain && gain != 0.0f && gain - gain == 0.0f)) return ORVANE_ERR_ARGUMENT;
  return Setting(e, acf_mode, 0, 3, [gain, mlz](CodingOptions& o, long v) {
    o.acfMode = int(v);
    // The gain is kept for mode 3 alone: mode 1 with gain 2.5 stores 0, and going from mode 3 to
    // another mode clears the old gain.
    o.acfGain = v == 3 ? gain : 0.0f;
    o.mlz = mlz == 1;
  });
}

int orvane_encoder_set_preset7(orvane_encoder* e, int on) {
  return Setting(e, on, 0, 1, [](CodingOptions& o, long v) { o.preset7 = v != 0; });
}

int orvane_encoder_set_channel_order(orvane_encoder* e, unsigned count, const int* channels) {
  // Null is allowed with a count of 0, which empties the list; ApplyCodingOptions then codes
  // without rearrangement.
  if (count > 0 && !channels) return ORVANE_ERR_ARGUMENT;
  if (count > 65536) return ORVANE_ERR_ARGUMENT;
  // Guarded, unlike the scalar setters, because copying the list allocates memory.
  return Guard([&] {
    // The value 0 within [0, 0] passes the range check, which leaves the null and finished checks
    // of Setting. Whether the list is a permutation is tested later, in ApplyCodingOptions.
    return Setting(e, 0, 0, 0, [count, channels](CodingOptions& o, long) {
      o.channelOrder.assign(channels, channels + count);
    });
  });
}

int orvane_encoder_set_threads(orvane_encoder* e, int threads) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return e->session.SetThreads(threads);
}

int orvane_encoder_set_original_header(orvane_encoder* e, int file_type, const void* header, size_t bytes) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.SetHeader(file_type, header, bytes); });
}

int orvane_encoder_set_original_trailer(orvane_encoder* e, const void* trailer, size_t bytes) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.SetTrailer(trailer, bytes); });
}

int orvane_encoder_write(orvane_encoder* e, const void* samples, size_t frames) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.Write(samples, frames); });
}

int orvane_encoder_set_output_file(orvane_encoder* e, const char* path, int container) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.SetOutputFile(path, container); });
}

int orvane_encoder_set_output_callbacks(orvane_encoder* e, orvane_write_fn write, orvane_seek_fn seek, void* user,
                                        int container) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.SetOutputCallbacks(write, seek, user, container); });
}

int orvane_encoder_finish(orvane_encoder* e) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return e->session.Finish(); });
}

int orvane_encoder_get_totals(orvane_encoder* e, orvane_int64* frames, orvane_int64* bytes) {
  if (!e) return ORVANE_ERR_ARGUMENT;
  // Before the session is finished neither output is written. After that each may be null, for a
  // caller that wants just one of them.
  if (!e->session.Finished()) return ORVANE_ERR_STATE;
  if (frames) *frames = e->session.Frames();
  if (bytes) *bytes = e->session.Bytes();
  return ORVANE_OK;
}

// ---- decoder ----

int orvane_decoder_open_file(orvane_decoder** decoder, const char* path) {
  // A null path is not tested here: DecodeSession::OpenFile answers it with ORVANE_ERR_ARGUMENT,
  // and the decoder made for it is deleted again.
  return OpenDecoder(decoder, [&](DecodeSession& s) { return s.OpenFile(path); });
}

int orvane_decoder_open_callbacks(orvane_decoder** decoder, orvane_read_fn read, orvane_seek_fn seek, void* user) {
  // The whole input is read through the callbacks before this returns. Later reads and seeks use
  // the scratch file, so `user` need not outlive the call.
  return OpenDecoder(decoder, [&](DecodeSession& s) { return s.OpenCallbacks(read, seek, user); });
}

int orvane_decoder_destroy(orvane_decoder* decoder) {
  return Guard([&] {
    delete decoder;
    return ORVANE_OK;
  });
}

int orvane_decoder_set_threads(orvane_decoder* d, int threads) {
  if (!d) return ORVANE_ERR_ARGUMENT;
  return d->session.SetThreads(threads);
}

int orvane_decoder_get_info(orvane_decoder* d, orvane_stream_info* info) {
  if (!d || !info) return ORVANE_ERR_ARGUMENT;
  return d->session.Info(*info);
}

int orvane_decoder_get_header(orvane_decoder* d, void* buffer, size_t capacity, size_t* bytes) {
  if (!d || !bytes) return ORVANE_ERR_ARGUMENT;
  // Works in two calls: a null buffer gets the size alone in `bytes`, then a second call with that
  // capacity fetches the data. With less room the copy is cut but `bytes` still gives the full
  // size: 44 stored bytes and a capacity of 16 copy 16 and report 44.
  return Guard([&] { return d->session.StoredBytes(false, buffer, capacity, bytes); });
}

int orvane_decoder_get_trailer(orvane_decoder* d, void* buffer, size_t capacity, size_t* bytes) {
  if (!d || !bytes) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return d->session.StoredBytes(true, buffer, capacity, bytes); });
}

int orvane_decoder_read(orvane_decoder* d, void* buffer, size_t frames, size_t* got) {
  if (!d || !got) return ORVANE_ERR_ARGUMENT;
  // ORVANE_OK with `got` 0 for a nonzero `frames` marks the end of the stream. A failure after
  // some frames were delivered shows up on the next call only.
  return Guard([&] { return d->session.Read(buffer, frames, got, false); });
}

int orvane_decoder_read_original(orvane_decoder* d, void* buffer, size_t frames, size_t* got) {
  if (!d || !got) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return d->session.Read(buffer, frames, got, true); });
}

int orvane_decoder_seek(orvane_decoder* d, orvane_int64 sample) {
  if (!d) return ORVANE_ERR_ARGUMENT;
  return Guard([&] { return d->session.Seek(sample); });
}

int orvane_decoder_crc(orvane_decoder* d, int* verdict) {
  if (!d || !verdict) return ORVANE_ERR_ARGUMENT;
  // For a stream with a CRC, the verdict settles when a read asks for more than is left: after
  // reading exactly all samples it is still ORVANE_CRC_UNKNOWN until one more read returns none.
  return d->session.Crc(verdict);
}

}  // extern "C"
