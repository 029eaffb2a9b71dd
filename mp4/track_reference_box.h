#pragma once
// A track reference type box inside 'tref' ('cdsc', 'hint'): track IDs up
// to the end of the box; an ID of 0 gives kMp4TrackIdZero.
#include <vector>

#include "mp4/mp4_box.h"

class Mp4TrackReferenceTypeBox : public Mp4Box {
 public:
  explicit Mp4TrackReferenceTypeBox(uint32_t type);
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint32_t> track_IDs;
};
