#pragma once
// The factory of the ALS track reader: the base boxes, plus the 'oafi'
// record box ('data'), 'esds' and 'iods'; every 'soun' sample entry is an
// 'mp4a' entry; and every descriptor class.
#include "mp4/box_factory.h"

class AlsBoxFactory : public Mp4BoxFactory {
 public:
  std::unique_ptr<Mp4Box> createBox(uint32_t type) override;
  std::unique_ptr<Mp4SampleEntry> createSampleEntry(uint32_t handlerType) override;
  std::unique_ptr<Mp4Descriptor> createDescriptor(uint8_t tag) override;
};
