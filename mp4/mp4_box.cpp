/*
 * Implements the header handling and the length arithmetic that the box classes build on.
 * readHeader stores position, size and type, and bytesLeft, before and checkEnd derive the box end
 * from these fields, so it has to succeed before they are used. Sizing goes the other way:
 * updateSize hands a content length to setContentSize, which sets the fields that writeHeader
 * emits. The full box wraps the base methods to account for its 4 bytes of version and flags.
 * Lengths stay within 63 bits so that they compare with signed stream positions.
 */
#include "mp4/mp4_box.h"

#include <cstring>
#include <limits>

#include "mp4/box_stream_io.h"
#include "mp4/box_types.h"
#include "mp4/mp4_errors.h"

namespace {
constexpr int64_t kMaxLength = std::numeric_limits<int64_t>::max();
}

Mp4Box::Mp4Box(uint32_t t) : type(t), standsFor_(t) {}

Mp4Box::Mp4Box(uint32_t t, const uint8_t (&u)[16]) : type(t), standsFor_(t) { std::memcpy(usertype, u, 16); }

Mp4Box::~Mp4Box() = default;

uint32_t Mp4Box::boxType() const { return standsFor_; }

int64_t Mp4Box::headerSize() const { return (size == 1 ? 16 : 8) + (type == box::kUuid ? 16 : 0); }

int64_t Mp4Box::totalSize() const {
  if (size != 1) return size;
  return largesize > static_cast<uint64_t>(kMaxLength) ? -1 : static_cast<int64_t>(largesize);
}

int64_t Mp4Box::endPosition() const {
  const int64_t total = totalSize();
  // Comparing with what is left below the maximum, before adding, keeps the sum from overflowing.
  if (total < 0 || position > static_cast<uint64_t>(kMaxLength - total)) return -1;
  return static_cast<int64_t>(position) + total;
}

int64_t Mp4Box::contentSize() const {
  const int64_t total = totalSize();
  // A total of -1 is below the header size too, so this also covers a largesize that does not fit.
  if (total < headerSize()) return -1;
  return total - headerSize();
}

int64_t Mp4Box::setContentSize(int64_t content) {
  const int64_t header = 8 + (type == box::kUuid ? 16 : 0);
  // The 16-byte form adds 8 more, which must fit as well.
  if (content < 0 || content > kMaxLength - header - 8) return failSize(kMp4LengthOverflow);
  const int64_t total = content + header;
  // In a plain box a content of 0xFFFFFFF7 gives a total of 0xFFFFFFFF and keeps the short form;
  // one byte more gives size 1 and a largesize of 0x100000008.
  if (total <= 0xFFFFFFFF) {
    size = static_cast<uint32_t>(total);
    largesize = 0;
    return total;
  }
  size = 1;
  largesize = static_cast<uint64_t>(total + 8);
  return total + 8;
}

bool Mp4Box::addSize(int64_t& sum, int64_t part, int32_t code) {
  // The order matters: part is known not to be negative when it is subtracted. On failure sum
  // keeps its value.
  if (part < 0 || sum > kMaxLength - part) return fail(code);
  sum += part;
  return true;
}

bool Mp4Box::readHeader(ByteStream& s) {
  const int64_t at = s.tell();
  if (at < 0) return fail(kMp4TellFailed);
  position = static_cast<uint64_t>(at);
  uint32_t sizeRead = 0, typeRead = 0;
  if (!Mp4ReadU32(s, sizeRead) || !Mp4ReadU32(s, typeRead)) return fail(kMp4ShortRead);
  if (sizeRead == 0) return fail(kMp4SizeZero);
  size = sizeRead;
  largesize = 0;
  if (size == 1 && !Mp4ReadU64(s, largesize)) return fail(kMp4ShortRead);

  // With 0 the object adopts the type and usertype it reads, and neither is compared.
  const uint32_t expected = boxType();
  if (expected != 0 && typeRead != expected) return fail(kMp4TypeMismatch);
  type = typeRead;
  if (type == box::kUuid) {
    // Read into a local array, since usertype still holds the value to compare with.
    uint8_t u[16];
    if (!Mp4ReadBytes(s, u, 16)) return fail(kMp4ShortRead);
    if (expected != 0 && std::memcmp(u, usertype, 16) != 0) return fail(kMp4TypeMismatch);
    std::memcpy(usertype, u, 16);
  }

  // Tested before contentSize, which would report the same bad length as kMp4BadEnd.
  if (totalSize() < 0 || endPosition() < 0) return fail(kMp4LengthOverflow);
  // The shape's own header fields must fit inside the box, and the box inside
  // the one being read around it.
  if (contentSize() < 0) return fail(kMp4BadEnd);
  if (parent && parent->size != 0) {
    const int64_t outer = parent->endPosition();
    if (outer >= 0 && endPosition() > outer) return fail(kMp4BadEnd);
  }
  return true;
}

