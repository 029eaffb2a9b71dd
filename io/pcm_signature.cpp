/*
 * Recognises a container by comparing form identifiers at fixed offsets in a buffer of opening
 * bytes.
 */
#include "io/pcm_container.h"

#include <cstring>

#include "io/pcm_ids.h"

namespace {

bool IdAt(const uint8_t* head, size_t n, size_t pos, const void* id, size_t len) {
  // The length test comes first, so a short head is never read past its end.
  return n >= pos + len && std::memcmp(head + pos, id, len) == 0;
}

}  // namespace

int AnnouncedContainer(const uint8_t* head, size_t n) {
  using namespace pcm_ids;
  if (IdAt(head, n, 0, kRiff, 4) && IdAt(head, n, 8, kWave, 4)) return kFileWave;
  if (IdAt(head, n, 0, kForm, 4) && (IdAt(head, n, 8, kAiff, 4) || IdAt(head, n, 8, kAifc, 4))) return kFileAiff;
  // A 16-byte GUID and 8-byte size precede the form type.
  if (IdAt(head, n, 0, kW64Riff, 16) && IdAt(head, n, 24, kW64Wave, 16)) return kFileWave64;
  if (IdAt(head, n, 0, kRf64, 4) && IdAt(head, n, 8, kWave, 4)) return kFileRf64;
  return -1;
}
