/*
 * Keeps one formatted refusal reason per PcmNotes and makes identifier bytes printable.
 */
#include "io/pcm_notes.h"

#include <cstdarg>
#include <cstdio>

int64_t Refuse(PcmNotes* notes, int64_t code, const char* format, ...) {
  if (!notes || notes->Refused()) return code;
  va_list args;
  va_start(args, format);
  // A reason longer than 191 characters is cut, still zero-terminated.
  std::vsnprintf(notes->refusal, sizeof notes->refusal, format, args);
  va_end(args);
  return code;
}

const char* IdText(const uint8_t id[4], char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = (id[i] >= 0x20 && id[i] <= 0x7E) ? static_cast<char>(id[i]) : '?';
  out[4] = 0;
  return out;
}
