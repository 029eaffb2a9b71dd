#pragma once
// The object descriptors of the 'iods' box: ObjectDescriptor (tag 1),
// InitialObjectDescriptor (tag 2), MP4_IOD (tag 16) and the ES_ID_Inc
// (tag 14) it lists. URL forms are not supported: a set URL_Flag fails
// reading and writing with kDescUrlUnsupported. Reserved bits are written
// as ones.
#include <vector>

#include "mp4/descriptor.h"

class ObjectDescriptor : public Mp4Descriptor {
 public:
  ObjectDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t ObjectDescriptorID = 0;  // 10 bits
  bool URL_Flag = false;
};

class EsIdIncDescriptor : public Mp4Descriptor {
 public:
  EsIdIncDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint32_t Track_ID = 0;
};

class InitialObjectDescriptor : public Mp4Descriptor {
 public:
  InitialObjectDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t ObjectDescriptorID = 0;  // 10 bits
  bool URL_Flag = false;
  bool includeInlineProfileLevelFlag = false;
  uint8_t ODProfileLevelIndication = 0xFF;
  uint8_t sceneProfileLevelIndication = 0xFF;
  uint8_t audioProfileLevelIndication = 0xFF;
  uint8_t visualProfileLevelIndication = 0xFF;
  uint8_t graphicsProfileLevelIndication = 0xFF;

 protected:
  explicit InitialObjectDescriptor(uint8_t tag);
  static constexpr int64_t kFieldBytes = 7;
  bool readFields(ByteStream& s);
  bool writeFields(ByteStream& s);
};

// MP4_IOD: the fields of tag 2, then ES_ID_Inc descriptors up to the end of
// the content (another tag gives kDescBadTag).
class Mp4InitialObjectDescriptor : public InitialObjectDescriptor {
 public:
  Mp4InitialObjectDescriptor();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  std::vector<EsIdIncDescriptor> esIdIncs;
};
