#pragma once
// A box whose content is kept as bytes: 'mdat', 'free', 'skip', and every
// type the factory does not know (created with type 0, it takes the type it
// reads, 'uuid' with its usertype).
#include <vector>

#include "mp4/mp4_box.h"

class Mp4RawBox : public Mp4Box {
 public:
  using Mp4Box::Mp4Box;
  bool read(ByteStream& s) override;
  // The header, then the payload unless the content length is 0 (so the
  // header of an 'mdat' can be written alone).
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint8_t> payload;
};