bool Mp4Box::writeHeader(ByteStream& s) {
  bool ok = Mp4WriteU32(s, size) && Mp4WriteU32(s, type);
  if (ok && size == 1) ok = Mp4WriteU64(s, largesize);
  if (ok && type == box::kUuid) ok = Mp4WriteBytes(s, usertype, 16);
  return ok || fail(kMp4ShortWrite);
}

bool Mp4Box::bytesLeft(ByteStream& s, int64_t& left) {
  const int64_t at = s.tell();
  if (at < 0) return fail(kMp4TellFailed);
  left = endPosition() - at;
  return true;
}

bool Mp4Box::before(ByteStream& s, bool& failed) {
  int64_t left = 0;
  failed = !bytesLeft(s, left);
  return !failed && left > 0;
}

bool Mp4Box::checkEnd(ByteStream& s) {
  int64_t left = 0;
  if (!bytesLeft(s, left)) return false;
  return left == 0 || fail(kMp4BadEnd);
}

bool Mp4Box::readString(ByteStream& s, std::string& out) {
  int64_t left = 0;
  return bytesLeft(s, left) && Mp4ReadString(s, left, out, lastError);
}

bool Mp4Box::read(ByteStream& s) { return readHeader(s) && checkEnd(s); }

bool Mp4Box::write(ByteStream& s) { return writeHeader(s); }

int64_t Mp4Box::updateSize() { return setContentSize(0); }

Mp4Box* Mp4Box::nextChild(const Mp4Box*) const { return nullptr; }

// While the cursor is set, boxes are passed over without matching until the walk reaches the one
// it names and clears it; the next match then wins. The cursor is a reference, so the clearing
// holds for the children and later siblings. After the last match it is left null, and another
// call would start again from the first box.
bool Mp4Box::find(uint32_t wanted, Mp4Box*& cursor) {
  if (!cursor && type == wanted) {
    cursor = this;
    return true;
  }
  if (cursor == this) cursor = nullptr;
  for (Mp4Box* c = nextChild(nullptr); c; c = nextChild(c)) {
    if (c->find(wanted, cursor)) return true;
  }
  return false;
}

bool Mp4Box::readContentBytes(ByteStream& s, std::vector<uint8_t>& out) {
  const int64_t content = contentSize();
  if (content < 0 || content >= (int64_t(1) << 32)) return fail(kMp4BadEnd);
  return Mp4ReadBlock(s, static_cast<uint64_t>(content), out, lastError) && checkEnd(s);
}

bool Mp4Box::readRecords(ByteStream& s, uint64_t count, uint64_t recordBytes, std::vector<uint8_t>& out) {
  int64_t left = 0;
  if (!bytesLeft(s, left)) return false;
  // Dividing instead of multiplying keeps a huge count from overflowing: with 100 bytes left and
  // records of 12, at most 8 pass, and the product below stays within left.
  if (left < 0 || (recordBytes != 0 && count > static_cast<uint64_t>(left) / recordBytes)) return fail(kMp4BadEnd);
  return Mp4ReadBlock(s, count * recordBytes, out, lastError);
}

// ---------------------------------------------------------------- full box

int64_t Mp4FullBox::contentSize() const {
  const int64_t c = Mp4Box::contentSize();
  return c < 4 ? -1 : c - 4;
}

int64_t Mp4FullBox::setContentSize(int64_t content) {
  // Only the 4 extra bytes are checked here; the base method checks that the header fits as well.
  if (content < 0 || content > kMaxLength - 4) return failSize(kMp4LengthOverflow);
  return Mp4Box::setContentSize(content + 4);
}

bool Mp4FullBox::readHeader(ByteStream& s) {
  if (!Mp4Box::readHeader(s)) return false;
  uint32_t word = 0;
  if (!Mp4ReadU32(s, word)) return fail(kMp4ShortRead);
  // The word 0x01000007 gives version 1 and flags 7.
  version = static_cast<uint8_t>(word >> 24);
  flags = word & 0xFFFFFF;
  return true;
}

bool Mp4FullBox::writeHeader(ByteStream& s) {
  if (!Mp4Box::writeHeader(s)) return false;
  // The mask keeps stray high bits of flags out of the version byte.
  return Mp4WriteU32(s, uint32_t(version) << 24 | (flags & 0xFFFFFF)) || fail(kMp4ShortWrite);
}

bool Mp4FullBox::read(ByteStream& s) { return readHeader(s) && checkEnd(s); }

bool Mp4FullBox::write(ByteStream& s) { return writeHeader(s); }

int64_t Mp4FullBox::updateSize() { return setContentSize(0); }
