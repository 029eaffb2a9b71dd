#pragma once
// The boxes that carry descriptors: 'esds' (an ES_Descriptor, inside the
// 'mp4a' entry) and 'iods' (the MP4_IOD of the movie). Both are full boxes
// holding the descriptor as a member; a descriptor's failure code becomes
// the box's.
#include "mp4/es_descriptor.h"
#include "mp4/mp4_box.h"
#include "mp4/object_descriptors.h"

class EsDescriptorBox : public Mp4FullBox {
 public:
  EsDescriptorBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  EsDescriptor esDescriptor;
};

class ObjectDescriptorBox : public Mp4FullBox {
 public:
  ObjectDescriptorBox();
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  Mp4InitialObjectDescriptor objectDescriptor;
};
