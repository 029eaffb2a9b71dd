#pragma once
// ES_Descriptor (tag 3): one elementary stream, with its
// DecoderConfigDescriptor and SLConfigDescriptor as members, in that order
// and nothing after them.
#include "mp4/decoder_config.h"
#include "mp4/descriptor.h"
#include "mp4/sl_config.h"

class EsDescriptor : public Mp4Descriptor {
 public:
  EsDescriptor();
  // A set URL_Flag fails with kDescUrlUnsupported.
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;

  uint16_t ES_ID = 0;
  bool streamDependenceFlag = false;
  bool URL_Flag = false;
  bool OCRstreamFlag = false;
  uint8_t streamPriority = 0;    // 5 bits
  uint16_t dependsOn_ES_ID = 0;  // only with streamDependenceFlag
  uint16_t OCR_ES_Id = 0;        // only with OCRstreamFlag
  DecoderConfigDescriptor decConfigDescr;
  SlConfigDescriptor slConfigDescr;
};
