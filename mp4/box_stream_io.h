#pragma once
// Big-endian fields over byte streams, for boxes and descriptors. Each
// operation returns success; the ones that can fail in more than one way put
// the Mp4Error code in `error`. The byte conversions are those of
// io/byte_order.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_stream.h"

bool Mp4ReadBytes(ByteStream& s, void* p, size_t n);
bool Mp4ReadU8(ByteStream& s, uint8_t& v);
bool Mp4ReadU16(ByteStream& s, uint16_t& v);
bool Mp4ReadU24(ByteStream& s, uint32_t& v);
bool Mp4ReadU32(ByteStream& s, uint32_t& v);
bool Mp4ReadU64(ByteStream& s, uint64_t& v);
// Reads and drops n bytes (reserved fields); a short read fails.
bool Mp4SkipBytes(ByteStream& s, size_t n);

bool Mp4WriteBytes(ByteStream& s, const void* p, size_t n);
bool Mp4WriteU8(ByteStream& s, uint8_t v);
bool Mp4WriteU16(ByteStream& s, uint16_t v);
bool Mp4WriteU24(ByteStream& s, uint32_t v);
bool Mp4WriteU32(ByteStream& s, uint32_t v);
bool Mp4WriteU64(ByteStream& s, uint64_t v);
// n zero bytes.
bool Mp4WriteZeros(ByteStream& s, size_t n);

// A value of `width` bytes: 0 (absent: reads as 0, writes nothing), 4 or 8.
// Another width gives kMp4BadValueWidth; a short read kMp4ShortRead. Writing
// fails (kMp4LengthOverflow) when the value does not fit the width.
bool Mp4ReadSized(ByteStream& s, int width, uint64_t& v, int32_t& error);
bool Mp4WriteSized(ByteStream& s, int width, uint64_t v, int32_t& error);

// Reads n bytes into `out`. The block grows in pieces as the bytes arrive,
// so a size read from a damaged file costs at most the bytes the file has.
// kMp4ShortRead when they run out, kMp4NoMemory when memory does.
bool Mp4ReadBlock(ByteStream& s, uint64_t n, std::vector<uint8_t>& out, int32_t& error);

// A NUL-terminated text of at most `bound` bytes, the NUL included; the
// stream is left after the NUL. kMp4StringTooLong for a bound of 2^32 or more,
// kMp4StringNoNul when the bound holds no NUL, kMp4ShortRead at the end.
bool Mp4ReadString(ByteStream& s, int64_t bound, std::string& out, int32_t& error);
// The text and one NUL.
bool Mp4WriteString(ByteStream& s, const std::string& text);
