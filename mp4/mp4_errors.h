#pragma once
// Codes kept in the lastError fields of boxes, descriptors and box factories.
#include <cstdint>

enum Mp4Error : int32_t {
  kMp4Ok = 0,
  kMp4NoMemory = 1,    // an allocation failed
  kMp4ShortRead = 4,   // a read returned fewer bytes than asked (end of file included)
  kMp4ShortWrite = 5,  // a write to the stream was short
  kMp4SeekFailed = 6,
  kMp4TellFailed = 7,
  kMp4UnknownType = 100,        // the factory does not know the type; a raw box was used (not fatal)
  kMp4SizeZero = 101,           // box size field 0 (box runs to the end of the file)
  kMp4TypeMismatch = 102,       // type or uuid usertype differs from the one the object stands for
  kMp4LengthOverflow = 103,     // negative content, total beyond 63 bits, entry sizes that cannot be
                                // summed, or a field value too wide for the layout being written
  kMp4StringTooLong = 104,      // a string bound of 2^32 bytes or more
  kMp4StringNoNul = 105,        // no NUL within a string's bound
  kMp4BadEnd = 106,             // content does not end exactly at the box end, or is too long for
                                // a 32-bit layout
  kMp4BadDataEntry = 107,       // a dref entry that is neither 'url ' nor 'urn '
  kMp4NoMediaHandler = 108,     // stsd outside mdia/minf/stbl, or no hdlr in that mdia
  kMp4NoEntryClass = 109,       // no sample entry class for the handler type
  kMp4EntryTypeZero = 110,      // a sample entry that reports type 0 after reading
  kMp4BadFieldSize = 111,       // stz2 field_size other than 4, 8 or 16
  kMp4TrackIdZero = 112,        // a track reference entry with track ID 0
  kMp4TooDeep = 113,            // boxes nested deeper than kMp4MaxBoxDepth
  kMp4BadOffsetSize = 114,      // iloc offset_size other than 0, 4 or 8
  kMp4BadLengthSize = 115,      // iloc length_size other than 0, 4 or 8
  kMp4BadBaseOffsetSize = 116,  // iloc base_offset_size other than 0, 4 or 8
  kMp4BadValueWidth = 117,      // a value width other than 0, 4 or 8
  kMp4NoExtents = 118,          // an iloc item with extent_count 0
  kMp4TooManyEntries = 119,     // iinf with more than 65535 entries; iloc with more than 65535
                                // items or extents

  kDescSizeOverflow = 200,    // a descriptor content of 2^32 bytes or more when sizing
  kDescBadLength = 201,       // size field beyond 32 bits, content not ending at its declared
                              // end, or a DecoderSpecificInfo of 2^32 bytes or more
  kDescBadTag = 202,          // a tag other than the one the class stands for
  kDescUrlUnsupported = 203,  // URL_Flag set
};

// Boxes nested deeper than this are refused (kMp4TooDeep): real files stay
// below a dozen levels, and the limit bounds the recursion of every tree walk.
constexpr int kMp4MaxBoxDepth = 32;
