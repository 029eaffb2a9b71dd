#pragma once
// The factory turns four-character codes into box objects and parses boxes
// from a stream. Mp4BoxFactory knows the boxes of the ISO base media format
// that the library reads; AlsBoxFactory (als_box_factory.h) adds those of an
// ALS track. Each parsing operation clears lastError first and sets it on
// failure.
#include <cstdint>
#include <memory>

#include "io/byte_stream.h"
#include "mp4/mp4_box.h"

class Mp4SampleEntry;
class Mp4Descriptor;

class Mp4BoxFactory {
 public:
  virtual ~Mp4BoxFactory();
  // A new box for the type, or null for a type the factory does not know.
  virtual std::unique_ptr<Mp4Box> createBox(uint32_t type);
  // The sample entry class for a handler type ('soun', 'vide', 'hint'),
  // created with type 0; null for other handlers.
  virtual std::unique_ptr<Mp4SampleEntry> createSampleEntry(uint32_t handlerType);
  // Descriptor tags 1 and 2; null for others.
  virtual std::unique_ptr<Mp4Descriptor> createDescriptor(uint8_t tag);

  // Reads the box at the current position into a new object of the class its
  // type asks for (a raw box of its own type when the type is unknown, which
  // leaves kMp4UnknownType in lastError) with the given parent. Null on
  // failure, with the box's code in lastError.
  std::unique_ptr<Mp4Box> parseBox(ByteStream& s, Mp4Box* parent);
  // Type and total length of the box at the current position (0 for a box
  // that runs to the end of the file); the position is kept.
  bool peekBoxHeader(ByteStream& s, uint32_t& type, uint64_t& length);
  // Moves past the box at the current position; one that runs to the end of
  // the file moves to the end.
  bool skipBox(ByteStream& s);

  int32_t lastError = 0;

 private:
  // peekBoxHeader, also telling the length of the header form.
  bool peek(ByteStream& s, uint32_t& type, uint64_t& length, int64_t& headerBytes);
};
