#pragma once
// Results of the two conversions between a bare ALS stream and an MP4 file.
// The codes of the writer and reader underneath are not passed on: each
// failing step gives the value named for it here.

enum A2MERR : int {
  A2MERR_NONE = 0,
  A2MERR_NO_MEMORY = 1,
  A2MERR_OPEN_FILE = 2,
  A2MERR_CREATE_FILE = 3,
  A2MERR_INIT_MP4READER = 4,
  A2MERR_READ_FRAME = 5,
  A2MERR_INIT_MP4WRITER = 6,
  A2MERR_WRITE_MOOV = 7,
  A2MERR_WRITE_FRAME = 8,
  A2MERR_NOT_ALS = 9,
  A2MERR_INVALID_ALSID = 10,
  A2MERR_INVALID_CONFIG = 11,
  A2MERR_INVALID_SAMPLES = 12,
  A2MERR_INVALID_OPTION = 13,
  A2MERR_MAX_SIZE = 14,
  A2MERR_NO_FRAMEINFO = 15,
  A2MERR_NO_RAU_SIZE = 16,
  A2MERR_WRITE_ALSHEADER = 17,
  A2MERR_WRITE_HEADER = 18,
  A2MERR_WRITE_TRAILER = 19,
  A2MERR_WRITE_AUXDATA = 20,
  A2MERR_HEADER_TOO_BIG = 21,
  A2MERR_TRAILER_TOO_BIG = 22,
  A2MERR_AUXDATA_TOO_BIG = 23,
  A2MERR_RAU_TOO_BIG = 24,
};

// "A2MERR_NONE" .. "A2MERR_RAU_TOO_BIG"; "(unknown error)" for any other value.
const char* A2MErrorName(int value);
