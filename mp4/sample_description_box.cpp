/*
 * Holds the sample entries and picks their class while reading, by asking the factory with the
 * handler type found through the parent links. The box must therefore be attached to its parents,
 * with the hdlr box already among the children of mdia, before read is called. Each entry gets its
 * parent and factory before its own read, and its error code is copied to this box on failure.
 */
#include "mp4/sample_description_box.h"

#include "mp4/box_factory.h"
#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/media_handler_boxes.h"
#include "mp4/mp4_errors.h"
#include "mp4/sample_entry.h"

bool FindHandlerType(const Mp4Box& stsd, uint32_t& handlerType) {
  const Mp4Box* stbl = stsd.parent;
  // A missing or wrongly typed ancestor turns into null here and falls through to the one check at
  // mdia.
  const Mp4Box* minf = stbl && stbl->type == box::kStbl ? stbl->parent : nullptr;
  const Mp4Box* mdia = minf && minf->type == box::kMinf ? minf->parent : nullptr;
  if (!mdia || mdia->type != box::kMdia) return false;
  for (const Mp4Box* c = mdia->nextChild(nullptr); c; c = mdia->nextChild(c)) {
    if (c->type != box::kHdlr) continue;
    const auto* hdlr = dynamic_cast<const Mp4HandlerBox*>(c);
    if (!hdlr) return false;
    handlerType = hdlr->handler_type;
    return true;
  }
  return false;
}

Mp4SampleDescriptionBox::Mp4SampleDescriptionBox() : Mp4FullBox(box::kStsd) {}

bool Mp4SampleDescriptionBox::read(ByteStream& s) {
  uint32_t handlerType = 0;
  if (!FindHandlerType(*this, handlerType)) return fail(kMp4NoMediaHandler);
  if (!factory) return fail(kMp4NoEntryClass);
  if (!readHeader(s)) return false;
  entries.clear();
  uint32_t entry_count = 0;
  if (!Mp4ReadU32(s, entry_count)) return fail(kMp4ShortRead);
  // Each entry takes at least 16 bytes or fails, so the loop ends with the bytes.
  for (uint32_t i = 0; i < entry_count; ++i) {
    int64_t left = 0;
    if (!bytesLeft(s, left)) return false;
    // An entry_count larger than the entries present, such as 3 with two stored, stops here when
    // no bytes are left.
    if (left <= 0) return fail(kMp4BadEnd);
    std::unique_ptr<Mp4SampleEntry> e = factory->createSampleEntry(handlerType);
    if (!e) return fail(kMp4NoEntryClass);
    e->parent = this;
    e->factory = factory;
    if (!e->read(s)) return fail(e->lastError);
    // The base factory creates entries with type 0, which reading replaces; a 0 still here is
    // rejected.
    if (e->type == 0) return fail(kMp4EntryTypeZero);
    entries.append(std::move(e));
  }
  return checkEnd(s);
}

bool Mp4SampleDescriptionBox::write(ByteStream& s) {
  if (entries.count() > 0xFFFFFFFFu) return fail(kMp4LengthOverflow);
  if (!writeHeader(s)) return false;
  if (!Mp4WriteU32(s, static_cast<uint32_t>(entries.count()))) return fail(kMp4ShortWrite);
  return WriteChildBoxes(s, entries, lastError);
}

int64_t Mp4SampleDescriptionBox::updateSize() {
  int64_t sum = 4;
  if (!addSize(sum, SumChildSizes(entries), kMp4LengthOverflow)) return -1;
  return setContentSize(sum);
}

Mp4Box* Mp4SampleDescriptionBox::nextChild(const Mp4Box* after) const { return entries.nextAfter(after); }
