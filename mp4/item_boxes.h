#pragma once
// Boxes of a 'meta' box apart from the item locations: item information
// ('iinf' with its 'infe' entries), the primary item ('pitm') and XML
// ('xml ', 'bxml').
#include <string>
#include <vector>

#include "mp4/child_list.h"
#include "mp4/mp4_box.h"

// entry_count (u16), then that many boxes parsed through the factory.
class Mp4ItemInfoBox : public Mp4FullBox {
 public:
  Mp4ItemInfoBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  // kMp4TooManyEntries for more than 65535 entries.
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  Mp4ChildList entries;
};

// Version 0: item_ID, item_protection_index, item_name, content_type and,
// when bytes remain, content_encoding. Any other version: the same with
// content_encoding always present, then content_location, content_MD5,
// content_length, transfer_length and up to 255 group IDs.
class Mp4ItemInfoEntryBox : public Mp4FullBox {
 public:
  Mp4ItemInfoEntryBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t item_ID = 0;
  uint16_t item_protection_index = 0;
  std::string item_name;
  std::string content_type;
  bool has_content_encoding = false;  // version 0 only; always written otherwise
  std::string content_encoding;
  std::string content_location;
  std::string content_MD5;
  uint32_t content_length = 0;
  uint32_t transfer_length = 0;
  std::vector<uint32_t> group_ids;
};

class Mp4PrimaryItemBox : public Mp4FullBox {
 public:
  Mp4PrimaryItemBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t item_ID = 0;
};

class Mp4XmlBox : public Mp4FullBox {
 public:
  Mp4XmlBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::string xml;
};

class Mp4BinaryXmlBox : public Mp4FullBox {
 public:
  Mp4BinaryXmlBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<uint8_t> data;
};
