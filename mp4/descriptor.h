#pragma once
// Object descriptors, the tagged structures carried in the 'esds' and 'iods'
// boxes: a tag byte, an expandable size field (7 bits per byte, the top bit
// set on every byte but the last), then the content of `size` bytes. Like
// boxes they read and write themselves whole and keep a code (200-203, or
// the box codes 1, 4, 5, 7) in lastError.
#include <cstdint>

#include "io/byte_stream.h"

namespace descriptor {
constexpr uint8_t kObjectDescriptorTag = 1;
constexpr uint8_t kInitialObjectDescriptorTag = 2;
constexpr uint8_t kEsDescriptorTag = 3;
constexpr uint8_t kDecoderConfigDescriptorTag = 4;
constexpr uint8_t kDecoderSpecificInfoTag = 5;
constexpr uint8_t kSlConfigDescriptorTag = 6;
constexpr uint8_t kEsIdIncTag = 14;
constexpr uint8_t kMp4InitialObjectDescriptorTag = 16;
}  // namespace descriptor

// Size field: bytes written for a value (the fewest that hold it, 1 to 5),
// writing in a given width, and reading. Reading accepts any number of
// leading 0x80 bytes up to `maxBytes`, fails with kDescBadLength when the
// value would pass 32 bits or the field `maxBytes`, and with kMp4ShortRead at
// the end of the stream; `bytes` tells how many it took.
int ExpandableSizeBytes(uint32_t value);
bool WriteExpandableSize(ByteStream& s, uint32_t value, int64_t bytes);
bool ReadExpandableSize(ByteStream& s, int64_t maxBytes, uint32_t& value, int64_t& bytes, int32_t& error);

class Mp4Descriptor {
 public:
  // A class stands for one tag (0: takes the tag it reads).
  explicit Mp4Descriptor(uint8_t tag);

  virtual int64_t contentSize() const { return size; }
  // Sets size from a content length and returns the total length (tag, size
  // field, content); -1 and kDescSizeOverflow for a content of 2^32 or more.
  virtual int64_t setContentSize(int64_t content);
  virtual ~Mp4Descriptor();
  virtual bool read(ByteStream& s);
  virtual bool write(ByteStream& s);
  // Content length from the fields and embedded descriptors, through
  // setContentSize; the total length or -1.
  virtual int64_t updateSize();

  // Length of tag, size field and content as they stand.
  int64_t totalSize() const;

  uint8_t tag;
  uint32_t size = 0;
  uint64_t contentStart = 0;  // stream position of the first content byte when read
  int32_t lastError = 0;
  // Position the descriptor must end by when read (the end of the box or
  // descriptor around it); a longer size is refused before its content is read.
  int64_t limit = INT64_MAX;
  // Width of the size field: as read, so that a descriptor written back takes
  // the same bytes; 0 (as in a new object) or too narrow: the fewest bytes.
  int64_t sizeFieldBytes = 0;

 protected:
  bool readHeader(ByteStream& s);
  bool writeHeader(ByteStream& s);
  // True when the stream stands exactly at the content's end (else kDescBadLength).
  bool checkEnd(ByteStream& s);
  int64_t contentEnd() const { return static_cast<int64_t>(contentStart) + size; }
  // Reads `d` as an embedded descriptor bounded by this one's content end;
  // its failure code becomes this one's.
  bool readMember(ByteStream& s, Mp4Descriptor& d);
  bool fail(int32_t code) {
    lastError = code;
    return false;
  }
  int64_t failSize(int32_t code) {
    lastError = code;
    return -1;
  }

 private:
  int64_t fieldBytes() const;
  uint8_t standsFor_;
};
