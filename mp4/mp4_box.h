#pragma once
// The box model: the header every box starts with, its size rules, and the
// virtual operations each box class implements. A box reads and writes
// itself whole at the stream's current position; failures come back as
// false, null or -1 with the code (mp4/mp4_errors.h) in lastError.
//
// Lengths: the header's size field is the total box length, or 1 when the
// 64-bit largesize holds it. The content is what follows the header fields
// of the box's shape: after the 8 or 16 header bytes, the 16-byte usertype of
// a 'uuid' box, the version and flags of a full box, the reserved bytes and
// data_reference_index of a sample entry. A tree is sized with updateSize on
// its root before it is written; write uses the header fields as they stand.
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_stream.h"

class Mp4BoxFactory;

class Mp4Box {
 public:
  // A box stands for one type (0: takes whichever type it reads).
  explicit Mp4Box(uint32_t type);
  // A 'uuid' box for one extended type.
  Mp4Box(uint32_t type, const uint8_t (&usertype)[16]);
  Mp4Box(const Mp4Box&) = delete;
  Mp4Box& operator=(const Mp4Box&) = delete;

  // Content length from the header fields; -1 when they are smaller than the
  // header itself (or the length does not fit 63 bits).
  virtual int64_t contentSize() const;
  // Sets size and largesize for a content length and returns the total
  // length (-1 and kMp4LengthOverflow for a negative content or an overflow).
  // The 16-byte header is used only when the 8-byte one cannot hold it.
  virtual int64_t setContentSize(int64_t content);
  virtual ~Mp4Box();
  virtual bool read(ByteStream& s);
  virtual bool write(ByteStream& s);
  // Content length from the fields (for containers from the children),
  // through setContentSize; returns the total length or -1.
  virtual int64_t updateSize();
  // Children in order: the first for null, the one after `after`, null past
  // the end. Leaf boxes have none.
  virtual Mp4Box* nextChild(const Mp4Box* after) const;
  // Depth-first search in pre-order, this box first. With a null cursor
  // finds the first box of type `wanted`; passing a found box back as the
  // cursor finds the next one.
  virtual bool find(uint32_t wanted, Mp4Box*& cursor);
  // The type this object stands for; 0 for one that takes any type.
  virtual uint32_t boxType() const;

  // Total length from the header fields (size, or largesize when size is 1);
  // -1 when largesize does not fit 63 bits.
  int64_t totalSize() const;
  // Stream position just past the box (position + total length), or -1.
  int64_t endPosition() const;
  // Length of the header form in use: 8 or 16, plus 16 for 'uuid'.
  int64_t headerSize() const;

  uint32_t size = 0;
  uint32_t type = 0;
  uint64_t largesize = 0;
  uint8_t usertype[16] = {};
  Mp4Box* parent = nullptr;          // enclosing box, not owned
  Mp4BoxFactory* factory = nullptr;  // creates the children, not owned
  uint64_t position = 0;             // stream position of the first header byte when read
  int32_t lastError = 0;

 protected:
  // Reads the box header and checks it: the type, the usertype of 'uuid',
  // a length that holds the header and ends within the parent's box.
  bool readHeader(ByteStream& s);
  bool writeHeader(ByteStream& s);
  // True when the stream stands exactly at the box end (else kMp4BadEnd).
  bool checkEnd(ByteStream& s);
  // Bytes from the current position to the box end (negative when past
  // it); false after a failed tell (kMp4TellFailed).
  bool bytesLeft(ByteStream& s, int64_t& left);
  // True while the stream is short of the box end; `failed` is set with the
  // code when the position cannot be told.
  bool before(ByteStream& s, bool& failed);
  // A NUL-terminated string bounded by the rest of the box.
  bool readString(ByteStream& s, std::string& out);
  // The whole content as bytes, then the end check; a content of 2^32
  // bytes or more gives kMp4BadEnd.
  bool readContentBytes(ByteStream& s, std::vector<uint8_t>& out);
  // `count` records of `recordBytes` each, as bytes; kMp4BadEnd when the
  // rest of the box cannot hold them (checked before anything is read).
  bool readRecords(ByteStream& s, uint64_t count, uint64_t recordBytes, std::vector<uint8_t>& out);
  bool fail(int32_t code) {
    lastError = code;
    return false;
  }
  int64_t failSize(int32_t code) {
    lastError = code;
    return -1;
  }
  // Adds `part` to a content length being summed; false (and the code) when
  // the part failed (-1) or the sum would overflow.
  bool addSize(int64_t& sum, int64_t part, int32_t code);

 private:
  friend class Mp4ChildList;
  uint32_t standsFor_;
  Mp4Box* nextSibling_ = nullptr;  // link of the child list that owns the box
};

// A box with version (8 bits) and flags (24 bits) after the header. Used
// as it is for boxes without fields ('nmhd').
class Mp4FullBox : public Mp4Box {
 public:
  using Mp4Box::Mp4Box;
  int64_t contentSize() const override;
  int64_t setContentSize(int64_t content) override;
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint8_t version = 0;
  uint32_t flags = 0;

 protected:
  bool readHeader(ByteStream& s);
  bool writeHeader(ByteStream& s);
};
