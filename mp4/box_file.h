#pragma once
// A whole file as a list of top-level boxes: parsing every box from the
// current position to the end of the stream, and writing a list back.
#include "io/byte_stream.h"
#include "mp4/box_factory.h"
#include "mp4/child_list.h"

// Parses top-level boxes until the stream's end. On failure the boxes read
// so far stay in `boxes` and `error` holds the factory's code (bytes left
// over that cannot form a box header give kMp4ShortRead).
bool ParseBoxFile(ByteStream& s, Mp4BoxFactory& factory, Mp4ChildList& boxes, int32_t& error);
// Writes the boxes in order; the first failing box's code goes to `error`.
bool WriteBoxFile(ByteStream& s, const Mp4ChildList& boxes, int32_t& error);
