#pragma once
// 'stsd': entry_count, then the sample entries, each of the class the
// factory gives for the handler type of the enclosing media ('hdlr' among
// the children of the 'mdia' above 'minf' and 'stbl').
#include "mp4/child_list.h"
#include "mp4/mp4_box.h"

class Mp4SampleDescriptionBox : public Mp4FullBox {
 public:
  Mp4SampleDescriptionBox();
  // Fails before reading anything with kMp4NoMediaHandler when the box is
  // not inside mdia/minf/stbl or that mdia has no hdlr before it.
  bool read(ByteStream& s) override;
  bool write(ByteStream& s) override;
  int64_t updateSize() override;
  Mp4Box* nextChild(const Mp4Box* after) const override;

  Mp4ChildList entries;
};

// The handler_type of the first 'hdlr' in the 'mdia' that holds `stsd`
// through 'minf' and 'stbl'; false when there is none.
bool FindHandlerType(const Mp4Box& stsd, uint32_t& handlerType);
