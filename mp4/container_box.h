#pragma once
// Boxes whose content is a list of child boxes ('moov', 'trak', 'mdia',
// 'minf', 'dinf', 'stbl', 'edts', 'udta', 'mvex', 'moof', 'traf', 'mfra',
// 'tref', and 'meta').
#include "mp4/child_list.h"
#include "mp4/mp4_box.h"

class Mp4ContainerBox : public Mp4Box {
 public:
  using Mp4Box::Mp4Box;
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  Mp4ChildList children;

 protected:
  // Bytes between the header and the first child (the 'meta' variant's
  // version and flags).
  virtual int64_t prefixSize() const { return 0; }
  virtual bool readPrefix(ByteStream&) { return true; }
  virtual bool writePrefix(ByteStream&) { return true; }
};

// 'meta', written as a plain container. Files of other writers that give it
// the version and flags of a full box (iTunes metadata in 'udta', for one) are
// read too: four zero bytes where a child's size would be cannot start a box,
// so they are taken as version 0 and flags 0, and written back the same way.
class Mp4MetaBox : public Mp4ContainerBox {
 public:
  Mp4MetaBox();

  bool hasVersionAndFlags = false;

 protected:
  int64_t prefixSize() const override { return hasVersionAndFlags ? 4 : 0; }
  bool readPrefix(ByteStream& s) override;
  bool writePrefix(ByteStream& s) override;
};
