#pragma once
#include <cstdint>

// What the container analysis has to say about a file beyond its format:
// why it was refused, or that it was taken although its data chunk claims
// more bytes than the file holds.
struct PcmNotes {
  // The first reason found for refusing the file, e.g. "format tag 0x0011
  // (not PCM or float)"; empty while there is none.
  char refusal[192] = {};
  // A WAVE whose data chunk declares more bytes than follow it (a writer on a
  // pipe could not fill the size in, or the file was cut): the samples are the
  // whole sample frames present, a partial last frame is trailer.
  bool dataPastEnd = false;
  uint64_t declaredDataBytes = 0;

  bool Refused() const { return refusal[0] != 0; }
};

// Keeps the reason (printf-style) unless `notes` is null or holds one
// already; returns `code`, so that a parser can write
// `return Refuse(notes, -5, "...")`.
int64_t Refuse(PcmNotes* notes, int64_t code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The four bytes of a chunk or form identifier as text for a reason:
// printable characters as they are, others as '?'. `out` holds 5 bytes.
const char* IdText(const uint8_t id[4], char out[5]);
