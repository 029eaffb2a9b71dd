#pragma once
// 'mp4a': the audio sample entry of an MPEG-4 audio track, its audio fields
// followed directly by one 'esds' box held as a member, nothing after it.
// AlsBoxFactory makes every 'soun' entry one, so an audio entry of another
// type fails to read with kMp4TypeMismatch.
#include "mp4/descriptor_boxes.h"
#include "mp4/sample_entry.h"

class Mp4aSampleEntry : public Mp4AudioSampleEntry {
 public:
  Mp4aSampleEntry();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  // The 'esds' box is the one child.
  Mp4Box* nextChild(const Mp4Box* after) const override;

  EsDescriptorBox esds;
};
