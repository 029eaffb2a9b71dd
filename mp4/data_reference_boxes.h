#pragma once
// The data reference box and its two entry kinds.
#include <string>

#include "mp4/child_list.h"
#include "mp4/mp4_box.h"

// 'dref': entry_count, then that many 'url ' or 'urn ' boxes
// (kMp4BadDataEntry for another type).
class Mp4DataReferenceBox : public Mp4FullBox {
 public:
  Mp4DataReferenceBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  Mp4ChildList entries;
};

// 'url ': flags 1 means the media are in this file and no location follows.
class Mp4DataEntryUrlBox : public Mp4FullBox {
 public:
  Mp4DataEntryUrlBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::string location;
};

class Mp4DataEntryUrnBox : public Mp4FullBox {
 public:
  Mp4DataEntryUrnBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::string name;
  std::string location;
};
