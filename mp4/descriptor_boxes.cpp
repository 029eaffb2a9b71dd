/*
 * Wraps a single descriptor in each of two full boxes. Reading passes the end of the box to the
 * descriptor as its limit, and checkEnd then requires that the descriptor used the box up. Sizing
 * runs from the inside out, with the descriptor's length becoming the box's content.
 */
#include "mp4/descriptor_boxes.h"

#include "mp4/box_types.h"

namespace {

// The descriptor fills the rest of the box.
bool ReadDescriptor(ByteStream& s, int64_t boxEnd, Mp4Descriptor& d) {
  d.limit = boxEnd;
  return d.read(s);
}

}  // namespace

EsDescriptorBox::EsDescriptorBox() : Mp4FullBox(box::kEsds) {}

bool EsDescriptorBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  if (!ReadDescriptor(s, endPosition(), esDescriptor)) return fail(esDescriptor.lastError);
  return checkEnd(s);
}

bool EsDescriptorBox::write(ByteStream& s) {
  return writeHeader(s) && (esDescriptor.write(s) || fail(esDescriptor.lastError));
}

int64_t EsDescriptorBox::updateSize() {
  const int64_t d = esDescriptor.updateSize();
  // d already counts the descriptor's own tag and size field, so nothing is added for them here.
  return d < 0 ? failSize(esDescriptor.lastError) : setContentSize(d);
}

ObjectDescriptorBox::ObjectDescriptorBox() : Mp4FullBox(box::kIods) {}

bool ObjectDescriptorBox::read(ByteStream& s) {
  if (!readHeader(s)) return false;
  if (!ReadDescriptor(s, endPosition(), objectDescriptor)) return fail(objectDescriptor.lastError);
  return checkEnd(s);
}

bool ObjectDescriptorBox::write(ByteStream& s) {
  return writeHeader(s) && (objectDescriptor.write(s) || fail(objectDescriptor.lastError));
}

int64_t ObjectDescriptorBox::updateSize() {
  const int64_t d = objectDescriptor.updateSize();
  return d < 0 ? failSize(objectDescriptor.lastError) : setContentSize(d);
}
