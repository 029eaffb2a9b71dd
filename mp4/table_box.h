#pragma once
// A full box whose content is entry_count (u32) and that many fixed-size
// records: the common reading and writing of the sample tables.
#include <new>
#include <vector>

#include "mp4/box_stream_io.h"
#include "mp4/mp4_box.h"
#include "mp4/mp4_errors.h"

class Mp4TableBox : public Mp4FullBox {
 public:
  using Mp4FullBox::Mp4FullBox;

 protected:
  // The header, entry_count and the records, each of `recordBytes` turned
  // into an entry by decode(const uint8_t*); then the end check.
  template <typename T, typename Decode>
  bool readEntries(ByteStream& s, size_t recordBytes, std::vector<T>& out, Decode decode) {
    if (!readHeader(s)) return false;
    out.clear();
    uint32_t entry_count = 0;
    std::vector<uint8_t> bytes;
    if (!Mp4ReadU32(s, entry_count)) return fail(kMp4ShortRead);
    if (!readRecords(s, entry_count, recordBytes, bytes)) return false;
    try {
      out.reserve(entry_count);
    } catch (const std::bad_alloc&) {
      return fail(kMp4NoMemory);
    }
    for (uint32_t i = 0; i < entry_count; ++i) out.push_back(decode(&bytes[recordBytes * i]));
    return checkEnd(s);
  }

  // The header, entry_count and encode(stream, entry) for each entry.
  template <typename T, typename Encode>
  bool writeEntries(ByteStream& s, const std::vector<T>& in, Encode encode) {
    if (in.size() > 0xFFFFFFFFu) return fail(kMp4LengthOverflow);
    if (!writeHeader(s)) return false;
    bool ok = Mp4WriteU32(s, static_cast<uint32_t>(in.size()));
    for (size_t i = 0; ok && i < in.size(); ++i) ok = encode(s, in[i]);
    return ok || fail(kMp4ShortWrite);
  }

  int64_t sizeEntries(size_t count, int64_t recordBytes) {
    return setContentSize(4 + recordBytes * static_cast<int64_t>(count));
  }
};
