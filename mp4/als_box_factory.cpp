/*
 * Chooses the concrete class for each box, sample entry and descriptor met while an MP4 file is
 * parsed. Each method handles the types an ALS track needs and passes the rest to Mp4BoxFactory,
 * so a new type needs only a new case here.
 */
#include "mp4/als_box_factory.h"

#include "mp4/box_types.h"
#include "mp4/descriptor_boxes.h"
#include "mp4/make_nothrow.h"
#include "mp4/mp4a_sample_entry.h"
#include "mp4/oafi_data_box.h"

std::unique_ptr<Mp4Box> AlsBoxFactory::createBox(uint32_t type) {
  switch (type) {
    case box::kData:
      return MakeNothrow<Mp4Box, OafiDataBox>();
    case box::kEsds:
      return MakeNothrow<Mp4Box, EsDescriptorBox>();
    case box::kIods:
      return MakeNothrow<Mp4Box, ObjectDescriptorBox>();
    default:
      return Mp4BoxFactory::createBox(type);
  }
}

std::unique_ptr<Mp4SampleEntry> AlsBoxFactory::createSampleEntry(uint32_t handlerType) {
  // The choice rests on the handler type alone; the entry's own code is not seen here.
  // AlsMp4Reader therefore checks the object and stream types itself before it accepts an entry.
  if (handlerType == handler::kSound) return MakeNothrow<Mp4SampleEntry, Mp4aSampleEntry>();
  return Mp4BoxFactory::createSampleEntry(handlerType);
}

std::unique_ptr<Mp4Descriptor> AlsBoxFactory::createDescriptor(uint8_t tag) {
  switch (tag) {
    case descriptor::kEsDescriptorTag:
      return MakeNothrow<Mp4Descriptor, EsDescriptor>();
    case descriptor::kDecoderConfigDescriptorTag:
      return MakeNothrow<Mp4Descriptor, DecoderConfigDescriptor>();
    case descriptor::kDecoderSpecificInfoTag:
      return MakeNothrow<Mp4Descriptor, DecoderSpecificInfo>();
    case descriptor::kSlConfigDescriptorTag:
      return MakeNothrow<Mp4Descriptor, SlConfigDescriptor>();
    case descriptor::kEsIdIncTag:
      return MakeNothrow<Mp4Descriptor, EsIdIncDescriptor>();
    case descriptor::kMp4InitialObjectDescriptorTag:
      return MakeNothrow<Mp4Descriptor, Mp4InitialObjectDescriptor>();
    default:
      return Mp4BoxFactory::createDescriptor(tag);
  }
}
