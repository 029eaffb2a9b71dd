/*
 * Turns a conversion result code into its printable name by indexing a table with the code.
 */
#include "mp4/a2m_error.h"

namespace {

// The position is the code, so the order must follow the enum: entry 9 is A2MERR_NOT_ALS.
const char* const kNames[] = {
    "A2MERR_NONE",           "A2MERR_NO_MEMORY",        "A2MERR_OPEN_FILE",       "A2MERR_CREATE_FILE",
    "A2MERR_INIT_MP4READER", "A2MERR_READ_FRAME",       "A2MERR_INIT_MP4WRITER",  "A2MERR_WRITE_MOOV",
    "A2MERR_WRITE_FRAME",    "A2MERR_NOT_ALS",          "A2MERR_INVALID_ALSID",   "A2MERR_INVALID_CONFIG",
    "A2MERR_INVALID_SAMPLES", "A2MERR_INVALID_OPTION",  "A2MERR_MAX_SIZE",        "A2MERR_NO_FRAMEINFO",
    "A2MERR_NO_RAU_SIZE",    "A2MERR_WRITE_ALSHEADER",  "A2MERR_WRITE_HEADER",    "A2MERR_WRITE_TRAILER",
    "A2MERR_WRITE_AUXDATA",  "A2MERR_HEADER_TOO_BIG",   "A2MERR_TRAILER_TOO_BIG", "A2MERR_AUXDATA_TOO_BIG",
    "A2MERR_RAU_TOO_BIG",
};

}  // namespace

const char* A2MErrorName(int value) {
  // The limit follows the table's length, now 25 entries, so 24 is the last code with a name.
  if (value < 0 || value >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "(unknown error)";
  return kNames[value];
}
